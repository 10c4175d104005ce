/*
 * Picks the frame and scale from a clock whenever the image is asked for, so the animation and the
 * vanishing show only through getImage, which getCollisionInfo calls as well. A touch takes one of
 * two paths: a hurting tile harms the figure at once, while otherwise a listed figure only marks
 * the start time, and a later getImage shrinks the picture and removes the placement. The frame
 * window for hurting is checked against the frame getImage picked last.
 */
#include "level/LevelTileFrameLoop.h"

#include <algorithm>
#include <cmath>

#include "foundation/Log.h"
#include "foundation/Math.h"
#include "level/GameFigure.h"
#include "level/ImageCollisionInfo.h"
#include "level/LevelObject.h"
#include "render/Image.h"

namespace zel {

LevelTileFrameLoop::LevelTileFrameLoop(LevelRaster* raster, const std::string& name, int properties, bool multiple,
                                       unsigned flags, float outlineSizeX, float outlineSizeY)
    : LevelTile(raster, String(name), properties, multiple, flags, outlineSizeX, outlineSizeY)
{
    drawImageThroughTile();
}

LevelTileFrameLoop::~LevelTileFrameLoop() = default;

std::uint32_t LevelTileFrameLoop::clockMilliseconds() const
{
    return externalTimer != nullptr ? externalTimer->getMilliseconds() : ownTimer.getMilliseconds();
}

Image* LevelTileFrameLoop::getImage()
{
    const float t = static_cast<float>(clockMilliseconds());
    const int frames = image->getFrameCount();
    // An image without frames has nothing to loop over.
    int frame = 0;
    if (frames > 0) {
        // At 0.04 frames per millisecond, 1010 ms make 40 steps, which with 12 frames is frame 4.
        // The wrap is done in double because the step count may outgrow an int; counts of zero or
        // below show frame 0.
        const double steps = std::floor(static_cast<double>(t * frameRate));
        frame = steps > 0.0 ? static_cast<int>(std::fmod(steps, static_cast<double>(frames))) : 0;
    } else if (!noFramesLogged) {
        Log::log("LevelTile", String("Frame-loop tile ") + imageName + " has no frames to play", 3);
        noFramesLogged = true;
    }
    scale = 1.0f;
    bool vanished = false;
    if (triggered && !hurting) {
        // Falls from 1 to 0 within 200 ms and is squared for drawing: after 100 ms it is 0.5, a
        // quarter of the width and height. A clock reading from before the trigger gives more than
        // 1 and leaves the full size.
        const float s = 1.0f - 5.0f * (t - static_cast<float>(triggerStart)) / 1000.0f;
        if (s <= 1.0f) {
            scale = s;
            if (s < 0.0f) {
                scale = 0.0f;
                vanished = true;
            }
        }
    }
    image->setScale(scale * scale, scale * scale);
    image->setFrame(frame);
    currentFrame = frame;
    if (vanished && !hurting)
        levelObject->removePlacement();
    return image;
}

CollisionInfo* LevelTileFrameLoop::getCollisionInfo()
{
    return createCollisionInfo(*getImage(), 0, 128, false, 0.0f, 0.0f);
}

void LevelTileFrameLoop::onCollisionWithFigure(GameFigure* figure, bool active)
{
    if (figure == nullptr || figure->state == GameFigure::stateDefeated || figure->state == 51)
        return;
    if (!hurting) {
        // The flag holds until reset, so further touches cannot restart the vanishing.
        if (triggered || std::find(triggerFigures.begin(), triggerFigures.end(), figure) == triggerFigures.end())
            return;
        triggered = true;
        triggerStart = clockMilliseconds();
        onTriggered(figure, active);
        return;
    }
    if (hurtOnlyInFrames && (currentFrame < hurtFirstFrame || currentFrame > hurtLastFrame))
        return;
    const LevelObject* body = figure->getLevelObject();
    const float figureX = body != nullptr ? body->getLocation().globalPixelPositionX : 0.0f;
    const float dx = figureX - getContactPositionX();
    figure->setHealth(figure->getHealth() - 1.0f);
    figure->setExtra1(3.0f * Math::sign(dx));
    // Each touch that gets here costs health, but the state's time starts over only on entering
    // state 48.
    if (figure->state != 48) {
        figure->state = 48;
        figure->stateTime = 0.0f;
    }
    const float speedY = figure->getSpeedY();
    // The push only raises speed in its own direction: with a push of -4, a speed of -2 becomes -4
    // and one of -6 stays. A push of 0 changes nothing.
    if ((pushSpeedY > 0.0f && pushSpeedY > speedY) || (pushSpeedY < 0.0f && pushSpeedY < speedY))
        figure->setExtra2(pushSpeedY);
}

void LevelTileFrameLoop::onCollisionWithMovable(LevelMovable*, bool)
{
}

// Keeps the clock, the trigger list and the hurting settings.
void LevelTileFrameLoop::reset()
{
    scale = 1.0f;
    triggered = false;
    levelObject->resetPlacement();
}

void LevelTileFrameLoop::setExternalTimer(Timer* timer)
{
    externalTimer = timer;
}

void LevelTileFrameLoop::addTriggerFigure(GameFigure* figure)
{
    triggerFigures.push_back(figure);
}

void LevelTileFrameLoop::onTriggered(GameFigure*, bool)
{
}

void LevelTileFrameLoop::setFrameRate(float framesPerMillisecond)
{
    frameRate = framesPerMillisecond;
}

float LevelTileFrameLoop::getFrameRate()
{
    return frameRate;
}

void LevelTileFrameLoop::setHurting(bool on, float push)
{
    levelObject->setCollisionSource(this);
    hurting = on;
    pushSpeedY = push;
    hurtOnlyInFrames = false;
}

void LevelTileFrameLoop::setHurtingInFrames(bool on, int firstFrame, int lastFrame, float push)
{
    levelObject->setCollisionSource(this);
    hurting = on;
    pushSpeedY = push;
    hurtFirstFrame = firstFrame;
    hurtLastFrame = lastFrame;
    hurtOnlyInFrames = true;
}

} // namespace zel

/*
 * Tracks which player figure is at the door and runs its hints and particle effect.
 * onCollisionWithFigure stores the figure and restarts contactTimer; getVisitor reads both, and
 * showHints and isPointerInside act only while it returns a figure. update shows the hints, then
 * advances the particles and lets emitParticle add at most one, paced by emitTimer. The particle
 * timer has to be set before createParticles, which hands it on, while the mode is read afresh on
 * each update.
 */
#include "level/LevelTileDoor.h"

#include "foundation/Math.h"
#include "level/GameFigure.h"
#include "level/LevelObject.h"
#include "level/LevelParticles.h"
#include "level/LevelRaster.h"
#include "level/LevelText.h"
#include "platform/Mouse.h"
#include "platform/Window.h"
#include "render/Image.h"

namespace zel {

LevelTileDoor::LevelTileDoor(LevelRaster* raster, const std::string& name, int properties, bool multiple,
                             unsigned flags, float outlineSizeX, float outlineSizeY)
    : LevelTile(raster, String(name), properties, multiple, flags, outlineSizeX, outlineSizeY)
{
    emitTimer.reset();
    hintTimer.reset();
    contactTimer.reset();
}

LevelTileDoor::~LevelTileDoor()
{
    delete particles;
    particles = nullptr;
}

void LevelTileDoor::onCollisionWithFigure(GameFigure* figure, bool)
{
    if (figure == nullptr || !figure->isPlayer())
        return;
    // Each touch starts the 1.5 s afresh, so the visitor stays while touches keep coming.
    visitor = figure;
    contactTimer.reset();
}

bool LevelTileDoor::canCollideWithFigure(GameFigure*, bool)
{
    return true;
}

void LevelTileDoor::createParticles(const std::string& name, int count, bool additive)
{
    delete particles;
    particles = new LevelParticles(getLevelRaster(), String(name), count);
    particles->setTimer(particleTimer);
    particles->setOrigin(levelObject, 0.0f, 0.0f);
    particles->setZLayer(1);
    if (additive)
        particles->setBlendMode(1);
    else
        particles->getImage()->addFlags(Image::FLAG_BLEND);
}

void LevelTileDoor::setParticleMode(int mode)
{
    particleMode = mode;
}

void LevelTileDoor::setParticleTimer(Timer* timer)
{
    particleTimer = timer;
}

GameFigure* LevelTileDoor::getVisitor()
{
    // The stored pointer outlasts the visit and is only withheld here. A figure deleted within the
    // 1.5 s would still be returned unless clearVisitor was called first.
    return contactTimer.getMilliseconds() < visitMilliseconds ? visitor : nullptr;
}

void LevelTileDoor::clearVisitor()
{
    visitor = nullptr;
}

void LevelTileDoor::setHintTexts(const String& text1, float offset1, const String& text2, float offset2, Font* font)
{
    hintText1 = text1;
    hintOffset1 = offset1;
    hintText2 = text2;
    hintOffset2 = offset2;
    hintFont = font;
}

int LevelTileDoor::stepPhase(int phase, int step)
{
    // One subtraction is enough while phase and step are at most 360 each: 350 + 42 = 392 becomes
    // 32, while 318 + 42 stays 360.
    const int sum = phase + step;
    return sum > 360 ? sum - 360 : sum;
}

void LevelTileDoor::update()
{
    showHints();
    if (particles == nullptr)
        return;
    particles->update();
    emitParticle();
}

void LevelTileDoor::showHints()
{
    // hintTimer runs on between visits, so a new visitor gets the hints on the next update if more
    // than 1.5 s have passed since its last reset.
    if (hintFont == nullptr || getVisitor() == nullptr || hintTimer.getMilliseconds() <= visitMilliseconds)
        return;
    hintTimer.reset();
    const struct {
        const String& text;
        float offset;
    } hints[] = {{hintText1, hintOffset1}, {hintText2, hintOffset2}};
    for (const auto& hint : hints) {
        LevelText* shown = getLevelRaster()->addText(hintFont, hint.text, 0.05f, 1.25f, 0.1f, 0.0f, 0.0f, 0xFFFFFF);
        if (shown == nullptr)
            continue;
        shown->placeAt(levelObject);
        shown->moveBy(0.0f, hint.offset);
    }
}

void LevelTileDoor::emitParticle()
{
    // Entry 0 only fills its place so that modes 1 to 3 index directly; the range check below
    // comes first and keeps other modes out of the table.
    static const std::uint32_t intervals[] = {0, 15, 250, 12};
    if (particleMode < 1 || particleMode > 3 || emitTimer.getMilliseconds() <= intervals[particleMode])
        return;
    if (particleMode == 1) {
        phaseA = stepPhase(phaseA, 42);
        const float a = static_cast<float>(phaseA);
        const float r = random.getFloat(0.65f, 1.1f);
        // Angles are in degrees. The start lies on an ellipse, the velocity runs along it and the
        // acceleration points back to the door: at 90 with r = 1, start (70, 0), velocity (0, 1),
        // acceleration x of -0.05 to -0.07.
        particles->setOrigin(levelObject, 70.0f * r * Math::sin(a), 85.0f * r * Math::cos(a));
        particles->setVelocityXRange(-Math::cos(a), -Math::cos(a));
        particles->setVelocityYRange(Math::sin(a), Math::sin(a));
        particles->setAccelerationXRange(-0.05f * Math::sin(a), -0.07f * Math::sin(a));
        particles->setAccelerationYRange(-0.05f * Math::cos(a), -0.07f * Math::cos(a));
        particles->setLifetime(1.0f);
        particles->setFadeInTime(0.3f);
        particles->setFadeOutTime(0.7f);
    } else if (particleMode == 2) {
        const float g = static_cast<float>(random.getInt(0, 359));
        const float r = random.getFloat(0.4f, 0.6f);
        // Starts near the centre on a random side and moves outwards; the -0.22 to -0.2 shifts the
        // vertical velocity upwards, so g = 180 and r = 0.5 give -0.72 to -0.7.
        particles->setOrigin(levelObject, 12.0f * r * Math::sin(g), 15.0f * r * Math::cos(g));
        particles->setVelocityXRange(r * Math::sin(g), r * Math::sin(g));
        particles->setVelocityYRange(r * Math::cos(g) - 0.22f, r * Math::cos(g) - 0.2f);
        particles->setAccelerationXRange(0.0f, 0.0f);
        particles->setAccelerationYRange(0.0f, 0.01f);
        particles->setLifetime(3.0f);
        particles->setFadeInTime(1.4f);
        particles->setFadeOutTime(1.4f);
    } else {
        phaseA = stepPhase(phaseA, 42);
        phaseB = stepPhase(phaseB, 5);
        const float a = static_cast<float>(phaseA);
        const float b = static_cast<float>(phaseB);
        const float r = random.getFloat(0.65f, 1.1f);
        // x follows phaseA and y follows phaseB, which steps 5 against 42, so the start point
        // sweeps quickly sideways while it moves slowly up and down.
        particles->setOrigin(levelObject, 70.0f * r * Math::sin(a), 85.0f * r * Math::cos(b));
        const float vx = Math::sin(a + 42.0f) - Math::sin(a);
        const float vy = Math::cos(b + 2.0f) - Math::cos(b);
        particles->setVelocityXRange(vx, vx);
        particles->setVelocityYRange(vy, vy);
        particles->setLifetime(0.8f);
        particles->setFadeInTime(0.3f);
        particles->setFadeOutTime(0.5f);
    }
    particles->emit(1);
    emitTimer.reset();
}

bool LevelTileDoor::pointerInRectangle(float left, float top, float right, float bottom, float pointerX,
                                       float pointerY, int windowWidth, int windowHeight, float viewX, float viewY,
                                       float doorX, float doorY)
{
    // The view is the level point at the window centre: pointer 500 in a window 800 wide with view
    // 1000 is level x 1100, 20 right of a door at 1080.
    const float dx = viewX + (pointerX - static_cast<float>(windowWidth / 2)) - doorX;
    const float dy = viewY + (pointerY - static_cast<float>(windowHeight / 2)) - doorY;
    return left < dx && dx < right && top < dy && dy < bottom;
}

bool LevelTileDoor::isPointerInside(float left, float top, float right, float bottom)
{
    const Window* window = Window::getCurrent();
    if (getVisitor() == nullptr || window == nullptr || !Mouse::isButtonDown(1))
        return false;
    const Location door = levelObject->getLocation();
    return pointerInRectangle(left, top, right, bottom, static_cast<float>(Mouse::getX()),
                              static_cast<float>(Mouse::getY()), window->getWidth(), window->getHeight(),
                              getLevelRaster()->getViewX(), getLevelRaster()->getViewY(), door.globalPixelPositionX,
                              door.globalPixelPositionY);
}

} // namespace zel

/*
 * Picks one of four images from the figure's state, sets its frame and mirrors it by the sign of
 * the horizontal speed. Drawing and collision queries both call updateImage first, so the outline
 * handed out belongs to the picture for the figure's present state. Frame and scale are kept in
 * the images, so one chosen without a new frame or scale shows its last one. Without a figure the
 * sprite acts as if standing still in state 0.
 */
#include "figures/SpriteCharacter.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/Log.h"
#include "foundation/Math.h"
#include "level/GameFigure.h"
#include "level/ImageCollisionInfo.h"
#include "render/Image.h"
#include "render/ImageHandler.h"

namespace zel {

namespace {

constexpr int allHandles = 31;

// The outline of the frame an image shows, built when the sprite was made.
CollisionInfo* currentOutline(Image* image)
{
    return createCollisionInfo(*image, 0, 128, false, 0.0f, 0.0f);
}

// An image without frames keeps the frame it has (none).
void showFrame(Image* image, int frame)
{
    if (image->getFrameCount() > 0)
        image->setFrame(frame);
}

} // namespace

SpriteCharacter::SpriteCharacter(const String& bitmap, const String& prefix)
{
    // The bitmap is loaded before the images are asked for, because its index registers them by
    // name.
    ImageHandler* handler = ImageHandler::getInstance();
    handler->loadBitmap(bitmap, 1, 0, 1.0f);
    bitmapFile = bitmap;
    imagePrefix = prefix;
    walkImage = handler->getImage(prefix + "Walk");
    jumpImage = handler->getImage(prefix + "Jump");
    turnImage = handler->getImage(prefix + "Turn");
    hurtImage = handler->getImage(prefix + "Hurt");
    Image* const images[] = {walkImage, jumpImage, turnImage, hurtImage};
    for (Image* image : images)
        image->centerHandle(allHandles);
    const char* const kinds[] = {"Walk", "Jump", "Turn", "Hurt"};
    for (int i = 0; i < 4; ++i)
        if (!images[i]->hasBitmap())
            Log::log("SpriteCharacter", String("No images for ") + kinds[i], 3);
    for (Image* image : images)
        createCollisionInfo(*image, 0, 128, true, -8.0f, 0.0f);
}

SpriteCharacter::~SpriteCharacter()
{
    // currentImage only points at one of these four, so it is not deleted itself.
    delete walkImage;
    delete jumpImage;
    delete turnImage;
    delete hurtImage;
}

int SpriteCharacter::frameIndex(float a, float b, float c)
{
    // 0.175f lies slightly below 0.175, so 40 x 0.175f gives 6, not 7: the
    // product must not be rounded to a float before it is cut.
    const double product = static_cast<double>(a) * static_cast<double>(b) * static_cast<double>(c);
    if (std::isnan(product))
        return 0;
    // Casting a double outside the int range is undefined behaviour, so the product is limited
    // first: 1e12 gives 2147483647.
    const double low = std::numeric_limits<int>::min();
    const double high = std::numeric_limits<int>::max();
    return static_cast<int>(std::min(high, std::max(low, product)));
}

void SpriteCharacter::updateImage()
{
    const int state = gameFigure != nullptr ? gameFigure->state : 0;
    const float speed = gameFigure != nullptr ? gameFigure->getSpeedX() : 0.0f;
    const float time = gameFigure != nullptr ? gameFigure->stateTime : 0.0f;

    Image* chosen = walkImage;
    switch (state) {
    case 0:
    case 1:
    case 2: {
        const float size = Math::abs(speed);
        if (size < turnSpeedLimit) {
            chosen = turnImage;
            const int n = chosen->getFrameCount();
            // Below the limit the speed runs through the turn frames: with 8 frames, 0.06 x 10 x 8
            // = 4.8 shows frame 4. With no frames the minimum is -1, which showFrame ignores.
            const int frame = frameIndex(size, turnFrameFactor, static_cast<float>(n));
            showFrame(chosen, std::min(frame, n - 1));
        } else {
            const int n = walkImage->getFrameCount();
            // The check also keeps the remainder from dividing by zero. With 8 frames, time 60
            // gives about 10.5, cut to 10, and so frame 2.
            if (n > 0)
                showFrame(chosen, frameIndex(time, framesPerStateTime) % n);
        }
        break;
    }
    case 17: {
        chosen = jumpImage;
        const int n = chosen->getFrameCount();
        // The jump does not loop: with 8 frames it stays on frame 7 from time 41 on.
        showFrame(chosen, std::min(frameIndex(time, framesPerStateTime), n - 1));
        break;
    }
    case 32:
        chosen = turnImage;
        break;
    case 48:
    case 49:
        chosen = hurtImage;
        break;
    default:
        break;
    }

    if (gameFigure != nullptr) {
        const float facing = gameFigure->getSpeedX();
        // At speed 0 the image keeps its last facing. The outline is mirrored with the picture so
        // that hits match what is drawn.
        if (facing != 0.0f) {
            const float scale = facing < 0.0f ? -1.0f : 1.0f;
            chosen->setScale(scale, 1.0f);
            if (CollisionInfo* outline = currentOutline(chosen))
                outline->setScale(scale, 1.0f);
        }
    }
    currentImage = chosen;
}

CollisionInfo* SpriteCharacter::getCollisionInfo()
{
    updateImage();
    if (currentImage == nullptr)
        return &emptyCollisionInfo;
    return currentOutline(currentImage);
}

void SpriteCharacter::render()
{
    updateImage();
    if (currentImage == nullptr)
        return;
    currentImage->setPosition(positionX, positionY);
    currentImage->render();
}

void SpriteCharacter::loadTextures()
{
    for (Image* image : {walkImage, jumpImage, turnImage, hurtImage})
        if (image != nullptr)
            image->loadTexture();
}

} // namespace zel

/*
 * Shows looping animations whose frame comes from a clock, not from the number of drawings. Each
 * image passes through prepare once, which builds the outline that getCollisionInfo later looks
 * up. updateImage picks the image and its frame, and runs before each drawing and collision query.
 * The rolling angle is summed in the sprite, not in an image, so it carries over when a new state
 * changes the image.
 */
#include "figures/SpriteFrameLoop.h"

#include "foundation/Log.h"
#include "level/GameFigure.h"
#include "level/ImageCollisionInfo.h"
#include "level/LevelObject.h"
#include "render/Image.h"
#include "render/ImageHandler.h"

namespace zel {

SpriteFrameLoop::SpriteFrameLoop(const String& imageIdentifier)
{
    defaultImage = ImageHandler::getInstance()->getImage(imageIdentifier);
    if (!defaultImage->hasBitmap())
        Log::log("SpriteFrameLoop", "No images", 3);
    prepare(defaultImage);
    frameClock.resume();
}

SpriteFrameLoop::~SpriteFrameLoop()
{
    delete defaultImage;
    for (const auto& entry : stateImages)
        delete entry.second;
}

void SpriteFrameLoop::prepare(Image* image)
{
    // Blending, rotation about the rotation handle and linear filtering.
    image->addFlags(Image::FLAG_BLEND | Image::FLAG_ROTATION | Image::FLAG_LINEAR);
    // Rolls about its centre.
    image->centerHandle(31);
    createCollisionInfo(*image, 0, 16, true, 0.0f, 0.5f);
    image->loadTexture();
}

void SpriteFrameLoop::addStateImage(int state, const String& imageIdentifier)
{
    Image* image = ImageHandler::getInstance()->getImage(imageIdentifier);
    if (!image->hasBitmap())
        Log::log("SpriteFrameLoop", "addStateImage imageIdentifier does not exist", 3);
    prepare(image);
    // A second image for the same state is still owned and deleted here, though the search never
    // reaches it.
    stateImages.emplace_back(state, image);
}

void SpriteFrameLoop::setRotateWithMovement(bool enabled, float perPixel)
{
    rotateWithMovement = enabled;
    degreesPerPixel = perPixel;
}

void SpriteFrameLoop::updateImage()
{
    const unsigned step = frameClock.getMilliseconds() / frameStepMilliseconds;
    Image* chosen = defaultImage;
    if (!stateImages.empty()) {
        const int state = gameFigure != nullptr ? gameFigure->state : 0;
        for (const auto& entry : stateImages) {
            if (entry.first == state) {
                chosen = entry.second;
                break;
            }
        }
    }
    const int n = chosen->getFrameCount();
    // At 1250 ms the step is 12, so an image with 5 frames shows frame 2.
    if (n > 0)
        chosen->setFrame(static_cast<int>(step % static_cast<unsigned>(n)));
    currentImage = chosen;
}

CollisionInfo* SpriteFrameLoop::getCollisionInfo()
{
    updateImage();
    if (currentImage == nullptr)
        return &emptyCollisionInfo;
    return createCollisionInfo(*currentImage, 0, 128, false, 0.0f, 0.0f);
}

void SpriteFrameLoop::render()
{
    updateImage();
    float x = 0.0f;
    if (gameFigure != nullptr && gameFigure->getLevelObject() != nullptr)
        x = gameFigure->getLevelObject()->getLocation().globalPixelPositionX;
    if (rotateWithMovement) {
        // Moving from x 100 to 103 at 2 degrees per pixel adds 6 degrees; moving back takes them
        // off again.
        rotation += (x - lastLocationX) * degreesPerPixel;
        currentImage->setRotation(rotation);
    }
    currentImage->setPosition(positionX, positionY);
    currentImage->render();
    // Stored even with rolling off, so switching it on later does not turn the picture by the
    // distance covered until then.
    lastLocationX = x;
}

void SpriteFrameLoop::loadTextures()
{
    defaultImage->loadTexture();
}

} // namespace zel

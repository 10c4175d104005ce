/*
 * Stores what a shape needs to be batched and answers which texture it can be drawn with right
 * now. The texture queries share one readiness test, so a bitmap whose upload is outstanding
 * counts as no texture. For a shape that has only an image, loadTexture also takes over that
 * image's bitmap. Colour, scales and extras are plain stored values that nothing here combines or
 * checks.
 */
#include "visualization/VisualizationObject.h"

#include "render/Bitmap.h"
#include "render/BitmapAccess.h"
#include "render/Image.h"
#include "visualization/RenderPrepareHandler.h"

namespace zel {

namespace {

// A texture is ready once its name is the one whose pixels were last uploaded.
unsigned int readyTexture(Bitmap* bitmap)
{
    if (bitmap == nullptr)
        return 0;
    const BitmapAccess& access = BitmapAccess::get();
    const unsigned int name = access.textureName(bitmap);
    // A bitmap whose two names are both 0 also yields 0, so callers can treat 0 as not drawable.
    return name == access.uploadedTexture(bitmap) ? name : 0;
}

} // namespace

VisualizationObject::~VisualizationObject() = default;

bool VisualizationObject::isTextured()
{
    // Ignores the image: a shape with only an image answers false until loadTexture has taken over
    // its bitmap.
    return readyTexture(bitmap) != 0;
}

unsigned int VisualizationObject::getTextureName()
{
    if (image != nullptr) {
        const unsigned int name = readyTexture(image->getBitmap());
        if (name != 0)
            return name;
    }
    return readyTexture(bitmap);
}

Image* VisualizationObject::getImage()
{
    return image;
}

void VisualizationObject::loadTexture()
{
    // An existing bitmap wins and the image is left alone. Once a call through the image has
    // yielded a bitmap, later calls take this branch.
    if (bitmap != nullptr) {
        bitmap->setLoaded(1, true, false);
    } else if (image != nullptr) {
        image->loadTexture();
        bitmap = image->getBitmap();
    }
}

void VisualizationObject::setTextureFlags(std::uint32_t flags)
{
    // Replaces the whole set; transform plus u offset is 1 | 2 = 3.
    textureFlags = flags;
}

std::uint32_t VisualizationObject::getTextureFlags()
{
    return textureFlags;
}

void VisualizationObject::setTextureScale(float value)
{
    textureScale = value;
}

float VisualizationObject::getTextureScale()
{
    return textureScale;
}

void VisualizationObject::setExtraFloat1(float value)
{
    extraFloat1 = value;
}

void VisualizationObject::setExtraFloat2(float value)
{
    extraFloat2 = value;
}

float VisualizationObject::getExtraFloat1()
{
    return extraFloat1;
}

float VisualizationObject::getExtraFloat2()
{
    return extraFloat2;
}

void VisualizationObject::setScale(float value)
{
    scale = value;
}

float VisualizationObject::getScale()
{
    return scale;
}

void VisualizationObject::setScaleX(float value)
{
    scaleX = value;
}

float VisualizationObject::getScaleX()
{
    return scaleX;
}

void VisualizationObject::setScaleY(float value)
{
    scaleY = value;
}

float VisualizationObject::getScaleY()
{
    return scaleY;
}

void VisualizationObject::setColor(std::uint32_t argb)
{
    color = argb;
}

std::uint32_t VisualizationObject::getColor()
{
    return color;
}

void VisualizationObject::setExtraInt1(std::uint32_t value)
{
    extraInt1 = value;
}

std::uint32_t VisualizationObject::getExtraInt1()
{
    return extraInt1;
}

void VisualizationObject::setExtraInt2(std::uint32_t value)
{
    extraInt2 = value;
}

std::uint32_t VisualizationObject::getExtraInt2()
{
    return extraInt2;
}

void VisualizationObject::prepare(float x, float y)
{
    // Asks through the virtual getter, so a subclass can supply its own handler; without one the
    // call does nothing.
    RenderPrepareHandler* handler = getRenderPrepareHandler();
    if (handler != nullptr)
        handler->prepare(this, x, y);
}

void VisualizationObject::setRenderPrepareHandler(RenderPrepareHandler* handler)
{
    renderPrepareHandler = handler;
}

RenderPrepareHandler* VisualizationObject::getRenderPrepareHandler()
{
    return renderPrepareHandler;
}

std::vector<float>& VisualizationObject::getVertices()
{
    // A live reference: callers change the shape's own points, and it must not be used once the
    // object is gone.
    return vertices;
}

std::vector<float>& VisualizationObject::getTexCoords()
{
    return texCoords;
}

} // namespace zel

/*
 * Builds the four corners and four texture pairs of a rectangle. The constructors that take an
 * image or its name go through setUp, which selects the frame, sizes the corners to its aspect and
 * has updateTexCoords work out the pairs; the bitmap constructor shows the whole texture on a unit
 * square. A later setFrame renews the texture pairs but not the corners, so the shape keeps the
 * aspect of the frame it was built with.
 */
#include "visualization/TexturedRect.h"

#include <cstddef>

#include "foundation/String.h"
#include "render/Bitmap.h"
#include "render/Image.h"
#include "render/ImageHandler.h"

namespace zel {

namespace {

const std::vector<float> unitSquare = {-0.5f, -0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
const std::vector<float> wholeTexture = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f};

// A depth of 32 bits is taken to mean an alpha channel; no bitmap means none.
bool hasAlphaChannel(Bitmap* bitmap)
{
    return bitmap != nullptr && bitmap->getDepth() == 32;
}

// The longer side one unit, centred. An image without a size has no aspect
// and gets the unit square.
std::vector<float> aspectVertices(Image* image)
{
    const int width = image->getWidth();
    const int height = image->getHeight();
    if (width <= 0 || height <= 0)
        return unitSquare;
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    if (aspect >= 1.0f) {
        // A 200 by 100 image gives h = 0.25, so it spans 1 by 0.5.
        const float h = 0.5f * static_cast<float>(height) / static_cast<float>(width);
        return {-0.5f, -h, 0.5f, -h, -0.5f, h, 0.5f, h};
    }
    // A 50 by 100 image has aspect 0.5 and gives w = 0.25, so it spans 0.5 by 1.
    const float w = 0.5f * aspect;
    return {-w, -0.5f, w, -0.5f, -w, 0.5f, w, 0.5f};
}

} // namespace

TexturedRect::TexturedRect(Bitmap* source)
{
    bitmap = source;
    alphaChannel = hasAlphaChannel(bitmap);
    vertices = unitSquare;
    texCoords = wholeTexture;
}

TexturedRect::TexturedRect(Image* source, int frame)
{
    // The frame is remembered before setUp changes it, because others may be using the same image.
    // The texture pairs are already worked out when it is put back; a later updateTexCoords reads
    // whatever frame the image is on by then.
    const int previous = source != nullptr ? source->getFrame() : -1;
    setUp(source, frame);
    if (image != nullptr)
        image->setFrame(previous);
}

TexturedRect::TexturedRect(const String& imageName, int frame)
{
    setUp(ImageHandler::getInstance()->getImage(imageName), frame);
    ownsImage = true;
}

TexturedRect::TexturedRect(const TexturedRect& other)
    : VisualizationObject(other), alphaChannel(other.alphaChannel), ownsImage(false)
{
}

TexturedRect::~TexturedRect()
{
    // Only a rectangle that fetched its image by name deletes it, so copies of it must not use the
    // image afterwards.
    if (ownsImage)
        delete image;
    image = nullptr;
}

void TexturedRect::setUp(Image* source, int frame)
{
    image = source;
    texCoords = wholeTexture;
    if (image == nullptr) {
        alphaChannel = false;
        vertices = unitSquare;
        return;
    }
    // The frame has to be set first, since the size and the texture edges below are read from the
    // image's current frame.
    image->setFrame(frame);
    bitmap = image->getBitmap();
    alphaChannel = hasAlphaChannel(bitmap);
    vertices = aspectVertices(image);
    updateTexCoords();
}

bool TexturedRect::hasAlpha()
{
    return alphaChannel;
}

bool TexturedRect::isOutline()
{
    return false;
}

bool TexturedRect::isTextured()
{
    return true;
}

void TexturedRect::clear()
{
    vertices.clear();
}

void TexturedRect::setVertices(const std::vector<float>& list)
{
    vertices = list;
}

void TexturedRect::setTexCoords(const std::vector<float>& list)
{
    texCoords = list;
}

void TexturedRect::mirrorVertices(bool x, bool y)
{
    // Negating mirrors about the origin: (-0.5, -0.25) becomes (0.5, -0.25) for x. The corners
    // keep their places in the list, so mirroring one axis reverses the winding of the triangles,
    // and mirroring both restores it.
    for (std::size_t i = 0; i + 1 < vertices.size(); i += 2) {
        if (x)
            vertices[i] = -vertices[i];
        if (y)
            vertices[i + 1] = -vertices[i + 1];
    }
}

void TexturedRect::mirrorTexCoords(bool u, bool v)
{
    // Mirrors about the middle of the whole texture, turning 0 to 1 into 1 to 0. An
    // updateTexCoords that finds a bitmap, as after setFrame, writes the first four pairs afresh
    // and so drops the mirroring.
    for (std::size_t i = 0; i + 1 < texCoords.size(); i += 2) {
        if (u)
            texCoords[i] = 1.0f - texCoords[i];
        if (v)
            texCoords[i + 1] = 1.0f - texCoords[i + 1];
    }
}

void TexturedRect::setFrame(int frame)
{
    if (image == nullptr)
        return;
    image->setFrame(frame);
    updateTexCoords();
}

void TexturedRect::updateTexCoords()
{
    if (image == nullptr || texCoords.size() < 8)
        return;
    Bitmap* source = image->getBitmap();
    if (source == nullptr)
        return;
    const int textureWidth = source->getTextureWidth();
    const int textureHeight = source->getTextureHeight();
    if (textureWidth <= 0 || textureHeight <= 0)
        return;
    const float w = static_cast<float>(textureWidth);
    const float h = static_cast<float>(textureHeight);
    // Pixel edges become fractions of the texture's size, with the insets moving each edge
    // inwards: a left edge of 64 with an inset of 2 in a texture 256 wide gives 66 / 256, about
    // 0.258.
    const float left = static_cast<float>(image->getTextureLeft() + image->getInsetLeft()) / w;
    const float right = static_cast<float>(image->getTextureRight() - image->getInsetRight()) / w;
    // Texture rows are stored bottom-up.
    const float top = 1.0f - static_cast<float>(image->getTextureTop() + image->getInsetTop()) / h;
    const float bottom = 1.0f - static_cast<float>(image->getTextureBottom() - image->getInsetBottom()) / h;
    // The same corner order as the vertices, so pair i belongs to corner i.
    const float corners[8] = {left, top, right, top, left, bottom, right, bottom};
    for (int i = 0; i < 8; ++i)
        texCoords[static_cast<std::size_t>(i)] = corners[i];
}

} // namespace zel

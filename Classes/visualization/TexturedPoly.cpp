/*
 * Turns an outline into a list of triangle corners with one texture pair for each corner. Both
 * outline constructors go through build, which fetches the image, triangulates the points and then
 * fills the texture pairs, either from the corner positions or from the pairs given. The object
 * that built the image deletes it; copies point to the same image, so they must not use it after
 * that object is gone.
 */
#include "visualization/TexturedPoly.h"

#include <cstddef>

#include "foundation/Log.h"
#include "foundation/String.h"
#include "foundation/Triangulator.h"
#include "render/Bitmap.h"
#include "render/Image.h"
#include "render/ImageHandler.h"

namespace zel {

namespace {

// The first outline point at exactly (x, y) that has a texture pair; -1 for none.
int matchingPoint(const std::vector<float>& outline, std::size_t texCoordCount, float x, float y)
{
    // Written as 2 * j + 1 < size so that empty lists and a trailing odd value are passed over.
    // With 4 points but 6 texture values, points 0 to 2 are tried. Where two points coincide, the
    // first one's pair is used for both.
    for (std::size_t j = 0; 2 * j + 1 < outline.size() && 2 * j + 1 < texCoordCount; ++j)
        if (outline[2 * j] == x && outline[2 * j + 1] == y)
            return static_cast<int>(j);
    return -1;
}

} // namespace

TexturedPoly::TexturedPoly(const String& imageName, const std::vector<float>& outline, int frame)
{
    build(imageName, outline, nullptr, frame);
}

TexturedPoly::TexturedPoly(const String& imageName, const std::vector<float>& outline,
                           const std::vector<float>& texCoords, int frame)
{
    build(imageName, outline, &texCoords, frame);
}

TexturedPoly::TexturedPoly(const TexturedPoly& other)
    : VisualizationObject(other), alphaChannel(other.alphaChannel), ownsImage(false)
{
}

TexturedPoly::~TexturedPoly()
{
    if (ownsImage)
        delete image;
    image = nullptr;
}

void TexturedPoly::build(const String& imageName, const std::vector<float>& outline,
                         const std::vector<float>* givenTexCoords, int frame)
{
    image = ImageHandler::getInstance()->getImage(imageName);
    ownsImage = true;
    image->setFrame(frame);
    bitmap = image->getBitmap();
    // A depth of 32 bits is taken to mean an alpha channel; without a bitmap the answer is false.
    alphaChannel = bitmap != nullptr && bitmap->getDepth() == 32;

    vertices.clear();
    texCoords.clear();
    Triangulator triangulator;
    for (std::size_t i = 0; i + 1 < outline.size(); i += 2)
        triangulator.addPoint(outline[i], outline[i + 1]);
    triangulator.triangulate();
    vertices = triangulator.getTriangles();

    // Without given pairs the positions serve as texture coordinates: a corner at (0.5, 0.25) gets
    // u 0.5, v 0.25.
    if (givenTexCoords == nullptr) {
        texCoords = vertices;
        return;
    }
    texCoords.reserve(vertices.size());
    for (std::size_t i = 0; i + 1 < vertices.size(); i += 2) {
        // The triangles come back as coordinates without outline indices, so each corner is traced
        // to its outline point by exact comparison. This relies on the triangulator handing the
        // values through unchanged.
        const int j = matchingPoint(outline, givenTexCoords->size(), vertices[i], vertices[i + 1]);
        if (j < 0) {
            Log::log("TexturedPoly", "Incorrect texCoords", 3);
            // The position stands in for the missing pair, which keeps texCoords as long as
            // vertices and the later corners in step.
            texCoords.push_back(vertices[i]);
            texCoords.push_back(vertices[i + 1]);
        } else {
            texCoords.push_back((*givenTexCoords)[2 * static_cast<std::size_t>(j)]);
            texCoords.push_back((*givenTexCoords)[2 * static_cast<std::size_t>(j) + 1]);
        }
    }
}

bool TexturedPoly::hasAlpha()
{
    return alphaChannel;
}

bool TexturedPoly::isOutline()
{
    return false;
}

bool TexturedPoly::isTextured()
{
    return true;
}

void TexturedPoly::clear()
{
    vertices.clear();
}

} // namespace zel

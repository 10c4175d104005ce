#pragma once

#include <vector>

#include "visualization/VisualizationObject.h"

namespace zel {

class String;

// A polygon cut into triangles from its outline and textured with an image
// of the image registry.
class TexturedPoly : public VisualizationObject {
public:
    TexturedPoly() = default;
    // The outline (x, y pairs) is triangulated and textured with the image's
    // texture at the same coordinates.
    TexturedPoly(const String& imageName, const std::vector<float>& outline, int frame);
    // texCoords holds one u, v pair per outline point.
    TexturedPoly(const String& imageName, const std::vector<float>& outline, const std::vector<float>& texCoords,
                 int frame);
    // A copy shares the image and never deletes it.
    TexturedPoly(const TexturedPoly& other);
    ~TexturedPoly() override;

    bool hasAlpha() override;
    bool isOutline() override;
    bool isTextured() override;
    virtual void clear();

private:
    void build(const String& imageName, const std::vector<float>& outline, const std::vector<float>* texCoords,
               int frame);

    bool alphaChannel = true;
    bool ownsImage = false;
};

} // namespace zel

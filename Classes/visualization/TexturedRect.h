#pragma once

#include <vector>

#include "visualization/VisualizationObject.h"

namespace zel {

class String;

// A rectangle showing one frame of an image (or a whole bitmap), as four
// corners in triangle-strip order: left top, right top, left bottom, right
// bottom, with top at negative y. Its longer side is one unit long and it is
// centred on the origin.
class TexturedRect : public VisualizationObject {
public:
    TexturedRect() = default;
    // The whole bitmap on the unit square; the bitmap is not owned.
    explicit TexturedRect(Bitmap* bitmap);
    // Sized and textured from that frame; the image, not owned, is left on
    // the frame it was on.
    TexturedRect(Image* image, int frame);
    // A new image of the registry, owned, left on that frame.
    TexturedRect(const String& imageName, int frame);
    // A copy shares the image and never deletes it.
    TexturedRect(const TexturedRect& other);
    ~TexturedRect() override;

    bool hasAlpha() override;
    bool isOutline() override;
    bool isTextured() override;
    virtual void clear();
    virtual void setVertices(const std::vector<float>& list);
    virtual void setTexCoords(const std::vector<float>& list);
    virtual void mirrorVertices(bool x, bool y);
    virtual void mirrorTexCoords(bool u, bool v);
    virtual void setFrame(int frame);
    // The image's current frame, less its crop margins, as the first four
    // texture pairs. Without an image with a bitmap, or with fewer than four
    // pairs, there is nothing to take them from and the list stays as it is.
    virtual void updateTexCoords();

private:
    void setUp(Image* source, int frame);

    bool alphaChannel = true;
    bool ownsImage = false;
};

} // namespace zel

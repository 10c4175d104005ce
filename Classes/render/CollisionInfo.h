#pragma once

#include <vector>

#include "foundation/String.h"

namespace zel {

// The collision outline of one image frame or level object: axis-aligned
// rectangles in local coordinates with their bounding box, placed in the world
// by an offset and a scale per axis and grown by a margin per axis.
class CollisionInfo {
public:
    struct Line {
        float x1;
        float y1;
        float x2;
        float y2;
    };

    CollisionInfo();
    virtual ~CollisionInfo();

    void clear();
    void translate(float dx, float dy);
    void addLine(float x1, float y1, float x2, float y2);
    unsigned getLineCount() const;
    // Range-checked: a bad index throws std::out_of_range.
    const Line& getLine(unsigned index) const;

    void setOffset(float x, float y);
    float getOffsetX() const;
    float getOffsetY() const;
    void setScale(float x, float y);
    float getScaleX() const;
    float getScaleY() const;
    void setFlag(bool boxOnly);
    bool getFlag() const;
    void setMargin(float x, float y);
    float getMarginX() const;
    float getMarginY() const;

    bool isValid() const;
    float getMinX() const;
    float getMinY() const;
    float getMaxX() const;
    float getMaxY() const;

    bool intersects(const CollisionInfo& other, bool boundsOnly) const;
    static bool rectanglesOverlap(float ax1, float ay1, float ax2, float ay2, float bx1, float by1, float bx2,
                                  float by2, float aOffsetX, float aOffsetY, float aScaleX, float aScaleY,
                                  float aMarginX, float aMarginY, float bOffsetX, float bOffsetY, float bScaleX,
                                  float bScaleY, float bMarginX, float bMarginY);

    // The ".cic" cache file: 50 bytes of fields, then 16 bytes per line.
    bool store(const String& path) const;
    bool restore(const String& path);

    void dump() const;

    // Rectangle tests made since the level raster last set it to 0, which it
    // does at the start of every frame it draws.
    static int segmentTests;

private:
    bool overlapsPlaced(const Line& mine, const CollisionInfo& other, const Line& theirs) const;

    bool valid = false;
    bool boxOnly = false;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float marginX = 0.0f;
    float marginY = 0.0f;
    // Zero rather than unset, so a store before the first line writes defined bytes.
    Line bounds{0.0f, 0.0f, 0.0f, 0.0f};
    std::vector<Line> lines;
};

} // namespace zel

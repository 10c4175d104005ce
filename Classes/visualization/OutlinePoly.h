#pragma once

#include <vector>

#include "visualization/VisualizationObject.h"

namespace zel {

// A closed outline: a layer draws one line segment from each point to the
// next and from the last back to the first, always in opaque white.
class OutlinePoly : public VisualizationObject {
public:
    OutlinePoly() = default;
    // x, y pairs.
    explicit OutlinePoly(std::vector<float> points);
    OutlinePoly(const OutlinePoly&) = default;
    ~OutlinePoly() override;

    bool hasAlpha() override;
    bool isOutline() override;
    bool isTextured() override;
    virtual void clear();
    virtual void setPoints(std::vector<float> points);
    virtual std::vector<float>& getPoints();
};

} // namespace zel

#pragma once

#include <cstdint>
#include <vector>

#include "render/UpdateAndRenderObject.h"

namespace zel {

class Rect;
class Widget;

// A fixed rectangle of the screen through which its child widgets are seen
// and dragged. The content glides on after release and slows down, can be
// pulled to the nearest snap point (a page), limited to a content size and a
// minimum, and paged by optional previous and next widgets. A press reaches
// the children only as a tap: held still within 15 pixels of where it began.
// Children are clipped to the rectangle with the stencil buffer. The owner
// updates and draws the area; the area updates and draws the children.
class ScrollingArea : public UpdateAndRenderObject {
public:
    ScrollingArea(int x, int y, int width, int height);
    ~ScrollingArea() override;

    ScrollingArea(const ScrollingArea&) = delete;
    ScrollingArea& operator=(const ScrollingArea&) = delete;

    void update() override;
    void render() override;

    // Children and page buttons stay the caller's.
    void addChild(Widget* widget);
    int getChildCount();
    // Unchecked.
    Widget* getChild(int index);
    void setPreviousButton(Widget* widget);
    void setNextButton(Widget* widget);
    // Ends a drag and resets every child.
    void resetChildren();
    void setScrollAxes(bool horizontal, bool vertical);
    // Never smaller than the visible rectangle; negative means no maximum.
    void setContentSize(int width, int height);
    void setMinimumScroll(int x, int y);
    void addSnapPoint(float x, float y);
    bool hasSnapPoints();
    void setSnapFactor(float factor);
    // The middle of the visible rectangle in content coordinates.
    float getCentreX();
    float getCentreY();
    void setClipping(bool on);
    // 0 without snap points; the earliest on a tie.
    int getNearestSnapIndex();

private:
    void clearChildren();
    void updateChildren(float mx, float my);
    void stillnessStep(float mx, float my);

    std::vector<Widget*> children;
    Widget* previousButton = nullptr;
    Widget* nextButton = nullptr;
    float x;
    float y;
    float width;
    float height;
    Rect* mask;
    bool dragging = false;
    // The presses of the left button the last update saw, once it saw any.
    std::uint32_t pressesSeen = 0;
    bool pressesKnown = false;
    float lastX = 0.0f;
    float lastY = 0.0f;
    float pressX = 0.0f;
    float pressY = 0.0f;
    bool tap = false;
    std::int32_t stillness = 0;
    bool scrollXEnabled = true;
    bool scrollYEnabled = true;
    std::int32_t scrollX = 0;
    std::int32_t scrollY = 0;
    std::int32_t contentWidth = -1;
    std::int32_t contentHeight = -1;
    std::int32_t minScrollX = 0;
    std::int32_t minScrollY = 0;
    bool minXEnabled = false;
    bool minYEnabled = false;
    float velocityX = 0.0f;
    float velocityY = 0.0f;
    float snapFactor = 0.03f;
    bool animating = false;
    std::int32_t targetIndex = 0;
    bool clipping = true;
    std::vector<float> snapX;
    std::vector<float> snapY;
};

} // namespace zel

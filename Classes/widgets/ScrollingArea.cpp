/*
 * Moves a group of widgets behind a fixed window and decides when they may react to the mouse.
 * Each update first takes a step from a page change, a drag, a snap point's pull or leftover
 * velocity, limits it and shifts every child by it. Only then does it look at the button, feed the
 * children and read the page buttons, so a press starts moving the content on the next update at
 * the earliest. The scroll offset and the child positions change by the same step and must stay
 * matched.
 */
#include "widgets/ScrollingArea.h"

#include <cmath>

#include <GL/gl.h>

#include "foundation/Math.h"
#include "platform/Mouse.h"
#include "render/GLDispatch.h"
#include "render/Rect.h"
#include "widgets/Widget.h"

namespace zel {

namespace {

constexpr float tapRadius = 15.0f;

float towards(float v)
{
    return v < 0.0f ? -1.0f : 1.0f;
}

} // namespace

ScrollingArea::ScrollingArea(int x, int y, int width, int height)
    : x(static_cast<float>(x)), y(static_cast<float>(y)), width(static_cast<float>(width)),
      height(static_cast<float>(height)), mask(new Rect(x, y, width, height, 0xFFFFFFFFu))
{
}

ScrollingArea::~ScrollingArea()
{
    delete mask;
}

// The widget's position is taken as it is: scroll made so far is not added, and update applies
// only later steps.
void ScrollingArea::addChild(Widget* widget)
{
    children.push_back(widget);
}

int ScrollingArea::getChildCount()
{
    return static_cast<int>(children.size());
}

Widget* ScrollingArea::getChild(int index)
{
    return children[static_cast<std::size_t>(index)];
}

void ScrollingArea::setPreviousButton(Widget* widget)
{
    previousButton = widget;
}

void ScrollingArea::setNextButton(Widget* widget)
{
    nextButton = widget;
}

void ScrollingArea::resetChildren()
{
    dragging = false;
    for (Widget* child : children)
        child->reset();
}

void ScrollingArea::setScrollAxes(bool horizontal, bool vertical)
{
    scrollXEnabled = horizontal;
    scrollYEnabled = vertical;
}

void ScrollingArea::setContentSize(int contentW, int contentH)
{
    // The view size is the lower bound, so the limit in update does not fall below 0: content of
    // 200 in a view of 300 is stored as 300, and 300 - 300 leaves nothing to scroll.
    const int viewW = static_cast<int>(width);
    const int viewH = static_cast<int>(height);
    contentWidth = viewW > contentW ? viewW : contentW;
    contentHeight = viewH > contentH ? viewH : contentH;
}

void ScrollingArea::setMinimumScroll(int minX, int minY)
{
    minScrollX = minX;
    minScrollY = minY;
    minXEnabled = true;
    minYEnabled = true;
}

void ScrollingArea::addSnapPoint(float pointX, float pointY)
{
    // The two lists run in parallel, and the order of the calls is the page order the previous and
    // next buttons step through.
    snapX.push_back(pointX);
    snapY.push_back(pointY);
}

bool ScrollingArea::hasSnapPoints()
{
    return !snapX.empty();
}

void ScrollingArea::setSnapFactor(float factor)
{
    snapFactor = factor;
}

float ScrollingArea::getCentreX()
{
    // An area at x 0 and 320 wide has its centre at 160 unscrolled and at 480 after scrolling by
    // 320, so those would be the snap points of its first two pages.
    return x + 0.5f * width + static_cast<float>(scrollX);
}

float ScrollingArea::getCentreY()
{
    return y + 0.5f * height + static_cast<float>(scrollY);
}

void ScrollingArea::setClipping(bool on)
{
    clipping = on;
}

int ScrollingArea::getNearestSnapIndex()
{
    const float cx = getCentreX();
    const float cy = getCentreY();
    int nearest = 0;
    float nearestDistance = 0.0f;
    for (std::size_t i = 0; i < snapX.size(); ++i) {
        const float ex = Math::abs(cx - snapX[i]);
        const float ey = Math::abs(cy - snapY[i]);
        const float d = Math::sqrt(ex * ex + ey * ey);
        if (i == 0 || d < nearestDistance) {
            nearest = static_cast<int>(i);
            nearestDistance = d;
        }
    }
    return nearest;
}

void ScrollingArea::update()
{
    const float mx = static_cast<float>(Mouse::getX());
    const float my = static_cast<float>(Mouse::getY());
    const bool inside = x <= mx && mx < x + width && y <= my && my <= y + height;

    int dx = 0;
    int dy = 0;
    bool glide = false;
    if (animating) {
        // The page change ends once the target is the nearest point, not when it is reached. Going
        // from a point at 100 to one at 300, that is the first step past 200; the glide and the
        // snap pull do the rest.
        if (getNearestSnapIndex() == targetIndex) {
            animating = false;
            if (nextButton)
                nextButton->reset();
            if (previousButton)
                previousButton->reset();
            glide = true;
        } else {
            const std::size_t target = static_cast<std::size_t>(targetIndex);
            // Negative because the scroll grows when the children move left: a target to the right
            // of the centre needs a step of -10.
            velocityX = -10.0f * towards(snapX[target] - getCentreX());
            velocityY = -10.0f * towards(snapY[target] - getCentreY());
            dx = static_cast<int>(velocityX);
            dy = static_cast<int>(velocityY);
        }
    } else if (dragging) {
        dx = static_cast<int>(mx - lastX);
        dy = static_cast<int>(my - lastY);
        lastX = mx;
        lastY = my;
        // Builds the speed for the glide after release: 8 pixels from rest give (0 + 8) * 0.75 =
        // 6, damped to 5.25 below.
        velocityX = (velocityX + static_cast<float>(dx)) * 0.75f;
        velocityY = (velocityY + static_cast<float>(dy)) * 0.75f;
    } else if (!snapX.empty()) {
        // The pull is truncated before it is stored as a float: 0.03 in
        // single precision times 100 is just under 3 in double, a step of 2
        // pixels, but rounds to exactly 3 as a float.
        const std::size_t i = static_cast<std::size_t>(getNearestSnapIndex());
        // Fractions carry over in the velocity. At rest 30 pixels left of a point, a factor of
        // 0.03 gives -0.9 and no step; damped to -0.7875, it makes the next pull -1.6875, a step
        // of one pixel.
        const double pullX = static_cast<double>(velocityX) -
                             static_cast<double>(snapFactor) * (static_cast<double>(snapX[i]) - getCentreX());
        const double pullY = static_cast<double>(velocityY) -
                             static_cast<double>(snapFactor) * (static_cast<double>(snapY[i]) - getCentreY());
        dx = static_cast<int>(pullX);
        dy = static_cast<int>(pullY);
        velocityX = static_cast<float>(pullX);
        velocityY = static_cast<float>(pullY);
    } else {
        glide = true;
    }
    if (glide) {
        dx = static_cast<int>(velocityX);
        dy = static_cast<int>(velocityY);
    }
    velocityX *= 0.875f;
    velocityY *= 0.875f;

    if (!scrollXEnabled)
        dx = 0;
    if (!scrollYEnabled)
        dy = 0;
    scrollX -= dx;
    scrollY -= dy;

    // The step loses the overshoot, so children and scroll stay matched: from scroll 5 with
    // minimum 0, a step of 8 reaches -3 and is cut to 5.
    if (minXEnabled && scrollX < minScrollX) {
        dx += scrollX - minScrollX;
        scrollX = minScrollX;
    }
    // Applied after the minimum, so the maximum wins if the two conflict. A negative content size,
    // the initial value, means no maximum.
    if (contentWidth >= 0) {
        const float limit = static_cast<float>(contentWidth) - width;
        if (static_cast<float>(scrollX) > limit) {
            dx = static_cast<int>(static_cast<float>(scrollX) - limit + static_cast<float>(dx));
            scrollX = static_cast<int>(limit);
        }
    }
    if (minYEnabled && scrollY < minScrollY) {
        dy += scrollY - minScrollY;
        scrollY = minScrollY;
    }
    if (contentHeight >= 0) {
        const float limit = static_cast<float>(contentHeight) - height;
        if (static_cast<float>(scrollY) > limit) {
            dy = static_cast<int>(static_cast<float>(scrollY) - limit + static_cast<float>(dy));
            scrollY = static_cast<int>(limit);
        }
    }

    for (Widget* child : children)
        child->setPosition(child->getX() + dx, child->getY() + dy);

    // A press since the last look, even one whose release of the hold before
    // came in the same slow frame, starts a drag where the pointer is.
    const std::uint32_t presses = Mouse::getPresses(1);
    const bool pressedAgain = !pressesKnown || presses != pressesSeen;
    // Recorded while the pointer is outside too, so a press begun there is no longer new when the
    // pointer is dragged in, and starts no drag.
    pressesSeen = presses;
    pressesKnown = true;
    const bool buttonDown = Mouse::isButtonDown(1);
    // One axis is enough to lose the tap, and moving back does not restore it; only a new press
    // does.
    if (dragging && (Math::abs(mx - pressX) > tapRadius || Math::abs(my - pressY) > tapRadius))
        tap = false;
    if (!inside) {
        clearChildren();
        if (dragging && !buttonDown)
            dragging = false;
    } else if (buttonDown && pressedAgain) {
        dragging = true;
        lastX = pressX = mx;
        lastY = pressY = my;
        tap = true;
        stillness = 0;
        stillnessStep(mx, my);
    } else {
        if (dragging && !buttonDown)
            dragging = false;
        // The tap outlives the release, so the children can still be updated after the button is
        // up. Hovering before the first press does not update them.
        if (!tap)
            clearChildren();
        else if (stillness > 999)
            updateChildren(mx, my);
        else
            stillnessStep(mx, my);
    }

    if (previousButton) {
        previousButton->update();
        if (previousButton->isPressed()) {
            animating = true;
            // Counted from the nearest point, so nearest 2 gives target 1; a target below 0 has no
            // page and calls the change off.
            targetIndex = getNearestSnapIndex() - 1;
            if (targetIndex < 0) {
                animating = false;
                previousButton->reset();
            }
            if (nextButton)
                nextButton->reset();
            else
                return;
        }
    }
    if (nextButton) {
        nextButton->update();
        if (nextButton->isPressed()) {
            animating = true;
            targetIndex = getNearestSnapIndex() + 1;
            if (targetIndex >= static_cast<int>(snapX.size())) {
                animating = false;
                nextButton->reset();
            }
            if (previousButton)
                previousButton->reset();
        }
    }
}

// Of the three windows only the last decides: a pointer within 16 pixels of
// the last drag position gains 4 per update, one further away drops to 1.
void ScrollingArea::stillnessStep(float mx, float my)
{
    const float ex = Math::abs(mx - lastX);
    const float ey = Math::abs(my - lastY);
    if (ex <= 24.0f && ey <= 24.0f)
        stillness += 1;
    else
        stillness = 0;
    if (ex <= 20.0f && ey <= 20.0f)
        stillness += 1;
    else
        stillness = 0;
    if (ex <= 16.0f && ey <= 16.0f)
        stillness += 2;
    else
        stillness = 1;
    // A still press counts 4, 8, 12 and reaches the children on the third update; without the
    // wait, the start of a drag would reach them at once.
    if (tap && stillness > 10)
        updateChildren(mx, my);
    else
        clearChildren();
}

void ScrollingArea::updateChildren(float mx, float my)
{
    // Checked again because update drops the tap only during a drag; after the release the pointer
    // can move away with the tap still set.
    if (Math::abs(mx - pressX) <= tapRadius && Math::abs(my - pressY) <= tapRadius)
        for (Widget* child : children)
            child->update();
}

void ScrollingArea::clearChildren()
{
    for (Widget* child : children)
        child->clearMouseStates();
}

void ScrollingArea::render()
{
    const GLDispatch& gl = GLDispatch::get();
    if (clipping) {
        // Every fragment of the mask fails the test and raises the stencil
        // to 1, so the mask itself never reaches the colour buffer.
        gl.colorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        gl.enable(GL_STENCIL_TEST);
        gl.clearStencil(0);
        // Stencil values left from earlier drawing would let children show outside the mask or
        // hide them inside it.
        gl.clear(GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gl.stencilFunc(GL_NEVER, 0, 0);
        gl.stencilOp(GL_INCR, GL_INCR, GL_INCR);
        mask->render();
        // Passes only where the mask was drawn. GL_KEEP leaves the 1s untouched, so overlapping
        // children are all clipped alike.
        gl.stencilFunc(GL_EQUAL, 1, 1);
        gl.stencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        gl.colorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
    for (Widget* child : children)
        child->render();
    if (clipping) {
        gl.clear(GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gl.disable(GL_STENCIL_TEST);
    }

    // Without snap points both this and the count are 0, so both buttons are hidden.
    const int nearest = getNearestSnapIndex();
    const int count = static_cast<int>(snapX.size());
    if (previousButton) {
        previousButton->setVisible(nearest > 0);
        previousButton->render();
    }
    if (nextButton) {
        nextButton->setVisible(nearest + 1 < count);
        nextButton->render();
    }
}

} // namespace zel

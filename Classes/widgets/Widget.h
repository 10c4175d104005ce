#pragma once

#include <cstdint>

#include "foundation/String.h"
#include "render/Draw2DObject.h"

namespace zel {

class Font;
class Raster;

// The clickable element of a menu screen: a rectangle of the simulated screen
// with look flags. So far it holds the position, size and flags that owners
// such as the scrolling area move and clear; the pointer step and the drawing
// are still empty.
class Widget : public Draw2DObject {
public:
    // Position and size in layout units, mapped through the raster when
    // there is one; the font and the raster stay their owners'.
    Widget(int x, int y, int width, int height, Font* font, const String& text, std::uint32_t textColor,
           Raster* raster);
    ~Widget() override;

    Widget(const Widget&) = delete;
    Widget& operator=(const Widget&) = delete;

    void update() override;
    void render() override;
    virtual bool isEnabled();
    virtual bool isVisible();
    virtual bool isMouseOver();
    virtual bool isPressed();
    virtual bool wasHit();
    // Clears every look flag, then runs update so mouse over is current.
    virtual void reset();
    // Clears pressed, mouse over and held outside; a hit stays.
    virtual void clearMouseStates();
    virtual void setEnabled(bool enabled);
    virtual void setVisible(bool visible);
    virtual void setPosition(int x, int y);
    // Layout units, truncated: mapped to the screen and back a value can
    // come out one unit smaller.
    virtual int getX();
    virtual int getY();
    virtual int getWidth();
    virtual int getHeight();

protected:
    String name;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    Font* font = nullptr;
    String text;
    std::uint32_t defaultTextColor = 0xFFFFFFFFu;
    bool enabled = true;
    bool visible = true;
    bool pressed = false;
    bool hit = false;
    bool mouseOver = false;
    bool heldOutside = false;
    Raster* raster = nullptr;
};

} // namespace zel

#include "widgets/Widget.h"

#include "render/Raster.h"

namespace zel {

Widget::Widget(int x, int y, int width, int height, Font* font, const String& text, std::uint32_t textColor,
               Raster* raster)
    : name(String("")), font(font), text(text), defaultTextColor(textColor), raster(raster)
{
    if (raster != nullptr) {
        this->x = static_cast<int>(raster->toScreenX(static_cast<float>(x)));
        this->y = static_cast<int>(raster->toScreenY(static_cast<float>(y)));
        this->width = static_cast<int>(raster->toScreenWidth(static_cast<float>(width)));
        this->height = static_cast<int>(raster->toScreenHeight(static_cast<float>(height)));
    } else {
        this->x = x;
        this->y = y;
        this->width = width;
        this->height = height;
    }
}

Widget::~Widget() = default;

void Widget::update()
{
}

void Widget::render()
{
}

bool Widget::isEnabled()
{
    return enabled;
}

bool Widget::isVisible()
{
    return visible;
}

bool Widget::isMouseOver()
{
    return mouseOver;
}

bool Widget::isPressed()
{
    return pressed;
}

bool Widget::wasHit()
{
    return hit;
}

void Widget::reset()
{
    hit = false;
    pressed = false;
    mouseOver = false;
    heldOutside = false;
    update();
}

void Widget::clearMouseStates()
{
    pressed = false;
    mouseOver = false;
    heldOutside = false;
}

void Widget::setEnabled(bool on)
{
    enabled = on;
}

void Widget::setVisible(bool on)
{
    visible = on;
}

void Widget::setPosition(int newX, int newY)
{
    if (raster != nullptr) {
        x = static_cast<int>(raster->toScreenX(static_cast<float>(newX)));
        y = static_cast<int>(raster->toScreenY(static_cast<float>(newY)));
    } else {
        x = newX;
        y = newY;
    }
}

int Widget::getX()
{
    return raster ? static_cast<int>(raster->fromScreenX(static_cast<float>(x))) : x;
}

int Widget::getY()
{
    return raster ? static_cast<int>(raster->fromScreenY(static_cast<float>(y))) : y;
}

int Widget::getWidth()
{
    return raster ? static_cast<int>(raster->fromScreenWidth(static_cast<float>(width))) : width;
}

int Widget::getHeight()
{
    return raster ? static_cast<int>(raster->fromScreenHeight(static_cast<float>(height))) : height;
}

} // namespace zel

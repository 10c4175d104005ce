#include "widgets/AdBanner.h"

#include "render/Rect.h"

namespace zel {

AdBanner::AdBanner(int x, int y, int width, int height, std::uint32_t colour, Raster* raster)
    : Widget(x, y, width, height, nullptr, String(""), colour, raster), bannerColor(colour)
{
    refreshTimer.resume();
}

AdBanner::~AdBanner() = default;

void AdBanner::update()
{
    if (refreshInterval >= 0 && refreshTimer.getMilliseconds() > static_cast<std::uint32_t>(refreshInterval))
        refresh();
}

void AdBanner::render()
{
    if (!isVisible())
        return;
    Widget::render();
    // The stored position and size are both mapped through the raster, so
    // the rectangle covers exactly what the state image covers.
    Rect cover(drawnX, drawnY, width, height, bannerColor);
    cover.render();
}

void AdBanner::setActiveImageColorARGB(std::uint32_t argb)
{
    bannerColor = argb;
}

void AdBanner::setInactiveImageColorARGB(std::uint32_t argb)
{
    bannerColor = argb;
}

void AdBanner::setDownImageColorARGB(std::uint32_t argb)
{
    bannerColor = argb;
}

void AdBanner::setOverImageColorARGB(std::uint32_t argb)
{
    bannerColor = argb;
}

void AdBanner::refresh()
{
    refreshTimer.reset();
    refreshTimer.resume();
}

} // namespace zel

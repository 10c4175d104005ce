#pragma once

#include <cstdint>

#include "platform/Timer.h"
#include "widgets/Widget.h"

namespace zel {

class Raster;

// The widget that holds an advertising banner's place on a menu. This
// platform shows no advertisement: the banner draws its state image and
// covers its area with a rectangle of its banner colour. It ignores the
// mouse. Every refreshInterval milliseconds its update calls refresh, which
// here only restarts the count.
class AdBanner : public Widget {
public:
    AdBanner(int x, int y, int width, int height, std::uint32_t colour, Raster* raster);
    ~AdBanner() override;

    void update() override;
    // Nothing at all while hidden.
    void render() override;
    // Each of the four sets the banner colour, whatever the state.
    void setActiveImageColorARGB(std::uint32_t argb) override;
    void setInactiveImageColorARGB(std::uint32_t argb) override;
    void setDownImageColorARGB(std::uint32_t argb) override;
    void setOverImageColorARGB(std::uint32_t argb) override;
    virtual void refresh();

    // Negative: never.
    void setRefreshInterval(int milliseconds) { refreshInterval = milliseconds; }
    void disableRefresh() { refreshInterval = -1; }
    std::uint32_t getBannerColor() const { return bannerColor; }

private:
    std::uint32_t bannerColor;
    Timer refreshTimer;
    int refreshInterval = 15000;
};

} // namespace zel

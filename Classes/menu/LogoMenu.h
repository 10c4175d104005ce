#pragma once

#include <string>

#include "foundation/String.h"
#include "menu/Menu.h"

namespace zel {

class Image;

// A picture centred on black and scaled to fit the window (or a box from the
// origin), fading with the state. It reacts to nothing: whoever makes it
// leaves it by an automatic transition or a next-state request.
class LogoMenu : public Menu {
public:
    LogoMenu(const std::string& name, const std::string& logoFile, float sizeFactor);
    ~LogoMenu() override;

    // The logo is placed once, at the first entry; later calls do nothing.
    void setOverwriteDims(float width, float height);

    void update() override;
    void render() override;
    void reset() override;
    void onFirstEnter() override;
    void onEnter() override;
    void onEntered() override;
    void onLeaving() override;
    void onLeave() override;
    void onPause() override;
    void onContinue() override;
    void onEvent(Widget* widget, int eventType) override;
    bool query() override;

    Image* getLogoImage() const { return logoImage; }

    // A picture of imageWidth x imageHeight centred in a box from the origin
    // and scaled to fill its tighter side times the size factor. A window's
    // box has whole pixels, whose halves are truncated. A picture without
    // pixels keeps its scale.
    struct Placement {
        float x = 0.0f;
        float y = 0.0f;
        bool scaled = false;
        float scale = 1.0f;
    };
    static Placement place(float boxWidth, float boxHeight, bool wholePixels, int imageWidth, int imageHeight,
                           float sizeFactor);

private:
    bool loadLogo(const String& fileName);
    void placeLogo();

    Image* logoImage = nullptr;
    String logoFile;
    float sizeFactor = 1.0f;
    bool overwriteDims = false;
    float overwriteWidth = 0.0f;
    float overwriteHeight = 0.0f;
};

} // namespace zel

#pragma once

#include <cstdint>

#include "foundation/String.h"
#include "render/Draw2DObject.h"

namespace zel {

class Font;
class Image;
class Raster;
class State;
class TextArea;

// The clickable element of a menu screen: a rectangle of the simulated screen
// with one image per look (active, inactive, down, over), a label laid out by
// its own text area, a transition target followed when it is hit, and a slide
// that follows the scroll of its owner state.
class Widget : public Draw2DObject {
public:
    enum Look { LOOK_ACTIVE = 0, LOOK_INACTIVE = 1, LOOK_DOWN = 2, LOOK_OVER = 3 };

    // Position and size in layout units, mapped through the raster when
    // there is one; the font and the raster stay their owners'.
    Widget(int x, int y, int width, int height, Font* font, const String& text, std::uint32_t textColor,
           Raster* raster);
    ~Widget() override;

    Widget(const Widget&) = delete;
    Widget& operator=(const Widget&) = delete;

    void update() override;
    void render() override;
    virtual void setName(const String& name);
    virtual String getName();
    // The integer has no effect. Without scaleToSize the image is centred on
    // the rectangle. False when the name gives no image with a bitmap.
    virtual bool setActiveImage(String imageName, int unused, bool scaleToSize);
    virtual bool setInactiveImage(String imageName, int unused, bool scaleToSize);
    virtual bool setDownImage(String imageName, int unused, bool scaleToSize);
    virtual bool setOverImage(String imageName, int unused, bool scaleToSize);
    virtual void setColorRGB(std::uint32_t rgb);
    virtual void setColorARGB(std::uint32_t argb);
    virtual void setAlpha(int alpha);
    virtual void setAlpha(float alpha);
    // The alpha byte of the widget's own colour; red, green and blue stay.
    virtual void setColorAlpha(int alpha);
    virtual void setActiveImageColorARGB(std::uint32_t argb);
    virtual void setInactiveImageColorARGB(std::uint32_t argb);
    virtual void setDownImageColorARGB(std::uint32_t argb);
    virtual void setOverImageColorARGB(std::uint32_t argb);
    virtual void setActiveTextColorARGB(std::uint32_t argb);
    virtual void setInactiveTextColorARGB(std::uint32_t argb);
    virtual void setDownTextColorARGB(std::uint32_t argb);
    virtual void setOverTextColorARGB(std::uint32_t argb);
    virtual void setTransition(const String& target);
    virtual String getTransition();
    virtual bool isEnabled();
    virtual bool isVisible();
    virtual bool isMouseOver();
    virtual bool isPressed();
    virtual bool wasHit();
    virtual bool hasFocus();
    // Clears every look flag, then runs update so mouse over is current.
    virtual void reset();
    // Clears pressed, mouse over and held outside; a hit stays.
    virtual void clearMouseStates();
    virtual void setEnabled(bool enabled);
    virtual void setVisible(bool visible);
    virtual void setPosition(int x, int y);
    // Slide positions are kept as given, without the raster.
    virtual void setScrollInOffset(int x, int y, float exponent);
    virtual void setScrollOutOffset(int x, int y, float exponent);
    virtual void setOwnerState(State* state);
    // Layout units, truncated: mapped to the screen and back a value can
    // come out one unit smaller.
    virtual int getX();
    virtual int getY();
    virtual int getWidth();
    virtual int getHeight();
    virtual void setText(const String& text);
    virtual void setFont(Font* font, int index);
    virtual void setFont(const String& fontName, int index);
    virtual void setExtraAlpha(int alpha);
    virtual void setExtraAlpha(float alpha);
    virtual void setTextAlignment(int alignment);
    virtual void setTextBorderX(int border);
    virtual void setTextBorderY(int border);
    virtual void setTextOffset(int x, int y);
    virtual float getTextOffsetX();
    virtual float getTextOffsetY();
    virtual void setMinFontIndex(int index);
    virtual void setMaxFontIndex(int index);

    // priority: 1 layout, 2 theme, 3 direct; a font of higher index set with
    // a lower priority is dropped by the text area.
    void setFont(Font* font, int index, int priority);
    void setFontByName(const String& fontName, int index, int priority);
    int getTextAlignment();

    // The widget hit last; only compared, never followed. A widget clears it
    // when it is destroyed while it is named here.
    static Widget* focusedWidget;

    // Where the state images come from: the image registry unless a test
    // installs its own. The source answers a new image the widget owns.
    // nullptr restores the registry.
    using ImageSource = Image* (*)(const String& name);
    static void setImageSource(ImageSource source);

protected:
    void init(int x, int y, int width, int height, Font* font, String text, std::uint32_t textColor);
    bool setStateImage(int look, const String& imageName, bool scaleToSize, const char* lookName);
    // Kind 1 for a hit; text inputs send 2 and 3. Dropped unless the state
    // machine is idle and has a current state.
    void reportEvent(int kind);
    void followTransition();
    void renderText(std::uint32_t lookTextColor);
    // Whether the point lies on the widget: its right edge outside, its
    // bottom edge inside.
    bool covers(int px, int py) const;

    String name;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t drawnX = 0;
    std::int32_t drawnY = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool ownsImage[4] = {false, false, false, false};
    Image* stateImages[4] = {nullptr, nullptr, nullptr, nullptr};
    std::uint32_t color = 0xFFFFFFFFu;
    std::uint32_t imageTints[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    std::uint32_t textColors[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    bool textColorSet[4] = {false, false, false, false};
    Font* font = nullptr;
    String text;
    std::uint32_t defaultTextColor = 0xFFFFFFFFu;
    std::uint32_t extraAlpha = 0xFFFFFFFFu;
    TextArea* textArea = nullptr;
    bool enabled = true;
    bool visible = true;
    bool pressed = false;
    bool hit = false;
    bool mouseOver = false;
    bool heldOutside = false;
    // The presses of the left button the last update saw, once it saw any.
    std::uint32_t pressesSeen = 0;
    bool pressesKnown = false;
    String transition;
    Raster* raster = nullptr;
    bool fontWarningGiven = false;
    bool scrollInSet = false;
    bool scrollOutSet = false;
    float slideXIn = 0.0f;
    float slideXOut = 0.0f;
    float slideYIn = 0.0f;
    float slideYOut = 0.0f;
    float slideExponentIn = 1.0f;
    float slideExponentOut = 1.0f;
    State* ownerState = nullptr;
    float textOffsetX = 0.0f;
    float textOffsetY = 0.0f;
};

} // namespace zel

/*
 * Turns the mouse into hover, press and click states for a rectangle on the screen and draws it as
 * an image with text, in one of four looks. update works out the states; a completed click takes
 * the focus, is reported to the current state and may start the widget's transition. render reads
 * those flags to choose image, tint and text colour, works out the sliding position while the
 * owner state scrolls, and passes colour and position on to the text area. Positions and sizes are
 * held in screen units, converted from the raster's units on the way in and back in the getters.
 * The focused widget and the image source are shared by all widgets.
 */
#include "widgets/Widget.h"

#include "foundation/Log.h"
#include "foundation/Math.h"
#include "loop/State.h"
#include "loop/StatesMachine.h"
#include "platform/Mouse.h"
#include "platform/System.h"
#include "render/Image.h"
#include "render/ImageHandler.h"
#include "render/Raster.h"
#include "widgets/FontHandler.h"
#include "widgets/TextArea.h"

namespace zel {

namespace {

// Tolerance around the rectangle within which a press survives a move.
constexpr int nearMargin = 40;

Image* registryImage(const String& name)
{
    return ImageHandler::getInstance()->getImage(name);
}

Widget::ImageSource imageSource = &registryImage;

// Drops the fraction towards zero, so 2.9 gives 2 and -2.9 gives -2.
int truncated(float value)
{
    return static_cast<int>(value);
}

} // namespace

Widget* Widget::focusedWidget = nullptr;

// Affects images loaded from now on, for all widgets; null brings the registry back.
void Widget::setImageSource(ImageSource source)
{
    imageSource = source ? source : &registryImage;
}

Widget::Widget(int x, int y, int width, int height, Font* font, const String& text, std::uint32_t textColor,
               Raster* raster)
    : raster(raster)
{
    name = String("");
    init(x, y, width, height, font, text, textColor);
}

// Reads raster, which the constructor must therefore have set before the call.
void Widget::init(int newX, int newY, int newWidth, int newHeight, Font* newFont, String newText,
                  std::uint32_t textColor)
{
    if (raster != nullptr) {
        x = truncated(raster->toScreenX(static_cast<float>(newX)));
        y = truncated(raster->toScreenY(static_cast<float>(newY)));
        width = truncated(raster->toScreenWidth(static_cast<float>(newWidth)));
        height = truncated(raster->toScreenHeight(static_cast<float>(newHeight)));
    } else {
        x = newX;
        y = newY;
        width = newWidth;
        height = newHeight;
    }
    font = newFont;
    text = newText;
    defaultTextColor = textColor;

    textArea = new TextArea(font, text);
    textArea->setColor(defaultTextColor);
    textArea->setAlignment(1);
    textArea->setPosition(static_cast<float>(x), static_cast<float>(y));
    // Setting the position can already lay the text out while the area has no size. The size comes
    // afterwards and marks the area, so the lines are broken again for the real width at the first
    // render.
    textArea->setSize(width, height);
}

Widget::~Widget()
{
    // A focused widget that goes away must not leave its address behind: a
    // later widget allocated at the same place would wrongly read as focused.
    if (focusedWidget == this)
        focusedWidget = nullptr;
    // A look's image is deleted only if setStateImage accepted it and marked it as owned.
    for (int look = 0; look < 4; ++look) {
        if (ownsImage[look]) {
            delete stateImages[look];
            stateImages[look] = nullptr;
            ownsImage[look] = false;
        }
    }
    delete textArea;
    textArea = nullptr;
}

// The right edge is outside and the bottom edge inside: at x 10, y 10 and size 20 by 20 it covers
// x from 10 to 29 and y from 10 to 30.
bool Widget::covers(int px, int py) const
{
    return px >= x && px < x + width && py >= y && py <= y + height;
}

// A click takes at least two calls: one sees the button down over the widget and sets pressed, a
// later one finds pressed still set without an accepted press and counts it as the hit. A press
// that began outside is remembered in heldOutside and blocks the widget until the button is up.
void Widget::update()
{
    if (!enabled || !visible) {
        mouseOver = false;
        pressed = false;
        hit = false;
        // Presses made while the widget was off are not judged: the first look after it comes back
        // just records the count.
        pressesKnown = false;
        return;
    }

    // On a slow frame a release and the next press come between two looks:
    // the hold seen before is over then, and the new one is judged by where
    // its press was made.
    const std::uint32_t presses = Mouse::getPresses(1);
    if (pressesKnown && presses != pressesSeen)
        heldOutside = Mouse::isButtonDown(1) && !covers(Mouse::getPressX(1), Mouse::getPressY(1));
    pressesSeen = presses;
    pressesKnown = true;

    const int px = Mouse::getX();
    const int py = Mouse::getY();
    const bool inside = covers(px, py);
    // For x 100 and width 50 this spans 60 to 189. It matters only while pressed, so a hand that
    // slips a little does not lose the click.
    const bool near = px >= x - nearMargin && px <= x + width + nearMargin - 1 && py >= y - nearMargin &&
                      py <= y + height + nearMargin;
    const int phase = StatesMachine::getTransitionPhase();

    if (!inside && !(near && pressed)) {
        mouseOver = false;
        pressed = false;
        // Dragging onto the widget with the button already down must not press it.
        heldOutside = Mouse::isButtonDown(1);
        return;
    }
    if (heldOutside) {
        // The look that sees the release lifts the block and no more, so that release is no click.
        if (!Mouse::isButtonDown(1))
            heldOutside = false;
        return;
    }
    // While a transition runs no new press is taken.
    if (Mouse::isButtonDown(1) && phase == StatesMachine::PHASE_IDLE) {
        pressed = true;
        mouseOver = true;
        return;
    }
    // No press was pending, so the pointer is just hovering.
    if (!pressed) {
        mouseOver = true;
        return;
    }

    // Released on the widget, or a transition began while the button was down.
    Log::log("Widget", name + " was hit", 4);
    // Stays set after this call, which keeps the down look while the transition runs. It goes with
    // reset or with an update while the widget is disabled or hidden.
    hit = true;
    // Set before the event, so the state's handler already finds the widget focused.
    focusedWidget = this;
    reportEvent(1);
    Mouse::resetButtons();
    // Asked again because the handler may have started a state change of its own, which the
    // widget's transition must not override.
    if (!(transition == "") && StatesMachine::getTransitionPhase() == StatesMachine::PHASE_IDLE)
        followTransition();
    pressed = false;
    mouseOver = true;
}

// Kind 1 is a click; TextInput adds its own kinds. Events during a transition are dropped, not
// kept for later.
void Widget::reportEvent(int kind)
{
    if (StatesMachine::getTransitionPhase() != StatesMachine::PHASE_IDLE)
        return;
    State* current = StatesMachine::getCurrentState();
    if (current != nullptr)
        current->onEvent(this, kind);
}

// The target is tried as a state name first, then as a web address; anything else is logged. In
// the last two cases the widget stays on screen, so reset clears its hit.
void Widget::followTransition()
{
    const String target = transition;
    State* state = StatesMachine::getState(target);
    if (state != nullptr) {
        Log::log("Widget", name + " sets state transition to: " + target, 5);
        StatesMachine::changeState(state, StatesMachine::isBackName(target));
        return;
    }
    if (System::hasWebScheme(target)) {
        // The platform opens only http and https addresses, without a shell.
        System::openURL(target, true);
        Log::log("Widget", name + " opens url " + target, 5);
        StatesMachine::changeState(StatesMachine::getCurrentState(), false);
        reset();
        return;
    }
    Log::log("Widget", name + " sets unknown state transition to: " + target, 2);
    reset();
}

void Widget::render()
{
    if (!visible)
        return;

    // Being disabled outranks a press, and a press outranks hovering.
    int look = LOOK_ACTIVE;
    if (!enabled)
        look = LOOK_INACTIVE;
    else if (pressed || hit)
        look = LOOK_DOWN;
    else if (mouseOver)
        look = LOOK_OVER;
    // A look without an image borrows the active one but keeps its own tint and text colour, so a
    // single image can serve all four looks.
    Image* image = stateImages[look] != nullptr ? stateImages[look] : stateImages[LOOK_ACTIVE];
    const std::uint32_t tint = imageTints[look];
    const std::uint32_t lookTextColor = textColorSet[look] ? textColors[look] : defaultTextColor;

    // The slide moves the drawing alone; update still tests the mouse against x and y.
    drawnX = x;
    drawnY = y;
    if (ownerState != nullptr) {
        const float progress = ownerState->getScrollProgress();
        const int direction = ownerState->getScrollDirection();
        // p is the share of the way home: 0 at the slide position, 1 at x and y. The exponent
        // bends the pace: progress 0.5 with exponent 2 gives 0.25.
        float p = Math::pow(progress, direction == 0 ? slideExponentIn : slideExponentOut);
        if (p >= 1.0f)
            p = 1.0f;
        else if (p < 0.0f)
            p = 0.0f;
        const float q = 1.0f - p;
        const bool sliding = direction == 0 ? scrollInSet : scrollOutSet;
        if (sliding) {
            const float sx = direction == 0 ? slideXIn : slideXOut;
            const float sy = direction == 0 ? slideYIn : slideYOut;
            // With x 100, slide position -200 and p 0.25 this is 25 - 150 = -125.
            drawnX = truncated(static_cast<float>(x) * p + sx * q);
            drawnY = truncated(static_cast<float>(y) * p + sy * q);
            // An axis the widget does not travel on stays exactly in place.
            if (truncated(static_cast<float>(x) - sx) == 0)
                drawnX = x;
            if (truncated(static_cast<float>(y) - sy) == 0)
                drawnY = y;
        }
    }

    if (image != nullptr) {
        image->setPosition(static_cast<float>(drawnX), static_cast<float>(drawnY));
        // The image's own colour is read first and put back after drawing; otherwise each frame
        // would multiply the tint and alpha onto the result of the one before.
        const std::uint32_t own = image->getColor(0);
        const std::uint32_t faded = Math::multiplyColors(color, extraAlpha);
        image->setColorARGB(Math::multiplyColors(tint, Math::multiplyColors(own, faded)), 0);
        image->render();
        image->setColorARGB(own, 0);
    }

    renderText(lookTextColor);

    if (image == nullptr)
        fontWarningGiven = true;
}

// Runs after the image so that the text lies on top. A missing font is logged once, not on each
// frame.
void Widget::renderText(std::uint32_t lookTextColor)
{
    if (textArea == nullptr)
        return;
    if (font == nullptr) {
        if (!fontWarningGiven) {
            Log::log("Widget", name + " has text but no font assigned", 3);
            fontWarningGiven = true;
        }
        return;
    }
    // Replaces the area's colour at each draw, so a colour set directly on the text area does not
    // last.
    textArea->setColor(Math::multiplyColors(lookTextColor, Math::multiplyColors(color, extraAlpha)));
    textArea->setPosition(static_cast<float>(drawnX), static_cast<float>(drawnY));
    textArea->render();
}

void Widget::setName(const String& newName)
{
    name = newName;
}

String Widget::getName()
{
    return name;
}

// Replaces the image of one look. The image source must hand over an image the widget may delete,
// since it is deleted here on failure and otherwise with the next replacement or the widget. On
// failure the look is left empty and render falls back to the active image.
bool Widget::setStateImage(int look, const String& imageName, bool scaleToSize, const char* lookName)
{
    if (stateImages[look] != nullptr && ownsImage[look])
        delete stateImages[look];
    Image* image = imageSource(imageName);
    if (image == nullptr)
        image = new Image(nullptr);
    stateImages[look] = image;
    image->addFlags(Image::FLAG_BLEND);
    ownsImage[look] = false;

    if (!image->hasBitmap()) {
        Log::log("Widget", String("Widget ") + imageName + " has no " + lookName + " image", 3);
        delete image;
        stateImages[look] = nullptr;
        return false;
    }
    const int imageWidth = image->getWidth();
    const int imageHeight = image->getHeight();
    // A widget created without a size takes that of its first image; later images then adapt to
    // it.
    if (width <= 0 && height <= 0) {
        width = imageWidth;
        height = imageHeight;
    }
    image->setPosition(static_cast<float>(x), static_cast<float>(y));
    if (scaleToSize) {
        // A 64 by 32 image on a 128 by 32 widget is scaled by 2 and 1.
        image->setScale(static_cast<float>(width) / static_cast<float>(imageWidth),
                        static_cast<float>(height) / static_cast<float>(imageHeight));
    } else {
        // Unscaled, the handle moves by half the difference in size: 10 for an image 100 wide on a
        // widget 80 wide, -10 the other way round.
        image->setHandle(Image::HANDLE_POSITION, static_cast<float>((imageWidth - width) / 2),
                         static_cast<float>((imageHeight - height) / 2));
    }
    image->setColorARGB(imageTints[look], 0);
    ownsImage[look] = true;
    return true;
}

// The unnamed number is ignored, here and in the three setters that follow.
bool Widget::setActiveImage(String imageName, int, bool scaleToSize)
{
    return setStateImage(LOOK_ACTIVE, imageName, scaleToSize, "active");
}

bool Widget::setInactiveImage(String imageName, int, bool scaleToSize)
{
    return setStateImage(LOOK_INACTIVE, imageName, scaleToSize, "inactive");
}

bool Widget::setDownImage(String imageName, int, bool scaleToSize)
{
    return setStateImage(LOOK_DOWN, imageName, scaleToSize, "down");
}

bool Widget::setOverImage(String imageName, int, bool scaleToSize)
{
    return setStateImage(LOOK_OVER, imageName, scaleToSize, "over");
}

void Widget::setColorRGB(std::uint32_t rgb)
{
    color = (rgb & 0x00FFFFFFu) | (color & 0xFF000000u);
}

void Widget::setColorARGB(std::uint32_t argb)
{
    color = argb;
}

void Widget::setAlpha(int alpha)
{
    color = (static_cast<std::uint32_t>(alpha) << 24) | (color & 0x00FFFFFFu);
}

// Truncates: 0.5 gives 127. The expected range is 0 to 1, as larger values wrap in the shift.
void Widget::setAlpha(float alpha)
{
    setAlpha(static_cast<int>(alpha * 255.0));
}

void Widget::setColorAlpha(int alpha)
{
    color = (static_cast<std::uint32_t>(alpha & 0xFF) << 24) | (color & 0x00FFFFFFu);
}

void Widget::setActiveImageColorARGB(std::uint32_t argb)
{
    imageTints[LOOK_ACTIVE] = argb;
}

void Widget::setInactiveImageColorARGB(std::uint32_t argb)
{
    imageTints[LOOK_INACTIVE] = argb;
}

void Widget::setDownImageColorARGB(std::uint32_t argb)
{
    imageTints[LOOK_DOWN] = argb;
}

void Widget::setOverImageColorARGB(std::uint32_t argb)
{
    imageTints[LOOK_OVER] = argb;
}

// The flag marks the colour as chosen, so any value can be used, 0 included; without it the look
// uses defaultTextColor.
void Widget::setActiveTextColorARGB(std::uint32_t argb)
{
    textColors[LOOK_ACTIVE] = argb;
    textColorSet[LOOK_ACTIVE] = true;
}

void Widget::setInactiveTextColorARGB(std::uint32_t argb)
{
    textColors[LOOK_INACTIVE] = argb;
    textColorSet[LOOK_INACTIVE] = true;
}

void Widget::setDownTextColorARGB(std::uint32_t argb)
{
    textColors[LOOK_DOWN] = argb;
    textColorSet[LOOK_DOWN] = true;
}

void Widget::setOverTextColorARGB(std::uint32_t argb)
{
    textColors[LOOK_OVER] = argb;
    textColorSet[LOOK_OVER] = true;
}

void Widget::setTransition(const String& target)
{
    transition = target;
}

String Widget::getTransition()
{
    return transition;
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

// Hiding or disabling does not clear focusedWidget, so the widget has the focus again when it
// returns, unless another took it meanwhile.
bool Widget::hasFocus()
{
    return visible && enabled && focusedWidget == this;
}

// Forgets the click and looks at the mouse afresh. pressed is cleared first, so the update called
// here cannot count the same click again, even when reset is called from within update.
void Widget::reset()
{
    hit = false;
    pressed = false;
    mouseOver = false;
    heldOutside = false;
    update();
}

// Unlike reset, keeps hit and does not look at the mouse.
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

// Takes raster units like the constructor. Image and text follow at the next render, which hands
// them the drawn position.
void Widget::setPosition(int newX, int newY)
{
    if (raster != nullptr) {
        x = truncated(raster->toScreenX(static_cast<float>(newX)));
        y = truncated(raster->toScreenY(static_cast<float>(newY)));
    } else {
        x = newX;
        y = newY;
    }
}

// Despite the name these are not distances but the position the widget comes from; render blends
// from there to x and y.
void Widget::setScrollInOffset(int slideX, int slideY, float exponent)
{
    scrollInSet = true;
    slideXIn = static_cast<float>(slideX);
    slideYIn = static_cast<float>(slideY);
    slideExponentIn = exponent;
}

// The counterpart for a scroll direction other than 0: the position the widget leaves for.
void Widget::setScrollOutOffset(int slideX, int slideY, float exponent)
{
    scrollOutSet = true;
    slideXOut = static_cast<float>(slideX);
    slideYOut = static_cast<float>(slideY);
    slideExponentOut = exponent;
}

// Supplies the scroll progress for the slide and is not deleted by the widget; with null the
// widget is drawn at x and y.
void Widget::setOwnerState(State* state)
{
    ownerState = state;
}

// Truncated on both ways, so the result can be lower than the value set: on a raster that scales
// by 1.5, 101 is stored as 151 and read back as 100.
int Widget::getX()
{
    return raster ? truncated(raster->fromScreenX(static_cast<float>(x))) : x;
}

int Widget::getY()
{
    return raster ? truncated(raster->fromScreenY(static_cast<float>(y))) : y;
}

int Widget::getWidth()
{
    return raster ? truncated(raster->fromScreenWidth(static_cast<float>(width))) : width;
}

int Widget::getHeight()
{
    return raster ? truncated(raster->fromScreenHeight(static_cast<float>(height))) : height;
}

void Widget::setText(const String& newText)
{
    // An equal text returns here, so setting the same one each frame does not force a new layout.
    if (text.getText() == newText.getText())
        return;
    text = newText;
    if (textArea != nullptr)
        textArea->setText(text);
}

void Widget::setFont(Font* newFont, int index)
{
    setFont(newFont, index, 3);
}

void Widget::setFont(const String& fontName, int index)
{
    setFont(FontHandler::getFont(fontName), index, 3);
}

// The widget keeps its own copy of the main font for the check in renderText. Setting the same
// main font again returns early and so leaves the further fonts as they are.
void Widget::setFont(Font* newFont, int index, int priority)
{
    if (index == 0) {
        if (newFont == font)
            return;
        font = newFont;
    }
    if (textArea != nullptr)
        textArea->setFont(newFont, index, priority);
}

void Widget::setFontByName(const String& fontName, int index, int priority)
{
    setFont(FontHandler::getFont(fontName), index, priority);
}

int Widget::getTextAlignment()
{
    return textArea != nullptr ? textArea->getAlignment() : 0;
}

// A second alpha on top of the one in color: render multiplies both into image and text, so fading
// the widget leaves its own alpha intact.
void Widget::setExtraAlpha(int alpha)
{
    extraAlpha = (static_cast<std::uint32_t>(alpha) << 24) | 0x00FFFFFFu;
}

void Widget::setExtraAlpha(float alpha)
{
    setExtraAlpha(static_cast<int>(alpha * 255.0));
}

void Widget::setTextAlignment(int alignment)
{
    if (textArea != nullptr)
        textArea->setAlignment(alignment);
}

void Widget::setTextBorderX(int border)
{
    if (textArea != nullptr)
        textArea->setBorderX(border);
}

void Widget::setTextBorderY(int border)
{
    if (textArea != nullptr)
        textArea->setBorderY(border);
}

void Widget::setTextOffset(int offsetX, int offsetY)
{
    if (textArea == nullptr)
        return;
    // The text area keeps its offset to itself; only this setter changes it,
    // so the copy here always equals it.
    textOffsetX = static_cast<float>(offsetX);
    textOffsetY = static_cast<float>(offsetY);
    textArea->setOffset(textOffsetX, textOffsetY);
}

float Widget::getTextOffsetX()
{
    return textArea != nullptr ? textOffsetX : 0.0f;
}

float Widget::getTextOffsetY()
{
    return textArea != nullptr ? textOffsetY : 0.0f;
}

// The area tries its fonts from this index on: 1 skips the main font, which must still be set for
// a layout to run.
void Widget::setMinFontIndex(int index)
{
    if (textArea != nullptr)
        textArea->setMinFontIndex(index);
}

// The last index tried when the text is too tall; 0 leaves just the main font.
void Widget::setMaxFontIndex(int index)
{
    if (textArea != nullptr)
        textArea->setMaxFontIndex(index);
}

} // namespace zel

/*
 * Lets the user edit one line of text with the keyboard, on top of the focus and click handling of
 * Widget. The text is split at the cursor into two Text lines, so the cursor index is simply the
 * length of the first, and moving the cursor means moving bytes from one line to the other. Each
 * update lets Widget settle the focus, applies the last key and re-centres the lines if an edit
 * marked them; render draws them and blinks the cursor while the field has the focus.
 */
#include "widgets/TextInput.h"

#include "foundation/Log.h"
#include "platform/Keyboard.h"
#include "widgets/Font.h"
#include "widgets/Text.h"

namespace zel {

namespace {

enum Key {
    KEY_BACKSPACE = 8,
    KEY_RETURN = 13,
    KEY_DELETE = 127,
    KEY_KEYPAD_ENTER = 271,
    KEY_RIGHT = 275,
    KEY_LEFT = 276,
    KEY_HOME = 278,
    KEY_END = 279,
    KEY_RIGHT_SHIFT = 303,
    KEY_LEFT_SHIFT = 304,
};

constexpr std::uint32_t cursorColor = 0xFFFFFA00u;

// Counts bytes, so maxLength is a limit in bytes too.
int length(const String& text)
{
    return static_cast<int>(text.getText().size());
}

} // namespace

// Widget gets an empty text, because the field draws its text through its own lines and not
// through the text area.
TextInput::TextInput(int x, int y, int width, int height, Font* font, const String& text, std::uint32_t textColor,
                     Raster* raster)
    : Widget(x, y, width, height, font, String(""), textColor, raster)
{
    if (font == nullptr) {
        // Lines need a font to measure and place; a field without one stays
        // empty instead of laying out glyphs it cannot have.
        Log::log("Widget", String("Text input at ") + x + ", " + y + " has no font and shows no text", 3);
    } else {
        textBefore = new Text(font, text);
        cursor = new Text(font, String("|"));
        textAfter = new Text(font, String(""));
        // All three are left-aligned, since updateLayout computes left ends.
        textBefore->setAlignment(0);
        cursor->setAlignment(0);
        textAfter->setAlignment(0);
    }
    maxLength = -1;
    maxWidth = width;
    layoutDirty = true;
    updateLayout();
    blinkTimer.pause();
}

TextInput::~TextInput()
{
    delete textBefore;
    textBefore = nullptr;
    delete cursor;
    cursor = nullptr;
    delete textAfter;
    textAfter = nullptr;
}

// With the cursor after 3 bytes, "World" becomes "Wor" and "ld". The length and width limits are
// not applied here; they are tested when a key is typed.
void TextInput::setText(const String& newText)
{
    if (textBefore == nullptr)
        return;
    const int n = length(textBefore->getText());
    textBefore->setText(newText.left(n));
    textAfter->setText(newText.substring(n));
    layoutDirty = true;
}

String TextInput::getText() const
{
    if (textBefore == nullptr)
        return String("");
    return textBefore->getText() + textAfter->getText();
}

int TextInput::getTextWidth() const
{
    if (textBefore == nullptr)
        return 0;
    return textBefore->getWidth() + textAfter->getWidth();
}

void TextInput::setPosition(int newX, int newY)
{
    Widget::setPosition(newX, newY);
    layoutDirty = true;
}

void TextInput::setMaxLength(int limit)
{
    maxLength = limit;
}

void TextInput::setMaxWidth(int limit)
{
    maxWidth = limit;
}

void TextInput::update()
{
    // Has to run first: it sets heldOutside and may give this field the focus that handleInput
    // asks for.
    Widget::update();
    // A press anywhere else takes the focus at once, not on the release.
    if (heldOutside) {
        // A set hit would keep the field drawn in its down look.
        hit = false;
        if (focusedWidget == this)
            focusedWidget = nullptr;
    }
    handleInput();
    updateLayout();
}

void TextInput::handleInput()
{
    if (!hasFocus() || textBefore == nullptr)
        return;
    const Keyboard::KeyEvent event = Keyboard::getLastKey();

    if (event.printable) {
        if (maxLength >= 0 && length(getText()) >= maxLength)
            return;
        textBefore->addChar(event.character);
        layoutDirty = true;
        // The width is known only once the glyph is in the line, so the byte is added, measured
        // with the text on both sides, and taken off again if it is too much.
        if (maxWidth >= 0 && getTextWidth() > maxWidth) {
            const String before = textBefore->getText();
            textBefore->setText(before.left(length(before) - 1));
            reportEvent(2);
        }
        return;
    }

    const bool shift = Keyboard::isKeyDown(KEY_LEFT_SHIFT) || Keyboard::isKeyDown(KEY_RIGHT_SHIFT);
    // Copies from before the key, so the cases below can change one line and still build the other
    // from the old text.
    const String before = textBefore->getText();
    const String after = textAfter->getText();
    const bool beforeEmpty = length(before) == 0;
    const bool afterEmpty = length(after) == 0;

    auto cursorToStart = [&] {
        if (beforeEmpty)
            return;
        textAfter->setText(before + after);
        textBefore->setText(String(""));
        layoutDirty = true;
    };
    auto cursorToEnd = [&] {
        if (afterEmpty)
            return;
        textBefore->setText(before + after);
        textAfter->setText(String(""));
        layoutDirty = true;
    };

    switch (event.key) {
    case KEY_BACKSPACE:
        // With Shift all text before the cursor goes, and the event is reported even if there was
        // none.
        if (shift) {
            textBefore->setText(String(""));
            layoutDirty = true;
            reportEvent(2);
        } else if (!beforeEmpty) {
            textBefore->setText(before.left(length(before) - 1));
            layoutDirty = true;
            reportEvent(2);
        }
        break;
    case KEY_LEFT:
        if (shift) {
            cursorToStart();
        } else if (!beforeEmpty) {
            // The last byte before the cursor moves to the front of the other line: "ab" and "c"
            // become "a" and "bc".
            textAfter->setText(before.right(1) + after);
            textBefore->setText(before.left(length(before) - 1));
            layoutDirty = true;
        }
        break;
    case KEY_RIGHT:
        if (shift) {
            cursorToEnd();
        } else if (!afterEmpty) {
            textBefore->setText(before + after.left(1));
            textAfter->setText(after.substring(1));
            layoutDirty = true;
        }
        break;
    case KEY_DELETE:
        if (!afterEmpty) {
            textAfter->setText(after.substring(1));
            layoutDirty = true;
            reportEvent(2);
        }
        break;
    case KEY_HOME:
        cursorToStart();
        break;
    case KEY_END:
        cursorToEnd();
        break;
    case KEY_RETURN:
    case KEY_KEYPAD_ENTER:
        hit = false;
        // The focus is given up before the state hears of Return, so a focus that the state sets
        // in its handler stands.
        focusedWidget = nullptr;
        reportEvent(3);
        break;
    default:
        break;
    }
}

// Centres both lines together in the field. With x 100, width 200 and line widths 30 and 20, the
// text starts at 175 and the cursor stands at 205.
void TextInput::updateLayout()
{
    if (!layoutDirty)
        return;
    layoutDirty = false;
    if (textBefore == nullptr)
        return;
    const int total = textBefore->getWidth() + textAfter->getWidth();
    const int left = x + width / 2 - total / 2;
    const int lineHeight = font != nullptr ? font->getLineHeight() : 0;
    const int top = y + height / 2 - lineHeight / 2;
    textBefore->setColor(defaultTextColor);
    textBefore->setPosition(static_cast<float>(left), static_cast<float>(top));
    const int cursorX = left + textBefore->getWidth();
    cursor->setColor(cursorColor);
    // The cursor is drawn over the seam, a third of its width to the left, and takes no room: the
    // text after it starts at cursorX as well.
    cursor->setPosition(static_cast<float>(cursorX - cursor->getWidth() / 3), static_cast<float>(top));
    textAfter->setColor(defaultTextColor);
    textAfter->setPosition(static_cast<float>(cursorX), static_cast<float>(top));
}

void TextInput::render()
{
    Widget::render();
    // Catches changes made after the last update, such as a setText from a state; it costs nothing
    // when the layout is clean.
    updateLayout();
    if (visible && textBefore != nullptr) {
        textBefore->render();
        textAfter->render();
    }
    if (hasFocus()) {
        blinkTimer.resume();
        const std::uint32_t ms = blinkTimer.getMilliseconds();
        // Shown for the first 500 ms of each second and hidden for the rest: 499 / 500 is 0 and
        // even, 500 / 500 is 1 and odd.
        if (visible && cursor != nullptr && (ms / 500) % 2 == 0)
            cursor->render();
    } else {
        // The blink starts over at the next focus, so the cursor is visible at once.
        blinkTimer.reset();
        blinkTimer.pause();
    }
}

} // namespace zel

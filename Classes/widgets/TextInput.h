#pragma once

#include <cstdint>

#include "foundation/String.h"
#include "platform/Timer.h"
#include "widgets/Widget.h"

namespace zel {

class Font;
class Raster;
class Text;

// A one-line text entry field: the text before and after the cursor are two
// lines of their own with a blinking "|" between them, edited byte by byte
// from the keyboard while the field is the focused widget. A deletion reports
// event kind 2 to the current state, Return kind 3.
class TextInput : public Widget {
public:
    // Without a font the field has no lines: it shows and takes no text.
    TextInput(int x, int y, int width, int height, Font* font, const String& text, std::uint32_t textColor,
              Raster* raster);
    ~TextInput() override;

    void update() override;
    void render() override;
    void setPosition(int x, int y) override;
    // Keeps the cursor index, or puts it at the end of a shorter text.
    void setText(const String& text) override;

    String getText() const;
    // The cursor is not counted.
    int getTextWidth() const;
    // A negative value removes the limit.
    void setMaxLength(int length);
    void setMaxWidth(int width);

protected:
    void handleInput();
    void updateLayout();

    Text* textBefore = nullptr;
    Text* cursor = nullptr;
    Text* textAfter = nullptr;
    Timer blinkTimer;
    bool layoutDirty = false;
    std::int32_t maxLength = -1;
    std::int32_t maxWidth = -1;
};

} // namespace zel

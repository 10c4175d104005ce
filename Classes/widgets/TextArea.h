#pragma once

#include <cstdint>
#include <vector>

#include "foundation/String.h"
#include "render/Draw2DObject.h"

namespace zel {

class Font;
class Text;

// A text box: breaks its text into lines at spaces so that each fits the
// width (a word wider than a line after its last path separator that fits,
// else at the byte that overflows, but never inside an escape that stands
// for a character, DrawnText), takes the first font of its list (main
// font, then the further fonts in index order) with which all lines also fit
// the height, and centres the block of lines vertically, aligned left,
// centred or right. Setters that change the lines only mark the area; the
// layout runs at the next render. Moving re-places and recolouring recolours
// the existing lines at once.
class TextArea : public Draw2DObject {
public:
    TextArea(Font* font, const String& text);
    TextArea(const String& fontName, const String& text);
    ~TextArea() override;

    TextArea(const TextArea&) = delete;
    TextArea& operator=(const TextArea&) = delete;

    virtual void setName(const String& name);
    virtual String getName() const;

    void setText(const String& text);
    void appendText(const String& text);
    void addChar(char c);
    String getText() const;

    void setSize(int width, int height);
    int getWidth() const { return width; }
    int getHeight() const { return height; }
    // The widest line of the last layout; 0 without lines.
    int getTextWidth() const;

    // Re-aligns the current lines where they stand; the next placement moves them.
    void setAlignment(int alignment);
    int getAlignment() const { return alignment; }
    // A negative index switches the bound off.
    void setMinFontIndex(int index);
    void setMaxFontIndex(int index);
    void setBorderX(int border);
    void setBorderY(int border);
    int getBorderX() const { return borderX; }
    int getBorderY() const { return borderY; }

    // Priorities: 1 layout, 2 theme, 3 direct. Setting a font empties the
    // entries of higher indexes that were set with a lower priority.
    void setFont(Font* font, int index, int priority);
    void setFont(Font* font, int index);
    void setFontByName(const String& name, int index, int priority);
    void setFontByName(const String& name, int index);

    void setPosition(float x, float y);
    void setOffset(float x, float y);

    void setColor(std::uint32_t argb);
    void setRGB(std::uint32_t rgb);
    void setColorAlpha(int a);
    void setColorAlpha(float a);
    void setAlpha(int a);
    void setAlpha(float a);
    std::uint32_t getColor() const { return color; }

    // The lines of the last layout, top to bottom; owned by the area.
    const std::vector<Text*>& getLines() const { return lines; }
    // The font of the last layout pass that had one; null before.
    Font* getCurrentFont() const { return currentFont; }

    void render() override;

    // Lays the text out when something changed since the last layout;
    // render does this first.
    void internalUpdate();

private:
    Font* fontAt(int index) const;
    void deleteLines();
    void wrap(Font* font);
    void placeLines();
    void applyColor();

    String name;
    Font* mainFont;
    std::vector<Font*> fonts;
    std::vector<int> fontPriorities;
    String text;
    std::vector<Text*> lines;
    std::uint32_t color = 0xFFFFFFFF;
    std::uint32_t alphaColor = 0xFFFFFFFF;
    float x = 0.0f;
    float y = 0.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    int width = -1;
    int height = -1;
    int alignment = 1;
    Font* currentFont = nullptr;
    bool dirty = true;
    bool minIndexSet = false;
    int minIndex = -1;
    bool maxIndexSet = false;
    int maxIndex = -1;
    int borderX = 0;
    int borderY = 0;
    // Set while a placement lays the text out itself, so that the layout's
    // own placement cannot start another layout.
    bool layoutFromPlacement = false;
};

} // namespace zel

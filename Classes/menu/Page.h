#pragma once

#include <memory>
#include <vector>

#include "foundation/String.h"
#include "platform/Timer.h"
#include "render/Draw2DObject.h"

namespace zel {

class Font;
class Text;

// Lines of text stacked from the page's top edge down, each with its own font,
// colour, alignment and offset, or an empty spacer of fixed height. A line's
// text can change at once or over one second (the old text fades out in the
// first half, the new one in over the second); the whole page can fade in or
// out over one second. Every animation is computed while drawing, so a page
// that is not drawn holds its change and catches up at the next frame.
class Page : public Draw2DObject {
public:
    Page();
    ~Page() override;

    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    void clear();

    // For lines added from now on.
    void setFont(Font* font) { newFont = font; }
    void setAlignment(int alignment) { newAlignment = alignment; }
    void setLineOffset(int offset) { newOffset = offset; }
    void setColor(int rgb) { newColor = rgb; }
    // Takes effect at the next layout of a line.
    void setLineSpacing(int spacing) { lineSpacing = spacing; }
    int getLineSpacing() const { return lineSpacing; }

    int addLine(const String& text);
    int addSpace(int height);
    // Indexes outside the lines are ignored.
    void setLine(int index, const String& text);
    void changeLine(int index, const String& text);
    int getLineCount() const { return static_cast<int>(lines.size()); }
    int getHeight() const;

    void setPosition(float x, float y);
    void setAlpha(float alpha);
    void setAlpha255(unsigned int alpha);
    float getAlpha() const { return alpha; }
    int getAlpha255() const;
    void fadeIn();
    void fadeOut();

    void layoutLine(int index);
    void updateLine(int index);

    // The line's drawn text objects; null where the line has none.
    const Text* getLineText(int index) const;
    const Text* getIncomingLineText(int index) const;

    void render() override;

private:
    struct Line {
        std::unique_ptr<Text> text;
        std::unique_ptr<Text> incoming;
        String currentText;
        String incomingText;
        bool changing = false;
        Font* font = nullptr;
        int alignment = 0;
        Timer changeTimer;
        int offset = 0;
        // Negative: the font's line height plus the page's line spacing.
        int height = -1;
        int color = 0xFFFFFF;
    };

    int lineHeight(const Line& line) const;
    int topOf(int index) const;
    std::unique_ptr<Text> makeText(const Line& line, const String& text, int top) const;
    bool inRange(int index) const { return index >= 0 && index < static_cast<int>(lines.size()); }

    std::vector<Line> lines;
    Font* newFont = nullptr;
    int newAlignment = 0;
    int newOffset = 0;
    int newColor = 0xFFFFFF;
    float alpha = 1.0f;
    float fade = 1.0f;
    float x = 0.0f;
    float y = 0.0f;
    Timer fadeTimer;
    bool fadingIn = false;
    bool fadingOut = false;
    int lineSpacing = 0;
};

} // namespace zel

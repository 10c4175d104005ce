#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/String.h"
#include "platform/Timer.h"
#include "render/Draw2DObject.h"
#include "widgets/TextPageGeometry.h"

namespace zel {

class Font;

// One line of text in a bitmap font. The glyph quads are built when the text
// is set or a byte is added, grouped per font page, and drawn every frame in
// one colour at a position and alignment. The line measures its width (the
// pen's advance in font pixels) as it builds, which is what text areas break
// lines by. It can cross-fade to another text: the old text fades out over
// the first half of the time, the new one in over the second.
class Text : public Draw2DObject {
public:
    // A null font gives a line that stays empty; adding a byte to it logs once.
    Text(Font* font, const String& text);
    ~Text() override;

    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;

    // Rebuilds the line and ends a running cross-fade.
    void setText(const String& text);
    String getText() const;
    // The same bytes without a copy, for callers that look at every byte.
    const std::string& getBytes() const { return text; }
    // Bytes without a glyph stay in the text but add neither quad nor width.
    void addChar(unsigned char c);
    int getWidth() const;
    void movePen(int dx, int dy);

    void setPosition(float x, float y);
    float getX() const { return x; }
    float getY() const { return y; }
    void setColor(std::uint32_t argb);
    void setRGB(std::uint32_t rgb);
    // Only the low 8 bits of a reach the colour.
    void setAlphaByte(int a);
    void setAlpha(float a);
    std::uint32_t getColor() const { return color; }
    // 0: x is the left end, 1: the centre, anything else: the right end.
    void setAlignment(int value) { alignment = value; }
    int getAlignment() const { return alignment; }
    Font* getFont() const { return font; }

    void fadeToText(const String& text, float seconds);
    bool isFading();

    void render() override;

private:
    void buildText(const String& text);
    void addText(const String& text);
    void addGlyph(int srcX, int srcY, int width, int height, int offsetX, int offsetY, int page);
    int fadeFactor();
    float fadeElapsed() const;

    Font* font;
    // Held as bytes: at most one zero byte, always the last one.
    std::string text;
    float x = 0.0f;
    float y = 0.0f;
    float scale = 1.0f;
    int penX = 0;
    int penY = 0;
    int glyphCount = 0;
    std::vector<TextPageGeometry> pages;
    // 1 / texture width and 1 / texture height per page, 0 without a page image.
    std::vector<float> pageScaleU;
    std::vector<float> pageScaleV;
    std::uint32_t color = 0xFFFFFFFF;
    int alignment = 0;
    bool noFontLogged = false;

    Timer timer;
    bool fading = false;
    String fadeTarget;
    float fadeDuration = 1.0f;
    float fadeStart = 0.0f;
    int fadeState = 0;
};

} // namespace zel

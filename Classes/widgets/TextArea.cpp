/*
 * Breaks a text into Text lines, picks a font in which they fit the box, and places and colours
 * them. Setters that affect the breaks just set the dirty flag; render calls internalUpdate, which
 * has wrap rebuild the lines for one font after another until their height fits, then placeLines
 * positions them and applyColor tints them. Moving the area skips the wrapping and goes straight
 * to placeLines, which starts a layout itself while no font has been used yet. The lines belong to
 * the area and are replaced at each wrap, so pointers from getLines do not outlive a layout.
 */
#include "widgets/TextArea.h"

#include <string>
#include <string_view>

#include "foundation/DrawnText.h"
#include "foundation/Log.h"
#include "foundation/Math.h"
#include "widgets/Font.h"
#include "widgets/FontHandler.h"
#include "widgets/Text.h"

namespace zel {

namespace {

// What a line held before a byte was added, without copying it: its first
// `length` bytes, then a zero byte when `zero`. A line only grows at its end
// except that a trailing zero byte goes when the next byte comes, so the
// first `length` bytes stay as they were.
struct Mark {
    std::size_t length = 0;
    bool zero = false;
};

// The trailing zero byte is left out of the length and kept as a flag: "abc" plus a zero byte
// gives length 3 and zero true.
Mark markOf(const std::string& bytes)
{
    const bool zero = !bytes.empty() && bytes.back() == '\0';
    return {bytes.size() - (zero ? 1 : 0), zero};
}

// Rebuilds the marked text from the line as it is now, so the line may have grown since the mark
// was taken but must not have been cut below its length.
String textAt(const std::string& bytes, const Mark& mark)
{
    std::string text = bytes.substr(0, mark.length);
    if (mark.zero)
        text.push_back('\0');
    return String(text);
}

bool isPathSeparator(char c)
{
    return c == '/' || c == '\\';
}

} // namespace

TextArea::TextArea(Font* font, const String& text)
    : name(""), mainFont(font), text(text)
{
}

TextArea::TextArea(const String& fontName, const String& text)
    : TextArea(FontHandler::getFont(fontName), text)
{
}

// Just the lines are deleted; the fonts are borrowed and must outlive the area's use of them.
TextArea::~TextArea()
{
    deleteLines();
}

void TextArea::setName(const String& newName)
{
    name = newName;
}

String TextArea::getName() const
{
    return name;
}

void TextArea::setText(const String& newText)
{
    text = newText;
    dirty = true;
}

void TextArea::appendText(const String& more)
{
    text += more;
    dirty = true;
}

// Cuts the text at its first zero byte before appending, so "ab", a zero byte and then 'c' gives
// "abc". appendText makes no such cut.
void TextArea::addChar(char c)
{
    const int zero = text.indexOf('\0');
    if (zero >= 0)
        text = text.left(zero);
    text += c;
    dirty = true;
}

String TextArea::getText() const
{
    return text;
}

void TextArea::setSize(int newWidth, int newHeight)
{
    width = newWidth;
    height = newHeight;
    dirty = true;
}

int TextArea::getTextWidth() const
{
    int widest = 0;
    for (const Text* line : lines)
        if (line->getWidth() > widest)
            widest = line->getWidth();
    return widest;
}

void TextArea::setAlignment(int value)
{
    alignment = value;
    for (Text* line : lines)
        line->setAlignment(value);
}

void TextArea::setMinFontIndex(int index)
{
    minIndex = index;
    minIndexSet = index >= 0;
    dirty = true;
}

void TextArea::setMaxFontIndex(int index)
{
    maxIndex = index;
    maxIndexSet = index >= 0;
    dirty = true;
}

void TextArea::setBorderX(int border)
{
    borderX = border;
    dirty = true;
}

void TextArea::setBorderY(int border)
{
    borderY = border;
    dirty = true;
}

// Index 0 is the main font, index n lives in slot n - 1. The dirty flag is set before the index is
// checked, so a negative index changes no font but still causes a new layout.
void TextArea::setFont(Font* font, int index, int priority)
{
    dirty = true;
    std::size_t firstWeaker = 0;
    if (index == 0) {
        mainFont = font;
    } else if (index >= 1) {
        const std::size_t slot = static_cast<std::size_t>(index) - 1;
        if (fonts.size() <= slot) {
            // Indexes skipped over become null entries with priority 0; the layout logs them and
            // moves on to the next.
            fonts.resize(slot + 1, nullptr);
            fontPriorities.resize(slot + 1, 0);
        }
        fonts[slot] = font;
        fontPriorities[slot] = priority;
        // The clearing starts behind the entry just set. For the main font it starts at slot 0, so
        // each further font is looked at.
        firstWeaker = slot + 1;
    } else {
        return;
    }
    for (std::size_t k = firstWeaker; k < fonts.size(); ++k) {
        // Equal priority survives: setting index 1 with priority 2 empties a layout font (1) at
        // index 2 but keeps a theme font (2) there.
        if (fontPriorities[k] < priority) {
            fonts[k] = nullptr;
            fontPriorities[k] = 0;
        }
    }
}

void TextArea::setFont(Font* font, int index)
{
    setFont(font, index, 3);
}

void TextArea::setFontByName(const String& fontName, int index, int priority)
{
    setFont(FontHandler::getFont(fontName), index, priority);
}

void TextArea::setFontByName(const String& fontName, int index)
{
    setFontByName(fontName, index, 3);
}

// Widget passes its position on each frame, so an unchanged one returns here without touching the
// lines.
void TextArea::setPosition(float newX, float newY)
{
    if (newX == x && newY == y)
        return;
    x = newX;
    y = newY;
    placeLines();
}

void TextArea::setOffset(float newX, float newY)
{
    if (newX == offsetX && newY == offsetY)
        return;
    offsetX = newX;
    offsetY = newY;
    placeLines();
}

void TextArea::setColor(std::uint32_t argb)
{
    color = argb;
    applyColor();
}

void TextArea::setRGB(std::uint32_t rgb)
{
    color = (rgb & 0xFFFFFFu) + (color & 0xFF000000u);
    applyColor();
}

// The shift keeps the low 8 bits of a: 255 is opaque, 256 wraps to 0.
void TextArea::setColorAlpha(int a)
{
    color = (static_cast<std::uint32_t>(a) << 24) | (color & 0xFFFFFFu);
    applyColor();
}

void TextArea::setColorAlpha(float a)
{
    setColorAlpha(static_cast<int>(a * 255.0));
}

// Kept apart from the alpha in color; applyColor multiplies the two, so an area can be faded
// without losing its own alpha.
void TextArea::setAlpha(int a)
{
    alphaColor = (static_cast<std::uint32_t>(a) << 24) | 0xFFFFFFu;
    applyColor();
}

void TextArea::setAlpha(float a)
{
    setAlpha(static_cast<int>(a * 255.0));
}

void TextArea::render()
{
    internalUpdate();
    for (Text* line : lines)
        line->render();
}

// An index past the list gives null, the same as an empty entry, so the layout can treat both
// alike.
Font* TextArea::fontAt(int index) const
{
    if (index == 0)
        return mainFont;
    const std::size_t slot = static_cast<std::size_t>(index) - 1;
    return slot < fonts.size() ? fonts[slot] : nullptr;
}

void TextArea::deleteLines()
{
    for (Text* line : lines)
        delete line;
    lines.clear();
}

// Tries the fonts from the lowest allowed index upwards and keeps the first whose lines fit the
// height. If none fits, the lines of the last font that existed stay, too tall as they are.
void TextArea::internalUpdate()
{
    if (!dirty)
        return;
    // Cleared before the font check, so a missing main font is logged once per change and not on
    // each frame.
    dirty = false;

    int index = minIndexSet ? minIndex : 0;
    if (mainFont == nullptr) {
        Log::log("TextArea", "internalUpdate() has no font", 3);
        return;
    }

    const int fontCount = static_cast<int>(fonts.size());
    for (;;) {
        Font* font = fontAt(index);
        if (font == nullptr) {
            Log::log("TextArea", String("Font with fontIndex=") + index + " does not exist", 5);
        } else {
            currentFont = font;
            deleteLines();
            wrap(font);
            const int available = height - 2 * borderY;
            // With height 100 and borderY 10 there are 80 pixels: three lines of 30 need 90, so
            // the next font is tried. A negative available height, as with the initial height of
            // -1, accepts the first font found.
            const long long needed = static_cast<long long>(lines.size()) * font->getLineHeight();
            if (available < 0 || needed <= available)
                break;
        }
        if (maxIndexSet && index + 1 > maxIndex)
            break;
        // Index fontCount is still valid because the main font takes index 0: with two further
        // fonts the indexes run from 0 to 2.
        if (index + 1 > fontCount)
            break;
        ++index;
    }
    placeLines();
}

// Adds the text byte by byte to a line and, when the line grows too wide, cuts it back to the best
// break and moves k to where the next line starts. The caller must have emptied the lines.
void TextArea::wrap(Font* font)
{
    // Negative while no width is set (it starts at -1); the text then stays on one line.
    const int available = width - 2 * borderX;
    const std::string& bytes = text.getText();
    const int length = static_cast<int>(bytes.size());

    Text* line = nullptr;
    Mark previous;
    Mark beforeSpace;
    int spaceAt = -1;
    Mark afterSeparator;
    int separatorAt = -1;
    // The escape a shown name carries for a character ("\u884C"), as the
    // bytes from escapeAt to escapeEnd: one character to the reader, so a
    // line breaks before it or after it, never inside, and its backslash
    // separates no folders.
    Mark beforeEscape;
    int escapeAt = -1;
    int escapeEnd = -1;
    int k = 0;
    while (k < length) {
        // Created when a byte is waiting for it, so an empty text has no lines and a break at the
        // very end leaves no empty line behind.
        if (line == nullptr) {
            line = new Text(font, String(""));
            lines.push_back(line);
        }
        previous = markOf(line->getBytes());
        // Looked for outside a known escape, so a byte within one cannot begin another.
        if (k >= escapeEnd) {
            const std::size_t escape =
                DrawnText::escapeLength(std::string_view(bytes).substr(static_cast<std::size_t>(k)));
            if (escape > 0) {
                beforeEscape = previous;
                escapeAt = k;
                escapeEnd = k + static_cast<int>(escape);
            }
        }
        const bool inEscape = k >= escapeAt && k < escapeEnd;
        const char c = bytes[static_cast<std::size_t>(k)];
        line->addChar(static_cast<unsigned char>(c));
        if (c == ' ') {
            // The mark is taken before the space, so a break drops it: if the last letter of "to
            // be" overflows, the line becomes "to" and the next starts at "be".
            beforeSpace = previous;
            spaceAt = k;
        }
        // A line that began with this escape has nothing before it to break at; cutting back to
        // its start would repeat forever, so its remaining bytes may overflow.
        const bool escapeBeganTheLine = inEscape && beforeEscape.length == 0 && !beforeEscape.zero;
        if (available >= 0 && line->getWidth() > available && !(escapeBeganTheLine && k > escapeAt)) {
            if (spaceAt >= 0) {
                line->setText(textAt(line->getBytes(), beforeSpace));
                k = spaceAt + 1;
            } else if (separatorAt >= 0) {
                // A word carrying a path breaks between its folders, so a
                // file name is split only when it is wider than a line itself.
                line->setText(textAt(line->getBytes(), afterSeparator));
                k = separatorAt + 1;
            } else if (inEscape && k > escapeAt) {
                line->setText(textAt(line->getBytes(), beforeEscape));
                k = escapeAt;
            } else if (previous.length == 0 && !previous.zero) {
                // A glyph wider than the whole line would start a new line
                // for itself forever: it stays alone on this one, and so
                // does an escape.
                ++k;
                if (inEscape) {
                    // The rest of the escape follows on this line.
                    continue;
                }
            } else {
                // The overflowing byte is taken off and k stays on it, so it opens the next line:
                // "abcd" with room for three gives "abc" and "d".
                line->setText(textAt(line->getBytes(), previous));
            }
            // The marks describe the finished line and must not be applied to the next one.
            line = nullptr;
            spaceAt = -1;
            separatorAt = -1;
            // Found again where the next line reaches it.
            escapeAt = -1;
            escapeEnd = -1;
            continue;
        }
        // Reached when the byte fitted, so a separator counts as a break only if it can itself
        // stay on the line.
        if (isPathSeparator(c) && !inEscape) {
            afterSeparator = markOf(line->getBytes());
            separatorAt = k;
        }
        ++k;
    }
}

void TextArea::placeLines()
{
    if (currentFont == nullptr) {
        if (layoutFromPlacement)
            return;
        // internalUpdate does nothing on a clean area, so it has to be marked before the layout is
        // forced.
        dirty = true;
        layoutFromPlacement = true;
        internalUpdate();
        layoutFromPlacement = false;
        if (currentFont == nullptr)
            Log::log("TextArea", "Font cannot be loaded", 3);
        // With a font, the layout has placed its lines itself.
        return;
    }

    const float lineHeight = static_cast<float>(currentFont->getLineHeight());
    const float count = static_cast<float>(lines.size());
    // For y and offset 0, height 100, borderY 10 and two lines of 20, centre is 44 and top 24;
    // with the border added the lines stand at 34 and 54.
    const float centre = static_cast<float>((height - borderY - 2) / 2) + y;
    const float top = centre - count * (lineHeight * 0.5f);
    for (std::size_t j = 0; j < lines.size(); ++j) {
        // The anchor handed to the line, which aligns itself to it: with x and offset 0, width 100
        // and borderX 10 it is 10, 50 or 90.
        float lineX;
        if (alignment == 0)
            lineX = x + offsetX + static_cast<float>(borderX);
        else if (alignment == 1)
            lineX = x + offsetX + static_cast<float>((width - 2 * borderX) / 2) + static_cast<float>(borderX);
        else
            lineX = x + offsetX + static_cast<float>(width - 2 * borderX) + static_cast<float>(borderX);
        const float lineY = top + offsetY + lineHeight * static_cast<float>(j) + static_cast<float>(borderY);
        lines[j]->setPosition(lineX, lineY);
        lines[j]->setAlignment(alignment);
    }
    // Lines fresh from wrap are still white and get their colour here.
    applyColor();
}

void TextArea::applyColor()
{
    const std::uint32_t combined = Math::multiplyColors(color, alphaColor);
    for (Text* line : lines)
        line->setColor(combined);
}

} // namespace zel

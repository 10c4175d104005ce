/*
 * Lays out stacked lines as Text objects and works out their opacity. Adding, setting or changing
 * a line leads to layoutLine, which rebuilds the line's objects and passes them to updateLine for
 * their opacity; render calls updateLine again while something is moving. When a change has run
 * its time, updateLine promotes the incoming text and calls layoutLine once more. The page's alpha
 * and fade are shared by all lines, while each line has its own change timer.
 */
#include "menu/Page.h"

#include <cstdint>

#include "widgets/Font.h"
#include "widgets/Text.h"

namespace zel {

Page::Page() = default;

Page::~Page() = default;

void Page::clear()
{
    lines.clear();
}

int Page::addLine(const String& text)
{
    Line line;
    line.currentText = text;
    line.font = newFont;
    line.alignment = newAlignment;
    line.offset = newOffset;
    line.color = newColor;
    lines.push_back(std::move(line));
    const int index = static_cast<int>(lines.size()) - 1;
    layoutLine(index);
    return index;
}

int Page::addSpace(int height)
{
    Line line;
    line.alignment = newAlignment;
    line.offset = newOffset;
    line.color = newColor;
    line.height = height;
    lines.push_back(std::move(line));
    const int index = static_cast<int>(lines.size()) - 1;
    layoutLine(index);
    return index;
}

void Page::setLine(int index, const String& text)
{
    if (!inRange(index))
        return;
    // A running change goes on, and its incoming text still replaces this one at the end.
    lines[static_cast<std::size_t>(index)].currentText = text;
    layoutLine(index);
}

void Page::changeLine(int index, const String& text)
{
    if (!inRange(index))
        return;
    Line& line = lines[static_cast<std::size_t>(index)];
    line.incomingText = text;
    line.changing = true;
    // The timer must restart before the layout, which reads it: with a second or more left on it
    // the change would end at once.
    line.changeTimer.reset();
    layoutLine(index);
}

int Page::lineHeight(const Line& line) const
{
    // A spacer of height 0 counts as 0 here; a negative one has no font and so also ends up as 0.
    if (line.height >= 0)
        return line.height;
    return line.font ? line.font->getLineHeight() + lineSpacing : 0;
}

int Page::topOf(int index) const
{
    int top = 0;
    for (int above = 0; above < index; ++above)
        top += lineHeight(lines[static_cast<std::size_t>(above)]);
    return top;
}

int Page::getHeight() const
{
    // One past the last index, so the sum takes in every line.
    return topOf(static_cast<int>(lines.size()));
}

void Page::setPosition(float newX, float newY)
{
    x = newX;
    y = newY;
    for (int index = 0; index < static_cast<int>(lines.size()); ++index)
        layoutLine(index);
}

void Page::setAlpha(float newAlpha)
{
    alpha = newAlpha;
    for (int index = 0; index < static_cast<int>(lines.size()); ++index)
        updateLine(index);
}

void Page::setAlpha255(unsigned int newAlpha)
{
    // The double divisor avoids an integer division, which would turn 1 to 254 into 0.
    setAlpha(static_cast<float>(newAlpha / 255.0));
}

int Page::getAlpha255() const
{
    return static_cast<int>(255.0f * alpha);
}

void Page::fadeIn()
{
    fade = 0.0f;
    fadeTimer.reset();
    fadingIn = true;
    fadingOut = false;
}

void Page::fadeOut()
{
    fade = 1.0f;
    fadeTimer.reset();
    fadingOut = true;
    fadingIn = false;
}

std::unique_ptr<Text> Page::makeText(const Line& line, const String& text, int top) const
{
    auto made = std::make_unique<Text>(line.font, text);
    made->setAlignment(line.alignment);
    made->setPosition(x + static_cast<float>(line.offset), y + static_cast<float>(top));
    made->setRGB(static_cast<std::uint32_t>(line.color));
    return made;
}

// Setting the opacity can end a change, which lays the line out again from
// inside this call; so nothing of the line is held across updateLine.
void Page::layoutLine(int index)
{
    if (!inRange(index))
        return;
    const std::size_t at = static_cast<std::size_t>(index);
    // Dropping both objects first leaves a line with empty text or no font without any, and render
    // then passes it by.
    lines[at].text.reset();
    lines[at].incoming.reset();
    if (!lines[at].currentText.isEmpty() && lines[at].font) {
        lines[at].text = makeText(lines[at], lines[at].currentText, topOf(index));
        updateLine(index);
    }
    if (!lines[at].incomingText.isEmpty() && lines[at].font) {
        lines[at].incoming = makeText(lines[at], lines[at].incomingText, topOf(index));
        updateLine(index);
    }
}

void Page::updateLine(int index)
{
    if (!inRange(index))
        return;
    Line& line = lines[static_cast<std::size_t>(index)];
    const float changeSeconds = line.changeTimer.getSeconds();

    if (fadingIn) {
        const float seconds = fadeTimer.getSeconds();
        // The flags stay set after their second is over, so fade rests at 1 or 0 and a faded-out
        // page stays invisible until fadeIn.
        fade = seconds < 1.0f ? seconds : 1.0f;
    } else if (fadingOut) {
        const float seconds = fadeTimer.getSeconds();
        fade = seconds <= 1.0f ? 1.0f - seconds : 0.0f;
    } else {
        fade = 1.0f;
    }

    const float a = alpha * fade;
    // Runs from 0 to 2 over one second. After 0.25 seconds s is 0.5 and the old text has half its
    // opacity; after 0.75 seconds s is 1.5 and the new text has half.
    const float s = 2.0f * changeSeconds;
    float textAlpha = a;
    float incomingAlpha = 0.0f;
    bool ended = false;
    if (line.changing) {
        if (s >= 2.0f) {
            ended = true;
        } else if (s <= 1.0f) {
            textAlpha = (1.0f - s) * a;
        } else {
            textAlpha = 0.0f;
            incomingAlpha = (s - 1.0f) * a;
        }
    }
    if (line.text)
        line.text->setAlpha(textAlpha);
    if (line.incoming)
        line.incoming->setAlpha(incomingAlpha);
    if (ended) {
        // Cleared before the layout, which calls back into this method; otherwise the change would
        // end again and again without returning.
        line.changing = false;
        line.currentText = line.incomingText;
        line.incomingText = String();
        layoutLine(index);
    }
}

const Text* Page::getLineText(int index) const
{
    return inRange(index) ? lines[static_cast<std::size_t>(index)].text.get() : nullptr;
}

const Text* Page::getIncomingLineText(int index) const
{
    return inRange(index) ? lines[static_cast<std::size_t>(index)].incoming.get() : nullptr;
}

void Page::render()
{
    for (int index = 0; index < static_cast<int>(lines.size()); ++index) {
        const std::size_t at = static_cast<std::size_t>(index);
        if (!lines[at].text && !lines[at].incoming)
            continue;
        // A still page keeps the opacities set at its last layout. The objects are read again
        // below because this call may replace them.
        if (lines[at].changing || fadingIn || fadingOut)
            updateLine(index);
        if (lines[at].text)
            lines[at].text->render();
        if (lines[at].incoming)
            lines[at].incoming->render();
    }
}

} // namespace zel

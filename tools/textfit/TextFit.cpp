#include "TextFit.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <string_view>

#include "foundation/Windows1252.h"
#include "layout/Layout.h"
#include "layout/Theme.h"
#include "layout/ThemeHandler.h"
#include "menu/HandledMenu.h"
#include "widgets/Font.h"
#include "widgets/Text.h"
#include "widgets/TextArea.h"
#include "widgets/Widget.h"

namespace {

// The widget keeps its text and text area to itself; a derived class may name
// them through member pointers.
struct WidgetParts : zel::Widget {
    static zel::TextArea* areaOf(zel::Widget* widget) { return widget->*(&WidgetParts::textArea); }
    static const zel::String& textOf(zel::Widget* widget) { return widget->*(&WidgetParts::text); }
};

// A line may keep a zero byte at its end while it is being built.
std::string lineText(const zel::Text* line)
{
    std::string text = line->getBytes();
    if (!text.empty() && text.back() == '\0')
        text.pop_back();
    return text;
}

// Paper between a line's box and a frame's rule. The box holds the glyphs'
// side bearings, a pixel or so, yet a line whose box came within half a
// pixel of the rule was seen touching it.
const int clearance = 1;

// The image the theme's rules give the widget's active look, the last rule
// that matches it winning as it does when the rules are applied; empty when
// none does.
std::string activeImageOf(const zel::Theme* theme, zel::Widget* widget)
{
    std::string image;
    if (theme == nullptr)
        return image;
    for (const zel::WidgetThemeEntry& rule : theme->widgetEntries)
        if (rule.hasImage && (rule.states & 1) != 0 && zel::ThemeHandler::ruleReaches(rule, widget))
            image = rule.resourceName.getText();
    return image;
}

FrameRoom frameOf(const std::string& image)
{
    static std::map<std::string, FrameRoom> measured;
    const auto found = measured.find(image);
    if (found != measured.end())
        return found->second;
    return measured[image] = FrameRoom::ofImage(image);
}

// Where the frame leaves room for the text: left, top, right and bottom, in
// the coordinates of the lines.
struct Room {
    int left;
    int top;
    int right;
    int bottom;
};

// The image is drawn at its own size, centred on the widget.
Room roomIn(zel::Widget* widget, const FrameRoom& frame)
{
    const int imageLeft = widget->getX() - (frame.width - widget->getWidth()) / 2;
    const int imageTop = widget->getY() - (frame.height - widget->getHeight()) / 2;
    return {imageLeft + frame.left + clearance, imageTop + frame.top,
            imageLeft + frame.width - frame.right - clearance, imageTop + frame.height - frame.bottom};
}

// The left end of a line as Text draws it at its alignment.
float lineLeft(const zel::Text* line)
{
    const int width = line->getWidth();
    if (line->getAlignment() == 0)
        return line->getX();
    return line->getX() - static_cast<float>(line->getAlignment() == 1 ? width / 2 : width);
}

} // namespace

std::string TextFit::misfit(zel::Widget* widget, const FrameRoom& frame)
{
    zel::TextArea* area = WidgetParts::areaOf(widget);
    const std::string& text = WidgetParts::textOf(widget).getText();
    if (area == nullptr || text.empty())
        return "";
    area->internalUpdate();
    zel::Font* font = area->getCurrentFont();
    if (font == nullptr)
        return "has no font";
    const std::string fontName = font->getFileName().getText();

    const std::vector<zel::Text*>& lines = area->getLines();
    const int height = area->getHeight() - 2 * area->getBorderY();
    const long long needed = static_cast<long long>(lines.size()) * font->getLineHeight();
    if (area->getHeight() >= 0 && needed > height)
        return "needs " + std::to_string(lines.size()) + " line(s) of " + std::to_string(font->getLineHeight()) +
               " px in " + fontName + ", the box is " + std::to_string(height) + " px high";

    const int width = area->getWidth() - 2 * area->getBorderX();
    std::string joined;
    for (const zel::Text* line : lines) {
        if (area->getWidth() >= 0 && line->getWidth() > width)
            return "\"" + lineText(line) + "\" is " + std::to_string(line->getWidth()) + " px wide in " + fontName +
                   ", the box " + std::to_string(width) + " px";
        if (!joined.empty())
            joined += ' ';
        joined += lineText(line);
    }
    // Lines are broken at single blanks, which they drop; any other break
    // cut a word that is wider than the box.
    if (joined != text)
        return "a word is cut at the box's width of " + std::to_string(width) + " px in " + fontName;
    // French sets a blank before these signs; only a no-break space there
    // keeps the sign on the line of the word it follows.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string line = lineText(lines[i]);
        if (!line.empty() && std::string_view(";:!?\xBB").find(line[0]) != std::string_view::npos)
            return "line " + std::to_string(i + 1) + " begins with \"" + line.substr(0, 1) + "\" in " + fontName +
                   ": the blank before it is one a line breaks at";
    }

    if (frame.width <= 0 || lines.empty())
        return "";
    const Room room = roomIn(widget, frame);
    const float top = lines.front()->getY();
    const float bottom = lines.back()->getY() + static_cast<float>(font->getLineHeight());
    bool inside = top >= static_cast<float>(room.top) && bottom <= static_cast<float>(room.bottom);
    int widest = 0;
    for (const zel::Text* line : lines) {
        const float left = lineLeft(line);
        inside = inside && left >= static_cast<float>(room.left) &&
                 left + static_cast<float>(line->getWidth()) <= static_cast<float>(room.right);
        widest = std::max(widest, line->getWidth());
    }
    if (!inside)
        return "runs over the frame of its image: " + std::to_string(lines.size()) + " line(s) up to " +
               std::to_string(widest) + " px wide, " + std::to_string(static_cast<int>(bottom - top)) +
               " px high in " + fontName + ", where the frame leaves " + std::to_string(room.right - room.left) +
               " x " + std::to_string(room.bottom - room.top) + " px";
    return "";
}

void TextFit::checkMenu(zel::HandledMenu& menu, const std::string& language, std::vector<std::string>& problems,
                        std::vector<std::string>* shown)
{
    const zel::Layout* layout = menu.getLayout();
    if (layout == nullptr)
        return;
    const std::string script = "Menus/" + menu.getName().getText() + ".ini";
    for (const auto& definition : layout->widgetDefinitions) {
        zel::Widget* widget = menu.getWidget(definition.first);
        if (widget == nullptr)
            continue;
        const std::string why = misfit(widget, frameOf(activeImageOf(menu.getTheme(), widget)));
        // The text as the player reads it: the fonts draw the program's own code page.
        const std::string line = script + ": " + definition.first.getText() + " [" + language + "]: \"" +
                                 zel::Windows1252::toUtf8(WidgetParts::textOf(widget).getText()) + "\"";
        if (!why.empty())
            problems.push_back(line + " " + why);
        else if (shown != nullptr && !WidgetParts::textOf(widget).isEmpty())
            shown->push_back(line + " fits");
    }
}

int TextFit::width(zel::Font* font, const std::string& text)
{
    const zel::Text line(font, zel::String(text));
    return line.getWidth();
}

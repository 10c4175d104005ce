#include "TextFit.h"

#include <cstddef>

#include "layout/Layout.h"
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

} // namespace

std::string TextFit::misfit(zel::Widget* widget)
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
        const std::string why = misfit(widget);
        const std::string line = script + ": " + definition.first.getText() + " [" + language + "]: \"" +
                                 WidgetParts::textOf(widget).getText() + "\"";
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

/*
 * Keeps the words of all notice pages in one static map keyed by menu name, so say() needs no page
 * object, but its name must match the one the page was built with. onEnter draws the entry, and
 * onEntered then spends its callback.
 */
#include "screens/NoticePage.h"

#include <string>
#include <utility>

#include "foundation/DrawnText.h"
#include "widgets/Widget.h"

std::map<std::string, NoticePage::Words> NoticePage::words;

NoticePage::NoticePage(const char* menuName)
    : zel::HandledMenuExtension(zel::String(menuName))
{
}

NoticePage::~NoticePage() = default;

void NoticePage::onEnter()
{
    const auto found = words.find(getMenuName().getText());
    const bool said = found != words.end();
    if (zel::Widget* detail = getWidget(zel::String("detail")))
        detail->setText(zel::DrawnText::ofSystemText(said ? found->second.detail.getText() : std::string()));
    if (zel::Widget* file = getWidget(zel::String("file")))
        file->setText(zel::DrawnText::ofSystemText(said ? found->second.file.getText() : std::string()));
}

void NoticePage::onEntered()
{
    const auto found = words.find(getMenuName().getText());
    if (found == words.end() || !found->second.seen)
        return;
    // Taken out and cleared before the call, so it runs once per say() and may itself call say()
    // for this menu without replacing the function being run.
    const std::function<void()> seen = std::move(found->second.seen);
    found->second.seen = nullptr;
    seen();
}

void NoticePage::say(const char* menuName, const zel::String& detail, const zel::String& file,
                     std::function<void()> seen)
{
    words[menuName] = {detail, file, std::move(seen)};
}

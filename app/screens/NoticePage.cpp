#include "screens/NoticePage.h"

#include <utility>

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
    const zel::String none("");
    if (zel::Widget* detail = getWidget(zel::String("detail")))
        detail->setText(found != words.end() ? found->second.detail : none);
    if (zel::Widget* file = getWidget(zel::String("file")))
        file->setText(found != words.end() ? found->second.file : none);
}

void NoticePage::onEntered()
{
    const auto found = words.find(getMenuName().getText());
    if (found == words.end() || !found->second.seen)
        return;
    const std::function<void()> seen = std::move(found->second.seen);
    found->second.seen = nullptr;
    seen();
}

void NoticePage::say(const char* menuName, const zel::String& detail, const zel::String& file,
                     std::function<void()> seen)
{
    words[menuName] = {detail, file, std::move(seen)};
}

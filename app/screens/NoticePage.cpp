#include "screens/NoticePage.h"

#include "widgets/Widget.h"

std::map<std::string, std::pair<zel::String, zel::String>> NoticePage::words;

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
        detail->setText(found != words.end() ? found->second.first : none);
    if (zel::Widget* file = getWidget(zel::String("file")))
        file->setText(found != words.end() ? found->second.second : none);
}

void NoticePage::say(const char* menuName, const zel::String& detail, const zel::String& file)
{
    words[menuName] = {detail, file};
}

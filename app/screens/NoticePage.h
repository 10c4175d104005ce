#pragma once

#include <map>
#include <string>
#include <utility>

#include "foundation/String.h"
#include "menu/HandledMenuExtension.h"

// A page the title sends the player to when something is wrong with a file:
// the script's texts say what to do, the title leaves what is wrong and with
// which file, and the page writes both into its widgets "detail" and "file"
// on every entry, after the menu has built them afresh.
class NoticePage : public zel::HandledMenuExtension {
public:
    explicit NoticePage(const char* menuName);
    ~NoticePage() override;

    void onEnter() override;

    // Replaces what the page of that menu says.
    static void say(const char* menuName, const zel::String& detail, const zel::String& file);

private:
    static std::map<std::string, std::pair<zel::String, zel::String>> words;
};

#pragma once

#include <functional>
#include <map>
#include <string>

#include "foundation/String.h"
#include "menu/HandledMenuExtension.h"

// A page the title sends the player to when something is wrong with a file:
// the script's texts say what to do, the title leaves what is wrong and with
// which file, and the page writes both into its widgets "detail" and "file"
// on every entry, after the menu has built them afresh. Both are the system's
// text (the program's words in ASCII, paths, the system's words), drawn as
// DrawnText shows such text.
class NoticePage : public zel::HandledMenuExtension {
public:
    explicit NoticePage(const char* menuName);
    ~NoticePage() override;

    void onEnter() override;
    // Once the page stands whole on the screen.
    void onEntered() override;

    // Replaces what the page of that menu says; seen, when given, is called
    // once the page has been shown.
    static void say(const char* menuName, const zel::String& detail, const zel::String& file,
                    std::function<void()> seen = {});

private:
    struct Words {
        zel::String detail;
        zel::String file;
        std::function<void()> seen;
    };
    static std::map<std::string, Words> words;
};

#include "screens/MenuMain.h"

#include <iostream>

#include "career/Configuration.h"
#include "career/Database.h"
#include "career/EntireFile.h"
#include "career/SaveGame.h"
#include "menu/HandledMenu.h"
#include "widgets/Widget.h"

namespace {

zel::String trimmed(const zel::String& text)
{
    return text.trim(' ').trim('\t').trim(' ');
}

} // namespace

MenuMain::MenuMain()
    : zel::HandledMenuExtension("MenuMain")
{
}

MenuMain::~MenuMain() = default;

// Read again on every entry: a player who switches the text log on and comes
// back to the title passes without a restart.
void MenuMain::onEnter()
{
    const zel::String path = Configuration::getRofDirectory() + "data\\startup.cfg";
    EntireFile file(path);
    std::cerr << "CHECKING FILE: " << path << std::endl;

    bool present = false;
    int missionTextLog = 0;
    for (int i = 0; i < file.getLineCount(); ++i) {
        zel::String& line = file.getLine(i);
        if (line.isEmpty())
            continue;
        present = true;
        line = trimmed(line);
        line.setSeparator('=');
        if (trimmed(line.getKey().toLowerCase()) != "mission_text_log")
            continue;
        std::cerr << "startup.cfg: " << line << std::endl;
        missionTextLog = line.getValue().toInt();
    }
    std::cerr << "FILE EXISTS: " << (present ? 1 : 0) << std::endl;
    std::cerr << "MISSION_TEXT_LOG: " << missionTextLog << std::endl;

    zel::HandledMenu* menu = getHandledMenu();
    if (menu == nullptr)
        return;
    if (!present)
        menu->setNextState(zel::String("MenuNotificationInstallDir"));
    else if (missionTextLog == 0)
        menu->setNextState(zel::String("MenuNotificationMissionTextLog"));
}

void MenuMain::onEvent(zel::Widget* widget, int)
{
    if (widget == nullptr || widget->getName() != "menuButton2")
        return;
    const bool loaded = Database::instance != nullptr &&
                        SaveGame::load(*Database::instance, zel::String("Saves/savegame_v03.vorn"));
    if (zel::HandledMenu* menu = getHandledMenu())
        menu->setNextState(zel::String(loaded ? "MenuGameMain" : "BlackScreen"));
}

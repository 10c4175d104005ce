#include "screens/MenuMain.h"

#include <cstddef>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include "career/Configuration.h"
#include "career/Database.h"
#include "career/EntireFile.h"
#include "career/MissionGenerator.h"
#include "career/PendingMission.h"
#include "career/SaveGame.h"
#include "menu/HandledMenu.h"
#include "platform/File.h"
#include "platform/Path.h"
#include "platform/WholeFile.h"
#include "widgets/Widget.h"

namespace {

// The simulator's start-up configuration is a few kilobytes. The title reads
// it on every visit, so a huge file must cost no more than this.
const std::size_t startupReadLimit = 64 * 1024;

zel::String trimmed(const zel::String& text)
{
    return text.trim(' ').trim('\t').trim(' ');
}

// The non-empty lines of the file's first bytes, split at CR or LF.
std::vector<zel::String> startupLines(const zel::String& path)
{
    // Of any size, as only the head is read.
    zel::WholeFile file(zel::Path::toNative(path), std::numeric_limits<std::size_t>::max());
    std::string bytes(startupReadLimit, '\0');
    bytes.resize(file.read(&bytes[0], bytes.size()));
    // An editor that saves UTF-8 may put a byte-order mark before the first
    // key, which would then read as a different key.
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        bytes.erase(0, 3);
    std::vector<zel::String> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = bytes.size();
        if (end > start)
            lines.push_back(zel::String(bytes.substr(start, end - start)));
        start = end + 1;
    }
    return lines;
}

// The mission written before Vorn closed comes back to the briefing while its
// log is not booked; one that cannot be booked into this career is said so.
void resumePendingMission(const Database& db, MissionGenerator& generator)
{
    zel::String why;
    switch (PendingMission::restore(db, generator, &why)) {
    case PendingMission::Outcome::otherCareer:
        generator.notice = zel::String("The mission written before Vorn last closed was for another career; its "
                                       "log cannot be booked into this one.");
        break;
    case PendingMission::Outcome::unreadable:
        generator.notice = zel::String("The mission kept from before Vorn last closed could not be read (") + why +
                           "); its log cannot be booked.";
        break;
    default:
        break;
    }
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
    std::vector<zel::String> lines = startupLines(path);
    std::cerr << "CHECKING FILE: " << path << std::endl;

    const bool present = !lines.empty();
    int missionTextLog = 0;
    for (zel::String& line : lines) {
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
    zel::HandledMenu* menu = getHandledMenu();
    // The save lives in the user data folder, where the database stores it.
    // No file at all is a player without a saved career, not a broken save.
    if (!zel::File::exists(SaveGame::path(zel::String(SaveGame::defaultName)))) {
        if (menu != nullptr)
            menu->setNextState(zel::String("MenuNoSavedCareer"));
        return;
    }
    const bool loaded =
        Database::instance != nullptr && SaveGame::load(*Database::instance, zel::String(SaveGame::defaultName));
    if (loaded && MissionGenerator::instance != nullptr)
        resumePendingMission(*Database::instance, *MissionGenerator::instance);
    if (menu != nullptr)
        menu->setNextState(zel::String(loaded ? "MenuGameMain" : "BlackScreen"));
}

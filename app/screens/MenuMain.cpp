#include "screens/MenuMain.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "career/Calendar.h"
#include "career/Configuration.h"
#include "career/Database.h"
#include "career/EntireFile.h"
#include "career/MissionGenerator.h"
#include "career/PendingMission.h"
#include "career/SaveGame.h"
#include "foundation/Log.h"
#include "menu/HandledMenu.h"
#include "platform/File.h"
#include "platform/Path.h"
#include "platform/WholeFile.h"
#include "screens/NoticePage.h"
#include "screens/StartupFiles.h"
#include "widgets/Widget.h"

namespace {

// The simulator's start-up configuration is a few kilobytes. The title reads
// it on every visit, so a huge file must cost no more than this; the bound
// still holds any real one many times over.
const std::size_t startupReadLimit = std::size_t(1) << 20;
const char* const tag = "MenuMain";

// The page's words for what stands where the save should be, not a file,
// or where a link there leads.
std::string inPlaceOfTheSave(mode_t mode, bool linked)
{
    const char* kind = zel::WholeFile::kindName(mode);
    const std::string what = std::string("In its place there is ") + (linked ? "a link to " : "");
    return kind != nullptr ? what + kind + ", not a file." : what + "something that is not a file.";
}

zel::String trimmed(const zel::String& text)
{
    return text.trim(' ').trim('\t').trim(' ');
}

// What the title finds in the start-up configuration.
struct StartupFile {
    std::string path;       // native
    std::string unreadable; // why, when it is there but cannot be read
    bool missing = false;   // no such file
    bool wide = false;      // UTF-16 text
    bool cut = false;       // larger than the bound: only its head was read
    std::size_t size = 0;
    // The non-empty lines of what was read, split at CR or LF.
    std::vector<zel::String> lines;
};

StartupFile readStartup(const zel::String& path)
{
    StartupFile found;
    found.path = zel::Path::toNative(path);
    struct stat info;
    // A missing file gives no lines.
    if (::stat(found.path.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
        found.missing = true;
        return found;
    }
    // Of any size, as only the head is read.
    zel::WholeFile file(found.path, std::numeric_limits<std::size_t>::max());
    if (!file.isOpen()) {
        found.unreadable = file.getReason();
        return found;
    }
    std::string bytes(startupReadLimit + 1, '\0');
    bytes.resize(file.read(&bytes[0], bytes.size()));
    found.size = std::max(file.getSize(), bytes.size());
    found.cut = bytes.size() > startupReadLimit;
    if (found.cut)
        bytes.resize(startupReadLimit);
    // The line reader cuts at zero bytes: text of two bytes a character
    // would read as lines of single letters, in which no key is ever found.
    const std::string head = bytes.substr(0, 512);
    if (head.compare(0, 2, "\xFF\xFE") == 0 || head.compare(0, 2, "\xFE\xFF") == 0 ||
        head.find('\0') != std::string::npos) {
        found.wide = true;
        return found;
    }
    // An editor that saves UTF-8 may put a byte-order mark before the first
    // key, which would then read as a different key.
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        bytes.erase(0, 3);
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = bytes.size();
        if (end > start)
            found.lines.push_back(zel::String(bytes.substr(start, end - start)));
        start = end + 1;
    }
    return found;
}

// The title's notices name the file concerned.
zel::String fileLine(const std::string& path)
{
    return zel::String("File: ") + path;
}

// The mission written before Vorn closed comes back to the briefing while its
// log is not booked; one that cannot be booked into this career is said so,
// and so is a mission written into the simulator after it and never kept.
void resumePendingMission(Database& db, MissionGenerator& generator)
{
    PendingMission::Told told;
    const zel::String saveDay = zel::String(db.day) + " " + Calendar::monthName(db.month) + " " + db.year;
    switch (generator.restorePending(db, &told)) {
    case PendingMission::Outcome::otherCareer:
        generator.notice = zel::String("The mission written before Vorn last closed was for another career; its "
                                       "log cannot be booked into this one.");
        break;
    case PendingMission::Outcome::unreadable:
        generator.notice = zel::String("The mission kept from before Vorn last closed could not be read (") +
                           told.why + "); its log cannot be booked.";
        break;
    case PendingMission::Outcome::afterTheSave:
        // Of another day it can only have been written after the save; of the
        // same day, the save may as well have been made after a move.
        generator.notice =
            told.day != saveDay
                ? zel::String("The mission of ") + told.day + " was written after your last save, of " + saveDay +
                      ", and was not kept with it: what happened after the save is lost, that mission's flight with "
                      "it."
                : zel::String("The mission of ") + told.day + " kept beside your save was written for the career as "
                      "it stood otherwise than the save holds it (" + told.why +
                      "): it is not given back, and its flight is not booked.";
        break;
    default:
        break;
    }
    if (!told.unkeptDay.isEmpty())
        generator.notice = MissionGenerator::joined(
            generator.notice, zel::String("A mission of ") + told.unkeptDay +
                                  " was written into the simulator but not kept beside the save, so a flight of it "
                                  "flown with Vorn closed is not booked.");
}

} // namespace

MenuMain::MenuMain(MissionGenerator* generator)
    : zel::HandledMenuExtension("MenuMain"), generator(generator)
{
}

MenuMain::~MenuMain() = default;

// Read again on every entry: a player who switches the text log on and comes
// back to the title passes without a restart.
void MenuMain::onEnter()
{
    // Before anything else, once: another copy running with the user folder,
    // or files a stopped run left that start-up kept beside their names.
    StartupFiles::Notice notice;
    if (StartupFiles::takeNotice(notice)) {
        NoticePage::say(notice.page, notice.detail, notice.file, notice.seen);
        if (zel::HandledMenu* menu = getHandledMenu()) {
            menu->setNextState(zel::String(notice.page));
            return;
        }
    }
    const zel::String path = Configuration::getRofDirectory() + "data\\startup.cfg";
    StartupFile startup = readStartup(path);
    zel::Log::say("CHECKING FILE: ", path);

    const bool present = !startup.lines.empty();
    int missionTextLog = 0;
    bool keyFound = false;
    for (zel::String& line : startup.lines) {
        line = trimmed(line);
        line.setSeparator('=');
        if (trimmed(line.getKey().toLowerCase()) != "mission_text_log")
            continue;
        zel::Log::say("startup.cfg: ", line);
        missionTextLog = line.getValue().toInt();
        keyFound = true;
    }
    zel::Log::say("FILE EXISTS: ", present ? 1 : 0);
    zel::Log::say("MISSION_TEXT_LOG: ", missionTextLog);

    const std::string head = std::to_string(startupReadLimit >> 20) + " MB";
    if (startup.cut)
        zel::Log::log(tag, zel::String("The start-up configuration ") + startup.path + " holds " +
                               zel::String(std::to_string(startup.size)) + " bytes, more than any the simulator "
                               "writes: only its first " + zel::String(head) + " were read",
                      3);
    const char* page = nullptr;
    zel::String detail;
    if (!startup.unreadable.empty()) {
        page = "MenuNotificationStartupConfig";
        detail = zel::String("Vorn cannot read this file: ") + startup.unreadable + ".";
    } else if (startup.wide) {
        page = "MenuNotificationStartupConfig";
        detail = zel::String("This file is UTF-16 text, which Vorn cannot read: save it as plain (ANSI) text, as the "
                             "simulator writes it.");
    } else if (!present && Configuration::simulatorFound()) {
        // The simulator is where Vorn looked: only this file is wanting. An
        // empty one sets no text log, as one without the line does.
        if (startup.missing) {
            page = "MenuNotificationStartupConfig";
            detail = zel::String("This file is missing.");
        } else {
            page = "MenuNotificationMissionTextLog";
            detail = zel::String(startup.size == 0 ? "This file is empty." : "This file holds only empty lines.");
        }
    } else if (!present) {
        page = "MenuNotificationInstallDir";
    } else if (missionTextLog == 0) {
        page = "MenuNotificationMissionTextLog";
        if (keyFound)
            detail = zel::String("This file sets mission_text_log to 0 or to no number.");
        else if (startup.cut)
            detail = zel::String("This file holds ") + zel::String(std::to_string(startup.size)) +
                     " bytes, far more than any the simulator writes; Vorn read its first " + zel::String(head) +
                     " and found no line mission_text_log in them.";
        else
            detail = zel::String("This file has no line mission_text_log.");
    }
    if (page != nullptr && !detail.isEmpty()) {
        zel::Log::log(tag, zel::String("The start-up configuration ") + startup.path + ": " + detail, 2);
        NoticePage::say(page, detail, fileLine(startup.path));
    }

    zel::HandledMenu* menu = getHandledMenu();
    if (menu == nullptr || page == nullptr)
        return;
    menu->setNextState(zel::String(page));
}

void MenuMain::onEvent(zel::Widget* widget, int)
{
    if (widget == nullptr || widget->getName() != "menuButton2")
        return;
    zel::HandledMenu* menu = getHandledMenu();
    // The save lives in the user data folder, where the database stores it.
    // No file at all is a player without a saved career, not a broken save;
    // anything but a file in its place is said as such, and a file that
    // cannot be loaded is a save whose fault the log names.
    const zel::String save = SaveGame::path(zel::String(SaveGame::defaultName));
    const std::string native = zel::Path::toNative(save);
    struct stat info;
    struct stat link;
    const bool looked = ::stat(native.c_str(), &info) == 0;
    const int lookError = looked ? 0 : errno;
    const bool linked = ::lstat(native.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
    if (!looked && !linked && (lookError == ENOENT || lookError == ENOTDIR)) {
        if (menu != nullptr)
            menu->setNextState(zel::String("MenuNoSavedCareer"));
        return;
    }
    if (!looked || !S_ISREG(info.st_mode)) {
        const std::string why = looked ? zel::WholeFile::kindRefusal(info.st_mode) : std::strerror(lookError);
        // A link whose way is closed, or too long, may still lead to a file.
        const bool leadsNowhere = lookError == ENOENT || lookError == ENOTDIR;
        const std::string what =
            looked                   ? inPlaceOfTheSave(info.st_mode, linked)
            : linked && leadsNowhere ? "In its place there is a link that leads to no file (" + why + ")."
            : linked                 ? "In its place there is a link to what cannot be looked at (" + why + ")."
                                     : "It cannot be looked at (" + why + ").";
        zel::Log::log(tag, zel::String("The saved career ") + native + " cannot be read: " + why, 2);
        NoticePage::say("BlackScreen", zel::String(what), fileLine(native));
        if (menu != nullptr)
            menu->setNextState(zel::String("BlackScreen"));
        return;
    }
    const bool loaded =
        Database::instance != nullptr && SaveGame::load(*Database::instance, zel::String(SaveGame::defaultName));
    if (loaded && generator != nullptr)
        resumePendingMission(*Database::instance, *generator);
    if (!loaded)
        NoticePage::say("BlackScreen", zel::String("Vorn's log names what is wrong with it."), fileLine(native));
    if (menu != nullptr)
        menu->setNextState(zel::String(loaded ? "MenuGameMain" : "BlackScreen"));
}

// textfit --data DIR --language CODE [--list]
// Runs the career screens of the program data in DIR on a career made of the
// widest values the data holds (names, towns, squadron names, dates, the
// longest texts of the screens' outcomes), in the language CODE over English,
// and checks that every text written into every widget of every menu fits its
// box, measured with the program's fonts and text layout. Prints one line per
// text that does not fit (with --list, per text that fits too); exit status 0
// when all fit, 1 otherwise, 2 on a usage error. What the career code writes
// to standard error while the screens run is dropped. Nothing of the user's is read or written: the simulator folder,
// the preferences and the working folder are scratch copies.
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TextFit.h"
#include "WidestValues.h"
#include "career/Aircraft.h"
#include "career/CombatReport.h"
#include "career/Configuration.h"
#include "career/Database.h"
#include "career/MissionGenerator.h"
#include "career/SaveGame.h"
#include "career/SquadronSimulator.h"
#include "foundation/Log.h"
#include "foundation/Windows1252.h"
#include "layout/Language.h"
#include "menu/HandledMenu.h"
#include "platform/FolderLock.h"
#include "platform/Preferences.h"
#include "render/ImageHandler.h"
#include "screens/CareerScreens.h"
#include "screens/MenuGameFinishMission.h"
#include "screens/NoticePage.h"
#include "screens/StartupFiles.h"
#include "widgets/Font.h"
#include "widgets/FontHandler.h"
#include "toolrun/ScratchFolder.h"
#include "toolrun/ToolRun.h"

namespace fs = std::filesystem;

namespace {

// Another copy of the program holding a folder while it lives, as the pages
// about another copy need it: a process that takes the folder as the program
// does, and so marks its hold as a copy's.
class AnotherCopy {
public:
    explicit AnotherCopy(const std::string& folder)
    {
        int ready[2];
        int stay[2];
        if (::pipe2(ready, O_CLOEXEC) != 0)
            return;
        if (::pipe2(stay, O_CLOEXEC) != 0) {
            ::close(ready[0]);
            ::close(ready[1]);
            return;
        }
        child = ::fork();
        if (child == 0) {
            // Its own end of the pipe would keep the wait below open.
            ::close(stay[1]);
            ::close(ready[0]);
            zel::FolderLock::releaseAll();
            char c = 0;
            if (zel::FolderLock::take(folder).state == zel::FolderLock::State::held && ::write(ready[1], "h", 1) == 1)
                while (::read(stay[0], &c, 1) == 1) {
                }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(stay[0]);
        char c = 0;
        if (child > 0 && ::read(ready[0], &c, 1) != 1)
            zel::Log::say("textfit: no other copy holds ", folder);
        ::close(ready[0]);
        release = stay[1];
    }
    ~AnotherCopy()
    {
        if (release >= 0)
            ::close(release);
        if (child > 0)
            ::waitpid(child, nullptr, 0);
    }
    AnotherCopy(const AnotherCopy&) = delete;
    AnotherCopy& operator=(const AnotherCopy&) = delete;

private:
    pid_t child = -1;
    int release = -1;
};

template <std::size_t N>
void setField(char (&field)[N], const std::string& text)
{
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// A working folder like the program's: the data linked in, but a mission
// template of its own, which a scenario may replace.
std::string makeWorkingFolder(const std::string& data, const std::string& scratch)
{
    const fs::path work = fs::path(scratch) / "work";
    fs::create_directories(work / "Data" / "Missions");
    for (const auto& entry : fs::directory_iterator(data))
        if (entry.path().filename() != "Data")
            fs::create_symlink(fs::absolute(entry.path()), work / entry.path().filename());
    for (const auto& entry : fs::directory_iterator(fs::path(data) / "Data"))
        if (entry.path().filename() != "Missions")
            fs::create_symlink(fs::absolute(entry.path()), work / "Data" / entry.path().filename());
    fs::copy_file(fs::path(data) / "Data/Missions/GenericTemplate.Mission",
                  work / "Data/Missions/GenericTemplate.Mission");
    return work.string();
}

// A simulator folder where a Wine prefix puts it, so the mission's path on the
// page is as long as a player's.
std::string makeSimulator(const std::string& scratch)
{
    const std::string rof = scratch + "/home/pilot/.wine/drive_c/Program Files (x86)/Rise of Flight";
    fs::create_directories(rof + "/data/Missions");
    fs::create_directories(rof + "/bin_game/release");
    std::ofstream(rof + "/bin_game/release/ROF.exe").put('\0');
    std::ofstream(rof + "/data/startup.cfg") << "mission_text_log = 1\r\n";
    std::ofstream(scratch + "/settings.ini") << "rof.directory = " << rof << "\n";
    Configuration::load(zel::String(scratch + "/settings.ini"));
    return rof;
}

class Run {
public:
    Run(const std::string& language, bool list) : language(language), list(list) {}

    zel::HandledMenu* menu(const char* name)
    {
        for (int i = 0; i < zel::HandledMenu::getCount(); ++i)
            if (zel::HandledMenu* m = zel::HandledMenu::getAt(static_cast<unsigned>(i)))
                if (m->getName() == name)
                    return m;
        problems.push_back(std::string("Menus/init.lst: no menu ") + name);
        return nullptr;
    }

    // The state calls of an entry, then the check of every widget.
    void enter(const char* name)
    {
        zel::HandledMenu* m = menu(name);
        if (m == nullptr)
            return;
        m->onEnter();
        m->reset();
        m->onEntered();
        check(name);
    }

    // A hit of the widget on the menu entered last, then the check.
    void hit(const char* name, const char* widget)
    {
        zel::HandledMenu* m = menu(name);
        if (m == nullptr)
            return;
        if (zel::Widget* target = m->getWidget(zel::String(widget)))
            m->onEvent(target, 1);
        check(name);
    }

    // One frame of the menu entered last, then the check.
    void update(const char* name)
    {
        zel::HandledMenu* m = menu(name);
        if (m == nullptr)
            return;
        m->update();
        check(name);
    }

    void check(const char* name)
    {
        zel::HandledMenu* m = menu(name);
        if (m == nullptr)
            return;
        std::vector<std::string> found;
        std::vector<std::string> fitting;
        TextFit::checkMenu(*m, language, found, list ? &fitting : nullptr);
        // A text seen again on another entry is told once.
        for (const std::string& problem : found)
            if (told.insert(problem).second)
                problems.push_back(problem);
        for (const std::string& line : fitting)
            if (told.insert(line).second)
                fits.push_back(line);
        entered.insert(name);
    }

    std::vector<std::string> problems;
    // With the list: the texts that fit.
    std::vector<std::string> fits;
    std::set<std::string> entered;

private:
    std::string language;
    bool list;
    std::set<std::string> told;
};

// Gives the squadron the widest name and town and fills its roster with the
// widest names and three-digit kills.
void makeWorst(Database& db, int squadron, int historical, const std::string& town,
               const std::vector<std::string>& names)
{
    SquadronRecord& record = db.squadrons[static_cast<std::size_t>(squadron)];
    record.historicalSquadron = static_cast<std::int16_t>(historical);
    setField(record.baseTown, town);
    const int slots =
        std::min<int>(record.rosterCount, static_cast<int>(sizeof record.roster / sizeof record.roster[0]));
    for (int slot = 0; slot < slots; ++slot) {
        const int index = record.roster[slot];
        if (index < 0 || static_cast<std::size_t>(index) >= db.pilots.size())
            continue;
        PilotRecord& pilot = db.pilots[static_cast<std::size_t>(index)];
        setField(pilot.name, names[static_cast<std::size_t>(slot) % names.size()]);
        pilot.kills = 888;
        pilot.missions = 888;
        pilot.alive = 1;
    }
}

// A log of eight planes a side, each with the widest name: every other one
// brought down by a countryman, the rest landed with a destroyed plane.
std::string writeCombatLog(const std::string& folder, const std::string& name)
{
    std::string log;
    int id = 10;
    for (const char* country : {"101", "501"}) {
        for (int plane = 0; plane < 8; ++plane, id += 10) {
            log += "T:0 AType:12 ID:" + std::to_string(id) + " TYPE:SPAD VII COUNTRY:" + country + " NAME:" + name +
                   " PID:-1\n";
            log += "T:0 AType:12 ID:" + std::to_string(id + 1) + " TYPE:Common Bot COUNTRY:" + country +
                   " NAME: PID:" + std::to_string(id) + "\n";
        }
    }
    for (int plane = 0; plane < 16; ++plane) {
        const int target = 10 + 10 * plane;
        if (plane % 2 == 0) {
            log += "T:5 AType:3 AID:" + std::to_string(target + 10) + " TID:" + std::to_string(target) + "\n";
        } else {
            log += "T:5 AType:2 DMG:0.5 AID:-1 TID:" + std::to_string(target) + "\n";
            log += "T:6 AType:6 PID:" + std::to_string(target) + "\n";
        }
    }
    const std::string path = folder + "/missionReport(1918-09-28_10-00-00)[0].txt";
    std::ofstream(path, std::ios::binary) << log;
    return path;
}

// The program's own text (names from its lists, the texts of its pages) as a
// line shows it: its letters, where its bytes are the fonts' code page.
std::string shownText(const std::string& programText)
{
    return zel::Log::shown(zel::Windows1252::toUtf8(programText));
}

// Standard error goes to /dev/null while the object lives and comes back
// when it goes, however the run ends: what the career code writes while the
// screens run is dropped, what the tool says of its end is not.
class QuietStandardError {
public:
    QuietStandardError()
    {
        std::fflush(stderr);
        saved = ::dup(2);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved < 0 || null < 0 || ::dup2(null, 2) < 0)
            throw std::system_error(errno, std::generic_category(), "cannot set standard error aside");
        ::close(null);
    }
    ~QuietStandardError()
    {
        std::fflush(stderr);
        ::dup2(saved, 2);
        ::close(saved);
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
    int saved = -1;
};

// Runs the screens in a scratch folder and gathers the lines to print; they
// are printed once the folder is gone, so that a reader that stops reading,
// which ends the tool, leaves nothing behind.
int fit(const std::string& data, const std::string& language, bool list, std::vector<std::string>& printed)
{
    const ScratchFolder folder("textfit");
    const std::string scratch = folder.path();
    ::setenv("APPDATA", (scratch + "/appdata").c_str(), 1);
    ::setenv("WINEPREFIX", (scratch + "/no-wine").c_str(), 1);
    ::setenv("ZEL_URL_LAUNCHER", "true", 1);
    zel::Preferences::setSaveSuspended(true);
    // Images and such cannot load without a window; only the texts matter here.
    zel::Log::setDefaultMaxLevel(1);
    zel::Font::setPageLoader(zel::Font::PageLoader());

    const std::string work = makeWorkingFolder(data, scratch);
    if (::chdir(work.c_str()) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot enter the working folder " + work);
    const std::string rof = makeSimulator(scratch);
    zel::Language::readLanguage("en");
    if (language != "en")
        zel::Language::readLanguage(zel::String(language));
    if (zel::Language::getLanguage() != language.c_str())
        throw std::runtime_error("no language " + language + " in " + data);

    const QuietStandardError quiet;

    Aircraft::initNameTable();
    std::unique_ptr<Database> db(new Database());
    db->random.seed(1918);
    if (!zel::HandledMenu::loadMenuList("Menus/init.lst"))
        throw std::runtime_error("no Menus/init.lst in " + data);
    CareerScreens screens;
    // The menus preload their images through a queue that only a window runs:
    // registered here, the images the theme puts under the buttons give the
    // frames the texts must keep inside.
    for (const auto& entry : fs::directory_iterator("Images"))
        if (entry.path().extension() == ".png")
            zel::ImageHandler::getInstance()->loadBitmap(zel::String("Images/" + entry.path().filename().string()), 1,
                                                         zel::ImageHandler::LIFETIME_SHORT, 1.0f);

    std::vector<zel::Font*> fonts;
    for (const auto& entry : fs::directory_iterator("Fonts"))
        if (entry.path().extension() == ".fnt")
            if (zel::Font* font = zel::FontHandler::getFont(zel::String("Fonts/" + entry.path().filename().string())))
                fonts.push_back(font);
    const WidestValues widest(fonts);

    // The widest names of each nation's lists, a new career's pilots all named so.
    const char* const nations[4] = {"French", "English", "German", "American"};
    std::vector<std::string> names;
    std::vector<std::string> capitalNames;
    for (int n = 0; n < 4; ++n) {
        const std::string first = widest.of(widest.linesOf(db->nameLists[n]), false);
        const std::string family = widest.of(widest.linesOf(db->nameLists[n + 4]), false);
        names.push_back(first + " " + family);
        capitalNames.push_back(widest.of(widest.linesOf(db->nameLists[n]), true) + " " +
                               widest.of(widest.linesOf(db->nameLists[n + 4]), true));
        db->nameLists[n].clear();
        db->nameLists[n].insertLine(0, zel::String(first));
        db->nameLists[n + 4].clear();
        db->nameLists[n + 4].insertLine(0, zel::String(family));
        printed.push_back(std::string("widest ") + nations[n] + " name: " + shownText(names.back()));
    }

    Run run(language, list);
    zel::HandledMenu* newCareer = run.menu("MenuNewCareer");
    if (newCareer == nullptr) {
        for (const std::string& problem : run.problems)
            printed.push_back(zel::Log::shown(problem));
        return 1;
    }
    for (const char* service : {"0", "1", "2"}) {
        newCareer->setGlobalString(zel::String("service"), zel::String(service));
        newCareer->setGlobalString(zel::String("startYear"), zel::String("1918"));
        newCareer->setGlobalString(zel::String("startMonth"), zel::String("9"));
        run.enter("MenuNewCareer");
    }
    // A British career of December 1915 begins later, and the page says why.
    newCareer->setGlobalString(zel::String("service"), zel::String("1"));
    newCareer->setGlobalString(zel::String("startYear"), zel::String("1915"));
    newCareer->setGlobalString(zel::String("startMonth"), zel::String("12"));
    run.enter("MenuNewCareer");
    newCareer->setGlobalString(zel::String("service"), zel::String("2"));
    newCareer->setGlobalString(zel::String("startYear"), zel::String("1918"));
    newCareer->setGlobalString(zel::String("startMonth"), zel::String("9"));
    run.enter("MenuNewCareer");

    // The aces of the historical files may be anyone's squadron mates.
    for (const HistoricalPilotRecord& ace : db->historicalPilots) {
        names.push_back(std::string(ace.name, strnlen(ace.name, sizeof ace.name)));
        capitalNames.push_back(names.back());
    }
    const std::string name = widest.of(names, false);
    const std::string capitals = widest.of(capitalNames, true);
    printed.push_back("widest name: " + shownText(name));
    printed.push_back("widest name in capitals: " + shownText(capitals));

    std::vector<std::string> squadronNames;
    int widestHistorical = -1;
    for (std::size_t h = 0; h < db->historicalSquadrons.size(); ++h) {
        const int id = SquadronSimulator::getSquadronId(static_cast<int>(h));
        squadronNames.push_back(SquadronSimulator::hasProperName(id) ? SquadronSimulator::makeSquadronName(id).getText()
                                                                     : std::string());
    }
    const std::string squadronName = widest.of(squadronNames, false);
    for (std::size_t h = 0; h < squadronNames.size(); ++h)
        if (squadronNames[h] == squadronName && widestHistorical < 0)
            widestHistorical = static_cast<int>(h);
    printed.push_back("widest squadron name: " + shownText(squadronName));

    // The base towns come from the war's own tables: draw until every one was seen.
    const int player = db->pilots[static_cast<std::size_t>(db->playerPilot)].squadron;
    const int other = player == 0 ? 1 : 0;
    std::vector<std::string> towns;
    for (int draw = 0; draw < 400; ++draw) {
        SquadronSimulator::assignBase(other, draw % 2 == 0, true);
        const SquadronRecord& record = db->squadrons[static_cast<std::size_t>(other)];
        towns.push_back(std::string(record.baseTown, strnlen(record.baseTown, sizeof record.baseTown)));
    }
    const std::string town = widest.of(towns, false);
    printed.push_back("widest town: " + shownText(town));

    // The player's squadron and an inviting one of the same country.
    const int playerCountry = db->squadrons[static_cast<std::size_t>(player)].country;
    int inviting = -1;
    for (std::size_t s = 0; s < db->squadrons.size() && inviting < 0; ++s)
        if (static_cast<int>(s) != player && db->squadrons[s].country == playerCountry)
            inviting = static_cast<int>(s);
    makeWorst(*db, player, widestHistorical, town, {name, capitals});
    makeWorst(*db, inviting, widestHistorical, town, {name, capitals});
    for (PilotRecord& pilot : db->pilots)
        if (pilot.squadron != player && pilot.squadron != inviting)
            pilot.kills = 0;
    PilotRecord& you = db->pilots[static_cast<std::size_t>(db->playerPilot)];
    setField(you.name, capitals);

    for (const int day : {19180928, 19181128}) {
        db->year = day / 10000;
        db->month = day / 100 % 100;
        db->day = day % 100;
        db->invitingSquadron = inviting;
        db->nextInvitationYear = 1918;
        db->nextInvitationMonth = 1;
        run.enter("MenuGameMain");
        run.enter("MenuGameViewSquadron");
        run.enter("MenuGameInvite");
        run.enter("MenuGameFinishMission");
        // A dead player among the aces shows both marks.
        you.alive = 0;
        run.enter("MenuGameTopAces");
        you.alive = 1;
    }

    // Missions of many seeds, so the flight shows the types of the squadron.
    db->year = 1918;
    db->month = 9;
    db->day = 28;
    for (int seed = 1; seed <= 16; ++seed) {
        db->careerSeed = seed;
        run.enter("MenuGameStartMission");
    }
    // No mission: the longest reasons, one with the mission file's path.
    const std::string missionFile = rof + "/data/Missions/VornMission.Mission";
    fs::remove(missionFile);
    fs::create_directories(missionFile);
    run.enter("MenuGameStartMission");
    fs::remove(missionFile);
    const std::string templateFile = "Data/Missions/GenericTemplate.Mission";
    std::ifstream in(templateFile, std::ios::binary);
    const std::string original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::string wide = "\xFF\xFE";
    for (const char c : original)
        wide += std::string(1, c) + '\0';
    std::ofstream(templateFile, std::ios::binary | std::ios::trunc) << wide;
    run.enter("MenuGameStartMission");
    // A zero byte as far in as one can be: the last byte of the largest
    // template the generator reads, so its offset has the most digits.
    std::string zero = original;
    zero.resize(MissionGenerator::templateLimit - 1, ' ');
    zero += '\0';
    std::ofstream(templateFile, std::ios::binary | std::ios::trunc) << zero;
    run.enter("MenuGameStartMission");
    // A template whose object indices leave no room for a flight of eight.
    std::string crowded = original;
    const std::size_t index = crowded.find("Index = ");
    if (index != std::string::npos) {
        crowded.replace(index, crowded.find(';', index) - index, "Index = 2147483647");
        db->careerSeed = 1;
        std::ofstream(templateFile, std::ios::binary | std::ios::trunc) << crowded;
        run.enter("MenuGameStartMission");
    }
    std::ofstream(templateFile, std::ios::binary | std::ios::trunc) << original;

    {
        CombatReport& report = screens.finishMission->getReport();
        report.clear();
        report.loadLog(zel::String(writeCombatLog(rof + "/data", name)));
        run.enter("MenuGameCombatReport");
    }

    // Every switch on, then off: the settings' captions, and the caption of a
    // mission without a flyable plane.
    for (const char* value : {"1", "0"}) {
        for (const zel::String& type : Aircraft::typeIds)
            zel::Preferences::set(type, zel::String(value));
        zel::Preferences::set(zel::String("mapWestern"), zel::String(value));
        zel::Preferences::set(zel::String("mapChannel"), zel::String(value));
        run.enter("MenuGameStartMission");
        run.enter("MenuConfigurationMaps");
        run.enter("MenuConfigurationPlanes1");
        run.enter("MenuConfigurationPlanes2");
    }
    // A switch in a copy that writes nothing: the note that it is not kept.
    // Saving is let through (to nothing) for the note to be written.
    zel::Preferences::setSaveSuspended(false);
    const std::string othersFolder = scratch + "/others";
    fs::create_directories(othersFolder);
    std::unique_ptr<AnotherCopy> running = std::make_unique<AnotherCopy>(othersFolder);
    zel::FolderLock::standDown(othersFolder);
    for (const auto& [menu, button] : {std::pair<const char*, const char*>{"MenuConfigurationMaps", "menuButton1"},
                                       {"MenuConfigurationPlanes1", "item1"},
                                       {"MenuConfigurationPlanes2", "item1"}}) {
        run.enter(menu);
        run.hit(menu, button);
    }
    // No mission for a career such a copy may not save, with the longest
    // reason, and no save.
    run.enter("MenuGameStartMission");
    run.enter("MenuGameMain");
    run.hit("MenuGameMain", "menuButton4");
    zel::FolderLock::releaseAll();
    running.reset();
    zel::Preferences::setSaveSuspended(true);

    // The longest words about a mission kept from before a restart: one whose
    // file could not be read, said with one that cannot be kept now; then a
    // kept one, with the way to say that it was not flown.
    const std::string saves = scratch + "/appdata/Vorn/Saves";
    SaveGame::store(*db, zel::String(SaveGame::defaultName));
    std::ofstream(saves + "/pendingmission.txt", std::ios::binary | std::ios::trunc)
        << "VORN PENDING MISSION 1\n" << std::string(80, 'W') << "\n";
    run.enter("MenuMain");
    run.hit("MenuMain", "menuButton2");
    fs::remove_all(saves);
    std::ofstream(saves, std::ios::binary) << "a file where the folder should be";
    run.enter("MenuGameStartMission");
    // A save that cannot be written, with its reason and the file.
    run.enter("MenuGameMain");
    run.hit("MenuGameMain", "menuBack");
    fs::remove(saves);
    run.enter("MenuGameStartMission");
    MissionGenerator::instance->resumed = true;
    run.enter("MenuGameStartMission");
    // A kept mission whose file had changed, or still held an earlier one, is
    // written again and said; one whose file cannot be written again says
    // why, and so does one kept without its text whose file is gone.
    const fs::file_time_type kept = fs::last_write_time(saves + "/pendingmission.txt");
    for (const bool earlier : {false, true}) {
        std::ofstream(missionFile, std::ios::binary | std::ios::trunc) << "changed\r\n";
        if (earlier)
            fs::last_write_time(missionFile, kept - std::chrono::hours(1));
        run.enter("MenuGameStartMission");
    }
    fs::remove(missionFile);
    fs::create_directories(missionFile);
    run.enter("MenuGameStartMission");
    fs::remove(missionFile);
    MissionGenerator::instance->lines.clear();
    run.enter("MenuGameStartMission");
    MissionGenerator::instance->resumed = false;

    // The office after a restart that lost a mission written after the save,
    // then the word of a save that succeeded.
    SaveGame::store(*db, zel::String(SaveGame::defaultName));
    ++db->day;
    MissionGenerator::instance->storePending(*db);
    --db->day;
    // As after a restart, which knows nothing of what the window before wrote.
    db->pending.path.clear();
    run.enter("MenuMain");
    run.hit("MenuMain", "menuButton2");
    run.enter("MenuGameMain");
    run.hit("MenuGameMain", "menuButton4");
    // The next mission keeps that one beside it, said after the word of it.
    run.enter("MenuGameStartMission");
    fs::remove(saves + "/pendingmission.txt.kept");
    MissionGenerator::instance->notice = zel::String("");

    // The longest words of a save that keeps what it found: another career's
    // save at the name made the backup, and a later save of that career,
    // which was the backup, kept beside the save past kept files of two
    // digits.
    {
        const std::string savePath = saves + "/savegame_v03.vorn";
        std::ifstream in(savePath, std::ios::binary);
        std::string another((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        std::int32_t squadrons = 0;
        if (another.size() > 44)
            std::memcpy(&squadrons, &another[36], 4);
        // Another career: its first pilot of another skill.
        const std::size_t skill = 44 + 360 * static_cast<std::size_t>(squadrons) + 72;
        if (squadrons > 0 && skill < another.size())
            another[skill] = static_cast<char>(another[skill] ^ 1);
        std::string later = another;
        const std::int32_t date[3] = {1918, 9, 30};
        if (later.size() > 24)
            std::memcpy(&later[12], date, sizeof date);
        std::ofstream(savePath + ".bak", std::ios::binary | std::ios::trunc) << later;
        std::ofstream(savePath, std::ios::binary | std::ios::trunc) << another;
        std::ofstream(savePath + ".kept.98", std::ios::binary | std::ios::trunc) << "kept before";
        run.enter("MenuGameMain");
        run.hit("MenuGameMain", "menuButton4");
        for (const char* kept : {".kept.98", ".kept.99"})
            fs::remove(savePath + kept);
    }

    // The title's words about the simulator's start-up configuration and the
    // save, each on its page.
    const std::string startup = rof + "/data/startup.cfg";
    std::string tooLong(1200 * 1024, '#');
    tooLong += "\r\nmission_text_log = 1\r\n";
    std::string wideText = "\xFF\xFE";
    for (const char c : std::string("mission_text_log = 1\r\n"))
        wideText += std::string(1, c) + '\0';
    const std::string fifo = "(a pipe)";
    const std::string none = "(no file)";
    for (const std::string& content : {tooLong, wideText, std::string("mission_text_log = 0\r\n"),
                                       std::string("graphics = 1\r\n"), fifo, none, std::string(),
                                       std::string("\r\n\r\n")}) {
        fs::remove_all(startup);
        if (content == fifo)
            ::mkfifo(startup.c_str(), 0600);
        else if (content != none)
            std::ofstream(startup, std::ios::binary) << content;
        run.enter("MenuMain");
        run.enter("MenuNotificationMissionTextLog");
        run.enter("MenuNotificationStartupConfig");
    }
    fs::remove_all(startup);
    std::ofstream(startup, std::ios::binary) << "mission_text_log = 1\r\n";
    const std::string save = scratch + "/appdata/Vorn/Saves/savegame_v03.vorn";
    for (bool folder : {true, false}) {
        fs::remove_all(save);
        if (folder)
            fs::create_directories(save);
        else
            std::ofstream(save, std::ios::binary) << "VORN";
        run.enter("MenuMain");
        run.hit("MenuMain", "menuButton2");
        run.enter("BlackScreen");
    }
    fs::remove_all(save);

    // The title's first words after a start: another copy holding the user
    // folder, then files a stopped run left, kept beside their names.
    const std::string user = scratch + "/appdata/Vorn";
    for (const bool heldElsewhere : {true, false}) {
        std::ofstream(user + "/prefs.dat.new.LEFTAA", std::ios::binary) << zel::Preferences::encode({});
        std::ofstream(user + "/Saves/savegame_v03.vorn.taken.LEFTBB", std::ios::binary) << "no save";
        std::ofstream(user + "/Saves/pendingmission.txt.taken.LEFTCC", std::ios::binary) << "no mission";
        std::unique_ptr<AnotherCopy> other;
        if (heldElsewhere)
            other = std::make_unique<AnotherCopy>(user);
        StartupFiles::takeUserFolder();
        run.enter("MenuMain");
        run.enter(heldElsewhere ? StartupFiles::runningPage : StartupFiles::keptPage);
        StartupFiles::release();
    }
    // Another copy saving in the folder this copy's saves lie in: the page
    // of what this one keeps.
    {
        const AnotherCopy other(user + "/Saves");
        StartupFiles::takeUserFolder();
        run.enter("MenuMain");
        run.enter(StartupFiles::sharedPage);
        StartupFiles::release();
    }
    // A copy whose own folder cannot be held either, with a long reason the
    // system may give for it.
    NoticePage::say(StartupFiles::sharedPage,
                    "This window saves no career and writes no mission while another copy saves in this folder, and "
                    "keeps no settings: the program cannot open its own folder to hold it: Value too large for "
                    "defined data type.",
                    "Folder: " + user + "/Saves");
    run.enter(StartupFiles::sharedPage);
    // A folder held by a program not known to be a copy of Vorn, and one
    // whose holder the system cannot name, with the longest detail the title
    // writes there.
    NoticePage::say(StartupFiles::heldPage,
                    "This window keeps its settings, but saves no career and writes no mission while another program "
                    "or another copy holds the folder of the saves.",
                    "Folder: " + user + "/Saves");
    run.enter(StartupFiles::heldPage);
    NoticePage::say(StartupFiles::heldByEitherPage,
                    "This window keeps its settings, but saves no career and writes no mission while another program "
                    "or another copy holds the folder of the saves.",
                    "Folder: " + user + "/Saves");
    run.enter(StartupFiles::heldByEitherPage);
    // The longest words of kept files, and more to come: three names that
    // fill the room for names. A longer name comes alone; one as long as a
    // folder takes is wider than a line whatever the box, so it is cut.
    const auto numbered = [](const std::string& stem, std::size_t length) {
        return stem + std::string(length - stem.size(), '9');
    };
    const std::size_t third = StartupFiles::roomForNames / 3;
    const std::string more = ". And 18446744073709551615 more, which the log names and later starts show.";
    NoticePage::say(StartupFiles::keptPage,
                    "Kept: " + numbered("Saves/savegame_v03.vorn.kept.", third) + ", " +
                        numbered("Saves/savegame_v03.vorn.bak.kept.", third) +
                        ". Not whole (damaged or cut short), set aside: " +
                        numbered("Saves/savegame_v03.vorn.bak.refused.", third) + more,
                    "In the folder: " + user + "/");
    run.enter(StartupFiles::keptPage);

    // A finished log of another mission found after the briefing.
    MenuGameFinishMission::setWindowGate([] { return true; });
    std::ofstream(rof + "/data/missionReport(1918-11-11_10-59-59)[0].txt", std::ios::binary)
        << "T:0 AType:12 ID:10 TYPE:SPAD VII COUNTRY:101 NAME:Nobody PID:-1\n"
           "T:0 AType:12 ID:11 TYPE:Common Bot COUNTRY:101 NAME: PID:10\n"
           "T:0 AType:10 PLID:10 PID:11\nT:9 AType:16 BOTID:11\n";
    run.enter("MenuGameFinishMission");
    run.update("MenuGameFinishMission");
    MenuGameFinishMission::setWindowGate(nullptr);

    // Every other menu shows only the texts of its script.
    for (int i = 0; i < zel::HandledMenu::getCount(); ++i) {
        zel::HandledMenu* m = zel::HandledMenu::getAt(static_cast<unsigned>(i));
        const std::string menuName = m->getName().getText();
        if (run.entered.count(menuName) == 0 && menuName != "MenuMain")
            run.enter(menuName.c_str());
    }
    run.enter("MenuMain");

    // The lines of the screens carry their texts as characters already.
    for (const std::string& line : run.fits)
        printed.push_back(zel::Log::shown(line));
    for (const std::string& problem : run.problems)
        printed.push_back(zel::Log::shown(problem));
    printed.push_back(zel::Log::shown(language) + ": " + std::to_string(run.entered.size()) + " menus, " +
                      std::to_string(run.problems.size()) + " text(s) that do not fit");

    screens.all.clear();
    zel::HandledMenu::deleteAll();
    db.reset();
    return run.problems.size() == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    return ToolRun::run("textfit", [&] {
        std::string data;
        std::string language;
        bool list = false;
        bool usage = false;
        for (int i = 1; i < argc; ++i) {
            if (std::strcmp(argv[i], "--data") == 0 && i + 1 < argc)
                data = argv[++i];
            else if (std::strcmp(argv[i], "--language") == 0 && i + 1 < argc)
                language = argv[++i];
            else if (std::strcmp(argv[i], "--list") == 0)
                list = true;
            else
                usage = true;
        }
        if (usage || data.empty() || language.empty()) {
            ToolRun::sayUsage(argc, argv, "textfit", "--data DIR --language CODE [--list]");
            return 2;
        }
        std::vector<std::string> printed;
        const int status = fit(data, language, list, printed);
        for (const std::string& line : printed)
            std::printf("%s\n", line.c_str());
        return status;
    });
}

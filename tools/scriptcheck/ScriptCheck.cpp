/*
 * Checks the menu scripts of a folder by making each listed menu that has a script, running its
 * blocks and comparing the results with the menu list, the layouts and a table of career screen
 * widgets. The table has to be loaded before the run, since the last checks walk its rows and find
 * nothing to do without them. The run enters the folder, because the paths it opens are relative,
 * and goes back at the end. While menus exist, standard error is diverted into a temporary file,
 * from which the interpreter's error messages are picked once the menus are gone. Findings gather
 * in one list that is not emptied between runs.
 */
#include "ScriptCheck.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>

#include "RecordingMenu.h"
#include "foundation/Log.h"
#include "foundation/String.h"
#include "layout/Layout.h"
#include "layout/WidgetDefinition.h"
#include "platform/File.h"
#include "platform/WholeFile.h"

namespace {

const char* const menuList = "Menus/init.lst";

bool isWebAddress(const std::string& target)
{
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // It is case-sensitive.
    return target.rfind("http://", 0) == 0 || target.rfind("https://", 0) == 0;
}

// The interpreter writes its messages beside the log, on standard error;
// they are caught in a file for as long as this object lives, with the log
// itself off.
class CapturedOutput {
public:
    CapturedOutput()
    {
        // Text still buffered from before belongs to the real standard error, so it is pushed out
        // before the descriptor is switched.
        std::fflush(stderr);
        file = std::tmpfile();
        // The duplicate keeps the real standard error reachable while descriptor 2 points at the
        // file. Without both the file and the duplicate nothing is diverted, and messages go where
        // they went before.
        saved = ::dup(2);
        if (file != nullptr && saved >= 0)
            ::dup2(::fileno(file), 2);
        zel::Log::disable();
    }
    // Covers leaving the scope without a call to lines(). After such a call restore() finds
    // nothing left to do.
    ~CapturedOutput() { restore(); }

    // Ends the capture and returns what was caught, one entry per line without the newline. A
    // second call returns an empty list, because the file is closed by then.
    std::vector<std::string> lines()
    {
        restore();
        std::vector<std::string> result;
        if (file == nullptr)
            return result;
        // Descriptor 2 shares its file position with this stream, so after the capture it stands
        // at the end of what was written.
        std::rewind(file);
        std::string line;
        for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
            if (c == '\n') {
                result.push_back(line);
                line.clear();
            } else {
                line += static_cast<char>(c);
            }
        }
        // A last message without a newline is still a line.
        if (!line.empty())
            result.push_back(line);
        std::fclose(file);
        // Marks the file as used up, so that a later call does not read a closed stream.
        file = nullptr;
        return result;
    }

private:
    void restore()
    {
        // A negative value means there is no duplicate to put back: either it was never made or it
        // has been put back already.
        if (saved < 0)
            return;
        zel::Log::enable();
        // Anything still buffered has to reach the file before descriptor 2 changes, or it would
        // come out on the real standard error.
        std::fflush(stderr);
        ::dup2(saved, 2);
        ::close(saved);
        saved = -1;
    }

    std::FILE* file = nullptr;
    int saved = -1;
};

std::string text(const zel::String& s)
{
    return s.getText();
}

// First label of a script line with this keyword and first argument, for
// pointing at the line that set a widget's transition.
std::string labelOf(const zel::MenuConfigFile& script, const char* keyword, const std::string& argument)
{
    // Only the script's keyword is lower-cased, so callers pass theirs in lower case; the argument
    // has to match exactly. When several lines fit, the first is named, and when none does, the
    // script's file name stands in for the label.
    for (int i = 0; i < script.getLineCount(); ++i) {
        const std::vector<zel::String> words = script.getLine(i).splitQuoted();
        if (words.size() >= 2 && text(words[0].toLowerCase()) == keyword && text(words[1]) == argument)
            return text(script.getLabel(i));
    }
    return text(script.getFileName());
}

// First argument of the first script line with this keyword, or "".
std::string argumentOf(const zel::MenuConfigFile& script, const char* keyword)
{
    // Lines are taken in file order whatever block they are in, so a later line with the same
    // keyword is not looked at.
    for (int i = 0; i < script.getLineCount(); ++i) {
        const std::vector<zel::String> words = script.getLine(i).splitQuoted();
        if (words.size() >= 2 && text(words[0].toLowerCase()) == keyword)
            return text(words[1]);
    }
    return std::string();
}

} // namespace

// Rows are added to those already loaded. A malformed range is noted and skipped without making
// the result false; only a failed read does that.
bool ScriptCheck::loadWidgetTable(const std::string& path)
{
    // A table is a few hundred bytes: a FIFO, a device or a file past the
    // limit is refused before anything waits on it or fills memory.
    std::string text;
    if (!zel::WholeFile::read(path, zel::WholeFile::textLimit, text)) {
        note(path + ": cannot read the table of screen widgets");
        return false;
    }
    std::istringstream in(text);
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        std::istringstream words(line);
        std::string menu;
        if (!(words >> menu) || menu[0] == '#')
            continue;
        // The row is entered even when no widget follows the menu name, so checkFolder still tests
        // that the menu exists.
        std::vector<ScreenWidget>& widgets = screenWidgets[menu];
        std::string word;
        while (words >> word) {
            ScreenWidget widget;
            // The mark is taken off before the range is parsed, so "name[1-12]!" marks all twelve
            // buttons.
            if (word.back() == '!') {
                widget.screenNamesNextMenu = true;
                word.pop_back();
            }
            const std::size_t open = word.find('[');
            if (open == std::string::npos) {
                widget.name = word;
                widgets.push_back(widget);
                continue;
            }
            // The starting values of last, dash and close fit no valid range. For "name[1-3]" the
            // stream holds "1-3]", which gives first 1, dash '-', last 3 and close ']', and the
            // loop below adds name1, name2 and name3. A span of more than 1000 is refused, which
            // keeps a typing error from filling the list.
            int first = 0;
            int last = -1;
            char dash = 0;
            char close = 0;
            std::istringstream range(word.substr(open + 1));
            if (!(range >> first >> dash >> last >> close) || dash != '-' || close != ']' || first > last ||
                last - first > 1000) {
                note(path + ":" + std::to_string(lineNumber) + ": expected a range such as name[1-12], found \"" +
                     word + "\"");
                continue;
            }
            for (int n = first; n <= last; ++n) {
                widget.name = word.substr(0, open) + std::to_string(n);
                widgets.push_back(widget);
            }
        }
    }
    // A read that failed ends the lines as the end of the file does: a
    // folder, a device or a disk error would pass as a table without rows.
    if (in.bad()) {
        note(path + ": cannot read the table of screen widgets");
        return false;
    }
    return true;
}

void ScriptCheck::run(const std::string& folder)
{
    char previous[4096];
    // Without the current folder there would be no way back, so the run stops before it changes
    // anything.
    if (::getcwd(previous, sizeof previous) == nullptr) {
        note("cannot tell the working folder");
        return;
    }
    if (::chdir(folder.c_str()) != 0) {
        note(folder + ": cannot enter the folder");
        return;
    }
    checkFolder();
    if (::chdir(previous) != 0)
        note(std::string(previous) + ": cannot return to the folder");
}

void ScriptCheck::checkFolder()
{
    // Both hold one folder's list and start afresh with each run, while the widget table is kept.
    menus.clear();
    menuNames.clear();
    {
        // The list is read by the rules the program reads it with.
        zel::File list(menuList, 0);
        if (!list.canRead()) {
            note(std::string(menuList) + ": cannot read the menu list");
            return;
        }
        while (list.hasNextLine()) {
            const zel::String name = list.readLine().trim(' ').getToken(0);
            if (name.isEmpty() || name[0] == '#')
                continue;
            // A repeated name is noted but still goes into menus, so its menu is made and checked
            // once per listing.
            if (!menuNames.insert(text(name)).second)
                note(std::string(menuList) + ": menu " + text(name) + " is listed twice");
            menus.push_back(text(name));
        }
        list.close();
    }
    if (menus.empty())
        note(std::string(menuList) + ": lists no menu");

    std::vector<std::string> scripts;
    // A folder that cannot be listed hides the scripts the list misses: said.
    DIR* dir = ::opendir("Menus");
    int failure = dir == nullptr ? errno : 0;
    if (dir != nullptr) {
        // readdir returns null both at the end and on an error, and only errno tells them apart.
        // It is cleared first and copied before closedir can change it.
        errno = 0;
        while (const dirent* entry = ::readdir(dir))
            scripts.push_back(entry->d_name);
        failure = errno;
        ::closedir(dir);
    }
    if (failure != 0)
        note(std::string("Menus: the folder cannot be listed: ") + std::strerror(failure));
    // readdir gives no particular order; sorting keeps the notes the same from run to run.
    std::sort(scripts.begin(), scripts.end());
    for (const std::string& file : scripts) {
        // "Main.ini" is looked up as "Main", with case respected. A file named just ".ini" has no
        // menu name and is passed over.
        if (file.size() > 4 && file.compare(file.size() - 4, 4, ".ini") == 0 &&
            menuNames.count(file.substr(0, file.size() - 4)) == 0)
            note("Menus/" + file + ": a menu script that " + menuList + " does not list");
    }

    // The menus outlive the loop because the widget table is compared with them afterwards.
    std::vector<std::unique_ptr<RecordingMenu>> made;
    std::map<std::string, std::vector<RecordingMenu::BlockRun>> blockRuns;
    // Problems found from here on wait in this list, so that the interpreter's own messages come
    // before them in the result.
    std::vector<std::string> later;
    CapturedOutput output;
    for (const std::string& name : menus) {
        const std::string script = "Menus/" + name + ".ini";
        if (!zel::File::exists(script.c_str())) {
            later.push_back(script + ": missing, but " + menuList + " lists " + name);
            continue;
        }
        made.push_back(std::make_unique<RecordingMenu>(zel::String(name.c_str())));
        RecordingMenu& menu = *made.back();

        // A menu listed twice leaves only its last runs here, which fits the search below, where
        // the last menu made under a name is also the one used.
        blockRuns[name] = menu.runBlocks();
        for (const RecordingMenu::BlockRun& block : blockRuns[name]) {
            const std::string target = text(block.nextState);
            if (!target.empty() && !isWebAddress(target) && menuNames.count(target) == 0)
                later.push_back(text(block.label) + ": block \"" + text(block.event) + "\" leads to " + target +
                                ", which is no menu of " + menuList);
        }

        // Menus are made in list order, so a theme defined by a later menu
        // is not there yet when this one sets it.
        const std::string theme = argumentOf(menu.getScript(), "settheme");
        if (!theme.empty() && menu.getTheme() == nullptr)
            later.push_back(labelOf(menu.getScript(), "settheme", theme) + ": theme " + theme +
                            " is not defined when the menu is made");

        const zel::Layout* layout = menu.getLayout();
        for (const zel::String& widget : menu.getWidgetDescriptions()) {
            const std::string widgetName = text(widget);
            // With no layout there is no definition to look up, so each widget added is reported.
            if (layout == nullptr) {
                later.push_back(script + ": widget " + widgetName + " is added, but the menu sets no layout");
                continue;
            }
            const auto found = layout->widgetDefinitions.find(widget);
            if (found == layout->widgetDefinitions.end()) {
                later.push_back(script + ": widget " + widgetName + " is added, but the menu's layout " +
                                text(layout->name) + " does not define it");
                continue;
            }
            const std::string target = text(found->second->transition);
            if (!target.empty() && !isWebAddress(target) && menuNames.count(target) == 0)
                later.push_back(labelOf(menu.getScript(), "layout.definewidgettransition", target) + ": widget " +
                                widgetName + " leads to " + target + ", which is no menu of " + menuList);
        }
    }

    for (const auto& screen : screenWidgets) {
        const std::string& name = screen.first;
        const RecordingMenu* menu = nullptr;
        for (const auto& m : made) {
            if (text(m->getName()) == name)
                menu = m.get();
        }
        if (menu == nullptr) {
            // A listed menu that was not made has already been reported for its missing script;
            // only a name absent from the list is new here.
            if (menuNames.count(name) == 0)
                later.push_back(std::string(menuList) + ": no menu " + name + ", to which a career screen attaches");
            continue;
        }
        const std::string script = "Menus/" + name + ".ini";
        const zel::Layout* layout = menu->getLayout();
        for (const ScreenWidget& wanted : screen.second) {
            bool described = false;
            for (const zel::String& widget : menu->getWidgetDescriptions())
                described = described || text(widget) == wanted.name;
            if (!described) {
                later.push_back(script + ": no widget " + wanted.name + ", which the career screen " + name +
                                " writes or answers");
                continue;
            }
            // The remaining test concerns only buttons whose next menu the career screen chooses,
            // and a transition can come only from a layout.
            if (!wanted.screenNamesNextMenu || layout == nullptr)
                continue;
            const auto found = layout->widgetDefinitions.find(zel::String(wanted.name.c_str()));
            if (found != layout->widgetDefinitions.end() && !found->second->transition.isEmpty())
                later.push_back(labelOf(menu->getScript(), "layout.definewidgettransition",
                                        text(found->second->transition)) +
                                ": widget " + wanted.name + " leads to " + text(found->second->transition) +
                                ", but the career screen names the next menu of this button");
        }
    }
    // The scripts' "onhit" blocks of those buttons must not name one either.
    for (const auto& runs : blockRuns) {
        const auto screen = screenWidgets.find(runs.first);
        if (screen == screenWidgets.end())
            continue;
        for (const RecordingMenu::BlockRun& block : runs.second) {
            for (const ScreenWidget& wanted : screen->second) {
                // Both sides are lower-cased, so a block "OnHit next" is matched with a button
                // "Next".
                const zel::String hitBlock = zel::String("onhit ") + zel::String(wanted.name.c_str());
                if (wanted.screenNamesNextMenu && !block.nextState.isEmpty() &&
                    block.event.toLowerCase() == hitBlock.toLowerCase())
                    later.push_back(text(block.label) + ": block \"" + text(block.event) + "\" leads to " +
                                    text(block.nextState) + ", but the career screen names the next menu of " +
                                    wanted.name);
            }
        }
    }

    // Destroying a menu runs its "deinit" block, which can still write messages, so this has to
    // come before lines() ends the capture.
    made.clear();
    for (const std::string& line : output.lines()) {
        // Only these two kinds of message count as problems; other captured text is dropped.
        if (line.rfind("Syntax Error", 0) == 0 || line.rfind("Illegal Number of Arguments", 0) == 0)
            note(line);
    }
    for (const std::string& problem : later)
        note(problem);
}

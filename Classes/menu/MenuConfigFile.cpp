#include "menu/MenuConfigFile.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "foundation/Log.h"
#include "menu/HandledMenu.h"
#include "platform/File.h"
#include "platform/Path.h"
#include "platform/System.h"
#include "platform/Window.h"
#include "render/BitmapLoadingQueue.h"
#include "widgets/Widget.h"

namespace zel {

namespace {

// The keywords with their argument ranges, in the order the frame compares
// them. A command without an upper limit takes 1024.
using Words = std::vector<String>;
using Handler = void (*)(MenuConfigFile& script, const Words& words, const String& line, HandledMenu* menu);

struct Command {
    const char* keyword;
    int minimum;
    int maximum;
    Handler handler;
};

String word(const Words& words, std::size_t index)
{
    return index < words.size() ? words[index] : String();
}

// 1 true word, 0 false word, -1 neither.
int flagWord(const String& value)
{
    static const char* const trueWords[] = {"1", "on", "true", "yes", "active", "enabled"};
    static const char* const falseWords[] = {"0", "off", "false", "no", "inactive", "disabled"};
    for (const char* w : trueWords) {
        if (value == w)
            return 1;
    }
    for (const char* w : falseWords) {
        if (value == w)
            return 0;
    }
    return -1;
}

int alignmentWord(const String& value)
{
    if (value == "left")
        return 0;
    if (value == "center" || value == "hcenter")
        return 1;
    if (value == "right")
        return 2;
    return -1;
}

bool isWebAddress(const String& target)
{
    const String lower = target.toLowerCase();
    return lower.left(7) == "http://" || lower.left(8) == "https://";
}

void setFlag(const Words& words, HandledMenu* menu, bool global)
{
    const String name = words[1].toLowerCase();
    const int value = flagWord(words[2].toLowerCase());
    if (value < 0)
        return;
    if (global)
        menu->setGlobalFlag(name, value == 1);
    else
        menu->setLocalFlag(name, value == 1);
    Log::log("MenuConfigFile",
             String(global ? "setGlobalFlag " : "setLocalFlag ") + name + (value == 1 ? " to true" : " to false"), 5);
}

void setString(const Words& words, HandledMenu* menu, bool global)
{
    const String name = words[1].toLowerCase();
    if (global)
        menu->setGlobalString(name, words[2]);
    else
        menu->setLocalString(name, words[2]);
    Log::log("MenuConfigFile", String(global ? "setGlobalString " : "setLocalString ") + name + " to " + words[2], 5);
}

void setMenuOverlay(MenuConfigFile& script, const Words& words, const String& line, HandledMenu* menu)
{
    const String layer = words[2].toLowerCase();
    bool keepAspectRatio = true;
    bool integerScaling = false;
    bool oversize = false;
    const int count = static_cast<int>(words.size()) - 1;
    for (int index = 3; index <= count; ++index) {
        const String option = line.getToken(index).toLowerCase().trim(' ');
        if (option == "keepaspectratio")
            keepAspectRatio = true;
        else if (option == "ignoreaspectratio" || option == "dontkeepaspectratio" || option == "donotkeepaspectratio")
            keepAspectRatio = false;
        else if (option == "scaleinintegers")
            integerScaling = true;
        else if (option == "arbitraryscale" || option == "dontscaleinintegers" || option == "donotscaleinintegers")
            integerScaling = false;
        else if (option == "oversize" || option == "overscan")
            oversize = true;
        else if (option == "nooversize" || option == "nooverscan")
            oversize = false;
        else
            script.syntaxError(option);
    }
    const int mode = keepAspectRatio ? 1 : integerScaling ? 2 : oversize ? 4 : 0;
    if (layer == "bg" || layer == "background" || layer == "back")
        menu->setMenuOverlay(words[1], 1, mode);
    else if (layer == "fg" || layer == "foreground" || layer == "front")
        menu->setMenuOverlay(words[1], 2, mode);
    else
        script.syntaxError(layer);
}

#define MENU_COMMAND(body) [](MenuConfigFile & script, const Words& words, const String& line, HandledMenu* menu) { \
    (void)script; (void)words; (void)line; (void)menu; body; }

const Command commands[] = {
    {"setlocalflag", 2, 2, MENU_COMMAND(setFlag(words, menu, false))},
    {"setglobalflag", 2, 2, MENU_COMMAND(setFlag(words, menu, true))},
    {"storelocalflag", 1, 1, MENU_COMMAND(menu->storeLocalFlag(words[1].toLowerCase()))},
    {"restorelocalflag", 1, 1, MENU_COMMAND(menu->restoreLocalFlag(words[1].toLowerCase()))},
    {"storeglobalflag", 1, 1, MENU_COMMAND(menu->storeGlobalFlag(words[1].toLowerCase()))},
    {"restoreglobalflag", 1, 1, MENU_COMMAND(menu->restoreGlobalFlag(words[1].toLowerCase()))},
    {"setlocalstring", 2, 2, MENU_COMMAND(setString(words, menu, false))},
    {"setglobalstring", 2, 2, MENU_COMMAND(setString(words, menu, true))},
    {"storelocalstring", 1, 1, MENU_COMMAND(menu->storeLocalString(words[1].toLowerCase()))},
    {"restorelocalstring", 1, 1, MENU_COMMAND(menu->restoreLocalString(words[1].toLowerCase()))},
    {"storeglobalstring", 1, 1, MENU_COMMAND(menu->storeGlobalString(words[1].toLowerCase()))},
    {"restoreglobalstring", 1, 1, MENU_COMMAND(menu->restoreGlobalString(words[1].toLowerCase()))},
    {"settransition", 1, 1, MENU_COMMAND(if (isWebAddress(words[1])) System::openURL(words[1], false); else menu->setNextState(words[1]))},
    {"addwidget", 1, 3, MENU_COMMAND(menu->addWidget(words[1], word(words, 2), word(words, 3)))},
    {"showwidget", 1, 1, MENU_COMMAND(if (Widget* w = menu->getWidget(words[1])) w->setVisible(true))},
    {"hidewidget", 1, 1, MENU_COMMAND(if (Widget* w = menu->getWidget(words[1])) w->setVisible(false))},
    {"resetwidget", 1, 1, MENU_COMMAND(if (Widget* w = menu->getWidget(words[1])) w->reset())},
    {"addtextarea", 1, 2, MENU_COMMAND(menu->addTextArea(words[1], word(words, 2)))},
    {"setlayout", 1, 1, MENU_COMMAND(menu->setLayout(words[1]))},
    {"settheme", 1, 1, nullptr},
    {"clearwidgets", 0, 0, MENU_COMMAND(menu->clearWidgets())},
    {"resetwidgets", 0, 0, MENU_COMMAND(menu->resetWidgets())},
    {"createwidget", 1, 1, MENU_COMMAND(menu->Menu::createWidget(words[1]))},
    {"removewidget", 1, 1, MENU_COMMAND(menu->removeWidget(words[1]))},
    {"cleartextareas", 0, 0, MENU_COMMAND(menu->clearTextAreas())},
    {"createtextarea", 1, 1, MENU_COMMAND(menu->createTextArea(words[1]))},
    {"removetextarea", 1, 1, MENU_COMMAND(menu->removeTextArea(words[1]))},
    {"setmenuoverlay", 2, 1024, setMenuOverlay},
    {"setwidgetalignment", 1, 1, MENU_COMMAND(const int a = alignmentWord(words[1].toLowerCase()); if (a < 0) script.syntaxError(String()); else menu->setWidgetAlignment(a))},
    {"settextareaalignment", 1, 1, MENU_COMMAND(const int a = alignmentWord(words[1].toLowerCase()); if (a < 0) script.syntaxError(String()); else menu->setTextAreaAlignment(a))},
    {"setautotransition", 2, 2, MENU_COMMAND(menu->setAutoTransition(words[1], words[2].toFloat()))},
    {"bitmap.preload", 1, 1, MENU_COMMAND(BitmapLoadingQueue::add(words[1]))},
    {"layout.definelayout", 1, 1, nullptr},
    {"layout.definefont", 1, 2, nullptr},
    {"layout.definewidget", 1, 2, nullptr},
    {"layout.definewidgetposition", 2, 2, nullptr},
    {"layout.definewidgetscrollinoffset", 2, 3, nullptr},
    {"layout.definewidgetscrolloutoffset", 2, 3, nullptr},
    {"layout.definewidgetsize", 2, 2, nullptr},
    {"layout.definewidgetimage", 2, 1024, nullptr},
    {"layout.definewidgetfont", 1, 2, nullptr},
    {"layout.definewidgettext", 1, 1, nullptr},
    {"layout.definewidgetlanguagetext", 1, 1, nullptr},
    {"layout.definewidgettransition", 1, 1, nullptr},
    {"layout.definewidgetalignment", 1, 1, nullptr},
    {"layout.definewidgetorigin", 1, 1024, nullptr},
    {"layout.definewidgethandle", 1, 1024, nullptr},
    {"layout.definetextarea", 1, 1, nullptr},
    {"layout.definetextareaposition", 2, 2, nullptr},
    {"layout.definetextareasize", 2, 2, nullptr},
    {"layout.definetextareafont", 1, 2, nullptr},
    {"layout.definetextareatext", 1, 1, nullptr},
    {"layout.definetextareaalignment", 1, 1, nullptr},
    {"layout.definetextareaorigin", 1, 1024, nullptr},
    {"layout.definetextareahandle", 1, 1024, nullptr},
    {"layout.loadlayout", 1, 1, nullptr},
    {"theme.definetheme", 1, 1, nullptr},
    {"theme.cleartheme", 0, 0, nullptr},
    {"theme.definewidgetimage", 3, 1024, nullptr},
    {"theme.definewidgetimagecolorargb", 3, 1024, nullptr},
    {"theme.definetextcolorargb", 2, 1024, nullptr},
    {"theme.definewidgettextcolorargb", 3, 1024, nullptr},
    {"theme.definewidgettextborderoffset", 3, 3, nullptr},
    {"theme.definewidgettextoffset", 3, 3, nullptr},
    {"theme.definefont", 1, 2, nullptr},
    {"theme.definewidgetfont", 2, 3, nullptr},
    {"theme.definewidgetfontindex", 3, 3, nullptr},
    {"theme.definetextareafont", 2, 3, nullptr},
    {"theme.definetextareacolorargb", 1, 2, nullptr},
    {"theme.definetextareafontindex", 3, 3, nullptr},
    {"theme.definebackgroundimage", 1, 1, nullptr},
    {"theme.definebackgroundmenuoverlay", 1, 2, nullptr},
    {"theme.defineforegroundimage", 1, 1, nullptr},
    {"theme.defineforegroundmenuoverlay", 1, 2, nullptr},
    {"controller.addbutton", 5, 5, nullptr},
    {"controller.setadditionalclickrange", 5, 5, nullptr},
    {"controller.addkey", 2, 2, nullptr},
    {"controller.definebuttonorigin", 1, 1024, nullptr},
    {"controller.definebuttonhandle", 1, 1024, nullptr},
    {"synchandler.enable", 1, 1, nullptr},
    {"synchandler.syncnow", 0, 1, nullptr},
    {"synchandler.syncnowimportant", 0, 0, nullptr},
    {"synchandler.restoreby", 1, 5, nullptr},
    {"synchandler.setupdatetime", 1, 1, nullptr},
    {"synchandler.excludestate", 1, 1, nullptr},
    {"showactivityindicator", 0, 0, nullptr},
};

#undef MENU_COMMAND

bool isHeader(const String& line)
{
    return line.length() > 0 && line[0] == '.' && line[line.length() - 1] == ':';
}

// The identity of a file for the include guard: its canonical path when it
// exists, so "Menus/a.ini", "menus\A.ini" and "./Menus/a.ini" are one file.
std::string fileIdentity(const String& name)
{
    const std::string native = Path::toNative(name);
    char* resolved = ::realpath(native.c_str(), nullptr);
    if (resolved == nullptr)
        return native;
    std::string identity(resolved);
    std::free(resolved);
    return identity;
}

void writeLine(const String& text)
{
    std::fwrite(text.getText().data(), 1, text.getText().size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

MenuConfigFile::MenuConfigFile() = default;

MenuConfigFile::~MenuConfigFile() = default;

bool MenuConfigFile::load(const String& name)
{
    std::vector<std::string> loading;
    const std::size_t blocksBefore = blockHeaders.size();
    const bool loaded = loadFile(name, loading);
    if (loaded && blockHeaders.size() > blocksBefore && blockEnds.back() < 0)
        blockEnds.back() = static_cast<int>(lines.size()) - 1;
    fileName = name;
    return loaded;
}

bool MenuConfigFile::loadFile(const String& name, std::vector<std::string>& loading)
{
    fileName = name;
    File file(name, 0);
    if (!file.canRead())
        return false;

    loading.push_back(fileIdentity(name));
    int lineNumber = 0;
    while (file.hasNextLine()) {
        ++lineNumber;
        const String line = file.readLine().trim(' ');
        if (line.isEmpty() || line[0] == '#')
            continue;

        const int index = static_cast<int>(lines.size());
        lines.push_back(line);
        labels.push_back(name + ":" + lineNumber);

        if (isHeader(line)) {
            if (!blockEnds.empty() && blockEnds.back() < 0)
                blockEnds.back() = index - 1;
            blockHeaders.push_back(line);
            blockStarts.push_back(index);
            blockEnds.push_back(-1);
        }

        if (line.getToken(0).toLowerCase() == "include") {
            const String included = line.getToken(1);
            if (!included.isEmpty())
                includeFile(included, index, loading);
        }
    }
    file.close();
    loading.pop_back();
    return true;
}

// A script that includes itself, directly or through others, would otherwise
// be read without end; such an include and one nested too deep are refused
// with the line that asked for them.
void MenuConfigFile::includeFile(const String& name, int includeLine, std::vector<std::string>& loading)
{
    if (static_cast<int>(loading.size()) > maxIncludeDepth) {
        printLine(String("Syntax Error ('") + name + "'): include nested too deep:", includeLine);
        return;
    }
    const std::string identity = fileIdentity(name);
    for (const std::string& open : loading) {
        if (open == identity) {
            printLine(String("Syntax Error ('") + name + "'): file includes itself:", includeLine);
            return;
        }
    }
    loadFile(name, loading);
}

bool MenuConfigFile::runEvent(const String& event, HandledMenu* runningMenu)
{
    menu = runningMenu;
    if (blockHeaders.empty())
        return false;

    const String key = String(".") + event.toLowerCase() + ":";
    int block = -1;
    for (std::size_t i = 0; i < blockHeaders.size(); ++i) {
        if (blockHeaders[i].toLowerCase() == key)
            block = static_cast<int>(i);
    }
    if (block < 0)
        return false;

    const int start = blockStarts[static_cast<std::size_t>(block)];
    const int end = blockEnds[static_cast<std::size_t>(block)];
    int run = 0;
    for (int index = start; index <= end; ++index) {
        currentLine = index;
        String line = lines[static_cast<std::size_t>(index)];
        executeLine(line, runningMenu);
        ++run;
    }
    return run > 1;
}

void MenuConfigFile::executeLine(String& line, HandledMenu* runningMenu)
{
    if (runningMenu == nullptr || line.isEmpty())
        return;
    if (line[0] == '@') {
        line = matchesPlatform(line);
        if (line.isEmpty())
            return;
    }

    const std::vector<String> words = line.splitQuoted();
    // A line of nothing but an empty pair of quotes has no keyword to look at.
    if (words.empty())
        return;
    const int count = static_cast<int>(words.size()) - 1;
    const String keyword = words[0].toLowerCase();

    if (keyword == "include") {
        if (checkArgumentCount(count, 1, 1))
            return;
    } else if (!keyword.isEmpty() && keyword[0] == '.') {
        return;
    } else {
        const std::string_view wanted(keyword.getText());
        for (const Command& command : commands) {
            if (wanted != command.keyword)
                continue;
            if (checkArgumentCount(count, command.minimum, command.maximum)) {
                if (command.handler != nullptr)
                    command.handler(*this, words, line, runningMenu);
                return;
            }
            break;
        }
    }
    syntaxError(String());
}

String MenuConfigFile::matchesPlatform(String& line)
{
    if (line.isEmpty() || line[0] != '@')
        return line;

    const String selector = line.getToken(0).toLowerCase();
    String rest;
    for (int token = 1; token <= 6; ++token) {
        if (token > 1)
            rest += " ";
        rest += line.getToken(token);
    }
    rest = rest.trim(' ');

    const int width = Window::getCurrentWidth();
    const int height = Window::getCurrentHeight();
    const bool tablet = width >= 768 && width <= 1024 && height >= 768 && height <= 1024;

    if (selector == "@iphone" || selector == "@(iphone)" || selector == "@phone" || selector == "@(phone)")
        line = tablet ? String() : rest;
    else if (selector == "@ipad" || selector == "@tablet" || selector == "@(ipad)" || selector == "@(tablet)")
        line = tablet ? rest : String();
    else
        syntaxError(String());
    return line;
}

bool MenuConfigFile::checkArgumentCount(int count, int minimum, int maximum)
{
    if (count >= minimum && count <= maximum)
        return true;
    printLine(String("Illegal Number of Arguments (has ") + count + " and expected between " + minimum + " and " +
                  maximum + "):",
              currentLine);
    return false;
}

void MenuConfigFile::syntaxError(const String& token)
{
    if (token.isEmpty())
        printLine("Syntax Error:", currentLine);
    else
        printLine(String("Syntax Error ('") + token + "'):", currentLine);
}

// The stored line as trimmed at load, selector included, so the message names
// what the author wrote.
void MenuConfigFile::printLine(const String& message, int index) const
{
    String text = message;
    if (index >= 0 && index < static_cast<int>(lines.size()))
        text += String(" ") + labels[static_cast<std::size_t>(index)] + " " + lines[static_cast<std::size_t>(index)];
    writeLine(text);
}

int MenuConfigFile::buttonIdFromName(String name)
{
    static const char* const names[] = {"cmbid_a",    "cmbid_b",     "cmbid_c",  "cmbid_d",    "cmbid_left",
                                        "cmbid_right", "cmbid_up",   "cmbid_down", "cmbid_front", "cmbid_back"};
    for (int i = 0; i < 10; ++i) {
        if (name == names[i])
            return i + 1;
    }
    return -1;
}

} // namespace zel

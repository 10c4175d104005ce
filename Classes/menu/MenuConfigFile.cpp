#include "menu/MenuConfigFile.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/File.h"
#include "platform/Path.h"
#include "platform/Window.h"

namespace zel {

namespace {

// The keywords with their argument ranges, in the order the frame compares
// them. A command without an upper limit takes 1024.
struct Command {
    const char* keyword;
    int minimum;
    int maximum;
};

const Command commands[] = {
    {"setlocalflag", 2, 2},
    {"setglobalflag", 2, 2},
    {"storelocalflag", 1, 1},
    {"restorelocalflag", 1, 1},
    {"storeglobalflag", 1, 1},
    {"restoreglobalflag", 1, 1},
    {"setlocalstring", 2, 2},
    {"setglobalstring", 2, 2},
    {"storelocalstring", 1, 1},
    {"restorelocalstring", 1, 1},
    {"storeglobalstring", 1, 1},
    {"restoreglobalstring", 1, 1},
    {"settransition", 1, 1},
    {"addwidget", 1, 3},
    {"showwidget", 1, 1},
    {"hidewidget", 1, 1},
    {"resetwidget", 1, 1},
    {"addtextarea", 1, 2},
    {"setlayout", 1, 1},
    {"settheme", 1, 1},
    {"clearwidgets", 0, 0},
    {"resetwidgets", 0, 0},
    {"createwidget", 1, 1},
    {"removewidget", 1, 1},
    {"cleartextareas", 0, 0},
    {"createtextarea", 1, 1},
    {"removetextarea", 1, 1},
    {"setmenuoverlay", 2, 1024},
    {"setwidgetalignment", 1, 1},
    {"settextareaalignment", 1, 1},
    {"setautotransition", 2, 2},
    {"bitmap.preload", 1, 1},
    {"layout.definelayout", 1, 1},
    {"layout.definefont", 1, 2},
    {"layout.definewidget", 1, 2},
    {"layout.definewidgetposition", 2, 2},
    {"layout.definewidgetscrollinoffset", 2, 3},
    {"layout.definewidgetscrolloutoffset", 2, 3},
    {"layout.definewidgetsize", 2, 2},
    {"layout.definewidgetimage", 2, 1024},
    {"layout.definewidgetfont", 1, 2},
    {"layout.definewidgettext", 1, 1},
    {"layout.definewidgetlanguagetext", 1, 1},
    {"layout.definewidgettransition", 1, 1},
    {"layout.definewidgetalignment", 1, 1},
    {"layout.definewidgetorigin", 1, 1024},
    {"layout.definewidgethandle", 1, 1024},
    {"layout.definetextarea", 1, 1},
    {"layout.definetextareaposition", 2, 2},
    {"layout.definetextareasize", 2, 2},
    {"layout.definetextareafont", 1, 2},
    {"layout.definetextareatext", 1, 1},
    {"layout.definetextareaalignment", 1, 1},
    {"layout.definetextareaorigin", 1, 1024},
    {"layout.definetextareahandle", 1, 1024},
    {"layout.loadlayout", 1, 1},
    {"theme.definetheme", 1, 1},
    {"theme.cleartheme", 0, 0},
    {"theme.definewidgetimage", 3, 1024},
    {"theme.definewidgetimagecolorargb", 3, 1024},
    {"theme.definetextcolorargb", 2, 1024},
    {"theme.definewidgettextcolorargb", 3, 1024},
    {"theme.definewidgettextborderoffset", 3, 3},
    {"theme.definewidgettextoffset", 3, 3},
    {"theme.definefont", 1, 2},
    {"theme.definewidgetfont", 2, 3},
    {"theme.definewidgetfontindex", 3, 3},
    {"theme.definetextareafont", 2, 3},
    {"theme.definetextareacolorargb", 1, 2},
    {"theme.definetextareafontindex", 3, 3},
    {"theme.definebackgroundimage", 1, 1},
    {"theme.definebackgroundmenuoverlay", 1, 2},
    {"theme.defineforegroundimage", 1, 1},
    {"theme.defineforegroundmenuoverlay", 1, 2},
    {"controller.addbutton", 5, 5},
    {"controller.setadditionalclickrange", 5, 5},
    {"controller.addkey", 2, 2},
    {"controller.definebuttonorigin", 1, 1024},
    {"controller.definebuttonhandle", 1, 1024},
    {"synchandler.enable", 1, 1},
    {"synchandler.syncnow", 0, 1},
    {"synchandler.syncnowimportant", 0, 0},
    {"synchandler.restoreby", 1, 5},
    {"synchandler.setupdatetime", 1, 1},
    {"synchandler.excludestate", 1, 1},
    {"showactivityindicator", 0, 0},
};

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
            if (checkArgumentCount(count, command.minimum, command.maximum))
                return;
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

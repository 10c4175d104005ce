/*
 * Loads menu scripts into one flat list of lines and runs named blocks of them as commands on a
 * menu. Loading trims the lines, splices included files in where they are asked for, and notes
 * where each block with a header such as ".enter:" starts and ends. Running an event picks a block
 * and passes its lines one at a time through the device selector, the splitting into words and the
 * command table. Handlers report bad words through the script, which finds the place in the file
 * by the line being run, so a script has to be loaded before its events can do anything.
 */
#include "menu/MenuConfigFile.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "foundation/Log.h"
#include "layout/Language.h"
#include "layout/LayoutHandler.h"
#include "layout/ThemeHandler.h"
#include "menu/HandledMenu.h"
#include "online/IPhoneEnvHandler.h"
#include "online/SyncHandler.h"
#include "platform/File.h"
#include "platform/Path.h"
#include "platform/System.h"
#include "platform/Window.h"
#include "render/BitmapLoadingQueue.h"
#include "widgets/ControllerMultipleButtons.h"
#include "widgets/Widget.h"

namespace zel {

namespace {

// The keywords with their argument ranges, in the order the frame compares
// them. A command without an upper limit takes 1024.
using Words = std::vector<String>;
using Handler = void (*)(MenuConfigFile& script, const Words& words, const String& line, HandledMenu* menu);

// One row of the command table. The keyword is in lower case, and both limits are inclusive and do
// not count the keyword itself. executeLine checks the limits before the call, so a handler may
// read words up to its minimum without a test of its own; anything beyond that is optional and has
// to be checked.
struct Command {
    const char* keyword;
    int minimum;
    int maximum;
    Handler handler;
};

// Used for optional arguments: one that was left out reads as an empty string instead of running
// past the end of the list.
String word(const Words& words, std::size_t index)
{
    return index < words.size() ? words[index] : String();
}

// 1 true word, 0 false word, -1 neither.
int flagWord(const String& value)
{
    // The words are compared as they stand, so callers lower-case the value first; "ON" would
    // match nothing here.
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
    // The callers treat -1 as a syntax error and change nothing, so only 0, 1 or 2 gets through to
    // a menu or a layout.
    if (value == "left")
        return 0;
    if (value == "center" || value == "hcenter")
        return 1;
    if (value == "right")
        return 2;
    return -1;
}

void setFlag(const Words& words, HandledMenu* menu, bool global)
{
    const String name = words[1].toLowerCase();
    const int value = flagWord(words[2].toLowerCase());
    // A value that is neither true nor false leaves the flag as it was, and no message is written.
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
    // Only the name is lower-cased, so that scripts may write it in any case. The value is stored
    // as written.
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
        // The options are handled in order, so of two opposite ones the later wins. An unknown one
        // is reported, and the rest of the line still counts.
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
    // The options are ranked, not added up. While the aspect ratio is kept, which is the default,
    // the other two have no effect. "ignoreaspectratio oversize" gives 4, and with
    // "scaleinintegers" added it gives 2.
    const int mode = keepAspectRatio ? 1 : integerScaling ? 2 : oversize ? 4 : 0;
    if (layer == "bg" || layer == "background" || layer == "back")
        menu->setMenuOverlay(words[1], 1, mode);
    else if (layer == "fg" || layer == "foreground" || layer == "front")
        menu->setMenuOverlay(words[1], 2, mode);
    else
        script.syntaxError(layer);
}


// Widget state words from token `first` on; a word outside the table is
// named in its message or not, as the calling family reports it.
std::uint32_t stateMask(MenuConfigFile& script, const String& line, int first, int count, bool nameBadWord)
{
    std::uint32_t mask = 0;
    for (int index = first; index <= count; ++index) {
        const String w = line.getToken(index).toLowerCase().trim(' ');
        // The four bits are 1 active, 2 inactive, 4 pressed and 8 mouse over, so "all" is 15 and
        // "active over" gives 1 + 8 = 9. A bad word adds no bit, but the remaining words are still
        // read, so the result can be 0.
        if (w == "all")
            mask = 15;
        else if (w == "active")
            mask |= 1;
        else if (w == "inactive")
            mask |= 2;
        else if (w == "mouseover" || w == "over")
            mask |= 8;
        else if (w == "mousedown" || w == "mousehit" || w == "down" || w == "hit")
            mask |= 4;
        else
            script.syntaxError(nameBadWord ? w : String());
    }
    return mask;
}

// At most one horizontal and one vertical word, or "center" alone.
std::uint32_t anchorFlags(MenuConfigFile& script, const String& line, int count)
{
    std::uint32_t flags = 0;
    bool horizontal = false;
    bool vertical = false;
    for (int index = 1; index <= count; ++index) {
        const String w = line.getToken(index).toLowerCase().trim(' ');
        std::uint32_t flag = 0;
        bool isHorizontal = false;
        bool isCentre = false;
        if (w == "left")
            flag = 0x10, isHorizontal = true;
        else if (w == "hcenter")
            flag = 0x20, isHorizontal = true;
        else if (w == "right")
            flag = 0x40, isHorizontal = true;
        else if (w == "top")
            flag = 0x1;
        else if (w == "vcenter")
            flag = 0x2;
        else if (w == "bottom")
            flag = 0x4;
        else if (w == "center")
            flag = 0x100, isCentre = true;
        // A word is accepted only while its direction is still free, and "center" needs both.
        // "left top" gives 0x10 + 0x1 = 0x11, "left right" keeps 0x10 and reports "right", and
        // "left center" keeps 0x10 and reports "center".
        const bool free = isCentre ? !horizontal && !vertical : isHorizontal ? !horizontal : !vertical;
        // An unknown word still has flag 0 and would pass as a vertical one. Skipping the rest of
        // the round keeps it from using up the vertical direction.
        if (flag == 0 || !free) {
            script.syntaxError(w);
            continue;
        }
        flags |= flag;
        if (isCentre || isHorizontal)
            horizontal = true;
        if (isCentre || !isHorizontal)
            vertical = true;
    }
    return flags;
}

// Font lists grow up to the slot named, so a slot from a script is held to
// what the registries keep; outside that the line is reported and skipped.
bool fontSlot(MenuConfigFile& script, const Words& words, std::size_t index, int& slot)
{
    // The slot is optional, and leaving it out means font 0. Only a word that is really there can
    // therefore fail the range check and be named in the message below.
    slot = index < words.size() ? words[index].toInt() : 0;
    if (slot >= 0 && slot <= LayoutHandler::MAX_FONT_INDEX)
        return true;
    script.syntaxError(words[index]);
    return false;
}

// A button name, else a number; the controller keeps its buttons in a list
// indexed by id, so ids outside its range are reported and the line skipped.
bool buttonId(MenuConfigFile& script, const Words& words, std::size_t index, int& id)
{
    const String w = words[index].toLowerCase();
    // Names are tried first, and -1 sends the word on to be read as a number: "cmbid_c" and "3"
    // both mean button 3.
    id = MenuConfigFile::buttonIdFromName(w);
    if (id < 0)
        id = w.toInt();
    if (id >= 0 && id <= ControllerMultipleButtons::maxButtonId)
        return true;
    script.syntaxError(w);
    return false;
}

std::uint32_t colour(const String& w)
{
    // As an unsigned value, the top bit is part of the colour's alpha and not a sign.
    return static_cast<std::uint32_t>(w.hexToInt());
}

int count(const Words& words)
{
    // The keyword is word 0, so the count of arguments is also the index of the last one.
    return static_cast<int>(words.size()) - 1;
}

void defineWidgetKind(MenuConfigFile& script, const Words& words, const String&, HandledMenu*)
{
    int kind = 1;
    if (words.size() > 2) {
        const String w = words[2].toLowerCase();
        // Scripts number the kinds from 0 and the registry from 1, so "0" becomes 1 and "1"
        // becomes 2.
        if (w == "0" || w == "button" || w == "widget")
            kind = 1;
        else if (w == "1" || w == "textarea" || w == "textinput")
            kind = 2;
        else {
            // An unknown kind defines no widget at all instead of falling back to the default of
            // 1.
            script.syntaxError(String());
            return;
        }
    }
    LayoutHandler::defineWidget(words[1], kind);
}

// For commands whose optional font slot is the second argument. The call is pasted into the
// function, so it can use words and slot by name. It is skipped when fontSlot has rejected the
// number, which has then been reported already.
#define LAYOUT_FONT(call) [](MenuConfigFile & script, const Words& words, const String&, HandledMenu*) { \
    int slot = 0; if (fontSlot(script, words, 2, slot)) call; }
// The same for commands that name a widget or text area first, which moves the font to word 2 and
// its slot to word 3.
#define THEME_FONT(call) [](MenuConfigFile & script, const Words& words, const String&, HandledMenu*) { \
    int slot = 0; if (fontSlot(script, words, 3, slot)) call; }

// Wraps a few statements in a lambda that captures nothing, which is what lets it convert to the
// plain function pointer in Command. The casts to void keep unused parameters from raising
// warnings. A comma outside parentheses would split the macro's argument, so a body cannot contain
// "int a, b;".
#define MENU_COMMAND(body) [](MenuConfigFile & script, const Words& words, const String& line, HandledMenu* menu) { \
    (void)script; (void)words; (void)line; (void)menu; body; }

// Keywords must be written in lower case here, because executeLine lower-cases the script's word
// and compares it exactly. Rows named layout or theme work on the shared registries and not on the
// running menu. Left out arguments get a default in the row itself: a scroll offset uses 1.0, and
// syncnow passes -1. settransition opens a web address in place of changing the state, and
// createwidget names Menu explicitly so that the base class's version is the one that runs.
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
    {"settransition", 1, 1, MENU_COMMAND(if (System::hasWebScheme(words[1])) System::openURL(words[1], false); else menu->setNextState(words[1]))},
    {"addwidget", 1, 3, MENU_COMMAND(menu->addWidget(words[1], word(words, 2), word(words, 3)))},
    {"showwidget", 1, 1, MENU_COMMAND(if (Widget* w = menu->getWidget(words[1])) w->setVisible(true))},
    {"hidewidget", 1, 1, MENU_COMMAND(if (Widget* w = menu->getWidget(words[1])) w->setVisible(false))},
    {"resetwidget", 1, 1, MENU_COMMAND(if (Widget* w = menu->getWidget(words[1])) w->reset())},
    {"addtextarea", 1, 2, MENU_COMMAND(menu->addTextArea(words[1], word(words, 2)))},
    {"setlayout", 1, 1, MENU_COMMAND(menu->setLayout(words[1]))},
    {"settheme", 1, 1, MENU_COMMAND(menu->setTheme(words[1]))},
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
    {"layout.definelayout", 1, 1, MENU_COMMAND(LayoutHandler::defineLayout(words[1]))},
    {"layout.definefont", 1, 2, LAYOUT_FONT(LayoutHandler::defineFont(words[1], slot))},
    {"layout.definewidget", 1, 2, defineWidgetKind},
    {"layout.definewidgetposition", 2, 2, MENU_COMMAND(LayoutHandler::defineWidgetPosition(words[1].toInt(), words[2].toInt()))},
    {"layout.definewidgetscrollinoffset", 2, 3, MENU_COMMAND(LayoutHandler::defineWidgetScrollInOffset(words[1].toInt(), words[2].toInt(), words.size() > 3 ? words[3].toFloat() : 1.0f))},
    {"layout.definewidgetscrolloutoffset", 2, 3, MENU_COMMAND(LayoutHandler::defineWidgetScrollOutOffset(words[1].toInt(), words[2].toInt(), words.size() > 3 ? words[3].toFloat() : 1.0f))},
    {"layout.definewidgetsize", 2, 2, MENU_COMMAND(LayoutHandler::defineWidgetSize(words[1].toInt(), words[2].toInt()))},
    {"layout.definewidgetimage", 2, 1024, MENU_COMMAND(LayoutHandler::defineWidgetImage(words[1], stateMask(script, line, 2, count(words), true)))},
    {"layout.definewidgetfont", 1, 2, LAYOUT_FONT(LayoutHandler::defineWidgetFont(words[1], slot))},
    {"layout.definewidgettext", 1, 1, MENU_COMMAND(LayoutHandler::defineWidgetText(words[1]))},
    {"layout.definewidgetlanguagetext", 1, 1, MENU_COMMAND(LayoutHandler::defineWidgetText(Language::getText(words[1].toInt())))},
    {"layout.definewidgettransition", 1, 1, MENU_COMMAND(LayoutHandler::defineWidgetTransition(words[1]))},
    {"layout.definewidgetalignment", 1, 1, MENU_COMMAND(const String w = words[1].toLowerCase(); const int a = alignmentWord(w); if (a < 0) script.syntaxError(w); else LayoutHandler::defineWidgetAlignment(a))},
    {"layout.definewidgetorigin", 1, 1024, MENU_COMMAND(LayoutHandler::defineWidgetOrigin(anchorFlags(script, line, count(words))))},
    {"layout.definewidgethandle", 1, 1024, MENU_COMMAND(LayoutHandler::defineWidgetHandle(anchorFlags(script, line, count(words))))},
    {"layout.definetextarea", 1, 1, MENU_COMMAND(LayoutHandler::defineTextArea(words[1]))},
    {"layout.definetextareaposition", 2, 2, MENU_COMMAND(LayoutHandler::defineTextAreaPosition(words[1].toInt(), words[2].toInt()))},
    {"layout.definetextareasize", 2, 2, MENU_COMMAND(LayoutHandler::defineTextAreaSize(words[1].toInt(), words[2].toInt()))},
    {"layout.definetextareafont", 1, 2, LAYOUT_FONT(LayoutHandler::defineTextAreaFont(words[1], slot))},
    {"layout.definetextareatext", 1, 1, MENU_COMMAND(LayoutHandler::defineTextAreaText(words[1]))},
    {"layout.definetextareaalignment", 1, 1, MENU_COMMAND(const int a = alignmentWord(words[1].toLowerCase()); if (a < 0) script.syntaxError(String()); else LayoutHandler::defineTextAreaAlignment(a))},
    {"layout.definetextareaorigin", 1, 1024, MENU_COMMAND(LayoutHandler::defineTextAreaOrigin(anchorFlags(script, line, count(words))))},
    {"layout.definetextareahandle", 1, 1024, MENU_COMMAND(LayoutHandler::defineTextAreaHandle(anchorFlags(script, line, count(words))))},
    {"layout.loadlayout", 1, 1, MENU_COMMAND(LayoutHandler::loadLayout(words[1], 1))},
    {"theme.definetheme", 1, 1, MENU_COMMAND(ThemeHandler::defineTheme(words[1]))},
    {"theme.cleartheme", 0, 0, MENU_COMMAND(ThemeHandler::clearTheme())},
    {"theme.definewidgetimage", 3, 1024, MENU_COMMAND(ThemeHandler::defineWidgetImage(words[1], words[2], stateMask(script, line, 3, count(words), false)))},
    {"theme.definewidgetimagecolorargb", 3, 1024, MENU_COMMAND(ThemeHandler::defineWidgetImageColorARGB(words[1], colour(words[2]), stateMask(script, line, 3, count(words), false)))},
    {"theme.definetextcolorargb", 2, 1024, MENU_COMMAND(ThemeHandler::defineTextColorARGB(colour(words[1]), stateMask(script, line, 2, count(words), false)))},
    {"theme.definewidgettextcolorargb", 3, 1024, MENU_COMMAND(ThemeHandler::defineWidgetTextColorARGB(words[1], colour(words[2]), stateMask(script, line, 3, count(words), false)))},
    {"theme.definewidgettextborderoffset", 3, 3, MENU_COMMAND(ThemeHandler::defineWidgetTextBorderOffset(words[1], words[2].toInt(), words[3].toInt()))},
    {"theme.definewidgettextoffset", 3, 3, MENU_COMMAND(ThemeHandler::defineWidgetTextOffset(words[1], words[2].toInt(), words[3].toInt()))},
    {"theme.definefont", 1, 2, LAYOUT_FONT(ThemeHandler::defineFont(words[1], slot))},
    {"theme.definewidgetfont", 2, 3, THEME_FONT(ThemeHandler::defineWidgetFont(words[1], words[2], slot))},
    {"theme.definewidgetfontindex", 3, 3, MENU_COMMAND(ThemeHandler::defineWidgetFontIndex(words[1], words[2].toInt(), words[3].toInt()))},
    {"theme.definetextareafont", 2, 3, THEME_FONT(ThemeHandler::defineTextAreaFont(words[1], words[2], slot))},
    {"theme.definetextareacolorargb", 1, 2, MENU_COMMAND(if (words.size() == 2) ThemeHandler::defineTextAreaColorARGB(colour(words[1])); else ThemeHandler::defineTextAreaColorARGB(words[1], colour(words[2])))},
    {"theme.definetextareafontindex", 3, 3, MENU_COMMAND(ThemeHandler::defineTextAreaFontIndex(words[1], words[2].toInt(), words[3].toInt()))},
    {"theme.definebackgroundimage", 1, 1, MENU_COMMAND(ThemeHandler::defineBackgroundImage(words[1], 1))},
    {"theme.definebackgroundmenuoverlay", 1, 2, MENU_COMMAND(ThemeHandler::defineBackgroundMenuOverlay(words[1], word(words, 2)))},
    {"theme.defineforegroundimage", 1, 1, MENU_COMMAND(ThemeHandler::defineForegroundImage(words[1], 1))},
    {"theme.defineforegroundmenuoverlay", 1, 2, MENU_COMMAND(ThemeHandler::defineForegroundMenuOverlay(words[1], word(words, 2)))},
    {"controller.addbutton", 5, 5, MENU_COMMAND(int id = 0; if (buttonId(script, words, 5, id)) menu->getController()->addButton(static_cast<float>(words[1].toInt()), static_cast<float>(words[2].toInt()), words[3], words[4], id))},
    {"controller.setadditionalclickrange", 5, 5, MENU_COMMAND(int id = 0; if (buttonId(script, words, 1, id)) menu->getController()->setButtonMargins(id, static_cast<float>(words[2].toInt()), static_cast<float>(words[3].toInt()), static_cast<float>(words[4].toInt()), static_cast<float>(words[5].toInt())))},
    {"controller.addkey", 2, 2, MENU_COMMAND(int id = 0; if (buttonId(script, words, 2, id)) menu->getController()->addKey(words[1].toInt(), id))},
    {"controller.definebuttonorigin", 1, 1024, MENU_COMMAND(menu->getController()->setButtonOrigin(static_cast<int>(anchorFlags(script, line, count(words)))))},
    {"controller.definebuttonhandle", 1, 1024, MENU_COMMAND(menu->getController()->setButtonHandle(static_cast<int>(anchorFlags(script, line, count(words)))))},
    {"synchandler.enable", 1, 1, MENU_COMMAND(const int on = flagWord(words[1].toLowerCase()); if (on >= 0) SyncHandler::enable(on == 1))},
    {"synchandler.syncnow", 0, 1, MENU_COMMAND(SyncHandler::syncNow(words.size() > 1 ? words[1].toInt() : -1))},
    {"synchandler.syncnowimportant", 0, 0, MENU_COMMAND(SyncHandler::syncNowImportant())},
    {"synchandler.restoreby", 1, 5, MENU_COMMAND(SyncHandler::restoreBy(words[1], word(words, 2), word(words, 3), word(words, 4), word(words, 5)))},
    {"synchandler.setupdatetime", 1, 1, MENU_COMMAND(SyncHandler::setUpdateTime(words[1].toInt()))},
    {"synchandler.excludestate", 1, 1, MENU_COMMAND(SyncHandler::excludeState(words[1]))},
    {"showactivityindicator", 0, 0, MENU_COMMAND(IPhoneEnvHandler::showActivityIndicator(true))},
};

#undef MENU_COMMAND
#undef LAYOUT_FONT
#undef THEME_FONT

bool isHeader(const String& line)
{
    // The length test protects both index accesses. The colon has to be the last character, so
    // ".enter:" is a header and ".enter: x" is not.
    return line.length() > 0 && line[0] == '.' && line[line.length() - 1] == ':';
}

// The identity of a file for the include guard: its canonical path when it
// exists, so "Menus/a.ini", "menus\A.ini" and "./Menus/a.ini" are one file.
std::string fileIdentity(const String& name)
{
    const std::string native = Path::toNative(name);
    char* resolved = ::realpath(native.c_str(), nullptr);
    // realpath returns null when the path cannot be resolved, and then the native spelling has to
    // do as the identity.
    if (resolved == nullptr)
        return native;
    // Called with a null buffer, realpath allocates the result itself. It is copied first and then
    // released with free, not with delete.
    std::string identity(resolved);
    std::free(resolved);
    return identity;
}

} // namespace

// The layout and theme commands act on these registries, so they exist
// before the first script line runs.
MenuConfigFile::MenuConfigFile()
{
    LayoutHandler::getInstance();
    ThemeHandler::getInstance();
}

MenuConfigFile::~MenuConfigFile() = default;

bool MenuConfigFile::load(const String& name)
{
    std::vector<std::string> loading;
    // Loading appends to what is already there, so several scripts can be loaded one after
    // another. The old count shows whether this one added any block.
    const std::size_t blocksBefore = blockHeaders.size();
    const bool loaded = loadFile(name, loading);
    // No header follows the last block to close it, so it is closed here at the last stored line.
    // An end below 0 marks a block that is still open.
    if (loaded && blockHeaders.size() > blocksBefore && blockEnds.back() < 0)
        blockEnds.back() = static_cast<int>(lines.size()) - 1;
    // Each included file has overwritten the name in the meantime, so the outer file's name is put
    // back.
    fileName = name;
    return loaded;
}

bool MenuConfigFile::loadFile(const String& name, std::vector<std::string>& loading)
{
    fileName = name;
    File file(name, 0, WholeFile::textLimit);
    if (!file.canRead())
        return false;

    // The file is entered only after it has opened and is taken out again at its end. The list
    // therefore holds just the chain of files being read now, and including the same file twice in
    // a row is allowed.
    loading.push_back(fileIdentity(name));
    int lineNumber = 0;
    while (file.hasNextLine()) {
        // Blank and comment lines are counted too, though they are not stored, so the number in
        // the label is the line's real number in its file.
        ++lineNumber;
        const String line = file.readLine().trim(' ');
        if (line.isEmpty() || line[0] == '#')
            continue;

        const int index = static_cast<int>(lines.size());
        lines.push_back(line);
        labels.push_back(name + ":" + lineNumber);

        if (isHeader(line)) {
            // A header closes the block before it: with headers stored at 0 and 5, the first block
            // runs from 0 to 4. A block's start is the header line itself, not the line after it.
            if (!blockEnds.empty() && blockEnds.back() < 0)
                blockEnds.back() = index - 1;
            blockHeaders.push_back(line);
            blockStarts.push_back(index);
            blockEnds.push_back(-1);
        }

        // Includes are resolved while loading, whatever event runs later, and the lines land right
        // after the include line. Without headers of its own the included file extends the current
        // block. If it has some, they close that block, and what follows the include belongs to
        // the included file's last block.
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
    // The list also holds the file being loaded, so it has one entry at the first include. The
    // limit is thus the number of include levels allowed.
    if (static_cast<int>(loading.size()) > maxIncludeDepth) {
        // The line is passed in because currentLine is only set while an event runs, not while a
        // file is loaded.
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
    // An include that cannot be read adds no lines, and the including file is read on after it.
    loadFile(name, loading);
}

bool MenuConfigFile::runEvent(const String& event, HandledMenu* runningMenu)
{
    menu = runningMenu;
    if (blockHeaders.empty())
        return false;

    // Both sides are lower-cased, so the event "Enter" finds a header written as ".ENTER:".
    const String key = String(".") + event.toLowerCase() + ":";
    int block = -1;
    // The search goes on after a match, so the last block of that name wins. A later script or
    // include can in this way replace an earlier block; the two are not joined.
    for (std::size_t i = 0; i < blockHeaders.size(); ++i) {
        if (blockHeaders[i].toLowerCase() == key)
            block = static_cast<int>(i);
    }
    if (block < 0)
        return false;

    const int start = blockStarts[static_cast<std::size_t>(block)];
    const int end = blockEnds[static_cast<std::size_t>(block)];
    int run = 0;
    // The header is run along with the block, and executeLine ignores it. It is counted in run,
    // though, which is why the result asks for more than 1: a block that is only a header returns
    // false. Lines count even when the selector skips them or they are reported as wrong.
    for (int index = start; index <= end; ++index) {
        currentLine = index;
        // A copy is needed, because a device selector is cut off the line in place. The stored
        // line has to stay whole for messages and for the next time the event runs.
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
        // An empty result means that the line is meant for the other kind of device, so it is
        // skipped without a message.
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

    // The file was already read in while loading. All that is left to do here is to check that
    // exactly one name was given.
    if (keyword == "include") {
        if (checkArgumentCount(count, 1, 1))
            return;
    } else if (!keyword.isEmpty() && keyword[0] == '.') {
        return;
    } else {
        // The view compares the characters with the table's text. It points into keyword, which
        // lives until the function returns.
        const std::string_view wanted(keyword.getText());
        for (const Command& command : commands) {
            if (wanted != command.keyword)
                continue;
            // A wrong count also ends the search, as the break below leads to the general error.
            if (checkArgumentCount(count, command.minimum, command.maximum)) {
                if (command.handler != nullptr)
                    command.handler(*this, words, line, runningMenu);
                return;
            }
            break;
        }
    }
    // An unknown keyword gets here directly. A wrong number of arguments gets here after its own
    // message, so it prints two lines.
    syntaxError(String());
}

bool MenuConfigFile::isTabletSize(int width, int height)
{
    // Both sides have the same range, so turning the device makes no difference: 1024 x 768 and
    // 768 x 1024 pass, while 1136 x 640 fails.
    return width >= 768 && width <= 1024 && height >= 768 && height <= 1024;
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
    // The tokens after the selector were joined with single spaces, and the ones a short line does
    // not have leave spaces at its end. "@ipad settheme dark" becomes "settheme dark".
    rest = rest.trim(' ');

    // The window's present size decides, not the name of the device, and it is read again for each
    // line with a selector.
    const bool tablet = isTabletSize(Window::getCurrentWidth(), Window::getCurrentHeight());

    // Exactly one of the two groups keeps its text on a given window, and the other is emptied for
    // executeLine to skip. The line is changed through the reference as well as returned.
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
    // Both limits are allowed values, so a command with 1 and 3 accepts one, two or three
    // arguments.
    if (count >= minimum && count <= maximum)
        return true;
    printLine(String("Illegal Number of Arguments (has ") + count + " and expected between " + minimum + " and " +
                  maximum + "):",
              currentLine);
    return false;
}

void MenuConfigFile::syntaxError(const String& token)
{
    // An empty token means that the caller has no single word to blame, so only the line is shown.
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
    // Lines and labels are filled together, so one range check covers both. An index outside them
    // still prints the message, only without a place.
    if (index >= 0 && index < static_cast<int>(lines.size()))
        text += String(" ") + labels[static_cast<std::size_t>(index)] + " " + lines[static_cast<std::size_t>(index)];
    // A line of a script file: shown as every diagnostic line is, on standard
    // error, so no byte of it can drive the terminal.
    Log::say(text.getText());
}

int MenuConfigFile::buttonIdFromName(String name)
{
    static const char* const names[] = {"cmbid_a",    "cmbid_b",     "cmbid_c",  "cmbid_d",    "cmbid_left",
                                        "cmbid_right", "cmbid_up",   "cmbid_down", "cmbid_front", "cmbid_back"};
    // The position in the table is the id less one: "cmbid_a" gives 1 and "cmbid_back" gives 10.
    // Reordering the names would change the ids, and the limit of 10 has to match their number.
    // The comparison is exact, so the name must arrive in lower case.
    for (int i = 0; i < 10; ++i) {
        if (name == names[i])
            return i + 1;
    }
    return -1;
}

} // namespace zel

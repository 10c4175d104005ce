/*
 * Runs each menu event through up to three layers: the built-in behaviour of the base menu, a
 * named block of the menu's script, and the extensions reached through MenuEventHandler. Flags and
 * strings live in maps, one set per menu and one static set for the program, and separate store
 * and restore calls copy single entries to and from Preferences. The static list owns the menus
 * that loadMenuList creates, until deleteAll destroys them.
 */
#include "menu/HandledMenu.h"

#include "menu/MenuEventHandler.h"
#include "platform/File.h"
#include "widgets/Widget.h"
#include "platform/Preferences.h"

namespace zel {
namespace {

String flagText(bool value)
{
    return value ? "1" : "0";
}

bool flagFromText(const String& text)
{
    // Any non-zero number counts as true, so "1" and "2" both give true and "0" gives false.
    return text.toInt() != 0;
}

} // namespace

std::vector<HandledMenu*> HandledMenu::menuList;
// The global maps do not depend on the menu list: deleteAll leaves their entries in place.
std::map<String, bool> HandledMenu::globalFlags;
std::map<String, String> HandledMenu::globalStrings;

HandledMenu::HandledMenu(const String& name, bool alpha) : StandardMenu(name, alpha)
{
    configFile.load(String("Menus/") + name + ".ini");
    // The script must be loaded before this call. The menu is not in menuList yet, because
    // loadMenuList appends it only once the constructor has returned.
    runGuarded("init", initEnabled);
}

HandledMenu::~HandledMenu()
{
    // The destructor body runs before the members and the base are destroyed, so the block can
    // still use the flags, the strings and the loaded script.
    runGuarded("deinit", deinitEnabled);
}

void HandledMenu::runGuarded(const char* block, bool& enabled)
{
    // The result goes back into the caller's switch: a menu with no "onpause" block tries it at
    // the first pause, gets false, and skips the lookup at later ones.
    if (enabled)
        enabled = configFile.runEvent(block, this);
}

void HandledMenu::runUnguarded(const String& block)
{
    configFile.runEvent(block, this);
}

// "reset" is the one block that runs before the base: it sees the widgets
// before they are reset. Everywhere else: base, block, extensions.
void HandledMenu::reset()
{
    runGuarded("reset", resetEnabled);
    StandardMenu::reset();
    MenuEventHandler::reset(this);
}

void HandledMenu::onFirstEnter()
{
    // Comes ahead of the base hook, so its effects are in place when the base enters. The same
    // block also starts onEnter, so it must tolerate running more than once.
    runUnguarded("preload");
    StandardMenu::onFirstEnter();
    runGuarded("onfirstenter", onFirstEnterEnabled);
    MenuEventHandler::onFirstEnter(this);
}

void HandledMenu::onEnter()
{
    runUnguarded("preload");
    StandardMenu::onEnter();
    runGuarded("onenter", onEnterEnabled);
    MenuEventHandler::onEnter(this);
}

void HandledMenu::onEntered()
{
    StandardMenu::onEntered();
    runGuarded("onentered", onEnteredEnabled);
    MenuEventHandler::onEntered(this);
}

void HandledMenu::onLeaving()
{
    StandardMenu::onLeaving();
    runGuarded("onleaving", onLeavingEnabled);
    MenuEventHandler::onLeaving(this);
}

void HandledMenu::onLeave()
{
    StandardMenu::onLeave();
    runGuarded("onleave", onLeaveEnabled);
    MenuEventHandler::onLeave(this);
}

void HandledMenu::onPause()
{
    StandardMenu::onPause();
    runGuarded("onpause", onPauseEnabled);
    MenuEventHandler::onPause(this);
}

void HandledMenu::onContinue()
{
    StandardMenu::onContinue();
    runGuarded("oncontinue", onContinueEnabled);
    MenuEventHandler::onContinue(this);
}

// The widget applies its transition only after this returns, so blocks and
// extensions may still change where this very hit leads.
void HandledMenu::onEvent(Widget* widget, int kind)
{
    // A hit on a widget named play runs the block "onhit play". One shared switch would not work
    // here, since a widget without a block would turn off the blocks of the others.
    runUnguarded(String("onhit ") + widget->getName());
    StandardMenu::onEvent(widget, kind);
    runGuarded("onevent", onEventEnabled);
    MenuEventHandler::onEvent(widget, kind, this);
}

void HandledMenu::update()
{
    // StandardMenu::update is not called, so work added only there does not reach these menus.
    updateWidgets();
    MenuEventHandler::update(this);
}

// Extensions draw over the background and under everything else.
void HandledMenu::render()
{
    renderBackground();
    MenuEventHandler::render(this);
    drawWidgets();
    renderTextAreas();
    renderForeground();
}

bool HandledMenu::query()
{
    return MenuEventHandler::query(this);
}

bool HandledMenu::loadMenuList(const String& path)
{
    File file(path, 0, WholeFile::textLimit);
    if (!file.canRead()) {
        file.close();
        return false;
    }
    while (file.hasNextLine()) {
        const String line = file.readLine().trim(' ');
        const String name = line.getToken(0);
        // The empty test must come first, so that name[0] is read only when there is a character.
        if (name.isEmpty() || name[0] == '#')
            continue;
        // The last recognised option wins and unknown words are ignored: "shop NoAlpha" gives
        // false, "shop noalpha alpha" gives true.
        bool alpha = true;
        const int count = line.getTokenCount();
        for (int i = 1; i < count; ++i) {
            const String option = line.getToken(i).toLowerCase();
            if (option == "noalpha")
                alpha = false;
            else if (option == "alpha")
                alpha = true;
        }
        // Made one by one: each "init" block sees what earlier menus defined.
        menuList.push_back(new HandledMenu(name, alpha));
    }
    file.close();
    return true;
}

void HandledMenu::deleteAll()
{
    // Each "deinit" block runs while the menus listed after it still exist.
    for (std::size_t i = 0; i < menuList.size(); ++i) {
        // The vector keeps its size until the loop ends, so indexes stay stable for "deinit"
        // blocks: while menu 1 is deleted, getAt(0) gives null and getAt(2) still gives a menu.
        delete menuList[i];
        menuList[i] = nullptr;
    }
    menuList.clear();
}

int HandledMenu::getCount()
{
    return static_cast<int>(menuList.size());
}

HandledMenu* HandledMenu::getAt(unsigned int index)
{
    // A negative argument converts to a huge unsigned value and fails the same test.
    return index < menuList.size() ? menuList[index] : nullptr;
}

void HandledMenu::setLocalFlag(String name, bool value)
{
    localFlags[name.toLowerCase()] = value;
}

bool HandledMenu::getLocalFlag(String name)
{
    // Reading an unknown name inserts it as false, so a lookup can grow the map.
    return localFlags[name.toLowerCase()];
}

void HandledMenu::storeLocalFlag(String name)
{
    const String key = name.toLowerCase();
    const bool value = getLocalFlag(key);
    // The menu name keeps menus apart: flag Seen of menu shop is kept under
    // "__localflag__shop__seen". A flag never set is stored as "0".
    Preferences::set(String("__localflag__") + getName() + String("__") + key, flagText(value));
}

void HandledMenu::restoreLocalFlag(String name)
{
    const String key = name.toLowerCase();
    localFlags[key] = flagFromText(Preferences::get(String("__localflag__") + getName() + String("__") + key, ""));
}

void HandledMenu::setGlobalFlag(String name, bool value)
{
    globalFlags[name.toLowerCase()] = value;
}

bool HandledMenu::getGlobalFlag(String name)
{
    return globalFlags[name.toLowerCase()];
}

void HandledMenu::storeGlobalFlag(String name)
{
    const String key = name.toLowerCase();
    const bool value = getGlobalFlag(key);
    // No menu name in the key, so all menus share one stored value per flag.
    Preferences::set(String("__globalflag__") + key, flagText(value));
}

void HandledMenu::restoreGlobalFlag(String name)
{
    const String key = name.toLowerCase();
    globalFlags[key] = flagFromText(Preferences::get(String("__globalflag__") + key, ""));
}

void HandledMenu::setLocalString(String name, String value)
{
    localStrings[name.toLowerCase()] = std::move(value);
}

String HandledMenu::getLocalString(String name)
{
    return localStrings[name.toLowerCase()];
}

void HandledMenu::storeLocalString(String name)
{
    const String key = name.toLowerCase();
    const String value = getLocalString(key);
    // The prefix differs from that of the flags, so a string and a flag may share a name.
    Preferences::set(String("__localstring__") + getName() + String("__") + key, value);
}

void HandledMenu::restoreLocalString(String name)
{
    const String key = name.toLowerCase();
    localStrings[key] = Preferences::get(String("__localstring__") + getName() + String("__") + key, "");
}

void HandledMenu::setGlobalString(String name, String value)
{
    globalStrings[name.toLowerCase()] = std::move(value);
}

String HandledMenu::getGlobalString(String name)
{
    return globalStrings[name.toLowerCase()];
}

void HandledMenu::storeGlobalString(String name)
{
    const String key = name.toLowerCase();
    const String value = getGlobalString(key);
    Preferences::set(String("__globalstring__") + key, value);
}

void HandledMenu::restoreGlobalString(String name)
{
    const String key = name.toLowerCase();
    // Overwrites the value in memory, including one set since the last store.
    globalStrings[key] = Preferences::get(String("__globalstring__") + key, "");
}

ControllerMultipleButtons* HandledMenu::getController()
{
    // The controller is a member, so the pointer is valid only while the menu lives and must not
    // be deleted.
    return &controller;
}

} // namespace zel

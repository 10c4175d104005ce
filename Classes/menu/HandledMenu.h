#pragma once

#include <map>
#include <vector>

#include "foundation/String.h"
#include "menu/MenuConfigFile.h"
#include "menu/StandardMenu.h"
#include "widgets/ControllerMultipleButtons.h"

namespace zel {

// The menu of every screen: a standard menu run by its script "Menus/" + name +
// ".ini", whose "init" block runs while it is made and "deinit" block while it
// is destroyed. The menu list makes one per entry, in file order, and deletes
// them in the same order at shutdown. The scripts keep named flags and
// strings, local to the menu or shared by all, that survive a restart only
// through an explicit store and restore in "prefs.dat". Names are case-blind:
// they are lower-cased before use, in the maps and in the preference keys.
class HandledMenu : public StandardMenu {
public:
    HandledMenu(const String& name, bool alpha);
    ~HandledMenu() override;

    void update() override;
    void render() override;
    void reset() override;
    void onFirstEnter() override;
    void onEnter() override;
    void onEntered() override;
    void onLeaving() override;
    void onLeave() override;
    void onPause() override;
    void onContinue() override;
    void onEvent(Widget* widget, int kind) override;
    // True unless an extension of this menu answers false; every one is asked.
    bool query() override;

    virtual void setLocalFlag(String name, bool value);
    virtual bool getLocalFlag(String name);
    virtual void storeLocalFlag(String name);
    virtual void restoreLocalFlag(String name);
    virtual void setGlobalFlag(String name, bool value);
    virtual bool getGlobalFlag(String name);
    virtual void storeGlobalFlag(String name);
    virtual void restoreGlobalFlag(String name);
    virtual void setLocalString(String name, String value);
    virtual String getLocalString(String name);
    virtual void storeLocalString(String name);
    virtual void restoreLocalString(String name);
    virtual void setGlobalString(String name, String value);
    virtual String getGlobalString(String name);
    virtual void storeGlobalString(String name);
    virtual void restoreGlobalString(String name);
    virtual ControllerMultipleButtons* getController();

    // Appends one menu per entry of the list file; false when it cannot be read.
    static bool loadMenuList(const String& path);
    static void deleteAll();
    static int getCount();
    // Null outside 0 .. getCount() - 1.
    static HandledMenu* getAt(unsigned int index);

protected:
    // Runs the block while its switch is on; a block found missing or empty
    // switches itself off for the life of the menu.
    void runGuarded(const char* block, bool& enabled);
    // "preload" and "onhit" blocks: looked up at every call.
    void runUnguarded(const String& block);

    MenuConfigFile configFile;
    bool initEnabled = true;
    bool deinitEnabled = true;
    bool resetEnabled = true;
    bool onFirstEnterEnabled = true;
    bool onEnterEnabled = true;
    bool onEnteredEnabled = true;
    bool onLeavingEnabled = true;
    bool onLeaveEnabled = true;
    bool onEventEnabled = true;
    bool onPauseEnabled = true;
    bool onContinueEnabled = true;
    std::map<String, bool> localFlags;
    std::map<String, String> localStrings;
    ControllerMultipleButtons controller;

    static std::vector<HandledMenu*> menuList;
    static std::map<String, bool> globalFlags;
    static std::map<String, String> globalStrings;
};

} // namespace zel

#pragma once

#include <map>

#include "foundation/String.h"
#include "menu/StandardMenu.h"
#include "widgets/ControllerMultipleButtons.h"

namespace zel {

// The menu of every screen: a standard menu whose scripts keep named flags and
// strings, local to the menu or shared by all, that survive a restart only
// through an explicit store and restore in "prefs.dat". Names are case-blind:
// they are lower-cased before use, in the maps and in the preference keys.
class HandledMenu : public StandardMenu {
public:
    HandledMenu(const String& name, bool alpha);
    ~HandledMenu() override;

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

protected:
    std::map<String, bool> localFlags;
    std::map<String, String> localStrings;
    ControllerMultipleButtons controller;

    static std::map<String, bool> globalFlags;
    static std::map<String, String> globalStrings;
};

} // namespace zel

#pragma once

#include "foundation/String.h"

namespace zel {

class HandledMenu;
class HandledMenuExtension;
class MenuEventListener;
class Widget;

// Hands every event of a script-driven menu to the listeners and then the
// extensions registered for that menu (or for all menus, with the empty
// name), each registry in registration order. It owns none of them.
class MenuEventHandler {
public:
    virtual ~MenuEventHandler();

    static void registerExtension(HandledMenuExtension* extension, const String& menuName);
    static void registerListener(MenuEventListener* listener, const String& menuName);
    // Every entry of the object goes; the others keep their order. Safe while
    // a dispatch runs: the walk skips what left and still reaches the rest.
    static void unregisterExtension(HandledMenuExtension* extension);
    static void unregisterListener(MenuEventListener* listener);

    static void update(HandledMenu* menu);
    static void render(HandledMenu* menu);
    static void reset(HandledMenu* menu);
    static void onFirstEnter(HandledMenu* menu);
    static void onEnter(HandledMenu* menu);
    static void onEntered(HandledMenu* menu);
    static void onLeaving(HandledMenu* menu);
    static void onLeave(HandledMenu* menu);
    static void onEvent(Widget* widget, int kind, HandledMenu* menu);
    static void onPause(HandledMenu* menu);
    static void onContinue(HandledMenu* menu);
    // AND of every matching answer; true when nothing matches.
    static bool query(HandledMenu* menu);

    static int getExtensionCount();
    static int getListenerCount();

    // Written before every call, so the object knows which menu is calling.
    static void setCurrentMenu(HandledMenuExtension* extension, HandledMenu* menu);
    static void setCurrentMenu(MenuEventListener* listener, HandledMenu* menu);
};

} // namespace zel

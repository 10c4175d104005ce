#pragma once

namespace zel {

class HandledMenu;
class MenuEventHandler;
class Widget;

// Receives the life-cycle and widget events of script-driven menus through the
// dispatcher, but not their per-frame update and drawing.
class MenuEventListener {
public:
    MenuEventListener() = default;
    virtual ~MenuEventListener();

    virtual void reset();
    virtual void onFirstEnter();
    virtual void onEnter();
    virtual void onEntered();
    virtual void onLeaving();
    virtual void onLeave();
    virtual void onEvent(Widget* widget, int kind);
    virtual void onPause();
    virtual void onContinue();
    virtual bool query();

    // The menu of the event being delivered; null before the first one.
    HandledMenu* getMenu() const { return currentMenu; }

private:
    friend class MenuEventHandler;
    HandledMenu* currentMenu = nullptr;
};

} // namespace zel

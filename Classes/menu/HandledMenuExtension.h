#pragma once

#include "foundation/String.h"
#include "render/UpdateObject.h"

namespace zel {

class HandledMenu;
class MenuEventHandler;
class Widget;

// Program behaviour attached to one script-driven menu by name (an empty name:
// to every one). The menu hands it its events through the dispatcher after its
// own script block and base behaviour.
class HandledMenuExtension : public UpdateObject {
public:
    explicit HandledMenuExtension(const String& menuName);
    // Leaves the dispatcher, so a menu that outlives the extension never
    // calls into freed memory.
    ~HandledMenuExtension() override;

    HandledMenuExtension(const HandledMenuExtension&) = delete;
    HandledMenuExtension& operator=(const HandledMenuExtension&) = delete;

    void update() override;
    virtual void reset();
    virtual void onFirstEnter();
    virtual void onEnter();
    virtual void onEntered();
    virtual void onLeaving();
    virtual void onLeave();
    // kind 1: the widget was hit; kind 2: a text input's text changed.
    virtual void onEvent(Widget* widget, int kind);
    virtual void onPause();
    virtual void onContinue();
    virtual void render();
    virtual bool query();
    virtual HandledMenu* getMenu();
    virtual HandledMenu* getHandledMenu();
    virtual void addWidget(String widget, String text, String transition);
    virtual void addTextArea(String name, String text);

    Widget* getWidget(const String& name);
    const String& getMenuName() const { return menuName; }

private:
    friend class MenuEventHandler;
    HandledMenu* resolveMenu();

    HandledMenu* currentMenu = nullptr;
    String menuName;
    HandledMenu* cachedMenu = nullptr;
};

} // namespace zel

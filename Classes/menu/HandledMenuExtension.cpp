/*
 * Ties an extension object to a menu by name, registering it with MenuEventHandler for its whole
 * lifetime. The hooks do nothing by default, so a subclass overrides only those it needs, and the
 * widget helpers reach the menu through a cached lookup among the states.
 */
#include "menu/HandledMenuExtension.h"

#include "loop/StatesMachine.h"
#include "menu/HandledMenu.h"
#include "menu/MenuEventHandler.h"

namespace zel {

HandledMenuExtension::HandledMenuExtension(const String& name)
    : menuName(name)
{
    // The subclass part is not constructed yet, so a hook called from here would run this class's
    // version.
    MenuEventHandler::registerExtension(this, menuName);
    cachedMenu = resolveMenu();
}

HandledMenuExtension::~HandledMenuExtension()
{
    MenuEventHandler::unregisterExtension(this);
}

void HandledMenuExtension::update() {}
void HandledMenuExtension::reset() {}
void HandledMenuExtension::onFirstEnter() {}
void HandledMenuExtension::onEnter() {}
void HandledMenuExtension::onEntered() {}
void HandledMenuExtension::onLeaving() {}
void HandledMenuExtension::onLeave() {}
void HandledMenuExtension::onEvent(Widget*, int) {}
void HandledMenuExtension::onPause() {}
void HandledMenuExtension::onContinue() {}
void HandledMenuExtension::render() {}
// True is the neutral answer, as a single false decides the menu's query.
bool HandledMenuExtension::query() { return true; }

HandledMenu* HandledMenuExtension::getMenu()
{
    return currentMenu;
}

// A miss is not final: the menu may be created after the extension. The
// constructor's lookup said the first miss; the screens ask at every frame.
HandledMenu* HandledMenuExtension::getHandledMenu()
{
    if (cachedMenu == nullptr)
        cachedMenu = dynamic_cast<HandledMenu*>(StatesMachine::findState(menuName));
    return cachedMenu;
}

HandledMenu* HandledMenuExtension::resolveMenu()
{
    // A state of another type under this name gives null, just like a miss.
    return dynamic_cast<HandledMenu*>(StatesMachine::getState(menuName));
}

Widget* HandledMenuExtension::getWidget(const String& name)
{
    HandledMenu* menu = getHandledMenu();
    return menu != nullptr ? menu->getWidget(name) : nullptr;
}

void HandledMenuExtension::addWidget(String widget, String text, String transition)
{
    // Without a menu the request is dropped, not queued for later.
    if (HandledMenu* menu = getHandledMenu())
        menu->addWidget(widget, text, transition);
}

void HandledMenuExtension::addTextArea(String name, String text)
{
    if (HandledMenu* menu = getHandledMenu())
        menu->addTextArea(name, text);
}

} // namespace zel

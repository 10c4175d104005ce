/*
 * Gives a menu event listener empty default reactions, so a subclass overrides just the events it
 * needs, and takes the listener off the dispatcher when it is destroyed.
 */
#include "menu/MenuEventListener.h"

#include "menu/MenuEventHandler.h"

namespace zel {

MenuEventListener::~MenuEventListener()
{
    MenuEventHandler::unregisterListener(this);
}

void MenuEventListener::reset() {}
void MenuEventListener::onFirstEnter() {}
void MenuEventListener::onEnter() {}
void MenuEventListener::onEntered() {}
void MenuEventListener::onLeaving() {}
void MenuEventListener::onLeave() {}
void MenuEventListener::onEvent(Widget*, int) {}
void MenuEventListener::onPause() {}
void MenuEventListener::onContinue() {}
bool MenuEventListener::query() { return true; }

} // namespace zel

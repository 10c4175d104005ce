/*
 * Runs the pause as two flags on top of the standard menu: widget events set them, every entry
 * clears them, and the visibility of the two pause widgets follows the paused flag.
 */
#include "menu/MenuWithPause.h"

#include "render/ImageHandler.h"
#include "widgets/Widget.h"

namespace zel {

MenuWithPause::MenuWithPause(const char* name, bool alpha) : StandardMenu(String(name), alpha) {}

MenuWithPause::~MenuWithPause() = default;

void MenuWithPause::render()
{
    if (widgetsOnly)
        renderWidgets();
    else
        Menu::render();
}

void MenuWithPause::onFirstEnter()
{
    // The skipped preparation is the registration with the scheduler, so without it no task is
    // added here to update the widgets.
    if (preload)
        StandardMenu::onFirstEnter();
}

// Every entry starts running, whatever state the menu was left in.
void MenuWithPause::onEnter()
{
    ImageHandler::getInstance()->unloadUnusedTextures();
    createWidgets();
    createTextAreas();
    // Must follow createWidgets, because the widgets to hide have only just been made.
    setPauseButtonsVisible(false);
    paused = false;
    quitRequested = false;
}

// The kind is not looked at: any event of these widgets counts.
void MenuWithPause::onEvent(Widget* widget, int eventType)
{
    StandardMenu::onEvent(widget, eventType);
    const String name = widget->getName();
    if (name == "pauseApp") {
        paused = true;
        widget->reset();
    }
    if (name == "quitApp") {
        quitRequested = true;
        widget->reset();
    }
    if (name == "continueApp") {
        paused = false;
        widget->reset();
    }
    // Applied after every event; "quitApp" leaves the paused flag alone, so the buttons stay
    // visible.
    setPauseButtonsVisible(paused);
}

void MenuWithPause::setPauseButtonsVisible(bool visible)
{
    for (const char* name : {"continueApp", "quitApp"}) {
        if (Widget* widget = getWidget(name))
            widget->setVisible(visible);
    }
}

} // namespace zel

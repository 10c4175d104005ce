#pragma once

#include "menu/StandardMenu.h"

namespace zel {

// A standard menu with a pause inside it: the widget "pauseApp" shows the
// widgets "continueApp" and "quitApp", "continueApp" hides them again and
// "quitApp" records a quit request for the menu's owner. The three are
// ordinary widgets of the menu's layout; the menu reacts only to their names.
class MenuWithPause : public StandardMenu {
public:
    MenuWithPause(const char* name, bool alpha);
    ~MenuWithPause() override;

    void render() override;
    void onFirstEnter() override;
    void onEnter() override;
    void onEvent(Widget* widget, int eventType) override;

    // Draw the widgets alone: no background, text areas or foreground.
    void setWidgetsOnly(bool on) { widgetsOnly = on; }
    // Off: the first entry skips the standard menu's preparation.
    void setPreload(bool on) { preload = on; }
    // Widgets missing from the layout are skipped.
    void setPauseButtonsVisible(bool visible);

    bool isPaused() const { return paused; }
    bool isQuitRequested() const { return quitRequested; }

private:
    bool widgetsOnly = false;
    bool preload = true;
    bool paused = false;
    bool quitRequested = false;
};

} // namespace zel

/*
 * Makes overlays findable by identifier and turns the calls of the states that hold them into hook
 * calls and a use count. Construction registers an overlay and installs the hooks through which
 * Menu and StatesMachine reach it. From then on entering adds a use and leaving drops one.
 */
#include "menu/MenuOverlay.h"

#include <map>

#include "foundation/Log.h"
#include "loop/StatesMachine.h"
#include "menu/Menu.h"

namespace zel {

namespace {

// Built on first use, so an overlay with static storage finds it and the map
// outlives every overlay constructed before the map was.
std::map<String, MenuOverlay*>& registry()
{
    static std::map<String, MenuOverlay*> overlays;
    return overlays;
}

} // namespace

MenuOverlay::MenuOverlay(const String& overlayIdentifier) : identifier(overlayIdentifier)
{
    std::map<String, MenuOverlay*>& overlays = registry();
    auto found = overlays.find(identifier);
    if (found != overlays.end()) {
        Log::log("MenuOverlay", String("Duplicate MenuOverlay identifier: ") + identifier, 3);
        // The displaced overlay lives on without an entry, which is why the destructor compares
        // pointers before erasing.
        found->second = this;
    } else {
        overlays.emplace(identifier, this);
    }
    installHooks();
}

MenuOverlay::~MenuOverlay()
{
    std::map<String, MenuOverlay*>& overlays = registry();
    auto found = overlays.find(identifier);
    if (found != overlays.end() && found->second == this)
        overlays.erase(found);
}

void MenuOverlay::run()
{
    if (++useCount == 1)
        onRun();
}

void MenuOverlay::stop()
{
    if (--useCount == 0)
        onStop();
}

void MenuOverlay::setAlpha(float a)
{
    // Truncates without clamping: 0.5 is stored as 127, and getAlpha then gives about 0.498.
    alpha = static_cast<int>(a * 255.0f);
}

void MenuOverlay::setAlpha255(int a)
{
    alpha = a;
}

float MenuOverlay::getAlpha() const
{
    return static_cast<float>(alpha) / 255.0f;
}

MenuOverlay* MenuOverlay::getOverlay(const String& overlayIdentifier)
{
    return registry()[overlayIdentifier];
}

void MenuOverlay::deliverStateCall(MenuOverlay* overlay, int stateCallType)
{
    if (!overlay)
        return;
    switch (stateCallType) {
    case StatesMachine::STATECALL_ON_FIRST_ENTER:
        // The flag belongs to the overlay, so of several states sharing it only the first one to
        // enter triggers the hook.
        if (!overlay->firstEnterDone) {
            overlay->firstEnterDone = true;
            overlay->onFirstEnter();
        }
        break;
    case StatesMachine::STATECALL_ON_ENTER:
        // The reset comes first, so an onRun fired by this entry works on a reset overlay; a
        // shared overlay is reset even while it already runs.
        overlay->reset();
        overlay->run();
        overlay->onEnter();
        break;
    case StatesMachine::STATECALL_ON_ENTERED:
        overlay->onEntered();
        break;
    case StatesMachine::STATECALL_ON_LEAVING:
        overlay->onLeaving();
        break;
    case StatesMachine::STATECALL_ON_LEAVE:
        // The hook still finds the overlay counted; only afterwards may the count reach 0 and fire
        // onStop.
        overlay->onLeave();
        overlay->stop();
        break;
    default:
        break;
    }
}

void MenuOverlay::installHooks()
{
    Menu::OverlayHooks hooks;
    hooks.find = &MenuOverlay::getOverlay;
    hooks.run = [](MenuOverlay* overlay) { overlay->run(); };
    hooks.stop = [](MenuOverlay* overlay) { overlay->stop(); };
    hooks.draw = [](MenuOverlay* overlay, float a) {
        overlay->setAlpha(a);
        overlay->render();
    };
    Menu::setOverlayHooks(hooks);
    StatesMachine::setOverlayCall(&MenuOverlay::deliverStateCall);
}

} // namespace zel

#pragma once

#include "foundation/String.h"
#include "render/Draw2DObject.h"

namespace zel {

// A named layer that states show behind (background) or in front of
// (foreground) their content and may share. It runs while at least one shown
// state holds it: a layer held by two consecutive states keeps running across
// the switch between them, since the new state's entry runs it before the old
// state's leave stops it.
//
// The registry maps identifiers to overlays and owns none of them; the newest
// overlay of an identifier wins the entry.
class MenuOverlay : public Draw2DObject {
public:
    explicit MenuOverlay(const String& identifier);
    ~MenuOverlay() override;

    MenuOverlay(const MenuOverlay&) = delete;
    MenuOverlay& operator=(const MenuOverlay&) = delete;

    void update() override = 0;
    void render() override = 0;
    virtual void onRun() = 0;
    virtual void onStop() = 0;
    virtual void reset() = 0;
    virtual void onFirstEnter() = 0;
    virtual void onEnter() = 0;
    virtual void onEntered() = 0;
    virtual void onLeaving() = 0;
    virtual void onLeave() = 0;

    // onRun fires when the count rises to 1, onStop when it falls to 0. An
    // unmatched stop takes the count below 0 without a hook.
    void run();
    void stop();
    int getUseCount() const { return useCount; }

    void setAlpha(float a);
    void setAlpha255(int a);
    float getAlpha() const;
    int getAlpha255() const { return alpha; }

    const String& getIdentifier() const { return identifier; }
    bool isFirstEnterDone() const { return firstEnterDone; }

    // Null when nothing is registered under the identifier; the lookup then
    // leaves an empty entry, so a later overlay of that name is a duplicate.
    static MenuOverlay* getOverlay(const String& identifier);

    // One state call of a state that holds the overlay, as the state machine
    // delivers it after the state's own hook (its StateCallType numbering).
    static void deliverStateCall(MenuOverlay* overlay, int stateCallType);

private:
    // Menus and the state machine reach overlays only through hooks, which
    // every new overlay (re)installs.
    static void installHooks();

    String identifier;
    int useCount = 0;
    bool firstEnterDone = false;
    int alpha = 255;
};

} // namespace zel

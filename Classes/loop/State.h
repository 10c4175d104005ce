#pragma once

#include <map>

#include "foundation/String.h"
#include "platform/Timer.h"
#include "render/UpdateAndRenderObject.h"

namespace zel {

class MenuOverlay;
class Raster;
class StatesMachine;
class Widget;

// One screen of the state machine. A state registers itself by name when it is
// constructed and leaves the machine and the scheduler when it is destroyed.
// The machine writes the fade and scroll progress into it during a switch and
// delivers its hooks one per frame; the state draws itself from those values.
class State : public UpdateAndRenderObject {
public:
    State(const String& name, int flags);
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State() override;

    void update() override = 0;
    void render() override = 0;
    virtual String getName() const;
    virtual void reset() = 0;
    virtual void onFirstEnter() = 0;
    virtual void onEnter() = 0;
    virtual void onEntered() = 0;
    virtual void onLeaving() = 0;
    virtual void onLeave() = 0;
    virtual void onPause() = 0;
    virtual void onContinue() = 0;
    // kind 1: the widget was hit; kind 2: sent by a text input field.
    virtual void onEvent(Widget* sender, int kind) = 0;
    virtual MenuOverlay* getBackgroundOverlay();
    virtual MenuOverlay* getForegroundOverlay();
    virtual bool query();

    // An empty name withdraws the request; a leading "<" asks for a switch back.
    void setNextState(const String& name);
    void setNextState(State* state);
    String getNextStateName() const;
    bool isNextStateRequested() const { return nextStateRequested; }

    void setScrollOutTime(float seconds) { scrollOutTime = seconds; }
    void setFadeTime(float seconds) { fadeTime = seconds; }
    void setScrollInTime(float seconds) { scrollInTime = seconds; }
    float getScrollOutTime() const { return scrollOutTime; }
    float getFadeTime() const { return fadeTime; }
    float getScrollInTime() const { return scrollInTime; }
    // Divisors of every state's times when the machine sizes a switch.
    static void setFadeSpeed(float divisor);
    static void setScrollSpeed(float divisor);
    static float getFadeSpeed();
    static float getScrollSpeed();

    // Direction 0 entering, 1 leaving; written by the state machine only.
    void setScrollState(int direction, float progress);
    void setFadeState(int direction, float alpha);
    int getScrollDirection() const { return scrollDirection; }
    float getScrollProgress() const { return scrollProgress; }
    int getFadeDirection() const { return fadeDirection; }
    float getAlpha() const { return alpha; }
    int getAlpha255() const;
    bool hasAlpha() const { return alphaMarked; }
    bool isActive() const;

    void setAutoTransition(State* target, float seconds);
    void setAutoTransition(const String& name, float seconds);

    void setProperty(const String& key, const String& value);
    String getProperty(const String& key, const String& defaultValue) const;
    Timer* getTimer() { return &timer; }

protected:
    bool autoTransition = false;
    String autoTransitionName;
    State* autoTransitionTarget = nullptr;
    float autoTransitionTime = 0.0f;
    bool firstEnterDone = false;
    String name;
    String nextStateName;
    bool nextStateRequested = false;
    float scrollOutTime = 0.5f;
    float fadeTime = 0.5f;
    float scrollInTime = 0.5f;
    int scrollDirection = 0;
    float scrollProgress = 1.0f;
    int fadeDirection = 0;
    float alpha = 1.0f;
    // Bit 0 of the flags: the state takes part in fades (a menu's "alpha").
    bool alphaMarked = false;
    Timer timer;
    std::map<String, String> properties;
    int flags = 0;
    // Set by the menu that shows them; not owned.
    MenuOverlay* backgroundOverlay = nullptr;
    MenuOverlay* foregroundOverlay = nullptr;
    Raster* backgroundOverlayRaster = nullptr;
    Raster* foregroundOverlayRaster = nullptr;
    int backgroundOverlayColour = 0;
    int foregroundOverlayColour = 0;

private:
    friend class StatesMachine;
};

} // namespace zel

#pragma once

#include <cstdint>
#include <deque>
#include <map>

#include "foundation/String.h"
#include "platform/Timer.h"
#include "render/BitmapLoadingQueue.h"
#include "render/UpdateAndRenderObject.h"

namespace zel {

class MenuOverlay;
class State;

// The single screen state machine. A switch changes the current state at once
// but only queues the states' hooks; update delivers one queued call per frame
// and, in frames without a call, animates the switch: scroll-out of the old
// state, cross-fade, scroll-in of the new one, then idle.
class StatesMachine : public UpdateAndRenderObject {
public:
    enum StateCallType {
        STATECALL_ON_FIRST_ENTER = 0,
        STATECALL_ON_ENTER = 1,
        STATECALL_START_TRANSITION = 2,
        STATECALL_ON_ENTERED = 3,
        STATECALL_ON_LEAVING = 4,
        STATECALL_ON_LEAVE = 5,
        STATECALL_UPDATE_SCHEDULERS_ACTIVE = 6,
    };

    struct StateCall {
        State* state;
        // The transition start carries the state being left; nothing reads it.
        std::intptr_t argument;
        int type;
    };

    enum TransitionPhase { PHASE_SCROLL_OUT = 0, PHASE_CROSS_FADE = 1, PHASE_SCROLL_IN = 2, PHASE_IDLE = 3 };

    StatesMachine();
    // Builds the members without a reset.
    explicit StatesMachine(int ignored);
    StatesMachine(const StatesMachine&) = delete;
    StatesMachine& operator=(const StatesMachine&) = delete;
    ~StatesMachine() override;

    static StatesMachine* getInstance();

    // Forgets every state and queued call; the history stays.
    void reset();
    void registerState(State* state);
    // Takes a state that is going away out of the registry, the queue, and the
    // current, previous and default places. Does nothing without an instance.
    static void unregisterState(State* state);
    static State* getState(String name);
    // getState without the log line of a miss, for a lookup asked again and again.
    static State* findState(String name);
    static bool isBackName(const String& name);
    static void changeState(State* state, bool back);
    void setState(State* state, bool back);
    void addStateCall(int type, State* state, std::intptr_t argument);
    bool processStateCall();

    static State* getCurrentState();
    static State* getPreviousState();
    static State* getDefaultState();
    static int getTransitionPhase();
    static bool isNewOverOld();
    static bool isSameForeground();
    static bool isSameBackground();
    // n counts from the newest entry; null outside the history.
    static String* getHistoryEntry(int n);
    static int getHistorySize();
    static int getStateCallCount();
    static const StateCall* getStateCall(int index);
    static void setDefaultState(State* state);
    static void setOptions(int first, int second, int third, int fourth);
    void applyOptions(int first, int second, int third, int fourth);
    static void onContinue();
    static bool isFinished();

    void update() override;
    void render() override;

    // Seams to the parts of the engine above the frame machinery. Each starts
    // unset; an unset seam does nothing.
    // Asks the main loop to end (the machine has no state to show).
    using QuitHandler = void (*)();
    static void setQuitHandler(QuitHandler handler);
    // One step of the bitmap loading queue: loads one bitmap when it is busy.
    using LoadingStep = void (*)();
    static void setLoadingStep(LoadingStep step);
    // Delivers a state call to one overlay of the state: for
    // STATECALL_ON_FIRST_ENTER its onFirstEnter once in its life (setting its
    // first-enter flag before), for STATECALL_ON_ENTER reset, run and onEnter,
    // for STATECALL_ON_ENTERED onEntered, for STATECALL_ON_LEAVING onLeaving,
    // for STATECALL_ON_LEAVE onLeave and then stop.
    using OverlayCall = void (*)(MenuOverlay* overlay, int stateCallType);
    static void setOverlayCall(OverlayCall call);
    // The menu's own background (layer 1) or foreground (layer 2) image, or
    // null when the state is not a menu or has none.
    using LayerImage = const void* (*)(State* state, int layer);
    static void setLayerImage(LayerImage image);

private:
    void construct();
    void frame();
    void autoTransitionStep();
    void scrollOutStep(float t);
    void crossFadeStep(float t);
    void scrollInStep(float t);
    void deliverToOverlays(State* state, int type);
    bool isSameLayer(int layer) const;
    void forget(State* state);

    std::map<String, State*> states;
    State* currentState = nullptr;
    State* previousState = nullptr;
    State* defaultState = nullptr;
    bool newOverOld = true;
    int transitionPhase = PHASE_IDLE;
    float scrollOutDuration = 0.0f;
    float fadeDuration = 0.0f;
    float scrollInDuration = 0.0f;
    Timer transitionTimer;
    Timer stateTimer;
    int option1 = 1;
    int option2 = 15;
    int option3 = 120;
    int option4 = 0;
    std::deque<String> history;
    std::deque<StateCall> stateCalls;
    // The state whose hooks are running; cleared when it is destroyed meanwhile.
    State* delivering = nullptr;
    // Constructing it makes it the engine's one loading queue, which the
    // update drains one bitmap per frame.
    BitmapLoadingQueue loadingQueue;

    static StatesMachine* instance;
};

} // namespace zel

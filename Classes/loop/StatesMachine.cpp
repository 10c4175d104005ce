/*
 * Moves the program from one state to another in timed phases and hands the states their hooks
 * through a queue. A frame either delivers one queued call and ends, or advances the phase, runs
 * the scheduler's tasks and then looks for a requested switch. setState queues the opening hooks
 * and the call that starts transitionTimer, which scrollOutStep, crossFadeStep and scrollInStep
 * then read until the phase is idle again. States are held as plain pointers, so each must leave
 * through unregisterState before it goes. Handlers set from outside are shared program-wide and
 * skipped while null.
 */
#include "loop/StatesMachine.h"

#include <algorithm>
#include <limits>

#include "foundation/Log.h"
#include "loop/HighLevelScheduler.h"
#include "loop/State.h"
#include "platform/Window.h"

namespace zel {
namespace {

const int historyLimit = 128;

StatesMachine::QuitHandler quitHandler = nullptr;
StatesMachine::LoadingStep loadingStep = nullptr;
StatesMachine::OverlayCall overlayCall = nullptr;
StatesMachine::LayerImage layerImage = nullptr;

void log(const String& message, int level)
{
    Log::log("StatesMachine", message, level);
}

// A phase of zero length would divide zero by zero: it is complete once any of
// its time has passed, and until then it stands at its end value.
float phaseFraction(float elapsed, float duration)
{
    // Infinity fails the test p <= 1 in the steps, which ends the phase.
    if (duration > 0.0f)
        return elapsed / duration;
    return elapsed > 0.0f ? std::numeric_limits<float>::infinity() : 1.0f;
}

} // namespace

StatesMachine* StatesMachine::instance = nullptr;

StatesMachine::StatesMachine()
{
    construct();
    reset();
}

StatesMachine::StatesMachine(int)
{
    construct();
}

void StatesMachine::construct()
{
    setLoadingStep(&BitmapLoadingQueue::step);
    transitionTimer.reset();
    stateTimer.reset();
}

StatesMachine::~StatesMachine()
{
    if (BitmapLoadingQueue::getInstance() == &loadingQueue)
        setLoadingStep(nullptr);
    if (instance == this)
        instance = nullptr;
}

StatesMachine* StatesMachine::getInstance()
{
    if (!instance) {
        // instance is set only after the constructor returns, so nothing run by the constructor
        // may call getInstance: it would find null and start another machine.
        StatesMachine* made = new StatesMachine();
        instance = made;
    }
    return instance;
}

// Forgets the registered states without deleting them, so they must register again before they can
// be found by name. The history and the installed handlers stay.
void StatesMachine::reset()
{
    currentState = nullptr;
    previousState = nullptr;
    defaultState = nullptr;
    newOverOld = true;
    transitionPhase = PHASE_IDLE;
    stateTimer.reset();
    stateTimer.resume();
    applyOptions(1, 15, 120, 0);
    states.clear();
    stateCalls.clear();
    transitionTimer.reset();
    transitionTimer.pause();
}

void StatesMachine::registerState(State* state)
{
    log(String("registerState ") + state->getName(), 5);
    // The map does not own the state, and a second state with the same name takes the place of the
    // first.
    states[state->getName()] = state;
}

void StatesMachine::unregisterState(State* state)
{
    // Uses instance directly, so destroying a state does not create a machine.
    if (instance && state)
        instance->forget(state);
}

// Removes the machine's own pointers to the state. Entries are compared by pointer and not looked
// up by name, since another state may have registered under the same name.
void StatesMachine::forget(State* state)
{
    for (auto entry = states.begin(); entry != states.end();) {
        if (entry->second == state)
            entry = states.erase(entry);
        else
            ++entry;
    }
    stateCalls.erase(std::remove_if(stateCalls.begin(), stateCalls.end(),
                                    [state](const StateCall& call) { return call.state == state; }),
                     stateCalls.end());
    if (currentState == state)
        currentState = nullptr;
    if (previousState == state)
        previousState = nullptr;
    if (defaultState == state)
        defaultState = nullptr;
    if (delivering == state)
        delivering = nullptr;
    for (auto& entry : states) {
        if (entry.second->autoTransitionTarget == state)
            entry.second->setAutoTransition(nullptr, 0.0f);
    }
}

State* StatesMachine::getState(String name)
{
    if (State* state = findState(name))
        return state;
    if (name.length() > 1 && name[0] == '<')
        name = name.substring(1);
    log(String("Requested state ") + name + " is unknown", 3);
    return nullptr;
}

State* StatesMachine::findState(String name)
{
    if (name.length() > 1 && name[0] == '<')
        name = name.substring(1);
    StatesMachine* machine = getInstance();
    auto found = machine->states.find(name);
    return found != machine->states.end() ? found->second : nullptr;
}

bool StatesMachine::isBackName(const String& name)
{
    return name.length() >= 1 && name[0] == '<';
}

void StatesMachine::changeState(State* state, bool back)
{
    StatesMachine* machine = getInstance();
    if (state == machine->currentState) {
        log("New active state is already current state", 3);
        return;
    }
    machine->setState(state, back);
    if (state)
        log(String("New state: ") + state->getName(), 4);
}

// Sets up a switch but calls no hook. With a previous state, four calls are queued: leaving, first
// enter, enter and timer start. Each takes a frame of its own, and transitionTimer stands at zero
// until the last, so work done in onEnter does not shorten the animation. Without a previous state
// the first two durations are zero.
void StatesMachine::setState(State* state, bool)
{
    if (!state) {
        log("New state: NULL", 2);
        return;
    }
    previousState = currentState;
    currentState = state;

    // False only when the old state is marked for alpha and the new one is not: then the old one
    // is drawn on top and fades out. Otherwise the new one fades in above it.
    newOverOld = !(!state->hasAlpha() && previousState && previousState->hasAlpha());

    transitionPhase = PHASE_SCROLL_OUT;
    if (previousState) {
        previousState->setFadeState(1, 1.0f);
        scrollOutDuration = previousState->getScrollOutTime() / State::getScrollSpeed();
        fadeDuration = previousState->getFadeTime() / State::getFadeSpeed();
        addStateCall(STATECALL_ON_LEAVING, previousState, 0);
    } else {
        scrollOutDuration = 0.0f;
        fadeDuration = 0.0f;
    }

    state->setFadeState(0, 0.0f);
    // A state left by request still carries that request; if kept, it would send the state away
    // again as soon as it became idle.
    state->setNextState(String(""));

    addStateCall(STATECALL_ON_FIRST_ENTER, state, 0);
    addStateCall(STATECALL_ON_ENTER, state, 0);
    addStateCall(STATECALL_START_TRANSITION, state, reinterpret_cast<std::intptr_t>(previousState));

    scrollInDuration = state->getScrollInTime() / State::getScrollSpeed();

    transitionTimer.reset();
    transitionTimer.pause();
    stateTimer.reset();
    stateTimer.resume();

    // The leading "<" lets an entry serve directly as a request to go back. Beyond 128 entries the
    // oldest are dropped.
    history.push_back(String("<") + state->getName());
    while (static_cast<int>(history.size()) > historyLimit)
        history.pop_front();
    int index = 0;
    for (const String& entry : history)
        log(String("history ") + index++ + ": " + entry, 4);
}

// A null state is never queued; for the hooks, only a log line remains.
void StatesMachine::addStateCall(int type, State* state, std::intptr_t argument)
{
    if (state) {
        stateCalls.push_back(StateCall{state, argument, type});
        return;
    }
    switch (type) {
    case STATECALL_ON_FIRST_ENTER:
        log("addStateCall STATECALL_ON_FIRST_ENTER without state", 3);
        break;
    case STATECALL_ON_ENTER:
        log("addStateCall STATECALL_ON_ENTER without state", 3);
        break;
    case STATECALL_ON_ENTERED:
        log("addStateCall STATECALL_ON_ENTERED without state", 3);
        break;
    case STATECALL_ON_LEAVING:
        log("addStateCall STATECALL_ON_LEAVING without state", 3);
        break;
    case STATECALL_ON_LEAVE:
        log("addStateCall STATECALL_ON_LEAVE without state", 3);
        break;
    default:
        break;
    }
}

// Delivers at most one call and returns true if it took one, upon which frame does nothing
// further. delivering holds the state while its hook runs; forget clears it if the hook destroys
// the state, and the steps after a hook check it before they touch the state again.
bool StatesMachine::processStateCall()
{
    if (stateCalls.empty())
        return false;
    // Taken off before the hooks run: calls they queue go behind it either
    // way, and a hook that destroys a state cannot disturb the record.
    const StateCall call = stateCalls.front();
    stateCalls.pop_front();
    State* state = call.state;
    if (!state) {
        log("processStateCall() for invalid state", 1);
        return true;
    }

    delivering = state;
    switch (call.type) {
    case STATECALL_ON_FIRST_ENTER:
        log(state->getName() + ": onFirstEnter()", 4);
        // onFirstEnter runs once in the life of a state, but its overlays are told on every entry.
        if (!state->firstEnterDone) {
            state->firstEnterDone = true;
            state->onFirstEnter();
        }
        deliverToOverlays(state, call.type);
        break;
    case STATECALL_ON_ENTER:
        log(state->getName() + ": onEnter()", 4);
        state->onEnter();
        if (delivering)
            state->reset();
        deliverToOverlays(state, call.type);
        break;
    case STATECALL_START_TRANSITION:
        log("Transition timer started", 4);
        transitionTimer.reset();
        transitionTimer.resume();
        break;
    case STATECALL_ON_ENTERED:
        log(state->getName() + ": onEntered()", 4);
        state->onEntered();
        deliverToOverlays(state, call.type);
        break;
    case STATECALL_ON_LEAVING:
        log(state->getName() + ": onLeaving()", 4);
        state->onLeaving();
        deliverToOverlays(state, call.type);
        break;
    case STATECALL_ON_LEAVE:
        log(state->getName() + ": onLeave()", 4);
        state->onLeave();
        deliverToOverlays(state, call.type);
        break;
    case STATECALL_UPDATE_SCHEDULERS_ACTIVE:
        log("updateSchedulersActive()", 4);
        break;
    default:
        break;
    }
    delivering = nullptr;
    return true;
}

void StatesMachine::deliverToOverlays(State* state, int type)
{
    // The state's hook may have destroyed it; its overlay fields are gone then.
    if (delivering != state || !overlayCall)
        return;
    // Both are read before the first call, so the state is not touched again after it.
    MenuOverlay* background = state->backgroundOverlay;
    MenuOverlay* foreground = state->foregroundOverlay;
    if (background)
        overlayCall(background, type);
    if (foreground)
        overlayCall(foreground, type);
}

State* StatesMachine::getCurrentState()
{
    return getInstance()->currentState;
}

State* StatesMachine::getPreviousState()
{
    return getInstance()->previousState;
}

State* StatesMachine::getDefaultState()
{
    return getInstance()->defaultState;
}

int StatesMachine::getTransitionPhase()
{
    return getInstance()->transitionPhase;
}

bool StatesMachine::isNewOverOld()
{
    return getInstance()->newOverOld;
}

// Compares what the two states of a running switch show in a layer: 1 is the background, any other
// number the foreground. The same overlay object or the same non-null image counts as equal; with
// only one state the answer is false.
bool StatesMachine::isSameLayer(int layer) const
{
    if (!currentState || !previousState)
        return false;
    MenuOverlay* current =
        layer == 1 ? currentState->getBackgroundOverlay() : currentState->getForegroundOverlay();
    MenuOverlay* previous =
        layer == 1 ? previousState->getBackgroundOverlay() : previousState->getForegroundOverlay();
    if (current && current == previous)
        return true;
    if (!layerImage)
        return false;
    const void* currentImage = layerImage(currentState, layer);
    return currentImage && currentImage == layerImage(previousState, layer);
}

bool StatesMachine::isSameForeground()
{
    return getInstance()->isSameLayer(2);
}

bool StatesMachine::isSameBackground()
{
    return getInstance()->isSameLayer(1);
}

// Counts back from the newest: after entering a, b and c, entry 0 is "<c" and entry 1 is "<b". The
// pointer leads into the history itself, from which setState drops old entries.
String* StatesMachine::getHistoryEntry(int n)
{
    StatesMachine* machine = getInstance();
    const int size = static_cast<int>(machine->history.size());
    if (n < 0 || n >= size)
        return nullptr;
    return &machine->history[static_cast<std::size_t>(size - 1 - n)];
}

int StatesMachine::getHistorySize()
{
    return static_cast<int>(getInstance()->history.size());
}

int StatesMachine::getStateCallCount()
{
    return static_cast<int>(getInstance()->stateCalls.size());
}

const StatesMachine::StateCall* StatesMachine::getStateCall(int index)
{
    StatesMachine* machine = getInstance();
    if (index < 0 || index >= static_cast<int>(machine->stateCalls.size()))
        return nullptr;
    return &machine->stateCalls[static_cast<std::size_t>(index)];
}

void StatesMachine::setDefaultState(State* state)
{
    getInstance()->defaultState = state;
}

void StatesMachine::setOptions(int first, int second, int third, int fourth)
{
    getInstance()->applyOptions(first, second, third, fourth);
}

void StatesMachine::applyOptions(int first, int second, int third, int fourth)
{
    option1 = first;
    option2 = second;
    option3 = third;
    option4 = fourth;
}

void StatesMachine::onContinue()
{
}

bool StatesMachine::isFinished()
{
    return false;
}

void StatesMachine::update()
{
    getInstance()->frame();
}

void StatesMachine::frame()
{
    if (loadingStep)
        loadingStep();

    // A frame that delivers a call runs no phase step and no tasks, so queued hooks are worked off
    // one by one before the animation goes on.
    if (processStateCall())
        return;

    if (!currentState) {
        // The switch to the default state is set up here, and its first phase step runs in this
        // same frame with the timer at zero.
        if (defaultState) {
            changeState(defaultState, false);
        } else {
            log("Unknown state and no default state set", 1);
            if (quitHandler)
                quitHandler();
        }
    }

    if (currentState) {
        const float t = transitionTimer.getSeconds();
        switch (transitionPhase) {
        case PHASE_IDLE:
            autoTransitionStep();
            break;
        case PHASE_SCROLL_OUT:
            scrollOutStep(t);
            break;
        case PHASE_CROSS_FADE:
            crossFadeStep(t);
            break;
        case PHASE_SCROLL_IN:
            scrollInStep(t);
            break;
        default:
            break;
        }
    }

    HighLevelScheduler::getInstance()->runTasks();

    // A task may have destroyed the current state or switched: read afresh.
    if (currentState && transitionPhase == PHASE_IDLE && currentState->nextStateRequested) {
        // A request made during a transition is not lost; it waits until the phase is idle. An
        // unknown name yields null from getState, and the current state stays.
        const String nextName = currentState->getNextStateName();
        const bool back = isBackName(nextName);
        changeState(getState(nextName), back);
    }
}

void StatesMachine::autoTransitionStep()
{
    State* state = currentState;
    // stateTimer runs from the switch itself: with a time of 3 s and 1.5 s of animation, the state
    // stands idle for about 1.5 s.
    if (!state->autoTransition || !(stateTimer.getSeconds() > state->autoTransitionTime))
        return;
    if (state->autoTransitionTarget) {
        setState(state->autoTransitionTarget, false);
        return;
    }
    const String targetName = state->autoTransitionName;
    const bool back = isBackName(targetName);
    setState(getState(targetName), back);
}

void StatesMachine::scrollOutStep(float t)
{
    // With a duration of 0.5 s and t at 0.2 s, p is 0.4 and the old state's progress has fallen to
    // 0.6. Without a previous state the phase ends at once.
    const float p = phaseFraction(t, scrollOutDuration);
    if (p <= 1.0f && previousState) {
        previousState->setScrollState(1, 1.0f - p);
        return;
    }
    // A frame rarely hits the end of a phase exactly, so the end value is written out before going
    // on.
    if (previousState)
        previousState->setScrollState(1, 0.0f);
    transitionPhase = PHASE_CROSS_FADE;
    currentState->setScrollState(0, 0.0f);
    // Prepares the fade: either the new state starts invisible over the opaque old one, or it lies
    // fully opaque beneath the old one, which will fade.
    if (newOverOld) {
        currentState->setFadeState(0, 0.0f);
        if (previousState)
            previousState->setFadeState(1, 1.0f);
    } else {
        if (previousState)
            previousState->setFadeState(1, 1.0f);
        currentState->setFadeState(0, 1.0f);
    }
}

void StatesMachine::crossFadeStep(float t)
{
    // The timer is not restarted between phases, so the earlier duration is subtracted: with 0.5 s
    // each for scrolling out and fading, t = 0.7 s gives p = 0.4. The new state then has alpha
    // 0.4, or the old one 0.6.
    const float p = phaseFraction(t - scrollOutDuration, fadeDuration);
    if (p <= 1.0f && previousState) {
        if (newOverOld) {
            currentState->setFadeState(0, p);
            previousState->setFadeState(1, 1.0f);
        } else {
            previousState->setFadeState(1, 1.0f - p);
            currentState->setFadeState(0, 1.0f);
        }
        return;
    }
    if (newOverOld) {
        currentState->setFadeState(0, 1.0f);
        if (previousState)
            previousState->setFadeState(1, 1.0f);
    } else {
        if (previousState)
            previousState->setFadeState(1, 0.0f);
        currentState->setFadeState(0, 1.0f);
    }
    transitionPhase = PHASE_SCROLL_IN;
    if (previousState)
        addStateCall(STATECALL_ON_LEAVE, previousState, 0);
    addStateCall(STATECALL_ON_ENTERED, currentState, 0);
    addStateCall(STATECALL_UPDATE_SCHEDULERS_ACTIVE, currentState, 0);
    // The queued onLeave holds its own pointer. From here on the old state is no longer drawn, and
    // the scheduler stops counting it as active.
    previousState = nullptr;
}

void StatesMachine::scrollInStep(float t)
{
    const float p = phaseFraction(t - scrollOutDuration - fadeDuration, scrollInDuration);
    if (p <= 1.0f) {
        currentState->setScrollState(0, p);
        return;
    }
    currentState->setScrollState(0, 1.0f);
    // Being idle lets automatic transitions and requested switches through again.
    transitionPhase = PHASE_IDLE;
    transitionTimer.pause();
}

// Draws the lower state first and swaps afterwards, so the picture is shown by this same call.
// States at alpha 0 are left out.
void StatesMachine::render()
{
    StatesMachine* machine = getInstance();
    State* current = machine->currentState;
    State* previous = machine->previousState;
    auto draw = [](State* state) {
        if (state && state->getAlpha() > 0.0f)
            static_cast<RenderObject*>(state)->render();
    };
    if (previous) {
        if (machine->newOverOld) {
            draw(previous);
            draw(current);
        } else {
            draw(current);
            draw(previous);
        }
    } else {
        draw(current);
    }
    if (Window* window = Window::getWindow(0))
        window->swapBuffers();
}

// The handler is called in each frame that finds neither a current nor a default state; the tasks
// still run after it.
void StatesMachine::setQuitHandler(QuitHandler handler)
{
    quitHandler = handler;
}

void StatesMachine::setLoadingStep(LoadingStep step)
{
    loadingStep = step;
}

void StatesMachine::setOverlayCall(OverlayCall call)
{
    overlayCall = call;
}

void StatesMachine::setLayerImage(LayerImage image)
{
    layerImage = image;
}

} // namespace zel

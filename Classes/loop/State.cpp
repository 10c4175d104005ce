/*
 * Keeps what all screens share: name, requested switch, timings, fade and scroll values, automatic
 * transition and properties. The setters only record wishes, which the state machine reads in its
 * frame; the machine in turn writes its progress back through setScrollState and setFadeState. The
 * two speed divisors belong to no single state and scale the switches of all of them.
 */
#include "loop/State.h"

#include "loop/HighLevelScheduler.h"
#include "loop/StatesMachine.h"

namespace zel {
namespace {

float fadeSpeedDivisor = 1.0f;
float scrollSpeedDivisor = 1.0f;

} // namespace

State::State(const String& name, int flags)
    : name(name), flags(flags)
{
    alphaMarked = (flags & 1) != 0;
    setAutoTransition(nullptr, 0.0f);
    timer.reset();
    // This runs inside the base constructor, so the virtual getName() called by registerState
    // yields State's own version, not an override in a derived class.
    StatesMachine::getInstance()->registerState(this);
}

State::~State()
{
    // A deleted state must not stay reachable: the machine would switch to it,
    // deliver its queued calls or draw it, and the scheduler would run it.
    StatesMachine::unregisterState(this);
    HighLevelScheduler::forgetState(this);
}

String State::getName() const
{
    return name;
}

MenuOverlay* State::getBackgroundOverlay()
{
    return backgroundOverlay;
}

MenuOverlay* State::getForegroundOverlay()
{
    return foregroundOverlay;
}

bool State::query()
{
    return true;
}

// Only records the wish; the machine acts on it once no transition is under way.
void State::setNextState(const String& stateName)
{
    nextStateName = stateName;
    nextStateRequested = !stateName.isEmpty();
}

void State::setNextState(State* state)
{
    if (state)
        setNextState(state->getName());
}

String State::getNextStateName() const
{
    return nextStateName;
}

void State::setFadeSpeed(float divisor)
{
    fadeSpeedDivisor = divisor;
}

void State::setScrollSpeed(float divisor)
{
    scrollSpeedDivisor = divisor;
}

float State::getFadeSpeed()
{
    return fadeSpeedDivisor;
}

float State::getScrollSpeed()
{
    return scrollSpeedDivisor;
}

void State::setScrollState(int direction, float progress)
{
    scrollDirection = direction;
    scrollProgress = progress;
}

void State::setFadeState(int direction, float value)
{
    fadeDirection = direction;
    alpha = value;
}

// The fraction is cut off, not rounded: an alpha of 0.5 gives 127.
int State::getAlpha255() const
{
    return static_cast<int>(255.0 * alpha);
}

bool State::isActive() const
{
    return StatesMachine::getTransitionPhase() == 3 && StatesMachine::getCurrentState() == this;
}

// Target pointer and target name exclude each other: each overload clears the other's field,
// because the machine looks at the pointer first.
void State::setAutoTransition(State* target, float seconds)
{
    autoTransitionName = String("");
    if (target) {
        autoTransition = true;
        autoTransitionTime = seconds;
        autoTransitionTarget = target;
    } else {
        autoTransition = false;
        autoTransitionTime = 0.0f;
        autoTransitionTarget = nullptr;
    }
}

void State::setAutoTransition(const String& targetName, float seconds)
{
    if (targetName.isEmpty()) {
        setAutoTransition(nullptr, 0.0f);
        return;
    }
    autoTransition = true;
    autoTransitionName = targetName;
    autoTransitionTime = seconds;
    autoTransitionTarget = nullptr;
}

void State::setProperty(const String& key, const String& value)
{
    properties[key] = value;
}

String State::getProperty(const String& key, const String& defaultValue) const
{
    auto found = properties.find(key);
    return found != properties.end() ? found->second : defaultValue;
}

} // namespace zel

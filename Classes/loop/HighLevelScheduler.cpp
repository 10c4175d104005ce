/*
 * Holds a list of task records, decides in each pass which of them run, and separately draws the
 * current and previous state. runTasks walks runOrder by priority class, asks isTaskActive and the
 * frame budget, then runTask times the update and feeds smoothed durations into later budget
 * decisions. renderFrame and runTasks both restart frameStart, from which the budget and the
 * overrun check measure. Tasks run in the main sweep move to the back of nextRunOrder, which
 * replaces runOrder when the pass ends. Removal only marks a record; compact drops it and
 * renumbers the stored indexes outside a pass.
 */
#include "loop/HighLevelScheduler.h"

#include <algorithm>

#include "foundation/Log.h"
#include "loop/State.h"
#include "loop/StatesMachine.h"
#include "platform/Window.h"
#include "render/UpdateAndRenderObject.h"

namespace zel {
namespace {

HighLevelScheduler::ScreenClear screenClear = nullptr;

bool contains(const std::vector<State*>& states, const State* state)
{
    return std::find(states.begin(), states.end(), state) != states.end();
}

void addOnce(std::vector<State*>& states, State* state)
{
    if (!contains(states, state))
        states.push_back(state);
}

void drawState(State* state)
{
    if (state && state->getAlpha() > 0.0f)
        static_cast<RenderObject*>(state)->render();
}

} // namespace

HighLevelScheduler* HighLevelScheduler::instance = nullptr;

// The first scheduler becomes the shared instance; one made while it lives works on its own and is
// not returned by getInstance.
HighLevelScheduler::HighLevelScheduler()
{
    frameClock.reset();
    taskTimer.reset();
    if (!instance)
        instance = this;
}

HighLevelScheduler::~HighLevelScheduler()
{
    if (instance == this)
        instance = nullptr;
}

HighLevelScheduler* HighLevelScheduler::getInstance()
{
    // The constructor stores itself in instance, which is why the result of new is not used here.
    if (!instance)
        new HighLevelScheduler();
    return instance;
}

float HighLevelScheduler::now() const
{
    return frameClock.getSeconds();
}

// frameTime is the limit for the overrun check and budgetShare of it the limit for classes 3 to 6:
// at 50 frames per second, 20 ms and 17 ms.
void HighLevelScheduler::setFrameRate(int framesPerSecond)
{
    frameRate = framesPerSecond;
    frameTime = 1.0f / static_cast<float>(framesPerSecond);
}

// The swap comes first, so what this call draws is shown by a later swap, normally that of the
// next call.
void HighLevelScheduler::renderFrame()
{
    if (Window* window = Window::getCurrent())
        window->swapBuffers();

    State* current = StatesMachine::getCurrentState();
    State* previous = StatesMachine::getPreviousState();
    // The state drawn last ends up on top: the new one with newOverOld, otherwise the old one,
    // which then fades out above it.
    const bool newOverOld = StatesMachine::isNewOverOld();
    if (previous && newOverOld)
        drawState(previous);
    drawState(current);
    if (previous && !newOverOld)
        drawState(previous);
    if (!current && !previous && screenClear)
        screenClear();

    // Restarted after drawing, so swap and render time do not count against the tasks of the next
    // pass.
    frameStart = now();
}

void HighLevelScheduler::addTask(UpdateAndRenderObject* object, State* owner)
{
    addTask(static_cast<UpdateObject*>(object), owner);
}

// The index goes into runOrder for the coming pass and into nextRunOrder, which replaces it
// afterwards. A task added during a pass starts with framesSinceRun 0, which is not above a
// frameSkip of 0, so it first runs in the next pass. An object added twice gets two records.
void HighLevelScheduler::addTask(UpdateObject* object, State* owner)
{
    Task task;
    task.updateObject = object;
    task.name = String(static_cast<const void*>(object));
    task.owner = owner;
    tasks.push_back(std::move(task));
    const int index = static_cast<int>(tasks.size()) - 1;
    runOrder.push_back(index);
    nextRunOrder.push_back(index);
}

// Finds the first live record only: for an object added twice the setters change that one, while
// removeTasks drops both.
int HighLevelScheduler::findIndex(UpdateObject* object) const
{
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        if (!tasks[i].removed && tasks[i].updateObject == object)
            return static_cast<int>(i);
    }
    return -1;
}

int HighLevelScheduler::findIndex(UpdateAndRenderObject* object) const
{
    const int byUpdate = findIndex(static_cast<UpdateObject*>(object));
    if (byUpdate >= 0 || !object)
        return byUpdate;
    const RenderObject* drawing = static_cast<RenderObject*>(object);
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        if (!tasks[i].removed && tasks[i].renderObject == drawing)
            return static_cast<int>(i);
    }
    return -1;
}

// The pointer leads into the tasks array and must not be kept across addTask or compact, either of
// which can move the records.
HighLevelScheduler::Task* HighLevelScheduler::findTask(UpdateAndRenderObject* object)
{
    const int index = findIndex(object);
    return index >= 0 ? &tasks[static_cast<std::size_t>(index)] : nullptr;
}

HighLevelScheduler::Task* HighLevelScheduler::findTask(UpdateObject* object)
{
    const int index = findIndex(object);
    return index >= 0 ? &tasks[static_cast<std::size_t>(index)] : nullptr;
}

void HighLevelScheduler::setTaskName(UpdateAndRenderObject* object, const String& name)
{
    if (Task* task = findTask(object))
        task->name = name;
}

void HighLevelScheduler::setTaskName(UpdateObject* object, const String& name)
{
    if (Task* task = findTask(object))
        task->name = name;
}

namespace {

void applyPriority(HighLevelScheduler::Task* task, int priority)
{
    if (!task)
        return;
    task->priority = priority;
    // A skip set before stays. With 100 the task is due once framesSinceRun reaches 101, so it
    // runs at most in every 101st pass.
    if (priority == 6 && task->frameSkip == 0)
        task->frameSkip = 100;
}

} // namespace

void HighLevelScheduler::setTaskPriority(UpdateAndRenderObject* object, int priority)
{
    applyPriority(findTask(object), priority);
}

void HighLevelScheduler::setTaskPriority(UpdateObject* object, int priority)
{
    applyPriority(findTask(object), priority);
}

void HighLevelScheduler::setTaskFrameSkip(UpdateAndRenderObject* object, int frames)
{
    if (Task* task = findTask(object))
        task->frameSkip = frames;
}

void HighLevelScheduler::setTaskFrameSkip(UpdateObject* object, int frames)
{
    if (Task* task = findTask(object))
        task->frameSkip = frames;
}

namespace {

void applyMinimumInterval(HighLevelScheduler::Task* task, float seconds)
{
    if (!task) {
        Log::log("HighLevelScheduler", "specifyTasMinimumTimeDifference task not found", 3);
        return;
    }
    task->minInterval = seconds;
}

} // namespace

void HighLevelScheduler::specifyTasMinimumTimeDifference(UpdateAndRenderObject* object, float seconds)
{
    applyMinimumInterval(findTask(object), seconds);
}

void HighLevelScheduler::specifyTasMinimumTimeDifference(UpdateObject* object, float seconds)
{
    applyMinimumInterval(findTask(object), seconds);
}

// Matters only for a task with an owner; for one without, isTaskActiveIn looks at excludedStates
// instead.
void HighLevelScheduler::addActiveState(UpdateAndRenderObject* object, State* state)
{
    if (Task* task = findTask(object))
        addOnce(task->activeStates, state);
}

void HighLevelScheduler::addActiveState(UpdateObject* object, State* state)
{
    if (Task* task = findTask(object))
        addOnce(task->activeStates, state);
}

void HighLevelScheduler::addExcludedState(UpdateAndRenderObject* object, State* state)
{
    if (Task* task = findTask(object))
        addOnce(task->excludedStates, state);
}

void HighLevelScheduler::addExcludedState(UpdateObject* object, State* state)
{
    if (Task* task = findTask(object))
        addOnce(task->excludedStates, state);
}

void HighLevelScheduler::removeTasks(UpdateAndRenderObject* object)
{
    if (!object)
        return;
    removeTasks(static_cast<UpdateObject*>(object));
    const RenderObject* drawing = static_cast<RenderObject*>(object);
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        if (!tasks[i].removed && tasks[i].renderObject == drawing)
            remove(static_cast<int>(i));
    }
    compact();
}

void HighLevelScheduler::removeTasks(UpdateObject* object)
{
    if (!object)
        return;
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        if (!tasks[i].removed && tasks[i].updateObject == object)
            remove(static_cast<int>(i));
    }
    compact();
}

void HighLevelScheduler::forgetState(State* state)
{
    // Tests instance rather than calling getInstance, so a dying state does not bring a scheduler
    // into being.
    if (!instance || !state)
        return;
    HighLevelScheduler* scheduler = instance;
    scheduler->removeTasks(static_cast<UpdateAndRenderObject*>(state));
    for (std::size_t i = 0; i < scheduler->tasks.size(); ++i) {
        Task& task = scheduler->tasks[i];
        if (task.removed)
            continue;
        // An owned task goes with its owner; merely clearing the owner would turn it into a global
        // task.
        if (task.owner == state) {
            scheduler->remove(static_cast<int>(i));
            continue;
        }
        task.activeStates.erase(std::remove(task.activeStates.begin(), task.activeStates.end(), state),
                                task.activeStates.end());
        task.excludedStates.erase(std::remove(task.excludedStates.begin(), task.excludedStates.end(), state),
                                  task.excludedStates.end());
    }
    scheduler->compact();
}

void HighLevelScheduler::remove(int index)
{
    // Only marked here: a pass may hold the index (in its sweep, its deferred
    // list or as the task running now). The record is dropped by compact.
    Task& task = tasks[static_cast<std::size_t>(index)];
    task.removed = true;
    task.updateObject = nullptr;
    task.renderObject = nullptr;
    task.owner = nullptr;
    task.activeStates.clear();
    task.excludedStates.clear();
    removalPending = true;
}

// newIndex maps old places to new ones, with -1 for dropped records. With records 0, 1, 2 and 1
// removed it holds 0, -1, 1, and an order of 2, 1, 0 becomes 1, 0. This has to wait for the end of
// a pass, whose loops hold plain indexes.
void HighLevelScheduler::compact()
{
    if (inPass || !removalPending)
        return;
    removalPending = false;
    std::vector<int> newIndex(tasks.size(), -1);
    std::vector<Task> kept;
    kept.reserve(tasks.size());
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        if (tasks[i].removed)
            continue;
        newIndex[i] = static_cast<int>(kept.size());
        kept.push_back(std::move(tasks[i]));
    }
    tasks.swap(kept);
    auto remap = [&newIndex](std::vector<int>& order) {
        std::vector<int> remapped;
        remapped.reserve(order.size());
        for (int index : order) {
            if (newIndex[static_cast<std::size_t>(index)] >= 0)
                remapped.push_back(newIndex[static_cast<std::size_t>(index)]);
        }
        order.swap(remapped);
    };
    remap(runOrder);
    remap(nextRunOrder);
    currentTask = currentTask >= 0 ? newIndex[static_cast<std::size_t>(currentTask)] : -1;
}

int HighLevelScheduler::getTaskCount() const
{
    int count = 0;
    for (const Task& task : tasks)
        count += task.removed ? 0 : 1;
    return count;
}

// An owned task runs in its owner and in its activeStates; one without an owner runs wherever it
// is not excluded. A null state equals a null owner, so global tasks are also active while there
// is no current state.
bool HighLevelScheduler::isTaskActiveIn(const Task& task, State* state) const
{
    if (task.owner == state)
        return true;
    if (!task.owner)
        return !contains(task.excludedStates, state);
    return contains(task.activeStates, state);
}

bool HighLevelScheduler::isTaskActive(const Task& task) const
{
    // Outside a transition there is no previous state; asking about it would
    // make every global task active there and its excluded states moot.
    if (isTaskActiveIn(task, StatesMachine::getCurrentState()))
        return true;
    State* previous = StatesMachine::getPreviousState();
    return previous && isTaskActiveIn(task, previous);
}

void HighLevelScheduler::runTasks()
{
    inPass = true;
    frameReported = false;
    for (Task& task : tasks)
        ++task.framesSinceRun;

    deferred.clear();
    for (int priorityClass = 1; priorityClass <= 6; ++priorityClass) {
        // The count is read at every step: a task's update may register tasks.
        for (std::size_t i = 0; i < tasks.size() && i < runOrder.size(); ++i) {
            const int index = runOrder[i];
            const Task& task = tasks[static_cast<std::size_t>(index)];
            // runTask sets framesSinceRun to 0, so with a skip of 0 or more a task whose priority
            // changes during the pass is not run again by a later class.
            if (task.removed || task.priority != priorityClass || task.framesSinceRun <= task.frameSkip ||
                !isTaskActive(task))
                continue;
            // Classes 1 and 2 run in this sweep whenever they are due, even with the budget used
            // up.
            if (priorityClass >= 3 && !fitsFrameBudget(index))
                continue;
            // Sending those that ran to the back lets tasks refused by the budget come earlier
            // within their class next time.
            if (runTask(index))
                moveToEndOfOrder(index);
            else
                deferred.push_back(index);
        }
    }

    // One more try for the tasks held back by their minimum interval, in case
    // it has passed meanwhile. Waiting here for it to pass would spin the
    // frame away: a task still too early stays due and is tried next pass.
    for (std::size_t i = 0; i < deferred.size(); ++i) {
        const int index = deferred[i];
        if (tasks[static_cast<std::size_t>(index)].removed || !fitsFrameBudget(index))
            continue;
        runTask(index);
    }
    deferred.clear();

    frameStart = now();
    runOrder = nextRunOrder;
    inPass = false;
    compact();
}

// Tells whether the rest of the budget covers the task's high duration, asking for less the longer
// it is overdue. At 60 frames per second the budget is about 14.2 ms; with 10 ms gone, 4.2 ms
// remain. A task with a high duration of 5 ms is refused at first, but at 20 passes overdue p is
// 0.8, 4 ms are enough and it runs.
bool HighLevelScheduler::fitsFrameBudget(int index)
{
    const Task& task = tasks[static_cast<std::size_t>(index)];
    const float elapsed = now() - frameStart;
    int overdue = task.framesSinceRun - 1 - task.frameSkip;
    if (overdue < 0)
        overdue = 0;
    const float p = 1.0f - static_cast<float>(overdue) / overdueLimit;
    // Beyond 100 passes overdue the budget no longer counts, so it cannot put a slow task off for
    // ever.
    if (p < 0.0f)
        return true;
    const float remaining = frameTime * budgetShare - elapsed;
    return remaining > p * task.highDuration;
}

// Returns false and changes nothing while the minimum interval, counted from start to start, has
// not passed: after a run at 10.0 s with an interval of 0.5 s, it refuses until 10.5 s.
// framesSinceRun then keeps growing, so the task stays due.
bool HighLevelScheduler::runTask(int index)
{
    {
        Task& task = tasks[static_cast<std::size_t>(index)];
        const float start = now();
        if (task.lastRunTime + task.minInterval > start)
            return false;
        task.lastRunTime = start;
    }

    taskTimer.reset();
    taskTimer.resume();
    // Both pointers are copied out before the call, because the array may move while it runs. An
    // update object takes precedence over a render object.
    UpdateObject* updateObject = tasks[static_cast<std::size_t>(index)].updateObject;
    RenderObject* renderObject = tasks[static_cast<std::size_t>(index)].renderObject;
    if (updateObject)
        updateObject->update();
    else if (renderObject)
        renderObject->render();
    // The update may have grown the array: fetch the record again.
    Task& task = tasks[static_cast<std::size_t>(index)];
    currentTask = (updateObject || renderObject) ? index : -1;

    taskTimer.pause();
    task.framesSinceRun = 0;
    const float d = taskTimer.getSeconds();
    task.lastDuration = d;
    task.averageDuration = 0.99f * task.averageDuration + 0.01f * d;
    if (task.lowDuration > d)
        task.lowDuration = 0.75f * task.lowDuration + 0.25f * d;
    else
        task.lowDuration = 0.99f * task.lowDuration + 0.01f * task.averageDuration;
    // A run above the high mark pulls it up by a quarter of the gap: 4 ms and a run of 8 ms give 5
    // ms. Other runs move it 1 percent towards the average, so after a single spike the task
    // gradually fits smaller budgets again.
    if (d > task.highDuration)
        task.highDuration = 0.75f * task.highDuration + 0.25f * d;
    else
        task.highDuration = 0.99f * task.highDuration + 0.01f * task.averageDuration;

    checkFrameTime();
    return true;
}

// Works on nextRunOrder because runTasks is still walking runOrder; shifting that one would make
// the sweep skip entries.
void HighLevelScheduler::moveToEndOfOrder(int index)
{
    auto found = std::find(nextRunOrder.begin(), nextRunOrder.end(), index);
    if (found == nextRunOrder.end() || found + 1 == nextRunOrder.end())
        return;
    nextRunOrder.erase(found);
    nextRunOrder.push_back(index);
}

// Measures against the whole frame time, not the budget share. The total covers everything since
// frameStart, while the name logged is that of the task that ended last. There is at most one
// report per pass, as runTasks resets frameReported.
void HighLevelScheduler::checkFrameTime()
{
    if (frameReported)
        return;
    const float total = now() - frameStart;
    if (frameTime - total >= 0.0f)
        return;
    if (currentTask >= 0) {
        const Task& task = tasks[static_cast<std::size_t>(currentTask)];
        Log::log("HighLevelScheduler",
                 String("Last task ") + task.name + " took too long: " + task.lastDuration + " secs, total: " + total +
                     " secs",
                 3);
    } else {
        Log::log("HighLevelScheduler", "Last unknown task took too long", 3);
    }
    frameReported = true;
}

void HighLevelScheduler::setScreenClear(ScreenClear clear)
{
    screenClear = clear;
}

} // namespace zel

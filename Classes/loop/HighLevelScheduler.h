#pragma once

#include <vector>

#include "foundation/String.h"
#include "platform/Timer.h"

namespace zel {

class RenderObject;
class State;
class UpdateAndRenderObject;
class UpdateObject;

// The frame driver. renderFrame swaps the buffers and draws the states; runTasks
// runs the registered tasks in priority classes 1 to 6, classes 3 to 6 only
// while the frame budget (0.85 of a frame) allows, keeping smoothed run times
// that feed the budget decision.
//
// Records are reached by index, never by reference across a task's update: an
// update may register tasks (the array grows) or remove them (they are marked
// and compacted only after the pass).
class HighLevelScheduler {
public:
    struct Task {
        UpdateObject* updateObject = nullptr;
        RenderObject* renderObject = nullptr;
        String name;
        State* owner = nullptr;
        int priority = 4;
        int frameSkip = 0;
        int framesSinceRun = 0;
        float minInterval = 0.0f;
        float averageDuration = 0.0f;
        float lowDuration = 0.0f;
        float highDuration = 0.0f;
        float lastDuration = 0.0f;
        float lastRunTime = 0.0f;
        std::vector<State*> activeStates;
        std::vector<State*> excludedStates;
        bool removed = false;
    };

    HighLevelScheduler();
    HighLevelScheduler(const HighLevelScheduler&) = delete;
    HighLevelScheduler& operator=(const HighLevelScheduler&) = delete;
    virtual ~HighLevelScheduler();

    static HighLevelScheduler* getInstance();

    void renderFrame();
    void runTasks();
    void setFrameRate(int framesPerSecond);
    int getFrameRate() const { return frameRate; }

    void addTask(UpdateAndRenderObject* object, State* owner);
    void addTask(UpdateObject* object, State* owner);
    void setTaskName(UpdateAndRenderObject* object, const String& name);
    void setTaskName(UpdateObject* object, const String& name);
    // Priority 6 on a task without a frame skip gives it a skip of 100.
    void setTaskPriority(UpdateAndRenderObject* object, int priority);
    void setTaskPriority(UpdateObject* object, int priority);
    void setTaskFrameSkip(UpdateAndRenderObject* object, int frames);
    void setTaskFrameSkip(UpdateObject* object, int frames);
    void specifyTasMinimumTimeDifference(UpdateAndRenderObject* object, float seconds);
    void specifyTasMinimumTimeDifference(UpdateObject* object, float seconds);
    void addActiveState(UpdateAndRenderObject* object, State* state);
    void addActiveState(UpdateObject* object, State* state);
    void addExcludedState(UpdateAndRenderObject* object, State* state);
    void addExcludedState(UpdateObject* object, State* state);
    Task* findTask(UpdateAndRenderObject* object);
    Task* findTask(UpdateObject* object);

    // Drops every task that runs the object; safe during a pass, also from the
    // object's own update. Objects that go away must call it first.
    void removeTasks(UpdateAndRenderObject* object);
    void removeTasks(UpdateObject* object);
    // For a state that goes away: its own tasks, the tasks it owns, and its
    // place in every task's active and excluded states. Does nothing when no
    // scheduler exists.
    static void forgetState(State* state);
    int getTaskCount() const;

    // Clears the screen to opaque black when there is no state to draw; the
    // main loop installs it. Unset, nothing is cleared.
    using ScreenClear = void (*)();
    static void setScreenClear(ScreenClear clear);

private:
    int findIndex(UpdateObject* object) const;
    int findIndex(UpdateAndRenderObject* object) const;
    void remove(int index);
    void compact();
    bool isTaskActiveIn(const Task& task, State* state) const;
    bool isTaskActive(const Task& task) const;
    bool fitsFrameBudget(int index);
    bool runTask(int index);
    void moveToEndOfOrder(int index);
    void checkFrameTime();
    float now() const;

    int frameRate = 60;
    float frameTime = 1.0f / 60.0f;
    float budgetShare = 0.85f;
    float overdueLimit = 100.0f;
    Timer frameClock;
    Timer taskTimer;
    std::vector<Task> tasks;
    std::vector<int> runOrder;
    std::vector<int> nextRunOrder;
    // Index of the record whose run ended last, -1 for none.
    int currentTask = -1;
    float frameStart = 0.0f;
    bool frameReported = false;
    bool inPass = false;
    bool removalPending = false;
    std::vector<int> deferred;

    static HighLevelScheduler* instance;
};

} // namespace zel

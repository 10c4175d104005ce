/*
 * Exercises the task scheduler on a clock that stands still until test code moves it, so run
 * order, run counts and time limits come out exactly. A job registers itself with the shared
 * scheduler on construction, notes each run, then adds its simulated run time to the clock, and
 * takes its record out again on destruction. The fixture's pass draws first and then runs the
 * tasks, because the time budget is counted from the end of drawing. States from the shared state
 * machine decide when owned or excluded tasks may run.
 */
#include "loop/HighLevelScheduler.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LoopTestSupport.h"

namespace {

using looptest::LoopTest;
using looptest::TraceState;
using zel::HighLevelScheduler;
using zel::StatesMachine;

// A task that notes its runs in a shared list and may take simulated time.
class Job : public zel::UpdateObject {
public:
    // The record has to exist before its priority can be set. A null runs list leaves only the
    // count, and a null owner ties the job to no state.
    Job(std::string name, std::vector<std::string>* runs, int priority, zel::State* owner = nullptr)
        : name(std::move(name)), runs(runs)
    {
        HighLevelScheduler::getInstance()->addTask(this, owner);
        HighLevelScheduler::getInstance()->setTaskPriority(this, priority);
    }
    // Tests that make a new job in each loop round rely on this to start the next round without
    // the old record.
    ~Job() override { HighLevelScheduler::getInstance()->removeTasks(this); }

    void update() override
    {
        if (runs)
            runs->push_back(name);
        ++count;
        looptest::advance(takes);
        // Has to stay last: an action may delete this very job, as one of the tests does, and
        // nothing may touch a member after that.
        if (action)
            action();
    }

    std::string name;
    std::vector<std::string>* runs;
    int count = 0;
    std::uint32_t takes = 0;
    std::function<void()> action;
};

class HighLevelSchedulerTest : public LoopTest {
protected:
    // A pass as the frame makes it: the render step ends the budget's start.
    void pass()
    {
        scheduler()->renderFrame();
        scheduler()->runTasks();
    }

    std::vector<std::string> runs;
};

TEST_F(HighLevelSchedulerTest, AFrameSkipOfNRunsATaskOnceInEveryNPlusOnePasses)
{
    struct Case {
        int frameSkip;
        int passes;
        int expected;
    };
    // With a skip of 4 the runs fall on passes 5, 10 and 15, so 14 passes give two and 15 give
    // three. A first run in pass 1 would already have made three by pass 11.
    const Case cases[] = {{0, 10, 10}, {1, 10, 5}, {2, 9, 3}, {4, 14, 2}, {4, 15, 3}};
    for (const Case& c : cases) {
        Job job("job", nullptr, 2);
        scheduler()->setTaskFrameSkip(&job, c.frameSkip);
        for (int i = 0; i < c.passes; ++i)
            pass();
        EXPECT_EQ(job.count, c.expected) << "skip " << c.frameSkip;
    }
}

TEST_F(HighLevelSchedulerTest, PrioritySixGivesATaskWithoutFrameSkipOneHundred)
{
    Job plain("plain", nullptr, 4);
    scheduler()->setTaskPriority(&plain, 6);
    EXPECT_EQ(scheduler()->findTask(&plain)->frameSkip, 100);
    scheduler()->setTaskPriority(&plain, 3);
    EXPECT_EQ(scheduler()->findTask(&plain)->frameSkip, 100) << "kept after leaving class 6";

    Job skipping("skipping", nullptr, 4);
    scheduler()->setTaskFrameSkip(&skipping, 5);
    scheduler()->setTaskPriority(&skipping, 6);
    EXPECT_EQ(scheduler()->findTask(&skipping)->frameSkip, 5);

    Job sync("sync", nullptr, 6);
    for (int i = 0; i < 202; ++i)
        pass();
    EXPECT_EQ(sync.count, 2) << "passes 101 and 202";
}

TEST_F(HighLevelSchedulerTest, AnOwnedTaskRunsWhileItsStateIsCurrentOrBeingLeft)
{
    TraceState menu("Menu", 1, nullptr);
    TraceState other("Other", 1, nullptr);
    TraceState extra("Extra", 1, nullptr);
    Job owned("owned", nullptr, 2, &menu);
    Job alsoInExtra("alsoInExtra", nullptr, 2, &menu);
    scheduler()->addActiveState(&alsoInExtra, &extra);
    Job global("global", nullptr, 2);
    scheduler()->addExcludedState(&global, &other);

    pass();
    EXPECT_EQ(owned.count, 0) << "no state";
    EXPECT_EQ(global.count, 1);

    // No settle follows the switch, so being current is enough for the owned task, even with the
    // transition unfinished.
    StatesMachine::changeState(&menu, false);
    pass();
    EXPECT_EQ(owned.count, 1);

    // Two states count now, the menu as the previous one and the other as the current one. The
    // global task is excluded only in the current one, so the menu still lets it run.
    StatesMachine::changeState(&other, false);
    pass();
    EXPECT_EQ(owned.count, 2) << "the menu is being left";
    EXPECT_EQ(global.count, 3) << "active in the menu being left";

    settle();
    const int ownedRuns = owned.count;
    const int globalRuns = global.count;
    pass();
    EXPECT_EQ(owned.count, ownedRuns) << "the menu is gone";
    EXPECT_EQ(global.count, globalRuns) << "excluded in the only state there is";

    StatesMachine::changeState(&extra, false);
    settle();
    const int extraRuns = alsoInExtra.count;
    pass();
    EXPECT_EQ(alsoInExtra.count, extraRuns + 1);
}

TEST_F(HighLevelSchedulerTest, ClassesOneAndTwoIgnoreTheBudget)
{
    Job first("first", &runs, 1);
    Job second("second", &runs, 2);
    Job budgeted("budgeted", &runs, 3);
    // 30 ms is more than twice the budget of about 14.17 ms, so the class 3 job gets no turn while
    // the class 2 job still does.
    first.takes = 30;
    pass();
    EXPECT_EQ(runs, (std::vector<std::string>{"first", "second"}));
}

// The budget is 0.85 / 60 s, about 14.17 ms, counted from the end of the render
// step. A task that just became due needs its smoothed upper run time; the need
// shrinks linearly with the passes it is overdue and vanishes after 100.
TEST_F(HighLevelSchedulerTest, BudgetTable)
{
    struct Case {
        std::uint32_t taskMs;  // its first run; the upper run time becomes a quarter of it
        std::uint32_t usedMs;  // taken by a class-1 task before it in every later pass
        int rerunPass;         // the later pass in which it runs again
    };
    const Case cases[] = {
        {20, 9, 1},     // 5 ms needed, 5.17 ms left
        {20, 10, 18},   // 4.17 ms left; 5 ms x (1 - 17/100) = 4.15 ms at 17 passes overdue
        {40, 4, 1},     // 10 ms needed, 10.17 ms left
        {40, 5, 10},    // 9.17 ms left; 10 ms x (1 - 9/100) = 9.1 ms at 9 passes overdue
        {100, 0, 45},   // 25 ms x (1 - 44/100) = 14 ms < 14.17 ms
        {100, 14, 101}, // only 0.17 ms left: needs exactly 100 passes overdue
        {100, 15, 102}, // over budget: only more than 100 passes overdue will do
    };
    // In later pass n the task is n - 1 passes overdue. For the row with 20 and 10 ms, 16 passes
    // overdue still ask for 5 ms x 0.84 = 4.2 ms with 4.17 ms left, while 17 ask for 4.15 ms, so
    // the rerun comes in pass 18.
    for (const Case& c : cases) {
        Job user("user", nullptr, 1);
        Job task("task", nullptr, 4);
        task.takes = c.taskMs;
        // The class 1 job takes no time yet, so the task gets its first run here. That run sets
        // the smoothed value the rest of the row depends on.
        pass();
        ASSERT_EQ(task.count, 1);
        task.takes = 0;
        user.takes = c.usedMs;
        int rerun = 0;
        for (int later = 1; later <= 150 && rerun == 0; ++later) {
            pass();
            if (task.count == 2)
                rerun = later;
        }
        EXPECT_EQ(rerun, c.rerunPass) << c.taskMs << " ms task after " << c.usedMs << " ms";
    }
}

TEST_F(HighLevelSchedulerTest, TasksThatRanGoBehindThoseThatDidNot)
{
    Job t1("T1", &runs, 4);
    Job t2("T2", &runs, 4);
    Job t3("T3", &runs, 4);
    t1.takes = 15;
    pass();
    EXPECT_EQ(runs, (std::vector<std::string>{"T1"})) << "T1 used up the budget";
    t1.takes = 0;
    runs.clear();
    // T2 and T3 did not run in the last pass, so they move ahead of T1. T1 fits in as well: its 15
    // ms run counts as about a quarter, 3.75 ms.
    pass();
    EXPECT_EQ(runs, (std::vector<std::string>{"T2", "T3", "T1"}));
    runs.clear();
    pass();
    EXPECT_EQ(runs, (std::vector<std::string>{"T2", "T3", "T1"}));
}

TEST_F(HighLevelSchedulerTest, OnePassWarnsOnceAboutAnOverrun)
{
    Job first("first", &runs, 1);
    Job second("second", &runs, 1);
    Job unnamed("unnamed", &runs, 2);
    scheduler()->setTaskName(&first, "Menu");
    // The first job alone passes the limit of about 14.17 ms. Its warning carries the clock value
    // 10020, which is 10000 plus its 20 ms, so it is written before the second job moves the clock
    // to 10040.
    first.takes = 20;
    second.takes = 20;
    testing::internal::CaptureStderr();
    pass();
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(looptest::countOf(log, "took too long"), 1) << log;
    EXPECT_NE(log.find(" w 10020 [HighLevelScheduler] Last task Menu took too long: 0.02 secs, total: 0.02"),
              std::string::npos)
        << log;

    first.takes = 0;
    second.takes = 0;
    unnamed.takes = 17;
    testing::internal::CaptureStderr();
    pass();
    log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find(std::string("Last task ") + zel::String(static_cast<const void*>(&unnamed)).getText() +
                       " took too long"),
              std::string::npos)
        << log;

    // A skip of 1000 keeps all three from becoming due, so the 100 ms below use up the budget
    // without a single run.
    for (zel::UpdateObject* job : {&first, &second, &unnamed})
        scheduler()->setTaskFrameSkip(job, 1000);
    testing::internal::CaptureStderr();
    scheduler()->renderFrame();
    looptest::advance(100);
    scheduler()->runTasks();
    log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(looptest::countOf(log, "took too long"), 0) << "a pass without a run stays quiet";
}

TEST_F(HighLevelSchedulerTest, ATaskAddedDuringAPassRunsFromTheNextPass)
{
    std::vector<std::unique_ptr<Job>> added;
    Job spawner("spawner", &runs, 2);
    spawner.action = [&]() {
        if (added.empty()) {
            // Enough records to move the array while the spawner's run is open.
            for (int i = 0; i < 64; ++i)
                added.push_back(std::make_unique<Job>("added", nullptr, 1));
        }
    };
    // The clock moves before the action adds the 64 jobs, so the scheduler must write the 0.003 s
    // to the spawner's record after the array has grown.
    spawner.takes = 3;
    pass();
    EXPECT_EQ(added.front()->count, 0);
    EXPECT_FLOAT_EQ(scheduler()->findTask(&spawner)->lastDuration, 0.003f) << "measured into the right record";
    pass();
    for (const auto& job : added)
        EXPECT_EQ(job->count, 1);
}

TEST_F(HighLevelSchedulerTest, RemovalDuringAPassIsSafe)
{
    auto victim = std::make_unique<Job>("victim", &runs, 2);
    Job killer("killer", &runs, 1);
    Job* self = nullptr;
    killer.action = [&]() { victim.reset(); };
    self = new Job("self", &runs, 1);
    self->action = [&]() { delete self; };
    pass();
    EXPECT_EQ(runs, (std::vector<std::string>{"killer", "self"}));
    EXPECT_EQ(scheduler()->getTaskCount(), 1);
    runs.clear();
    pass();
    EXPECT_EQ(runs, (std::vector<std::string>{"killer"}));
}

TEST_F(HighLevelSchedulerTest, ADestroyedStateTakesItsTasksAlong)
{
    Job other("other", &runs, 2);
    auto menu = std::make_unique<TraceState>("Menu", 1, &runs);
    scheduler()->addTask(menu.get(), menu.get());
    scheduler()->setTaskPriority(menu.get(), 2);
    Job helper("helper", &runs, 2, menu.get());
    scheduler()->addActiveState(&other, menu.get());
    StatesMachine::changeState(menu.get(), false);
    pass();
    // The render step of the same pass adds no Menu render line, although the menu is already
    // current.
    EXPECT_EQ(runs, (std::vector<std::string>{"other", "Menu update", "helper"}));
    // Takes two records out, the state's own and that of the helper it owns. The other job has no
    // owner, so it stays and only loses the menu from its active list.
    menu.reset();
    EXPECT_EQ(scheduler()->getTaskCount(), 1);
    EXPECT_TRUE(scheduler()->findTask(&helper) == nullptr) << "its owner is gone";
    EXPECT_TRUE(scheduler()->findTask(&other)->activeStates.empty());
}

// The minimum interval holds a task back; the pass tries it once more at its
// end and never waits for the interval to pass. With the clock standing still a
// waiting pass would never return.
TEST_F(HighLevelSchedulerTest, AMinimumIntervalDefersWithoutWaiting)
{
    Job paced("paced", &runs, 2);
    scheduler()->specifyTasMinimumTimeDifference(&paced, 0.5f);
    looptest::advance(600);
    pass();
    EXPECT_EQ(paced.count, 1);
    looptest::advance(100);
    pass();
    EXPECT_EQ(paced.count, 1);
    // Makes 501 ms since the last run, just past the interval of 0.5 s.
    looptest::advance(401);
    pass();
    EXPECT_EQ(paced.count, 2);
}

TEST_F(HighLevelSchedulerTest, ADeferredTaskRunsAtTheEndOfThePassWhenItsIntervalHasPassedMeanwhile)
{
    Job paced("paced", &runs, 3);
    Job slow("slow", &runs, 4);
    scheduler()->specifyTasMinimumTimeDifference(&paced, 0.005f);
    pass();
    runs.clear();
    // 6 ms is longer than the paced job's interval of 5 ms. On its turn, before the slow job, it
    // is held back; when the pass tries it again at the end, the interval has passed.
    slow.takes = 6;
    pass();
    EXPECT_EQ(runs, (std::vector<std::string>{"slow", "paced"}));
}

TEST_F(HighLevelSchedulerTest, AMinimumIntervalForAnUnknownObjectIsLogged)
{
    Job stranger("stranger", nullptr, 2);
    scheduler()->removeTasks(&stranger);
    testing::internal::CaptureStderr();
    scheduler()->specifyTasMinimumTimeDifference(&stranger, 1.0f);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find(" w 10000 [HighLevelScheduler] specifyTasMinimumTimeDifference task not found"),
              std::string::npos);
}

int clears = 0;
void countClear()
{
    ++clears;
}

TEST_F(HighLevelSchedulerTest, TheRenderStepDrawsTheStatesInTransitionOrderOrClears)
{
    clears = 0;
    HighLevelScheduler::setScreenClear(&countClear);
    TraceState a("A", 1, &runs);
    TraceState b("B", 1, &runs);
    TraceState c("C", 0, &runs);
    scheduler()->renderFrame();
    EXPECT_EQ(clears, 1);
    EXPECT_TRUE(runs.empty());

    StatesMachine::changeState(&a, false);
    settle();
    StatesMachine::changeState(&b, false);
    b.setFadeState(0, 0.4f);
    runs.clear();
    scheduler()->renderFrame();
    // The state being left is drawn first and the entering one, at alpha 0.4, on top of it.
    EXPECT_EQ(runs, (std::vector<std::string>{"A render", "B render"}));

    settle();
    StatesMachine::changeState(&c, false);
    c.setFadeState(0, 1.0f);
    runs.clear();
    scheduler()->renderFrame();
    // C was made with flags 0 instead of 1, and here the order turns round: the new state goes
    // below and the one being left is drawn over it.
    EXPECT_EQ(runs, (std::vector<std::string>{"C render", "B render"}));
    EXPECT_EQ(clears, 1);
}

TEST_F(HighLevelSchedulerTest, FindTaskMatchesTheDrawingPartOfAnObject)
{
    TraceState menu("Menu", 1, nullptr);
    EXPECT_EQ(scheduler()->findTask(&menu), nullptr);
    scheduler()->addTask(&menu, &menu);
    HighLevelScheduler::Task* task = scheduler()->findTask(&menu);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->updateObject, static_cast<zel::UpdateObject*>(&menu));
    EXPECT_EQ(task->priority, 4);
    EXPECT_EQ(task->name, zel::String(static_cast<const void*>(&menu)));
}

} // namespace

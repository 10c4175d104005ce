// One task pass of the frame scheduler over 1,000 registered tasks: the classes
// that ignore the budget, the budgeted classes, and tasks bound to a state that
// is not shown (only the activity test runs).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "foundation/Log.h"
#include "loop/HighLevelScheduler.h"
#include "loop/State.h"
#include "loop/StatesMachine.h"

namespace {

// The counter passes through DoNotOptimize, so the compiler can't drop the increment; the task
// body stays tiny and the time measured is mostly the scheduler's own.
class Tick : public zel::UpdateObject {
public:
    void update() override { benchmark::DoNotOptimize(++count); }
    long count = 0;
};

class Hidden : public zel::State {
public:
    Hidden() : zel::State("Hidden", 0) {}
    void update() override {}
    void render() override {}
    void reset() override {}
    void onFirstEnter() override {}
    void onEnter() override {}
    void onEntered() override {}
    void onLeaving() override {}
    void onLeave() override {}
    void onPause() override {}
    void onContinue() override {}
    void onEvent(zel::Widget*, int) override {}
};

// Registration and removal stay outside the timed loop, so only runTasks is measured.
void passOverTasks(benchmark::State& state, int priority, bool owned)
{
    zel::Log::disable();
    zel::HighLevelScheduler* scheduler = zel::HighLevelScheduler::getInstance();
    // Declared before the tasks, so it is destroyed after them; without an owner the scheduler is
    // handed a null state.
    std::unique_ptr<Hidden> owner(owned ? new Hidden() : nullptr);
    std::vector<std::unique_ptr<Tick>> tasks;
    for (int i = 0; i < 1000; ++i) {
        tasks.push_back(std::make_unique<Tick>());
        scheduler->addTask(tasks.back().get(), owner.get());
        scheduler->setTaskPriority(tasks.back().get(), priority);
    }
    for (auto _ : state)
        scheduler->runTasks();
    // The scheduler is shared by all three benchmarks and was given raw pointers, so the tasks
    // must be taken out before the vector frees them.
    for (const auto& task : tasks)
        scheduler->removeTasks(task.get());
    // Counts tasks, not passes: 10 iterations report 10,000 items.
    state.SetItemsProcessed(state.iterations() * 1000);
    zel::Log::enable();
}

void BM_PassClass2(benchmark::State& state)
{
    passOverTasks(state, 2, false);
}

void BM_PassClass4(benchmark::State& state)
{
    passOverTasks(state, 4, false);
}

void BM_PassInactive(benchmark::State& state)
{
    // Same priority as BM_PassClass2, so the two differ only in the owning state, which is never
    // entered here.
    passOverTasks(state, 2, true);
}

} // namespace

BENCHMARK(BM_PassClass2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PassClass4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PassInactive)->Unit(benchmark::kMicrosecond);

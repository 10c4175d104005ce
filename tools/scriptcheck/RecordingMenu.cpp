#include "RecordingMenu.h"

#include <algorithm>
#include <set>

RecordingMenu::RecordingMenu(const zel::String& name) : HandledMenu(name, false) {}

std::vector<RecordingMenu::BlockRun> RecordingMenu::runBlocks()
{
    std::vector<BlockRun> runs;
    std::set<zel::String> seen;
    // From the last header down: the interpreter runs the last block of a
    // name, so that one is run and named, once.
    for (int block = configFile.getBlockCount() - 1; block >= 0; --block) {
        const zel::String header = configFile.getBlockHeader(block);
        const zel::String event = header.substring(1, header.length() - 2);
        const zel::String lower = event.toLowerCase();
        // "init" ran while the menu was made and "deinit" runs as it goes;
        // a second run would add every widget description twice.
        if (lower == "init" || lower == "deinit" || !seen.insert(lower).second)
            continue;
        setNextState(zel::String());
        configFile.runEvent(event, this);
        BlockRun run;
        run.event = event;
        run.label = configFile.getLabel(configFile.getBlockStart(block));
        if (isNextStateRequested())
            run.nextState = getNextStateName();
        runs.push_back(run);
        setNextState(zel::String());
    }
    std::reverse(runs.begin(), runs.end());
    return runs;
}

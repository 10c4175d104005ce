#pragma once

#include <vector>

#include "foundation/String.h"
#include "menu/HandledMenu.h"

// A script-driven menu for the script checker: built like the program's own
// (its script loaded, its "init" block run by the real interpreter), then
// every other block is run on its own so each can be judged by what it asks.
class RecordingMenu : public zel::HandledMenu {
public:
    struct BlockRun {
        zel::String event;
        zel::String label;
        // Empty when the block named no next state.
        zel::String nextState;
    };

    explicit RecordingMenu(const zel::String& name);

    // Every block but "init" and "deinit", each name once, in script order.
    // Of blocks that share a name the program only ever runs the last.
    std::vector<BlockRun> runBlocks();

    const std::vector<zel::String>& getWidgetDescriptions() const { return widgetNames; }
    const zel::MenuConfigFile& getScript() const { return configFile; }
};

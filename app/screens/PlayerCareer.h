#pragma once

struct PilotRecord;
struct SquadronRecord;

namespace zel {
class HandledMenuExtension;
}

// The player's pilot and squadron in the career held in memory. Before any
// career, or when the database holds indices that lead nowhere, there is none:
// the screens that show the career must then index nothing.
class PlayerCareer {
public:
    // Null when there is no career.
    static PilotRecord* pilot();
    static SquadronRecord* squadron();

    // True when there is a career; otherwise logs under the screen's menu name
    // and sends the player back to the title.
    static bool require(zel::HandledMenuExtension& screen);
};

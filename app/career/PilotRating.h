#pragma once

// What a pilot's skill, victories and missions are worth to the AI. The
// mission writer, the mission simulator and the war simulation all rate
// pilots by it.
class PilotRating {
public:
    // 1 to 4.
    static int aiLevel(int skill, int kills, int missions);
};

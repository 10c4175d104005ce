/*
 * Picks divisors by a pilot's skill, scores his kills and missions with them, and settles low
 * scores by his kills and a mission threshold.
 */
#include "career/PilotRating.h"

int PilotRating::aiLevel(int skill, int kills, int missions)
{
    struct Row {
        int killDivisor;
        int missionDivisor;
        int threshold;
    };
    static const Row rows[11] = {{3, 15, 7}, {3, 12, 5}, {3, 11, 3}, {3, 10, 2}, {3, 9, 2}, {3, 8, 1},
                                 {3, 7, 1},  {2, 6, 0},  {2, 5, 0},  {1, 5, 0},  {1, 4, 0}};
    const int skillClass = skill < 0 ? 0 : (skill > 10 ? 10 : skill);
    const Row& row = rows[skillClass];
    // Both divisions round down: skill 5 with 4 kills and 20 missions scores 4 / 3 + 20 / 8 = 1 +
    // 2 = 3, which gives level 3.
    const int value = kills / row.killDivisor + missions / row.missionDivisor;

    if (value >= 5)
        return 4;
    if (value >= 3)
        return 3;
    if (value == 2)
        return kills >= 1 ? 3 : 2;
    if (kills <= 0)
        return missions > row.threshold ? 2 : 1;
    if (kills == 1)
        return 2;
    return missions > row.threshold ? 3 : 2;
}

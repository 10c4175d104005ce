#pragma once

#include "foundation/Random.h"
#include "foundation/String.h"

class Calendar;

// The war around the player between missions: date steps, simulated missions,
// base moves and invitations, with the rules of rating and names
// that other parts share. No instances: everything is static.
class SquadronSimulator {
public:
    virtual ~SquadronSimulator();

    // Seeded from the clock at start; the war steps and the invitations draw
    // from it and nothing else does. Not saved with the career.
    static zel::Random random;

    // One step of the war: the date moves on 1 to 28 days (not at all outside
    // 1915-1918), squadrons join, other squadrons fly simulated missions while a
    // mission generator exists, some move base, and history advances. With a
    // latest day the step ends on it rather than past it; the days are drawn
    // all the same.
    static void simulateSquadrons(const Calendar* latestDay = nullptr);

    // A new base town, drawn on the database's generator; the player's squadron
    // obeys the map switches. An index outside the squadrons changes nothing.
    static void assignBase(int squadron, bool entente, bool chooseMap);

    // Next invitation check months after the career month; none pending.
    static void progressInvitationDate(int months);
    // True while an invitation waits for the player's answer; on or after the
    // check date it may choose one, or move the date on.
    static bool checkInvitation();
    // The squadron of the player's country that would invite him, -1 none.
    static int chooseInvitation();

    // The squadron's strength by the kills of its five best pilots; 0 for an
    // index outside the squadrons.
    static float squadronRating(int squadron);

    // -1 for an index outside the historical squadrons.
    static int getSquadronId(int historicalSquadron);
    static zel::String makeSquadronName(int squadronId);
    static bool hasProperName(int squadronId);
};

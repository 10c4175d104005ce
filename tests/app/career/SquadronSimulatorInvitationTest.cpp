/*
 * Checks which squadron invites the player into its ranks, when the question is asked and how the
 * next date is put off. Each test builds a small career in the fixture's database and calls static
 * functions of SquadronSimulator, which take no database argument and answer from the records set
 * here. checkInvitation first compares the stored next date with the career month, then either
 * leaves the chosen squadron in invitingSquadron or moves the date on. The random generators are
 * shared and static, so they are seeded before the calls, and a second generator with the same
 * seed shows how many draws were made.
 */
#include "career/SquadronSimulator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CareerRecords.h"
#include "career/Aircraft.h"
#include "career/Database.h"

namespace {

class InvitationTest : public ::testing::Test {
protected:
    // Several tests call this again in mid-body to start over. It replaces the database and
    // reseeds both generators, so indexes that addSquadron returned earlier belong to the
    // discarded career; only player is assigned anew, and it is index 0 each time.
    void SetUp() override
    {
        Aircraft::initNameTable();
        db.reset(new Database());
        db->year = 1917;
        db->month = 5;
        db->day = 20;
        // -2 stands for no squadron in these two fields, while chooseInvitation answers -1 when
        // nobody invites; the two marks are not interchangeable.
        db->invitingSquadron = -2;
        db->lastInvitingSquadron = -2;
        SquadronSimulator::random = zel::Random(31);
        Aircraft::random = zel::Random(32);
        // The player's squadron: generated, French, with the player in slot 0.
        player = addSquadron(101, {0, 0, 0});
        db->playerPilot = db->squadrons[player].roster[0];
    }

    // A squadron of that country whose pilots have these victories; a
    // historical one when an id is given, with lines naming every French type.
    int addSquadron(int country, const std::vector<int>& kills, const std::string& id = "",
                    const std::string& until = "")
    {
        SquadronRecord squadron{};
        squadron.country = static_cast<std::uint16_t>(country);
        squadron.historicalSquadron = -1;
        // A free slot has to be -1, since the 0 left by the initialisation would name the first
        // pilot, who is the player.
        for (std::int32_t& slot : squadron.roster)
            slot = -1;
        // The squadron is pushed only at the end, but its pilots need its index now, so nothing in
        // between may add to db->squadrons.
        const int index = static_cast<int>(db->squadrons.size());
        for (int k : kills) {
            PilotRecord pilot{};
            pilot.alive = 1;
            pilot.squadron = index;
            pilot.country = static_cast<std::uint16_t>(country);
            pilot.kills = static_cast<std::uint16_t>(k);
            pilot.historicalPilot = -1;
            // The pilot's index is the size before the push, so this must come ahead of push_back.
            squadron.roster[squadron.rosterCount++] = static_cast<std::int32_t>(db->pilots.size());
            db->pilots.push_back(pilot);
        }
        if (!id.empty()) {
            HistoricalSquadronRecord historical{};
            setField(historical.name, id);
            setField(historical.idText, id);
            for (std::int32_t& slot : historical.eventLines)
                slot = -1;
            int line = 0;
            for (const char* type : {"nieuport11", "nieuport17", "spad7early", "spad7", "spad13", "nieuport28"}) {
                EventLineRecord record{};
                // With until "19161231" the first text reads "date=19150101 until=19161231
                // aircraft=nieuport11". All six lines carry the same end date, so the unit loses
                // all its types at once; without until they have no end.
                setField(record.text, std::string("date=19150101 ") + (until.empty() ? "" : "until=" + until + " ") +
                                          "aircraft=" + type);
                historical.eventLines[line++] = static_cast<std::int32_t>(db->eventLines.size());
                db->eventLines.push_back(record);
            }
            squadron.historicalSquadron = static_cast<std::int16_t>(db->historicalSquadrons.size());
            db->historicalSquadrons.push_back(historical);
            setField(squadron.idText, id);
        }
        db->squadrons.push_back(squadron);
        return index;
    }

    // This moves two things at once: 8 victories raise the limit for other squadrons from 5 to 18,
    // and also lift the own squadron's rating from 0 to 40 / 14, about 2.9.
    void setPlayerKills(int kills)
    {
        db->pilots[static_cast<std::size_t>(db->playerPilot)].kills = static_cast<std::uint16_t>(kills);
    }

    std::unique_ptr<Database> db;
    int player = -1;
};

TEST_F(InvitationTest, NextDateRollsOverTheYears)
{
    struct Case {
        int year;
        int month;
        int months;
        int nextYear;
        int nextMonth;
        const char* line;
    };
    // Counted from 0, December is month 11, and 11 + 13 = 24 gives two years and month 0, hence
    // January 1918. The third row guards the other edge: 0 + 11 = 11 must stay in December of the
    // same year, where a plain 12 divided by 12 would already turn it.
    const Case cases[] = {
        {1916, 12, 13, 1918, 1, "PROGRESS INVITATION DATE TO 1918/1\n"},
        {1915, 12, 3, 1916, 3, "PROGRESS INVITATION DATE TO 1916/3\n"},
        {1917, 1, 11, 1917, 12, "PROGRESS INVITATION DATE TO 1917/12\n"},
        {1917, 6, 30, 1919, 12, "PROGRESS INVITATION DATE TO 1919/12\n"},
    };
    for (const Case& c : cases) {
        db->year = c.year;
        db->month = c.month;
        // Set to a real index so that the reset to -2 can be seen: moving the date also clears a
        // waiting invitation.
        db->invitingSquadron = 0;
        ::testing::internal::CaptureStderr();
        SquadronSimulator::progressInvitationDate(c.months);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line);
        EXPECT_EQ(db->nextInvitationYear, c.nextYear);
        EXPECT_EQ(db->nextInvitationMonth, c.nextMonth);
        EXPECT_EQ(db->invitingSquadron, -2);
    }
}

// The rating limit is 5 + kills + min(kills, 5); a rating equal to it may
// invite, one victory more may not, and then the player's own squadron wins.
TEST_F(InvitationTest, RatingLimitGrowsWithThePlayersVictories)
{
    struct Case {
        int playerKills;
        std::vector<int> atLimit;  // rating = limit exactly
    };
    // The best pilot counts five times and the second four times, over 14, so {30, 1} gives 150 +
    // 4 = 154. For 8 victories the last term stops at 5, and the limit is 5 + 8 + 5 = 18, not 21.
    const Case cases[] = {
        {0, {14}},      // 70 / 14 = 5
        {3, {30, 1}},   // 154 / 14 = 11
        {5, {42}},      // 210 / 14 = 15
        {8, {48, 3}},   // 252 / 14 = 18
    };
    for (const Case& c : cases) {
        SetUp();
        setPlayerKills(c.playerKills);
        const int candidate = addSquadron(101, c.atLimit);
        EXPECT_EQ(SquadronSimulator::chooseInvitation(), candidate) << c.playerKills;

        SetUp();
        setPlayerKills(c.playerKills);
        std::vector<int> above = c.atLimit;
        // One more victory for the best pilot adds 5 / 14 to the rating; in the first case 75 / 14
        // is about 5.36, just over 5.
        ++above[0];
        addSquadron(101, above);
        EXPECT_EQ(SquadronSimulator::chooseInvitation(), -1) << c.playerKills;
    }
}

// {11, 0} rates 55 / 14, about 3.9, which is within the limit of 5 for a player without victories.
// It therefore loses by rank and is not shut out by the limit.
TEST_F(InvitationTest, NamedSquadronsAndTheirTypesOutrankRating)
{
    // Rating 4 without a name, against rating 0 with one ("Esc 3").
    const int generated = addSquadron(101, {11, 0});
    const int named = addSquadron(101, {0}, "101003");
    EXPECT_EQ(SquadronSimulator::chooseInvitation(), named);

    // A squadron without a proper name that flies every French type beats a
    // better generated one, but not a named one.
    SetUp();
    addSquadron(101, {11, 0});
    // 101500 lies between the French name ranges, so it has no proper name, but the id still makes
    // addSquadron attach the aircraft lines.
    const int flying = addSquadron(101, {0}, "101500");
    EXPECT_EQ(SquadronSimulator::chooseInvitation(), flying);
    (void)generated;
}

TEST_F(InvitationTest, DeclinedSquadronAndOtherCountriesNeverInvite)
{
    // At 15 / 14 it beats the player's own squadron, which rates 0, so only lastInvitingSquadron
    // keeps it out; the second call proves that by clearing the field.
    const int declined = addSquadron(101, {3});
    // Both foreign units have proper names and French types, which would put them ahead of the
    // generated squadron if country did not count.
    addSquadron(501, {3}, "501011");
    addSquadron(102, {3}, "102056");
    db->lastInvitingSquadron = declined;
    EXPECT_EQ(SquadronSimulator::chooseInvitation(), -1);
    db->lastInvitingSquadron = -2;
    EXPECT_EQ(SquadronSimulator::chooseInvitation(), declined);
}

// Try 0 judges the player's own squadron whatever it drew, so a squadron of
// equal score never replaces it; 600 squadron draws are made in any case.
TEST_F(InvitationTest, OwnSquadronIsTheMarkAndEveryTryDraws)
{
    addSquadron(101, {0, 0, 0});  // the same score as the player's own
    addSquadron(501, {0});
    // 31 is the seed SetUp gave the simulator. Three squadrons make each draw run over indexes 0
    // to 2, and equal next values at the end mean that both generators took the same steps.
    zel::Random mirror(31);
    EXPECT_EQ(SquadronSimulator::chooseInvitation(), -1);
    for (int i = 0; i < 600; ++i)
        mirror.getInt(0, 2);
    EXPECT_EQ(SquadronSimulator::random.next(), mirror.next());

    // An own squadron over the limit fails its test; any passing squadron invites.
    SetUp();
    // The victories go to slot 1 because slot 0 is the player, whose own total would raise the
    // limit as well. Here the rating is at least 500 / 14, about 35.7, against a limit of 5.
    db->pilots[static_cast<std::size_t>(db->squadrons[player].roster[1])].kills = 100;
    const int other = addSquadron(101, {0});
    EXPECT_EQ(SquadronSimulator::chooseInvitation(), other);
}

// A unit whose last line has ended (the career is in May 1917) invites nobody,
// and the player's own ended unit is no mark another must beat.
TEST_F(InvitationTest, EndedUnitsInviteNobody)
{
    // Its name would outrank the player's generated squadron, so the answer -1 comes from the end
    // date alone.
    addSquadron(101, {0}, "101003", "19161231");
    EXPECT_EQ(SquadronSimulator::chooseInvitation(), -1);
    const int serving = addSquadron(101, {0}, "101012", "19181111");
    EXPECT_EQ(SquadronSimulator::chooseInvitation(), serving);

    // The generated squadron the player flew in before stands ready.
    SetUp();
    const int own = addSquadron(101, {0, 0, 0}, "101015", "19170101");
    // The player moves into the ended unit, and the squadron from SetUp becomes an ordinary
    // candidate. It wins with rating 0 and no name, although the own unit has one.
    db->playerPilot = db->squadrons[static_cast<std::size_t>(own)].roster[0];
    EXPECT_EQ(SquadronSimulator::chooseInvitation(), player);
}

TEST_F(InvitationTest, CheckAnswersOnlyFromTheMonthOfTheNextDate)
{
    const int candidate = addSquadron(101, {2}, "101012");
    struct Case {
        int nextYear;
        int nextMonth;
        bool due;
    };
    // The year decides before the month: 1916/12 is due in May 1917 although 12 is greater than 5,
    // and 1918/1 is not although 1 is smaller. An equal month is enough.
    const Case cases[] = {{1918, 1, false}, {1917, 6, false}, {1917, 5, true}, {1917, 1, true}, {1916, 12, true}};
    for (const Case& c : cases) {
        db->nextInvitationYear = c.nextYear;
        db->nextInvitationMonth = c.nextMonth;
        // A due case leaves its squadron waiting, and the next call would answer from that instead
        // of choosing again.
        db->invitingSquadron = -2;
        SquadronSimulator::random = zel::Random(5);
        ::testing::internal::CaptureStderr();
        const bool answer = SquadronSimulator::checkInvitation();
        const std::string out = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(answer, c.due) << c.nextYear << "/" << c.nextMonth;
        EXPECT_NE(out.find("NEXT INVITATION: " + std::to_string(c.nextYear) + "/" + std::to_string(c.nextMonth)),
                  std::string::npos);
        EXPECT_EQ(out.find("CURRENT DATE: 1917/5") != std::string::npos, c.due);
        // Before the date is reached the check must leave the generator alone, so its next value
        // is still the first one of seed 5.
        if (!c.due) {
            zel::Random untouched(5);
            EXPECT_EQ(SquadronSimulator::random.next(), untouched.next());
        } else {
            EXPECT_EQ(db->invitingSquadron, candidate);
        }
    }

    // A waiting invitation answers true again, the same squadron, without a draw.
    SquadronSimulator::random = zel::Random(6);
    // The last case above left the candidate waiting, and that is the state these calls start
    // from.
    for (int i = 0; i < 3; ++i) {
        ::testing::internal::CaptureStderr();
        EXPECT_TRUE(SquadronSimulator::checkInvitation());
        const std::string out = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(out.find("CURRENT DATE: "), std::string::npos);
        EXPECT_EQ(db->invitingSquadron, candidate);
    }
    zel::Random untouched(6);
    EXPECT_EQ(SquadronSimulator::random.next(), untouched.next());
}

TEST_F(InvitationTest, NoCandidateMovesTheDateOnOneToFourMonths)
{
    db->nextInvitationYear = 1917;
    db->nextInvitationMonth = 5;
    SquadronSimulator::random = zel::Random(77);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(SquadronSimulator::checkInvitation());
    ::testing::internal::GetCapturedStderr();

    zel::Random mirror(77);
    // The player's squadron is the only one, so the range is 0 to 0, yet all 600 draws still have
    // to be mirrored.
    for (int i = 0; i < 600; ++i)
        mirror.getInt(0, 0);
    // The inner draw comes first and sets the upper bound, 2 to 4; the outer one then picks from 1
    // up to it. An inner 3 allows 1 to 3 months, and 4 months need an inner 4. From May that
    // reaches September at the latest, so the year stays 1917.
    const int months = mirror.getInt(1, mirror.getInt(2, 4));
    EXPECT_EQ(db->nextInvitationYear, 1917);
    EXPECT_EQ(db->nextInvitationMonth, 5 + months);
    EXPECT_EQ(db->invitingSquadron, -2);
    EXPECT_EQ(SquadronSimulator::random.next(), mirror.next());
}

TEST_F(InvitationTest, DamagedCareerInvitesNobody)
{
    struct Case {
        const char* what;
        void (*damage)(Database&);
    };
    // Each row breaks one link of the chain from playerPilot to pilot to squadron; SetUp makes
    // three pilots and one squadron, so 99 and 40 are both out of range.
    const Case cases[] = {
        {"no pilots", [](Database& d) { d.pilots.clear(); }},
        {"player index past the pilots", [](Database& d) { d.playerPilot = 99; }},
        {"negative player index", [](Database& d) { d.playerPilot = -1; }},
        {"player's squadron outside the career", [](Database& d) { d.pilots[0].squadron = 40; }},
        {"no squadrons", [](Database& d) { d.squadrons.clear(); }},
    };
    for (const Case& c : cases) {
        SetUp();
        // A date long past makes the check due, so the refusal comes from the damage. Unlike a
        // search without a candidate, it neither moves the date nor draws a number.
        db->nextInvitationYear = 1915;
        db->nextInvitationMonth = 1;
        c.damage(*db);
        SquadronSimulator::random = zel::Random(9);
        EXPECT_FALSE(SquadronSimulator::checkInvitation()) << c.what;
        EXPECT_EQ(SquadronSimulator::chooseInvitation(), -1) << c.what;
        EXPECT_EQ(db->nextInvitationYear, 1915) << c.what;
        EXPECT_EQ(db->nextInvitationMonth, 1) << c.what;
        EXPECT_EQ(db->invitingSquadron, -2) << c.what;
        zel::Random untouched(9);
        EXPECT_EQ(SquadronSimulator::random.next(), untouched.next()) << c.what;
    }
}

} // namespace

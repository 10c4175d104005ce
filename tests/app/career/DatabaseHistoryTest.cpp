// The advance of history: due event lines join and move aces, dead pilots are
// replaced. Draws are checked against a second generator with the same seed,
// so the order and the number of draws are part of every expectation.
#include "career/Database.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "WorkingFolderFixture.h"
#include "career/HistoricalData.h"
#include "foundation/Random.h"

namespace {

// Expected names and skills are computed from the reference generator, not written down as
// constants, so what matters is that both generators receive the same value.
const unsigned seed = 1234;

// The tests edit the database's records directly. These refer to each other by index: roster slots
// to pilots, pilots to squadrons, aces to their event lines and to their career pilot, with -1 for
// none.
class HistoryTest : public WorkingFolderFixture {
protected:
    // The base class comes first because the name lists are written into its working folder. They
    // are written before the Database is made, since start() clears the records but does not load
    // any lists.
    void SetUp() override
    {
        WorkingFolderFixture::SetUp();
        writeNameLists();
        db.reset(new Database);
        start();
    }

    void TearDown() override
    {
        db.reset();
        WorkingFolderFixture::TearDown();
    }

    // An empty war but for the player's squadron, whose only pilot (index 0,
    // alive) is the player's, and both generators at the same seed.
    void start()
    {
        // Name lists and log levels are not touched here, so a test that changes them keeps the
        // change in its later passes.
        db->squadrons.clear();
        db->pilots.clear();
        db->historicalPilots.clear();
        db->historicalSquadrons.clear();
        db->eventLines.clear();
        // The lists were just emptied, so this squadron and its pilot both get index 0, which the
        // next line relies on.
        addSquadron(102, "102099", 1);
        db->playerPilot = 0;
        // This is the day on which lines with date=19160101 are already due, so many tests never
        // set a date themselves.
        setDate(1916, 1, 1);
        db->random.seed(seed);
        reference.seed(seed);
    }

    void setDate(int year, int month, int day)
    {
        db->year = year;
        db->month = month;
        db->day = day;
    }

    // Living pilots named "S<squadron>P<slot>".
    int addSquadron(std::uint16_t country, const std::string& id, int pilotCount)
    {
        // Value initialisation zeroes kills, missions and flags; only the index fields need an
        // explicit -1, because 0 would point at a real record. The caller must keep pilotCount
        // within the roster array, as nothing here checks it.
        SquadronRecord squadron{};
        setField(squadron.idText, id);
        squadron.country = country;
        squadron.historicalSquadron = -1;
        for (std::int32_t& slot : squadron.roster)
            slot = -1;
        const int index = static_cast<int>(db->squadrons.size());
        for (int p = 0; p < pilotCount; ++p) {
            PilotRecord pilot{};
            setField(pilot.name, "S" + std::to_string(index) + "P" + std::to_string(p));
            pilot.squadron = index;
            pilot.alive = 1;
            pilot.country = country;
            pilot.historicalPilot = -1;
            // The size before the push is the index the new pilot will have, so the slot has to be
            // filled first.
            squadron.roster[p] = static_cast<std::int32_t>(db->pilots.size());
            db->pilots.push_back(pilot);
        }
        squadron.rosterCount = static_cast<std::uint8_t>(pilotCount);
        db->squadrons.push_back(squadron);
        return index;
    }

    // Gives an index into db->pilots for whoever holds the slot now. After advanceHistory that may
    // be someone else, so tests that need the old pilot save the index beforehand.
    int pilotAt(int squadron, int slot) const { return db->squadrons[squadron].roster[slot]; }
    // Clears only the alive flag; the roster still points at the dead pilot until an ace or a
    // replacement takes the slot.
    void kill(int squadron, int slot) { db->pilots[pilotAt(squadron, slot)].alive = 0; }

    // Returns the index of the ace. His lines are appended to the shared list of event lines, and
    // his own array holds their indices in the given order; unused places stay -1. A new ace has
    // joined 0 and no career pilot.
    int addAce(const std::string& name, const std::vector<std::string>& lines)
    {
        HistoricalPilotRecord ace{};
        setField(ace.name, name);
        ace.careerPilot = -1;
        for (std::int32_t& slot : ace.eventLines)
            slot = -1;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EventLineRecord line{};
            setField(line.text, lines[i]);
            ace.eventLines[i] = static_cast<std::int32_t>(db->eventLines.size());
            db->eventLines.push_back(line);
        }
        db->historicalPilots.push_back(ace);
        return static_cast<int>(db->historicalPilots.size() - 1);
    }

    // The line number counts within this ace's own lines and is translated to the shared list.
    // There is no bounds check, so it must name a line that addAce stored.
    bool applied(int ace, int line) const
    {
        return db->eventLines[db->historicalPilots[ace].eventLines[line]].applied == 1;
    }

    int careerPilotOf(int ace) const { return db->historicalPilots[ace].careerPilot; }

    // The name lists of the fixture: three first names and two family names.
    std::string referenceName(const std::string& nation)
    {
        // The family name is drawn before the first name although it is printed last; swapping
        // these two lines would give other names from the same seed.
        const int family = reference.getInt(0, 1);
        const int first = reference.getInt(0, 2);
        return nation + "First" + std::to_string(first) + " " + nation + "Last" + std::to_string(family);
    }

    // Starts from 0 to 9 and gains one point for each 0 drawn from 0 to 3, until another number
    // ends it. Draws of 7, 0, 0, 2 give a skill of 9 and use up four numbers, so the count of
    // draws varies from pilot to pilot.
    int referenceReplacementSkill()
    {
        int skill = reference.getInt(0, 9);
        while (reference.getInt(0, 3) == 0)
            ++skill;
        return skill;
    }

    // Both generators have made the same number of draws.
    void expectInStep() { EXPECT_EQ(db->random.next(), reference.next()) << "the number of draws differs"; }

    std::unique_ptr<Database> db;
    zel::Random reference;
};

TEST_F(HistoryTest, LinesComeDueByTextComparisonWithTheCareerDate)
{
    struct Case {
        const char* date;
        bool due;
    };
    // With the career at 19160510 the comparison runs character by character. "1916" is a prefix
    // and sorts earlier, so it is due; "191605100" is longer and sorts later; an empty date sorts
    // before everything. A line with until but no date never comes due.
    const Case cases[] = {
        {"date=19160510", true},  {"date=19160509", true},  {"date=19160511", false}, {"date=1916", true},
        {"date=1917", false},     {"date=191605100", false}, {"date=", true},        {"DATE=19160101", true},
        {"date=20000101", false}, {"until=19150101", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date);
        start();
        const int squadron = addSquadron(101, "101003", 2);
        // The ace needs a dead pilot's place, so without this even a due line would stay
        // unapplied.
        kill(squadron, 1);
        const int ace = addAce("Georges Guynemer", {std::string(c.date) + " unit=101003"});
        setDate(1916, 5, 10);
        db->advanceHistory();
        EXPECT_EQ(applied(ace, 0), c.due);
        EXPECT_EQ(db->historicalPilots[ace].joined, c.due ? 1 : 0);
        if (c.due) {
            EXPECT_EQ(pilotAt(squadron, 1), careerPilotOf(ace));
        }
    }

    // A value with characters after the eight digits is due from the next day.
    start();
    const int squadron = addSquadron(101, "101003", 2);
    kill(squadron, 1);
    const int ace = addAce("Georges Guynemer", {"date=19160510x unit=101003"});
    setDate(1916, 5, 10);
    db->advanceHistory();
    EXPECT_FALSE(applied(ace, 0));
    kill(squadron, 0);  // the replacements filled the first slot
    // The texts now differ at the eighth digit, where 0 sorts before 1, so the trailing x is never
    // reached.
    setDate(1916, 5, 11);
    db->advanceHistory();
    EXPECT_TRUE(applied(ace, 0));
    EXPECT_EQ(pilotAt(squadron, 0), careerPilotOf(ace));
}

TEST_F(HistoryTest, UnitKeysInAnyCaseButTheSquadronIdExactly)
{
    struct Case {
        const char* line;
        bool joins;
    };
    // Words are separated by spaces, and a doubled space does no harm. A tab does not separate, so
    // that line is a single word with the key date and has no unit. A value ends at a second
    // equals sign, which is why "101003=x" still matches, while a longer or shorter id does not.
    const Case cases[] = {
        {"date=19160101 unit=101003", true},   {"date=19160101 UNIT=101003", true},
        {"date=19160101 Unit=101003=x", true}, {"unit=101003 date=19160101", true},
        {"date=19160101 unit=101003x", false}, {"date=19160101 unit=1010", false},
        {"date=19160101 unit=", false},        {"date=19160101 unit", false},
        {"date=19160101\tunit=101003", false}, {"date=19160101  unit=101003", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        start();
        const int squadron = addSquadron(101, "101003", 1);
        kill(squadron, 0);
        const int ace = addAce("Ace", {c.line});
        db->advanceHistory();
        EXPECT_EQ(applied(ace, 0), c.joins);
        EXPECT_EQ(db->historicalPilots[ace].joined, c.joins ? 1 : 0);
    }
}

TEST_F(HistoryTest, AceWaitsForADeadPilotWhoIsNotThePlayers)
{
    const int squadron = addSquadron(101, "101003", 3);
    // This one line is tried again on each of the three calls below; it stays unapplied until a
    // place is free.
    const int ace = addAce("Georges Guynemer", {"date=19160101 unit=101003 acelevel=1"});
    db->advanceHistory();
    EXPECT_FALSE(applied(ace, 0)) << "only living pilots";
    EXPECT_EQ(db->historicalPilots[ace].careerPilot, -1);

    // The player's pilot, even dead, is never taken: the replacement step
    // gives the player a new pilot instead.
    db->playerPilot = pilotAt(squadron, 0);
    kill(squadron, 0);
    // Four pilots exist at this point: the one from start() and three here. The player's
    // replacement becomes index 4, and the ace later becomes index 5.
    const std::size_t before = db->pilots.size();
    db->advanceHistory();
    EXPECT_FALSE(applied(ace, 0));
    EXPECT_EQ(db->pilots.size(), before + 1);
    EXPECT_EQ(db->playerPilot, static_cast<int>(before));
    EXPECT_EQ(pilotAt(squadron, 0), static_cast<int>(before));

    // Another pilot dies: the ace takes his place before the replacements run.
    kill(squadron, 2);
    // Saved now because the slot will point at the ace after the call.
    const int deadPilot = pilotAt(squadron, 2);
    // Raises the level for this tag so that the message about the join reaches stderr, where the
    // capture picks it up.
    zel::Log::setTagMaxLevel("Database", 5);
    testing::internal::CaptureStderr();
    db->advanceHistory();
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(applied(ace, 0));
    const int career = careerPilotOf(ace);
    EXPECT_EQ(career, static_cast<int>(before) + 1) << "no replacement was made before the ace";
    EXPECT_EQ(static_cast<int>(db->pilots.size()), career + 1);
    EXPECT_EQ(pilotAt(squadron, 2), career);
    EXPECT_EQ(db->pilots[deadPilot].alive, 0) << "the dead keep their record";
    const PilotRecord& pilot = db->pilots[career];
    EXPECT_EQ(textOf(pilot.name), "Georges Guynemer");
    EXPECT_EQ(pilot.squadron, squadron);
    EXPECT_EQ(pilot.alive, 1);
    EXPECT_EQ(pilot.country, 101);
    EXPECT_EQ(pilot.kills, 0);
    EXPECT_EQ(pilot.missions, 0);
    EXPECT_EQ(pilot.fromHistory, 1);
    EXPECT_EQ(pilot.historicalPilot, ace);
    EXPECT_EQ(db->historicalPilots[ace].joined, 1);
    EXPECT_NE(log.find("[Database] Pilot Georges Guynemer joins squadron 101003 with acelevel=1"), std::string::npos)
        << log;
}

TEST_F(HistoryTest, AceSkillByLevelAndPotentialWithItsDraws)
{
    // Names the sequence of draws, not only the range: base and level2 can both give 9 or 10, but
    // base uses two draws and level2 one.
    enum Draw { base, level1, level2 };
    struct Case {
        const char* words;
        Draw draw;
        int skill;  // -1: the drawn skill
    };
    // Only levels 1 and 2 change the draws, and the last acelevel on the line wins. A positive
    // acepotential replaces the drawn skill, zero or less leaves it, and the last one wins there
    // too. 300 ends up as 44 because 256 is lost when it is stored in eight bits.
    const Case cases[] = {
        {"", base, -1},
        {"acelevel=0", base, -1},
        {"acelevel=-3", base, -1},
        {"acelevel=1", level1, -1},
        {"ACELEVEL=1", level1, -1},
        {"acelevel=2", level2, -1},
        {"acelevel=3", base, -1},
        {"acelevel=9", base, -1},
        {"acelevel=abc", base, -1},
        {"acelevel=2 acelevel=1", level1, -1},
        {"acelevel=1 acelevel=2", level2, -1},
        {"acelevel=1 acepotential=13", level1, 13},
        {"acepotential=300", base, 44},
        {"acepotential=0 acelevel=2", level2, -1},
        {"acepotential=-5", base, -1},
        {"acepotential=12 acepotential=0", base, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        start();
        const int squadron = addSquadron(101, "101003", 2);
        // Only one pilot is dead and the ace takes his place, so no replacement adds draws of its
        // own.
        kill(squadron, 0);
        const int ace = addAce("Charles Nungesser", {std::string("date=19160101 unit=101003 ") + c.words});
        db->advanceHistory();
        ASSERT_TRUE(applied(ace, 0));

        referenceName("France");  // drawn, then replaced by the file's name
        int skill = 0;
        if (c.draw == level1) {
            // Three draws: a base of 10 or 11, then the upper bound of a bonus, then the bonus
            // itself. An a of 11 with n 1 and a last draw of 1 gives 12.
            const int a = reference.getInt(10, 11);
            const int n = reference.getInt(0, 1);
            skill = a + reference.getInt(0, n);
        } else if (c.draw == level2) {
            skill = 9 + reference.getInt(0, 1);
        } else {
            const int n = reference.getInt(0, 1);
            skill = 9 + reference.getInt(0, n);
        }
        // Applied after the draws, since a fixed potential does not save any of them and the
        // generators would otherwise fall out of step.
        if (c.skill >= 0)
            skill = c.skill;
        EXPECT_EQ(db->pilots[careerPilotOf(ace)].skill, skill);
        expectInStep();
    }
}

TEST_F(HistoryTest, SkillRangesOverManySeeds)
{
    struct Case {
        const char* words;
        int low;
        int high;
    };
    const Case cases[] = {{"acelevel=1", 10, 12}, {"acelevel=2", 9, 10}, {"", 9, 10}, {"acelevel=5", 9, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        int seen[256] = {};
        // The rarest value is 12 at level 1, which needs three even chances in a row, or one in
        // eight. That is about 25 of 200 seeds, enough to expect each value in the range at least
        // once.
        for (unsigned s = 1; s <= 200; ++s) {
            start();
            // start() has just seeded both generators alike; this reseeds the database alone, so
            // the reference plays no part in this test.
            db->random.seed(s);
            const int squadron = addSquadron(101, "101003", 1);
            kill(squadron, 0);
            const int ace = addAce("Ace", {std::string("date=1916 unit=101003 ") + c.words});
            db->advanceHistory();
            ++seen[db->pilots[careerPilotOf(ace)].skill];
        }
        // Values outside the range must never occur and each value inside it must occur, so a
        // range that is too narrow fails as well.
        for (int skill = 0; skill < 256; ++skill) {
            if (skill < c.low || skill > c.high)
                EXPECT_EQ(seen[skill], 0) << skill;
            else
                EXPECT_GT(seen[skill], 0) << skill;
        }
    }
}

TEST_F(HistoryTest, ReplacementsDrawNameThenSkillInRosterOrder)
{
    const int french = addSquadron(101, "", 4);
    const int unknown = addSquadron(999, "999001", 1);
    const int empty = addSquadron(501, "", 1);
    db->squadrons[empty].rosterCount = 0;  // a slot beyond the count is no roster position
    kill(french, 1);
    kill(french, 3);
    kill(unknown, 0);
    kill(empty, 0);
    // The player sits in the second replaced position on purpose, which puts his new pilot at
    // before + 1.
    db->playerPilot = pilotAt(french, 3);
    const int deadFirst = pilotAt(french, 1);
    // Seven pilots exist here: index 0 from start(), 1 to 4 French, 5 of the unknown country and 6
    // beyond the roster count. The replacements therefore get 7, 8 and 9.
    const std::size_t before = db->pilots.size();

    db->advanceHistory();

    ASSERT_EQ(db->pilots.size(), before + 3);
    struct Expected {
        int squadron;
        int slot;
        std::string nation;
        std::uint16_t country;
    };
    // Squadrons are handled in list order and slots in rising order; the rows must keep that order
    // because the loop below draws from the reference as it goes.
    const Expected expected[] = {{french, 1, "France", 101}, {french, 3, "France", 101},
                                 {unknown, 0, "Germany", 999}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const int index = static_cast<int>(before) + i;
        const PilotRecord& pilot = db->pilots[index];
        EXPECT_EQ(pilotAt(expected[i].squadron, expected[i].slot), index);
        // The name has to be checked before the skill, as each check takes its draws from the
        // reference.
        EXPECT_EQ(textOf(pilot.name), referenceName(expected[i].nation));
        EXPECT_EQ(pilot.skill, referenceReplacementSkill());
        EXPECT_EQ(pilot.squadron, expected[i].squadron);
        EXPECT_EQ(pilot.country, expected[i].country);
        EXPECT_EQ(pilot.alive, 1);
        EXPECT_EQ(pilot.kills + pilot.missions + pilot.fromHistory, 0);
        EXPECT_EQ(pilot.historicalPilot, -1);
    }
    expectInStep();
    EXPECT_EQ(db->playerPilot, static_cast<int>(before) + 1) << "the player goes on as the new pilot";
    EXPECT_EQ(db->pilots[deadFirst].alive, 0);
    EXPECT_EQ(db->pilots[deadFirst].squadron, french);
    EXPECT_EQ(pilotAt(empty, 0), static_cast<int>(before) - 1) << "outside the roster count: not replaced";
}

TEST_F(HistoryTest, UnknownCountriesNameFromTheFallbackLists)
{
    struct Case {
        std::uint16_t country;
        const char* nation;
    };
    // A country without lists of its own falls to England below 500 and to Germany from 500 on;
    // 499 and 500 mark the border. The pilot still keeps the original country number.
    const Case cases[] = {{101, "France"}, {102, "England"}, {103, "USA"},    {501, "Germany"}, {0, "England"},
                          {200, "England"}, {499, "England"}, {500, "Germany"}, {999, "Germany"}, {65535, "Germany"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.country);
        start();
        const int squadron = addSquadron(c.country, "", 1);
        kill(squadron, 0);
        db->advanceHistory();
        EXPECT_EQ(textOf(db->pilots[pilotAt(squadron, 0)].name), referenceName(c.nation));
        // The returned skill is not needed, but its draws are, or the generators would not match
        // in the next check.
        referenceReplacementSkill();
        expectInStep();
    }
}

TEST_F(HistoryTest, EmptyNameListGivesAFixedNameWithoutDrawing)
{
    for (int list : {3, 7}) {
        SCOPED_TRACE(list);
        start();
        const std::string file = list == 3 ? "USA_1st" : "USA_2nd";
        write("Data/Names/" + file + ".txt", "\r\n\r\n");
        // Changing the file on disk does not change a list that is already loaded, so it is read
        // again here. Blank lines do not count, which leaves it with no entries.
        db->nameLists[list].loadFile("Data/Names/" + file + ".txt");
        ASSERT_EQ(db->nameLists[list].getLineCount(), 0);
        const int american = addSquadron(103, "103094", 2);
        kill(american, 0);
        kill(american, 1);
        const int ace = addAce("Frank Luke", {"date=19160101 unit=103094 acelevel=2"});
        testing::internal::CaptureStderr();
        db->advanceHistory();
        const std::string log = testing::internal::GetCapturedStderr();

        EXPECT_EQ(textOf(db->pilots[careerPilotOf(ace)].name), "Frank Luke");
        // The skill is the very first draw: with either list empty, no number is drawn for the
        // name, not even from the list that has entries.
        EXPECT_EQ(9 + reference.getInt(0, 1), db->pilots[careerPilotOf(ace)].skill);
        EXPECT_EQ(textOf(db->pilots[pilotAt(american, 1)].name), Database::unknownPilotName);
        // Only skill draws again, so the fixed name costs nothing here either.
        EXPECT_EQ(db->pilots[pilotAt(american, 1)].skill, referenceReplacementSkill());
        expectInStep();
        EXPECT_NE(log.find(" w "), std::string::npos) << log;
        EXPECT_NE(log.find("Name list Data/Names/" + file + ".txt is empty"), std::string::npos) << log;
    }
}

TEST_F(HistoryTest, MoveExchangesWithTheLastNonHistoricalPilotOfTheSortedRoster)
{
    const int first = addSquadron(101, "101003", 3);
    const int second = addSquadron(101, "101012", 4);
    kill(first, 1);
    // Kills of 5, 0 and 3 make the pilot in slot 1 the last by score, though not the last by slot,
    // so the test can tell sorted order from roster order.
    db->pilots[pilotAt(second, 0)].kills = 5;
    db->pilots[pilotAt(second, 1)].kills = 0;
    db->pilots[pilotAt(second, 2)].kills = 3;
    kill(second, 3);
    // Both indices are taken before the call, because the exchange and the replacement change what
    // the slots hold.
    const int candidate = pilotAt(second, 1);
    const int deadPlayer = pilotAt(second, 3);
    db->playerPilot = deadPlayer;
    const int ace = addAce("Rene Fonck", {"date=19160101 unit=101003", "date=19160201 unit=101012"});
    // Later than both dates, so the join and the move fall due in one call.
    setDate(1916, 3, 1);
    zel::Log::setTagMaxLevel("Database", 5);
    testing::internal::CaptureStderr();
    db->advanceHistory();
    const std::string log = testing::internal::GetCapturedStderr();

    ASSERT_TRUE(applied(ace, 0));
    EXPECT_TRUE(applied(ace, 1)) << "the join of the first line makes the second a move in the same call";
    const int career = careerPilotOf(ace);
    EXPECT_EQ(pilotAt(second, 1), career);
    // The exchange goes both ways: the displaced pilot takes the slot the ace leaves in his first
    // squadron, and neither roster changes size.
    EXPECT_EQ(pilotAt(first, 1), candidate);
    EXPECT_EQ(db->pilots[career].squadron, second);
    EXPECT_EQ(db->pilots[candidate].squadron, first);
    EXPECT_NE(pilotAt(second, 3), deadPlayer) << "the dead player is replaced, not exchanged";
    EXPECT_NE(log.find("[Database] Pilot Rene Fonck moves to squadron 101012"), std::string::npos) << log;
}

TEST_F(HistoryTest, RefusedMoveWaitsAndLaterPullsTheAceBack)
{
    const int first = addSquadron(101, "101003", 3);
    const int second = addSquadron(101, "101012", 3);
    kill(first, 0);
    const int ace = addAce("Rene Dorme", {"date=19160101 unit=101003", "date=19160601 unit=101003",
                                          "date=19170101 unit=101012"});
    struct Step {
        int year, month, day;
        bool applied[3];
        int squadron;
    };
    // The steps share one war, with no restart between them. On 1 June the second line names the
    // squadron the ace is already in, so it stays open. On 1 January it is tried and refused again
    // before the third line moves him. The day after, he is elsewhere, so the open line finally
    // applies and takes him back.
    const Step steps[] = {
        {1916, 1, 1, {true, false, false}, first},
        {1916, 6, 1, {true, false, false}, first},
        {1917, 1, 1, {true, false, true}, second},
        {1917, 1, 2, {true, true, true}, first},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::to_string(step.year) + "-" + std::to_string(step.month) + "-" + std::to_string(step.day));
        setDate(step.year, step.month, step.day);
        db->advanceHistory();
        for (int line = 0; line < 3; ++line)
            EXPECT_EQ(applied(ace, line), step.applied[line]) << "line " << line;
        EXPECT_EQ(db->pilots[careerPilotOf(ace)].squadron, step.squadron);
    }
}

TEST_F(HistoryTest, TwoUnitWordsJoinTheFirstThenMoveToTheSecond)
{
    struct Case {
        bool firstHasSlot;
        int expectedSquadron;  // 1 first, 2 second
        int careerPilots;
    };
    // With a free place in the first squadron, the ace joins there and the second word then moves
    // him. Without one, the first word does nothing and he joins the second squadron directly.
    // Both ways end in the same squadron with one record.
    const Case cases[] = {{true, 2, 1}, {false, 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firstHasSlot);
        start();
        const int first = addSquadron(101, "101003", 2);
        const int second = addSquadron(101, "101012", 2);
        if (c.firstHasSlot)
            kill(first, 0);
        else
            kill(second, 0);
        const std::size_t before = db->pilots.size();
        const int ace = addAce("Ace", {"date=19160101 unit=101003 unit=101012"});
        db->advanceHistory();
        EXPECT_TRUE(applied(ace, 0));
        EXPECT_EQ(db->pilots[careerPilotOf(ace)].squadron, c.expectedSquadron == 1 ? first : second);
        // Replacements carry 0 in this flag, so the sum over the records added by the call counts
        // the ace's records alone.
        int fromHistory = 0;
        for (std::size_t p = before; p < db->pilots.size(); ++p)
            fromHistory += db->pilots[p].fromHistory;
        EXPECT_EQ(fromHistory, c.careerPilots);
    }
}

TEST_F(HistoryTest, TwoSquadronsOfOneIdMakeOneCareerPilot)
{
    const int first = addSquadron(101, "101003", 1);
    const int twin = addSquadron(101, "101003", 1);
    kill(first, 0);
    // Both squadrons have a free place, so a join for each matching id would leave two records of
    // the same ace. The twin's dead pilot gets an ordinary replacement instead.
    kill(twin, 0);
    const int ace = addAce("Ace", {"date=19160101 unit=101003"});
    const std::size_t before = db->pilots.size();
    db->advanceHistory();
    ASSERT_TRUE(applied(ace, 0));
    EXPECT_EQ(pilotAt(first, 0), careerPilotOf(ace));
    int fromHistory = 0;
    for (std::size_t p = before; p < db->pilots.size(); ++p)
        fromHistory += db->pilots[p].fromHistory;
    EXPECT_EQ(fromHistory, 1);
}

TEST_F(HistoryTest, DeadAceStaysInert)
{
    const int first = addSquadron(101, "101003", 2);
    const int second = addSquadron(101, "101012", 2);
    kill(first, 0);
    const int ace = addAce("Ace", {"date=19160101 unit=101003", "date=19160301 unit=101012"});
    db->advanceHistory();
    ASSERT_TRUE(applied(ace, 0));
    // Kills the ace himself, after he has joined. His index is kept in the next line, since the
    // slot passes to his replacement.
    db->pilots[careerPilotOf(ace)].alive = 0;
    const int deadAce = careerPilotOf(ace);
    setDate(1916, 4, 1);
    db->advanceHistory();
    // The line is due by April, but a dead ace is not moved, and it stays unapplied rather than
    // being used up.
    EXPECT_FALSE(applied(ace, 1));
    EXPECT_EQ(db->pilots[deadAce].squadron, first);
    EXPECT_NE(pilotAt(first, 0), deadAce) << "replaced like any dead pilot";
    EXPECT_EQ(db->pilots[pilotAt(second, 0)].fromHistory, 0);
}

TEST_F(HistoryTest, AcesDueTogetherTakeTheDeadPositionsInRecordOrder)
{
    const int squadron = addSquadron(501, "501011", 4);
    // The pilots are killed in the order 3, 1, but the places are given out by slot: the first ace
    // gets 1 and the second gets 3. For the third nobody dead is left, so his line waits.
    kill(squadron, 3);
    kill(squadron, 1);
    const int a = addAce("Manfred von Richthofen", {"date=19160101 unit=501011"});
    const int b = addAce("Kurt Wolff", {"date=19160101 unit=501011"});
    const int c = addAce("Karl Allmenroder", {"date=19160101 unit=501011"});
    db->advanceHistory();
    EXPECT_EQ(pilotAt(squadron, 1), careerPilotOf(a));
    EXPECT_EQ(pilotAt(squadron, 3), careerPilotOf(b));
    EXPECT_FALSE(applied(c, 0));
    EXPECT_EQ(careerPilotOf(c), -1);
}

TEST_F(HistoryTest, LinesReadFromFilesComeDue)
{
    // The lines in these files end with a bare \r, which the loader has to accept as a line end.
    write("Data/Historical/Squadrons/501011.txt", "date=19170101 aircraft=albatrosd3\r");
    write("Data/Historical/Pilots/Manfred von Richthofen.txt",
          "date=19170115 until=19170630 action=transfer unit=501011 acelevel=1 acepotential=14\r"
          "date=19170115 until=19170630 action=skin aircraft=albatrosd3 skin=red\r");
    HistoricalData::load(*db);
    const int squadron = addSquadron(501, "501011", 2);
    // One day before the transfer is due, so the dead pilot gets an ordinary replacement and the
    // ace stays out.
    setDate(1917, 1, 14);
    kill(squadron, 1);
    db->advanceHistory();
    ASSERT_EQ(db->historicalPilots.size(), 1u);
    EXPECT_EQ(db->historicalPilots[0].joined, 0);
    // The first call filled this slot, so it has to be emptied again for the ace to find a place.
    kill(squadron, 1);
    setDate(1917, 1, 15);
    db->advanceHistory();
    ASSERT_EQ(db->historicalPilots[0].joined, 1);
    const PilotRecord& ace = db->pilots[db->historicalPilots[0].careerPilot];
    EXPECT_EQ(textOf(ace.name), "Manfred von Richthofen");
    // Level 1 alone draws 10 to 12, so 14 can come only from acepotential.
    EXPECT_EQ(ace.skill, 14);
    // The squadron file's line takes index 0, and the pilot's two lines follow as 1 and 2.
    EXPECT_EQ(db->eventLines[1].applied, 1);
    EXPECT_EQ(db->eventLines[2].applied, 0) << "a skin line has no unit: it never takes effect";
}

} // namespace

namespace {

TEST_F(HistoryTest, IndicesOutsideTheListsAreSkippedNotFollowed)
{
    const int squadron = addSquadron(101, "101003", 2);
    kill(squadron, 1);
    const int stale = addAce("Stale", {"date=19160101 unit=101003"});
    // Marked as joined, so his line counts as a move, and a move needs a career pilot that index
    // 9999 does not provide.
    db->historicalPilots[stale].joined = 1;
    db->historicalPilots[stale].careerPilot = 9999;
    // Without lines all places are -1, so the bad index written next is the only one to be met. Do
    // not call applied() for this ace, because it would use that index unchecked.
    const int missingLine = addAce("Missing line", {});
    db->historicalPilots[missingLine].eventLines[0] = 12345;
    db->squadrons[squadron].roster[0] = 777;
    // Neither ace can take this place, so the ordinary replacement must fill it, even though the
    // slot before it holds a bad index.
    const int dead = pilotAt(squadron, 1);

    db->advanceHistory();

    EXPECT_FALSE(applied(stale, 0)) << "no career pilot to move";
    EXPECT_EQ(pilotAt(squadron, 0), 777) << "not a pilot: left alone";
    EXPECT_NE(pilotAt(squadron, 1), dead) << "the dead pilot is still replaced";
}

} // namespace

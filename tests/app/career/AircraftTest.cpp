/*
 * Checks which aircraft type is handed out for a side or country in a given month, how many random
 * draws that costs, and the tables of type names and payloads. The draw tests seed the mission
 * generator, run a twin generator from the same seed and use the twin's values to index the
 * expected list. The twin must therefore draw in the same order as the code under test. The table
 * test at the end draws nothing.
 */
#include "career/Aircraft.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "career/MissionGenerator.h"

namespace {

// What the program draws the types from.
zel::Random& draws()
{
    // Asked for anew at every call, because SetUp and generator.reset() destroy the generator that
    // an earlier reference may point into.
    return MissionGenerator::aircraftDraws();
}

// A mission generator whose draws are known: a twin generator with the same
// seed predicts every value, and comparing the two afterwards proves how many
// draws were made.
class AircraftDraws : public ::testing::Test {
protected:
    // Some tests also call this in mid-test to start again at draw zero. The new generator is then
    // built before the assignment destroys the old one.
    void SetUp() override
    {
        generator = std::make_unique<MissionGenerator>();
        // The pointer is raw, so the generator's own random source is freed by hand before the
        // seeded one takes its place.
        delete generator->random;
        generator->random = new zel::Random(seed);
    }

    // The number of draws made so far on the generator (up to the limit).
    int drawsMade(int limit = 2000)
    {
        // Takes one more value from the generator and looks for its position in a fresh replay of
        // the seed: after 3 draws the next value is the replay's fourth, found at i = 3. The call
        // itself moves the generator on by one, so it comes after the last draw a test compares.
        zel::Random replay(seed);
        const std::uint32_t next = generator->random->next();
        for (int i = 0; i < limit; ++i)
            if (replay.next() == next)
                return i;
        // No expected count is negative, so running past the limit fails the comparison.
        return -1;
    }

    static constexpr unsigned seed = 19170406;
    std::unique_ptr<MissionGenerator> generator;
};

struct SideRow {
    bool entente;
    int year, month;
    std::vector<std::string> byDrawnValue;  // one entry: a fixed type, no draw
};

// The position in a list is the drawn value and a repeated name is a weight: for June 1917 the
// values 6, 7 and 8 all give "se5a", 3 chances in 10. Reordering a list changes the expected
// results even when the names stay the same.
const SideRow sideRows[] = {
    {true, 1914, 6, {"nieuport11", "dh2"}},
    {true, 1915, 12, {"nieuport11", "dh2"}},
    {true, 1916, 2, {"nieuport11", "dh2"}},
    {true, 1916, 3, {"nieuport11", "dh2", "nieuport17"}},
    {true, 1916, 5, {"nieuport11", "dh2", "nieuport17"}},
    {true, 1916, 7, {"dh2", "nieuport17"}},
    {true, 1916, 8, {"nieuport17", "spad7early"}},
    {true, 1916, 11, {"soppup", "spad7early"}},
    {true, 1916, 12, {"soppup", "soptriplane"}},
    {true, 1917, 1, {"soppup", "soptriplane"}},
    {true, 1917, 3, {"soppup", "soptriplane", "se5a", "se5a"}},
    {true, 1917, 5, {"soppup", "soptriplane", "se5a", "se5a", "spad7"}},
    {true, 1917, 6, {"sopcamel", "sopcamel", "spad13", "spad13", "soppup", "soptriplane", "se5a", "se5a", "se5a", "spad7"}},
    {true, 1917, 12, {"nieuport28", "sopcamel", "se5a", "spad13"}},
    {true, 1918, 1, {"nieuport28", "sopcamel", "se5a", "spad13"}},
    {true, 1918, 2, {"nieuport28", "sopcamel", "sopcamel", "spad13", "se5a", "sopdolphin"}},
    {true, 1925, 4, {"nieuport28", "sopcamel", "sopcamel", "spad13", "se5a", "sopdolphin"}},
    {false, 1915, 7, {"fokkere3"}},
    {false, 1916, 4, {"fokkere3"}},
    {false, 1916, 5, {"fokkere3", "fokkere3", "halberstadtd2"}},
    {false, 1916, 9, {"fokkere3", "halberstadtd2", "halberstadtd2"}},
    {false, 1916, 10, {"halberstadtd2", "albatrosd2"}},
    {false, 1916, 11, {"albatrosd2"}},
    {false, 1917, 1, {"albatrosd2late", "albatrosd2"}},
    {false, 1917, 2, {"albatrosd2late"}},
    {false, 1917, 3, {"albatrosd2late", "albatrosd3"}},
    {false, 1917, 6, {"albatrosd3"}},
    {false, 1917, 7, {"albatrosd5"}},
    {false, 1917, 8, {"pfalzd3a", "albatrosd5"}},
    {false, 1917, 9, {"pfalzd3a", "albatrosd5", "fokkerdr1"}},
    {false, 1917, 11, {"pfalzd3a", "pfalzd3a", "albatrosd5", "fokkerdr1", "fokkerdr1", "fokkerdr1", "fokkerdr1",
                       "fokkerdr1", "fokkerdr1", "fokkerdr1"}},
    {false, 1918, 4, {"fokkerdr1"}},
    {false, 1918, 6, {"fokkerd7"}},
    {false, 1918, 7, {"fokkerd7", "fokkerd7f", "pfalzd12"}},
    {false, 1918, 12, {"fokkerd8", "fokkerd7f", "pfalzd12"}},
    {false, 1925, 1, {"fokkerd8"}},
};

TEST_F(AircraftDraws, EachRowDrawsOnceOrNotAtAll)
{
    // Each row starts from the seed again, since drawsMade has moved the generator past the twin.
    for (const SideRow& row : sideRows) {
        SetUp();
        zel::Random twin(seed);
        const int rounds = 40;
        for (int i = 0; i < rounds; ++i) {
            const zel::String type = Aircraft::randomTypeForSide(row.entente, row.year, row.month, 1 + i % 28, draws());
            const int size = static_cast<int>(row.byDrawnValue.size());
            // A list of one leaves the twin untouched, just as the code under test must leave its
            // generator; a needless draw there shows up in the count below.
            const std::string expected = size == 1 ? row.byDrawnValue[0] : row.byDrawnValue[twin.getInt(0, size - 1)];
            ASSERT_EQ(type.getText(), expected) << row.year << "-" << row.month << " entente " << row.entente;
        }
        EXPECT_EQ(drawsMade(), row.byDrawnValue.size() == 1 ? 0 : rounds) << row.year << "-" << row.month;
    }
}

TEST_F(AircraftDraws, TheDayChangesNothing)
{
    std::vector<std::string> first;
    for (int i = 0; i < 20; ++i)
        first.push_back(Aircraft::randomTypeForSide(true, 1917, 6, 1, draws()).getText());
    // Back to the same seed, so the day is the only difference between the two runs of 20.
    SetUp();
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(Aircraft::randomTypeForSide(true, 1917, 6, 30, draws()).getText(), first[i]);
}

TEST_F(AircraftDraws, OwnGeneratorOnlyWithoutMissionGenerator)
{
    // Both start at 77, so equal next values further down mean that the module's generator was not
    // used while a mission generator existed.
    Aircraft::random.seed(77);
    zel::Random twin(77);
    Aircraft::randomTypeForSide(true, 1917, 6, 1, draws());
    EXPECT_EQ(drawsMade(), 1);
    EXPECT_EQ(Aircraft::random.next(), twin.next()) << "the module's generator moved";

    // With the mission generator gone, the draw has to come from Aircraft::random.
    generator.reset();
    ASSERT_EQ(MissionGenerator::instance, nullptr);
    Aircraft::random.seed(77);
    const std::string type = Aircraft::randomTypeForSide(true, 1917, 3, 1, draws()).getText();
    zel::Random expected(77);
    const char* const march[] = {"soppup", "soptriplane", "se5a", "se5a"};
    EXPECT_EQ(type, march[expected.getInt(0, 3)]);
    // Equal only if the call made exactly one draw, the one the twin made through getInt.
    EXPECT_EQ(Aircraft::random.next(), expected.next());
}

TEST_F(AircraftDraws, BritainAndGermanyTakeTheFirstDraw)
{
    zel::Random twin(seed);
    const char* const entente[] = {"sopcamel", "sopcamel", "spad13", "spad13", "soppup",
                                   "soptriplane", "se5a", "se5a", "se5a", "spad7"};
    EXPECT_EQ(Aircraft::randomTypeForCountry(102, 1917, 6, 1, draws()).getText(), entente[twin.getInt(0, 9)]);
    const char* const german[] = {"pfalzd3a", "albatrosd5", "fokkerdr1"};
    // The same twin goes on to its second value here, so the two calls must stay in this order. A
    // total of 2 shows that neither country turned down its first offer.
    EXPECT_EQ(Aircraft::randomTypeForCountry(501, 1917, 9, 1, draws()).getText(), german[twin.getInt(0, 2)]);
    EXPECT_EQ(drawsMade(), 2);
}

TEST_F(AircraftDraws, AmericaIn1916NeverSucceedsAndKeepsTheLastDraw)
{
    const zel::String type = Aircraft::randomTypeForCountry(103, 1916, 6, 1, draws());
    EXPECT_EQ(drawsMade(), 400);
    // The last five tries are back at June 1916.
    zel::Random twin(seed);
    // Skips the 399 rejected draws, so that the twin's next value is the 400th, whose type is
    // returned although it never fitted the country.
    for (int i = 0; i < 399; ++i)
        twin.next();
    const char* const june[] = {"dh2", "nieuport17"};
    EXPECT_EQ(type.getText(), june[twin.getInt(0, 1)]);
}

TEST_F(AircraftDraws, FranceIn1917StepsBackUntilAFrenchType)
{
    const zel::String type = Aircraft::randomTypeForCountry(101, 1917, 1, 1, draws());
    // 200 tries at January 1917 and 25 at December 1916 offer only British
    // types; November and October offer "spad7early" on an odd draw, and from
    // September every offer is French.
    zel::Random twin(seed);
    for (int i = 0; i < 225; ++i)
        twin.next();
    // Holds when none of the 50 draws for November and October is odd: 225 + 50 are used up and
    // the first September offer, draw 276, is taken. An odd value at j = 3 would give 228.
    int expectedDraws = 276;
    for (int j = 1; j <= 50; ++j)
        if (twin.getInt(0, 1) == 1) {
            expectedDraws = 225 + j;
            break;
        }
    EXPECT_EQ(drawsMade(), expectedDraws);
    // At 276 the type depends on the September draw, so only the count is checked.
    if (expectedDraws <= 275) {
        EXPECT_EQ(type, "spad7early");
    }
}

TEST(AircraftTest, Tables)
{
    // The tables are static and may already be filled by other code in the process; emptying them
    // makes the lookup before building meaningful.
    Aircraft::typeIds.clear();
    Aircraft::displayNames.clear();
    Aircraft::ententeFlags.clear();
    EXPECT_EQ(Aircraft::getDisplayName("sopcamel"), "sopcamel") << "before the tables are built";

    Aircraft::initNameTable();
    Aircraft::initNameTable();  // building twice must not duplicate entries
    // The three tables run in parallel by index. These size checks stop the test before the fixed
    // indices below could reach past the end.
    ASSERT_EQ(Aircraft::typeIds.size(), 24u);
    ASSERT_EQ(Aircraft::displayNames.size(), 24u);
    ASSERT_EQ(Aircraft::ententeFlags.size(), 24u);
    EXPECT_EQ(Aircraft::typeIds[0], "dh2");
    EXPECT_EQ(Aircraft::typeIds[11], "sopdolphin");
    EXPECT_EQ(Aircraft::typeIds[12], "fokkere3");
    EXPECT_EQ(Aircraft::typeIds[21], "pfalzd12");
    EXPECT_EQ(Aircraft::typeIds[22], "fokkerd7f");
    EXPECT_EQ(Aircraft::typeIds[23], "fokkerd8");
    for (std::size_t i = 0; i < 24; ++i)
        EXPECT_EQ(Aircraft::ententeFlags[i], i < 12) << i;

    struct Name { const char* id; const char* display; };
    // Ids match exactly, case included; whatever is not an id, even a display name or an empty
    // string, comes back unchanged.
    const Name names[] = {{"sopcamel", "Sopwith Camel"}, {"spad7", "SPAD VII Late"},
                          {"albatrosd5", "Albatros D. Va"}, {"fokkerd8", "Fokker D. VIII"},
                          {"Sopcamel", "Sopcamel"}, {"Sopwith Camel", "Sopwith Camel"}, {"", ""}};
    for (const Name& n : names)
        EXPECT_EQ(Aircraft::getDisplayName(n.id), n.display) << n.id;

    // Four types get payload "2" and the other twenty "0". Unknown ids also get "0", as the
    // differently cased "SE5a" shows.
    const std::set<std::string> heavy = {"se5a", "sopcamel", "spad13", "sopdolphin"};
    for (const zel::String& id : Aircraft::typeIds)
        EXPECT_EQ(Aircraft::getPayloadId(id), heavy.count(id.getText()) ? "2" : "0") << id.getText();
    EXPECT_EQ(Aircraft::getPayloadId("SE5a"), "0");
    EXPECT_EQ(Aircraft::getPayloadId("Sopwith Camel"), "0");
}

} // namespace

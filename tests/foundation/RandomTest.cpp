/*
 * Compares zel::Random output for output with std::mt19937 and works out the expected range
 * results from the same reference outputs. In those tests the two generators advance in step, so a
 * call that consumed too many or too few outputs would upset the comparisons after it. Seed 0 and
 * default construction instead add the tick count to a mixing value that is handed from one
 * seeding to the next. RandomTimeSeeding pins the ticks to make this predictable. Two tests start
 * separate programs, because differences between process starts cannot be seen within one process.
 */
#include "foundation/Random.h"

#include "foundation/TickSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/ProgramOutput.h"

namespace {

constexpr std::uint32_t fixedTick = 123456u;

std::uint32_t fixedTicks() { return fixedTick; }

// Replaces the tick source for one test at a time and takes the fixed one out again afterwards, so
// that tests after it do not run on pinned ticks.
class RandomTimeSeeding : public ::testing::Test {
protected:
    void SetUp() override { zel::TickSource::set(&fixedTicks); }
    void TearDown() override { zel::TickSource::set(nullptr); }
};

// Gives the value that a generator seeded with this seed hands on as the mixing value when it is
// reseeded with 0 before any draw.
std::uint32_t firstOutput(std::uint32_t seed)
{
    std::mt19937 reference(seed);
    return reference();
}

TEST(Random, MatchesReferenceForSeeds)
{
    // Past two regenerations (624-word state), including the 625th draw.
    const std::uint32_t seeds[] = {1u, 2u, 42u, 5489u, 0x7fffffffu, 0x80000000u, 0xfffffffeu, 0xffffffffu};
    // Seed 0 is missing on purpose, since it asks for time seeding and has no fixed sequence. The
    // large seeds cover the top bit and the end of the range.
    for (std::uint32_t seed : seeds) {
        SCOPED_TRACE(seed);
        zel::Random generator(seed);
        std::mt19937 reference(seed);
        for (int i = 0; i < 1500; ++i)
            ASSERT_EQ(generator.next(), reference()) << "draw " << i;
    }
}

TEST(Random, TenThousandthOutputOfDefaultReferenceSeed)
{
    zel::Random generator(5489u);
    std::uint32_t value = 0;
    for (int i = 0; i < 10000; ++i)
        value = generator.next();
    // The C++ standard names this value as the 10000th output of a default mt19937, whose seed is
    // 5489. It therefore checks the sequence without relying on the library's own generator.
    EXPECT_EQ(value, 4123659995u);
}

TEST(Random, ReseedRestartsTheSequence)
{
    zel::Random generator(99u);
    // After 700 draws the generator stands 76 outputs into its second block. Reseeding must reset
    // this position along with the state, or the new sequence would start in the middle.
    for (int i = 0; i < 700; ++i)
        generator.next();
    generator.seed(31337u);
    std::mt19937 reference(31337u);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(generator.next(), reference()) << "draw " << i;
}

TEST(Random, SameSeedSameRangeResults)
{
    zel::Random a(777u);
    zel::Random b(777u);
    // The kinds of draw are mixed, so both generators must also agree on how many outputs each
    // kind takes.
    for (int i = 0; i < 500; ++i) {
        ASSERT_EQ(a.getInt(-100, 100), b.getInt(-100, 100));
        ASSERT_EQ(a.getFloat(0.0f, 10.0f), b.getFloat(0.0f, 10.0f));
        ASSERT_EQ(a.getBool(), b.getBool());
    }
}

// The order of the steps matters: each seeding with 0 uses the mixing value left by the one before
// and leaves a new one for the next.
TEST_F(RandomTimeSeeding, ReseedWithZeroUsesTicksPlusMixingValue)
{
    // Reseeding a seeded generator with 0 draws the next mixing value from its
    // current state: here the first output of seed 7.
    zel::Random primer(7u);
    // This puts a known mixing value in place, the first output of seed 7. Without it the result
    // would depend on which tests had seeded by time before.
    primer.seed(0u);

    zel::Random second(9u);
    second.seed(0u);
    // The sum is taken in 32 bits and wraps on overflow, which the generator has to do in the same
    // way.
    std::mt19937 reference(fixedTick + firstOutput(7u));
    for (int i = 0; i < 700; ++i)
        ASSERT_EQ(second.next(), reference()) << "draw " << i;

    // That reseed left the first output of seed 9 as the mixing value.
    zel::Random third(11u);
    third.seed(0u);
    std::mt19937 nextReference(fixedTick + firstOutput(9u));
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(third.next(), nextReference());
}

TEST_F(RandomTimeSeeding, ConstructorsWithoutSeedUseTheTickCount)
{
    struct Case {
        const char* name;
        bool explicitZero;
    };
    const Case cases[] = {{"Random()", false}, {"Random(0)", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Primed anew for each case, because a generator seeded by time in the first case may have
        // changed the shared mixing value.
        zel::Random primer(7u);
        primer.seed(0u);
        zel::Random generator = c.explicitZero ? zel::Random(0u) : zel::Random();
        std::mt19937 reference(fixedTick + firstOutput(7u));
        for (int i = 0; i < 700; ++i)
            ASSERT_EQ(generator.next(), reference()) << "draw " << i;
    }
}

// With the ticks pinned only the mixing value can tell the three apart, so each construction has
// to change it.
TEST_F(RandomTimeSeeding, GeneratorsMadeInTheSameMillisecondDiffer)
{
    zel::Random a;
    zel::Random b;
    zel::Random c;
    std::uint32_t first[] = {a.next(), b.next(), c.next()};
    EXPECT_NE(first[0], first[1]);
    EXPECT_NE(first[1], first[2]);
    EXPECT_NE(first[0], first[2]);
}

// The tick count tells little between starts: a start makes its generators in
// its first milliseconds. Starts whose every tick is pinned to one value
// still draw apart, in generators made by static initialisers before main as
// in those made later.
TEST(Random, TimeSeededGeneratorsOfStartsWithTheSameTicksDiffer)
{
    const int starts = 24;
    // One map for each place where the generators are made, from the drawn text to the start that
    // drew it. Draws are compared between starts, but not between the two places.
    std::map<std::string, int> startOf[2];
    for (int start = 0; start < starts; ++start) {
        const testsupport::ProgramOutput run = testsupport::runProgram(FIRST_DRAWS, {});
        // The exit status is checked before the output is read, so a program that broke down is
        // reported as that and not as a parsing failure.
        ASSERT_TRUE(run.endedWithZero()) << "start " << start << " ended with status " << run.status;
        std::istringstream words(run.output);
        int pinned = 0;
        std::string draws[2];
        ASSERT_TRUE(words >> pinned >> draws[0] >> draws[1]) << run.output;
        // The program reports whether its ticks were pinned. Without the pin, differing ticks
        // alone could make the draws differ and the test would show nothing.
        ASSERT_EQ(pinned, 1);
        for (int made = 0; made < 2; ++made) {
            SCOPED_TRACE(made == 0 ? "made before main" : "made in main");
            // emplace() does not overwrite an existing key. It returns false and the earlier
            // entry, whose start number then appears in the message.
            const auto earlier = startOf[made].emplace(draws[made], start);
            EXPECT_TRUE(earlier.second) << "start " << start << " drew as start " << earlier.first->second;
        }
    }
}

// A kept mission's mark is drawn from the fresh value: a source that throws
// ended the window at the briefing of every continued career.
TEST(Random, FreshValuesDifferWhereTheSystemHasNoRandomSource)
{
    // One set for all starts and both values of each, so 16 values must differ, within a start as
    // well as between starts.
    std::set<std::string> seen;
    for (int start = 0; start < 8; ++start) {
        const testsupport::ProgramOutput run = testsupport::runProgram(FRESH_VALUES_WITHOUT_SOURCE, {});
        // An exception that nobody catches ends the program abnormally, so this check also covers
        // a source that throws.
        ASSERT_TRUE(run.endedWithZero()) << "start " << start << " ended with status " << run.status;
        std::istringstream words(run.output);
        std::string values[2];
        ASSERT_TRUE(words >> values[0] >> values[1]) << run.output;
        for (const std::string& value : values)
            EXPECT_TRUE(seen.insert(value).second) << "start " << start << " drew " << value << " again";
    }
}

TEST(Random, GetIntFollowsReferenceModulo)
{
    struct Case {
        int low;
        int high;
    };
    // Swapped bounds mean the same range as ordered ones. The widest range holds 2^32 values, a
    // count that does not fit in 32 bits.
    const Case cases[] = {
        {1, 5},
        {5, 1},
        {-5, 5},
        {3, 3},
        {0, INT_MAX},
        {INT_MIN, -1},
        {INT_MIN, 0},
        {-1, INT_MAX},
        {INT_MAX, INT_MIN + 1},
        {INT_MIN, INT_MAX},
        {INT_MAX, INT_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.low << ".." << c.high);
        // The bounds are widened to 64 bits first, since INT_MAX - INT_MIN + 1 would overflow an
        // int.
        std::int64_t lo = std::min(c.low, c.high);
        std::int64_t hi = std::max(c.low, c.high);
        std::uint64_t count = static_cast<std::uint64_t>(hi - lo + 1);
        zel::Random generator(2024u);
        std::mt19937 reference(2024u);
        for (int i = 0; i < 700; ++i) {
            // For the bounds 5 and 1, lo is 1 and count is 5, so an output of 7 gives 1 + 7 % 5 =
            // 3. With the full range the modulo leaves the output as it is.
            std::int64_t expected = lo + static_cast<std::int64_t>(reference() % count);
            int value = generator.getInt(c.low, c.high);
            ASSERT_EQ(value, expected) << "draw " << i;
        }
    }
}

TEST(Random, GetIntSmallRangeHitsBothEnds)
{
    zel::Random generator(5u);
    bool seen[11] = {};
    for (int i = 0; i < 2000; ++i) {
        int value = generator.getInt(-5, 5);
        // These two checks must come before the array access, because a value outside the range
        // would write outside seen.
        ASSERT_GE(value, -5);
        ASSERT_LE(value, 5);
        seen[value + 5] = true;
    }
    for (int i = 0; i < 11; ++i)
        EXPECT_TRUE(seen[i]) << i - 5;
}

TEST(Random, GetUIntFollowsReferenceModulo)
{
    struct Case {
        unsigned low;
        unsigned high;
    };
    const Case cases[] = {
        {0u, 9u},
        {10u, 10u},
        {0u, UINT_MAX},
        {1u, UINT_MAX},
        {0x80000000u, UINT_MAX},
        // No swap: the count wraps to 0 and low + output wraps too.
        {5u, 4u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.low << ".." << c.high);
        // For the bounds 5 and 4 the 64-bit arithmetic gives 4 - 5 + 1 = 0, and 0 to UINT_MAX also
        // ends at 0 once the mask cuts off 2^32. In both cases 0 stands for all 2^32 values and
        // avoids a modulo by zero.
        std::uint64_t count = (static_cast<std::uint64_t>(c.high) - c.low + 1u) & 0xffffffffu;
        if (count == 0)
            count = 1ull << 32;
        zel::Random generator(8u);
        std::mt19937 reference(8u);
        for (int i = 0; i < 700; ++i) {
            // The sum is formed in 64 bits and then cut to 32: a low of 5 plus the output
            // 0xffffffff gives 4.
            auto expected = static_cast<std::uint32_t>(c.low + reference() % count);
            ASSERT_EQ(generator.getUInt(c.low, c.high), expected) << "draw " << i;
        }
    }
}

// Ranges with a single value could be answered without drawing, but they must still use up one
// output. Otherwise the draws after them would depend on the bounds, and a seed would no longer
// repeat a sequence.
TEST(Random, EveryDrawAdvancesByOneOutput)
{
    zel::Random generator(3u);
    std::mt19937 reference(3u);
    EXPECT_EQ(generator.getInt(3, 3), 3);
    reference();
    generator.getFloat(2.0f, 2.0f);
    reference();
    generator.getBool();
    reference();
    generator.getDouble(0.0, 1.0);
    reference();
    generator.getUInt(4u, 4u);
    reference();
    generator.getUnit();
    reference();
    // This is the seventh output on both sides, so it matches only if the six calls before it
    // advanced by six in total.
    EXPECT_EQ(generator.next(), reference());
}

TEST(Random, GetBoolIsTrueForOddOutputs)
{
    zel::Random generator(12u);
    std::mt19937 reference(12u);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(generator.getBool(), (reference() & 1u) == 1u) << "draw " << i;
}

TEST(Random, FloatingPointRanges)
{
    struct Case {
        float low;
        float high;
    };
    // Reversed bounds are not swapped: for 5 and -3 an output of 0 gives 5, and larger outputs
    // move down towards -3.
    const Case cases[] = {{0.0f, 1.0f}, {2.0f, 2.0f}, {-3.5f, 7.25f}, {5.0f, -3.0f}, {100.0f, 100.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.low << ".." << c.high);
        zel::Random generator(64u);
        std::mt19937 reference(64u);
        for (int i = 0; i < 700; ++i) {
            double unit = static_cast<double>(reference()) / 4294967296.0;
            // The arithmetic is done in double and rounded to float only at the end. Doing it in
            // float would change the last digits and fail the exact comparison.
            auto expected = static_cast<float>(c.low + unit * (static_cast<double>(c.high) - c.low));
            float value = generator.getFloat(c.low, c.high);
            ASSERT_EQ(value, expected) << "draw " << i;
            ASSERT_GE(value, std::min(c.low, c.high));
            // The upper bound is allowed. The unit value stays below 1, but for the range 0 to 1
            // the largest output gives 1 - 2^-32, which rounds to 1.0f.
            ASSERT_LE(value, std::max(c.low, c.high));
        }
    }
}

TEST(Random, DoubleAndUnitRanges)
{
    zel::Random generator(65u);
    std::mt19937 reference(65u);
    for (int i = 0; i < 700; ++i) {
        std::uint32_t output = reference();
        // getDouble() scales by 2^32 - 1 where getUnit() divides by 2^32, so its largest output
        // lands at the upper bound or right beside it. The reciprocal is multiplied in the same
        // order as expected, because dividing could round differently.
        double expected = -2.0 + (static_cast<double>(output) * (1.0 / 4294967295.0)) * 6.0;
        ASSERT_EQ(generator.getDouble(-2.0, 4.0), expected) << "draw " << i;
        double unit = generator.getUnit();
        ASSERT_EQ(unit, static_cast<double>(reference()) / 4294967296.0);
        ASSERT_LT(unit, 1.0);
    }
}

// Peeked outputs are the next draws, also when the peek reaches past the end
// of a block; skipping draws them, next() goes on after them.
TEST(Random, PeekShowsTheNextDrawsAcrossBlocks)
{
    struct Case {
        int drawnBefore;
        std::uint32_t peeked;
        std::uint32_t skipped;
    };
    // A block holds 624 outputs, so 624 and 1248 are the borders. After 623 draws a peek of two
    // takes the last output of one block and the first of the next, and after 1230 draws 18 of the
    // 40 are left in the second block. Skipping 0 shows that a peek alone draws nothing.
    const Case cases[] = {
        {0, 1, 1},
        {0, zel::Random::lookahead, zel::Random::lookahead},
        {600, zel::Random::lookahead, 30},  // straddles the first regeneration
        {623, 2, 1},
        {624, 5, 0},
        {1247, zel::Random::lookahead, zel::Random::lookahead},
        {1230, 40, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.drawnBefore << " drawn, " << c.peeked << " peeked");
        zel::Random generator(4357u);
        std::mt19937 reference(4357u);
        for (int i = 0; i < c.drawnBefore; ++i)
            ASSERT_EQ(generator.next(), reference());
        const std::uint32_t* ahead = generator.peek(c.peeked);
        // The reference runs ahead by the whole peek, so its outputs are stored. Once the loop
        // after skip() has drawn the rest, both generators stand at the same place again.
        std::vector<std::uint32_t> expected;
        for (std::uint32_t i = 0; i < c.peeked; ++i)
            expected.push_back(reference());
        for (std::uint32_t i = 0; i < c.peeked; ++i)
            ASSERT_EQ(ahead[i], expected[i]) << "output " << i;
        generator.skip(c.skipped);
        for (std::uint32_t i = c.skipped; i < c.peeked; ++i)
            ASSERT_EQ(generator.next(), expected[i]) << "output " << i;
        // A second peek that needs a new block keeps the outputs not drawn yet.
        for (int round = 0; round < 40; ++round) {
            const std::uint32_t* again = generator.peek(zel::Random::lookahead);
            // Copied out before skip(), so the test does not depend on how long the peeked pointer
            // stays valid.
            const std::uint32_t first = again[0];
            // Only half of each peek is drawn, so consecutive peeks overlap. The reference matches
            // this with one compared output and lookahead / 2 - 1 dropped ones.
            generator.skip(zel::Random::lookahead / 2);
            ASSERT_EQ(first, reference()) << "round " << round;
            for (std::uint32_t i = 1; i < zel::Random::lookahead / 2; ++i)
                reference();
        }
        // 700 draws are more than a block, so next() must also regenerate correctly after all the
        // peeking.
        for (int i = 0; i < 700; ++i)
            ASSERT_EQ(generator.next(), reference()) << "draw " << i;
    }
}

TEST(Random, CopiesAndReseedsDropPeekedOutputs)
{
    zel::Random generator(21u);
    generator.peek(zel::Random::lookahead);
    generator.skip(10);
    // The copy is taken while peeked outputs are still undrawn. Both generators must go on with
    // the eleventh output, neither repeating the ten skipped nor jumping past the peeked ones.
    zel::Random copy = generator;
    std::mt19937 reference(21u);
    reference.discard(10);
    // Drawing from both in turn shows that they share no state, and 1300 draws carry them over the
    // borders at 624 and 1248.
    for (int i = 0; i < 1300; ++i) {
        const std::uint32_t expected = reference();
        ASSERT_EQ(copy.next(), expected) << "draw " << i;
        ASSERT_EQ(generator.next(), expected) << "draw " << i;
    }
    // Peeked outputs of the old seed are waiting when seed() is called. If they were kept, the
    // first draws would still come from seed 21.
    generator.peek(zel::Random::lookahead);
    generator.seed(22u);
    std::mt19937 reseeded(22u);
    for (int i = 0; i < 700; ++i)
        ASSERT_EQ(generator.next(), reseeded()) << "draw " << i;
}

} // namespace

/*
 * Runs the horizontal runner one update at a time over a flat row of ground and checks its state,
 * speed, fuel, score and started sounds after each step. The fixture makes the runner, fills its
 * tank and flies its jetpack on a clock the test sets, while contacts come either from real
 * movement through the raster or from calling the collision handlers directly. States are compared
 * as bare numbers: 0 is a new runner, 1 running, 17 a jump, 25 thrown by a spring, 49 defeated and
 * 73 flying on the jetpack. Preferences and sounds have to be in place before a runner is made,
 * and a test clock has to be set after the sounds.
 */
#include "figures/GameFigureHorizontalRunner.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "figures/GameFigureSimple.h"
#include "level/LevelObject.h"
#include "FigureTestSupport.h"

namespace {

using figuretest::Level;
using figuretest::ScriptedController;
using figuretest::ThingTile;
using figuretest::where;
using Runner = zel::GameFigureHorizontalRunner;
using Sounds = std::vector<std::string>;

// These must match the entries of Runner::soundNames letter for letter, since started() answers
// with names from that list. It also answers in the order of that list, not in the order of
// playing, so an expectation with two sounds has to follow it.
const std::string coin = "Sounds/coin.wav";
const std::string falling = "Sounds/falling.wav";
const std::string hit = "Sounds/hit.wav";
const std::string jetpack = "Sounds/jetpack.wav";
const std::string spring = "Sounds/spring.wav";
const std::string hardHit = "Sounds/hardhit.wav";
const std::string killerHit = "Sounds/killerhit.wav";
const std::string crowd = "Sounds/crowdcheers.wav";

// Ground: row 5 of 48-pixel fields, its top at y 240. A runner of half size
// 10 standing at y 228 has its feet 2 pixels above it, so the first fall
// step of 2 lands.
constexpr float groundY = 228.0f;

// A runner made by a test is a local of the test body, so it is gone before the raster, the sounds
// and the preferences it was made with.
class RunnerTest : public testing::Test {
protected:
    // Fields -2 to 90 cover x from -96 to 4368. A runner starting at 100 and running at 5.4 per
    // update has ground for about 790 updates.
    RunnerTest() { level.row(5, -2, 90, 0x1); }

    // The runner as the game sets it up: preferences first, since the runner
    // reads them when it is made; the sounds registered before that too.
    std::unique_ptr<Runner> makeRunner(bool player, bool soundOn, int bestScore = 0, float x = 100.0f,
                                       float y = groundY)
    {
        // The board stays for the whole test, so a later runner made with the sound off is still
        // listened to: its silence then comes from the preference, not from a missing board.
        if (soundOn)
            prepareSounds();
        prefs.set("optionsSound", soundOn ? "1" : "0");
        prefs.set("bestScore", std::to_string(bestScore));
        auto runner = std::make_unique<Runner>(&level.raster);
        // Mask 0x301 marks the player. It is set after construction, and without it the runner
        // queues no score events and gets no cheers.
        if (player)
            runner->getLevelObject()->setTypeMask(0x301);
        Level::body(*runner, x, y);
        return runner;
    }

    // Starting the sound device installs SDL's clock: a test's own clock
    // comes after it.
    void prepareSounds()
    {
        // Making a second board would break the first one's successor: the new board is built
        // before the old one is destroyed, and the old destructor clears all sounds and destroys
        // the platform.
        if (board)
            return;
        board = std::make_unique<figuretest::SoundBoard>(
            std::vector<std::string>(Runner::soundNames, Runner::soundNames + Runner::soundCount));
        EXPECT_TRUE(board->allLoaded());
    }

    // Asking also uses the sounds up. The board mixes 4096 bytes per call and each WAV holds only
    // two stereo frames, so a second call reports only what started in between.
    Sounds started() { return board ? board->started() : Sounds{}; }

    // Fuel comes from a collectable fuel can: the tank is full at once.
    void fillTank(Runner& runner)
    {
        // Value 0 keeps the can from adding to the score, so filling the tank leaves score and
        // events as they were.
        ThingTile can(&level.raster, 0x1004, 0);
        runner.onCollisionWithTile(&can, true);
        // A failed ASSERT in a helper leaves only the helper; the calling test runs on.
        ASSERT_EQ(runner.getFuel(), 100.0f);
    }

    // A full tank and up held: the first update takes off on the jetpack.
    void takeOffOnJetpack(Runner& runner, ScriptedController& controller)
    {
        // The tank has to be full before the update, because up with an empty tank gives a plain
        // jump, state 17. The take-off itself burns nothing.
        fillTank(runner);
        runner.controller = &controller;
        controller.hold(0, -1);
        runner.update();
        ASSERT_EQ(runner.state, 73);
    }

    // `ms` counts from the start of the clock, not from the step before, and `sounds` says whether
    // the jetpack sound must start in that very update.
    struct JetpackStep {
        std::uint32_t ms;
        bool up;
        bool sounds;
    };

    // A player's runner with a full tank on a clock of the test's own that
    // reads `start` when the runner is made; each step is one update at its
    // time since then.
    void flyJetpack(std::uint32_t start, const std::vector<JetpackStep>& steps)
    {
        // Done ahead of makeRunner(), which would otherwise create the board after the test's
        // clock is set and put SDL's clock in its place. The later call finds the board and
        // returns at once.
        prepareSounds();
        leveltest::SetClock clock(start);
        auto runner = makeRunner(true, true);
        fillTank(*runner);
        ScriptedController controller(runner.get());
        runner->controller = &controller;
        for (const JetpackStep& step : steps) {
            leveltest::SetClock::at(start + step.ms);
            controller.hold(0, step.up ? -1.0f : 0.0f);
            runner->update();
            // Releasing up does not end the flight by itself; the state stays 73 while the runner
            // is in the air.
            ASSERT_EQ(runner->state, 73) << step.ms;
            // Asked at each step, silent ones included, so that a sound from one step has finished
            // before the next is judged.
            EXPECT_EQ(started(), step.sounds ? Sounds{jetpack} : Sounds{}) << "at " << step.ms << " ms";
        }
    }

    // Members are destroyed in reverse order: the level first, then the sounds and the platform,
    // and last the preferences, which are blanked while their temporary folder still exists.
    figuretest::UserPreferences prefs;
    std::unique_ptr<figuretest::SoundBoard> board;
    Level level;
};

// High above the ground, one update both changes the state and moves the runner: speed 2 down
// takes y from -400 to -398, and 2.7 forward takes x from 100 to 102.7.
TEST_F(RunnerTest, ANewRunnerTurnsToRunningAndFallsWithNothingBelow)
{
    auto runner = std::make_unique<Runner>(&level.raster);
    Level::body(*runner, 100, -400);
    EXPECT_EQ(runner->state, 0);
    runner->update();
    EXPECT_EQ(runner->state, 1);
    EXPECT_FLOAT_EQ(runner->getSpeedY(), 2.0f);
    EXPECT_FLOAT_EQ(runner->getSpeedX(), 2.7f);
    EXPECT_FLOAT_EQ(where(*runner).globalPixelPositionY, -398.0f);
    EXPECT_FLOAT_EQ(where(*runner).globalPixelPositionX, 102.7f);
    // Without a controller there is no input.
    EXPECT_EQ(runner->getExtraValue7(), 0.0f);
}

TEST_F(RunnerTest, OnFlatGroundTheSpeedGrowsToItsLimitAndTheStateTimeCountsTheDistance)
{
    // After the first step each speed is nine tenths of the last plus 0.9: 2.7 gives 2.43 + 0.9 =
    // 3.33. The seventh would be about 5.65 and is held at 5.4.
    auto runner = makeRunner(false, false);
    const float expected[] = {2.7f, 3.33f, 3.897f, 4.4073f, 4.86657f, 5.279913f, 5.4f, 5.4f, 5.4f};
    float distance = 0.0f;
    for (float speed : expected) {
        const float x = where(*runner).globalPixelPositionX;
        runner->update();
        EXPECT_NEAR(runner->getSpeedX(), speed, 1e-5);
        EXPECT_EQ(runner->state, 1);
        // The fall is blocked by the ground in each update, which takes the vertical speed back to
        // 0 and leaves y unchanged.
        EXPECT_EQ(runner->getSpeedY(), 0.0f);
        EXPECT_NEAR(where(*runner).globalPixelPositionX - x, speed, 1e-4);
        EXPECT_EQ(where(*runner).globalPixelPositionY, groundY);
        distance += speed;
    }
    // While running, the state time adds up pixels travelled, not updates: these nine steps make
    // about 40.68.
    EXPECT_NEAR(runner->stateTime, distance, 1e-3);
}

TEST_F(RunnerTest, AJumpNeedsUpReleasedBeforeTheNext)
{
    auto runner = makeRunner(false, false);
    ScriptedController controller(runner.get());
    runner->controller = &controller;
    controller.hold(0, -1);
    runner->update();
    EXPECT_EQ(runner->state, 17);
    EXPECT_FLOAT_EQ(runner->getSpeedY(), -11.0f);
    EXPECT_FLOAT_EQ(runner->getExtraValue7(), -1.0f);
    // While rising with up held the climb slows by 0.7 per update.
    runner->update();
    EXPECT_FLOAT_EQ(runner->getSpeedY(), -10.3f);

    // The bound keeps a runner that never lands from hanging the test; the assertion after the
    // loop then reports it.
    int updates = 0;
    while (runner->state != 1 && updates++ < 200)
        runner->update();
    ASSERT_EQ(runner->state, 1) << "never landed";
    for (int i = 0; i < 5; ++i) {
        runner->update();
        EXPECT_EQ(runner->state, 1) << "jumped again with up still held, update " << i;
    }
    // Setting the axis is not enough. The runner has to see up released in an update of its own
    // before the next press counts as a jump.
    controller.hold(0, 0);
    runner->update();
    EXPECT_EQ(runner->state, 1);
    controller.hold(0, -1);
    runner->update();
    EXPECT_EQ(runner->state, 17);
    EXPECT_FLOAT_EQ(runner->getSpeedY(), -11.0f);
}

TEST_F(RunnerTest, TheJetpackBurnsHalfAUnitPerThrustAndLandingWithLittleLeftEmptiesIt)
{
    auto runner = makeRunner(false, false);
    ScriptedController controller(runner.get());
    takeOffOnJetpack(*runner, controller);
    EXPECT_EQ(runner->getFuel(), 100.0f);
    // Thirty thrusts at 0.5 burn 15 and leave 85. By then the climb has settled at about -5.59 per
    // update.
    for (int i = 1; i <= 30; ++i) {
        runner->update();
        EXPECT_FLOAT_EQ(runner->getFuel(), 100.0f - 0.5f * i);
    }
    // The climb settles where thrust and gravity balance.
    EXPECT_NEAR(runner->getSpeedY(), -1.51f / 0.27f, 1e-3);

    // Down again with 85 left: the tank keeps it, and up starts the jetpack
    // once more, since a jetpack start does not latch the jump.
    controller.hold(0, 0);
    int updates = 0;
    while (runner->state != 1 && updates++ < 400)
        runner->update();
    ASSERT_EQ(runner->state, 1);
    EXPECT_EQ(runner->getFuel(), 85.0f);
    controller.hold(0, -1);
    runner->update();
    EXPECT_EQ(runner->state, 73);

    // The second take-off was free again, so 140 thrusts burn 70 of the 85 and leave 15. Landing
    // with 15 empties the tank, while landing with 85 left it alone.
    for (int i = 0; i < 140; ++i)
        runner->update();
    EXPECT_FLOAT_EQ(runner->getFuel(), 15.0f);
    controller.hold(0, 0);
    updates = 0;
    while (runner->state != 1 && updates++ < 400)
        runner->update();
    ASSERT_EQ(runner->state, 1);
    EXPECT_EQ(runner->getFuel(), 0.0f);
    controller.hold(0, -1);
    runner->update();
    EXPECT_EQ(runner->state, 17) << "no fuel: a plain jump";
}

TEST_F(RunnerTest, AFullTankGivesTwoHundredThrustsAndTheNextEndsTheFlight)
{
    auto runner = makeRunner(false, false);
    ScriptedController controller(runner.get());
    takeOffOnJetpack(*runner, controller);
    int thrusts = 0;
    while (runner->state == 73 && thrusts < 300) {
        runner->update();
        ++thrusts;
    }
    // 200 thrusts bring the fuel from 100 to exactly 0 and the runner is still flying; the 201st
    // takes it to -0.5 and ends the flight. Fuel can therefore be slightly negative, and code
    // reading it must not expect 0 as the floor.
    EXPECT_EQ(thrusts, 201);
    EXPECT_EQ(runner->state, 17);
    EXPECT_EQ(runner->getFuel(), -0.5f);
    // Never above the world's ceiling by more than one step.
    EXPECT_GT(where(*runner).globalPixelPositionY, -670.0f - 12.0f);
}

TEST_F(RunnerTest, TheJetpackSoundsAtMostOncePer800MsAndAtOnceAfterARelease)
{
    // The pause must be longer than 800 ms: 2816 is exactly 800 after the sound at 2016 and stays
    // silent, 2817 sounds. The release at 2900 lifts the wait, so 2916 sounds only 99 ms after the
    // last one.
    flyJetpack(50000, {
        {2000, true, false}, // the take-off: no thrust yet
        {2016, true, true},
        {2032, true, false},
        {2816, true, false},
        {2817, true, true},
        {2900, false, false},
        {2916, true, true}, // released once: sounds at once
        {2932, true, false},
    });
}

// A release in the first second marks "a second ago" before the clock's
// start: that must not wrap around and silence the jetpack.
TEST_F(RunnerTest, AReleaseInTheFirstSecondDoesNotSilenceTheJetpack)
{
    // The release at 300 puts the mark at -700, so at 900 it is 1600 ms old and the jetpack
    // sounds. After that the usual wait holds again, and 1701 is 801 ms later.
    flyJetpack(7000, {
        {100, true, false},
        {300, false, false},
        {900, true, true},
        {916, true, false},
        {1701, true, true},
    });
}

// `scoredFirst` and `scoredSecond` are the points of two contacts with the same tile, which keeps
// the value it has grown to.
struct CoinCase {
    int value;
    int properties;
    int scoredFirst;
    int scoredSecond;
    int fuelAfter;
    Sounds sounds;
};

// A growing coin below 500 gains 50 before it is scored: 449 pays 499, then 549, because 499 is
// still below the limit. 480 pays 530 and then 530 again, and 500 does not grow at all.
TEST_F(RunnerTest, CollectablesScoreTheirValueAndGrowingCoinsGrowFirst)
{
    const std::vector<CoinCase> cases = {
        {480, 0x4004, 530, 530, 0, {coin}},
        {449, 0x4004, 499, 549, 0, {coin}},
        {500, 0x4004, 500, 500, 0, {coin}},
        {25, 0x4, 25, 25, 0, {}},
        {0, 0x1004, 0, 0, 100, {}},
        // Fuel without the collectable bit is not picked up.
        {30, 0x1000, 0, 0, 0, {}},
    };
    for (const CoinCase& c : cases) {
        SCOPED_TRACE(c.value);
        auto runner = makeRunner(true, true);
        ThingTile thing(&level.raster, c.properties, c.value);
        runner->onCollisionWithTile(&thing, true);
        EXPECT_EQ(runner->score, c.scoredFirst);
        EXPECT_EQ(started(), c.sounds);
        runner->onCollisionWithTile(&thing, false);
        EXPECT_EQ(runner->score, c.scoredFirst + c.scoredSecond);
        EXPECT_EQ(runner->getFuel(), static_cast<float>(c.fuelAfter));
        std::vector<int> events;
        // Draining the queue checks the order of the events too. A contact worth nothing must
        // leave no event, so only positive points are expected.
        while (runner->getScoreEventCount() > 0)
            events.push_back(runner->takeScoreEvent());
        std::vector<int> expected;
        for (int points : {c.scoredFirst, c.scoredSecond})
            if (points > 0)
                expected.push_back(points);
        EXPECT_EQ(events, expected);
        // Drops the sound of the second contact, which would otherwise be counted in the next
        // case, as all cases share one board.
        started();
    }
}

// The coin reaches 6 pixels each way and the runner 10, so they meet once the runner's x passes
// 144. Thirty updates carry it to about 254, well beyond the coin.
TEST_F(RunnerTest, ACoinOnTheWayIsPickedUpOnceAndLeavesTheLevel)
{
    auto runner = makeRunner(true, false);
    ThingTile coinTile(&level.raster, 0x4, 40, 6.0f);
    coinTile.setPosition(160, groundY);
    for (int i = 0; i < 30; ++i)
        runner->update();
    EXPECT_GT(where(*runner).globalPixelPositionX, 200.0f);
    EXPECT_EQ(runner->score, 40);
    EXPECT_EQ(runner->getScoreEventCount(), 1);
    EXPECT_FALSE(coinTile.getLevelObject()->isPlaced());
}

TEST_F(RunnerTest, ASpringThrowsTheRunnerUpAndScoresOnlyOnTheFirstContact)
{
    // The runner's feet start at 210 and the spring's top is at 213, so the first fall step of 2
    // stops short and the contact comes in a later update.
    auto runner = makeRunner(true, true, 0, 100, 200);
    ThingTile springTile(&level.raster, 0x2001, 5, 12.0f);
    springTile.setPosition(112, 225);
    int updates = 0;
    while (runner->state != 25 && updates++ < 10)
        runner->update();
    ASSERT_EQ(runner->state, 25);
    EXPECT_EQ(runner->getSpeedY(), -17.0f) << "a spring's push survives the blocked step";
    EXPECT_EQ(runner->score, 5);
    EXPECT_EQ(started(), Sounds{spring});
    const float y = where(*runner).globalPixelPositionY;
    // The push takes effect in the next update: it slows by 0.6 first and then moves the runner by
    // the full 16.4.
    runner->update();
    EXPECT_FLOAT_EQ(runner->getSpeedY(), -16.4f);
    EXPECT_FLOAT_EQ(where(*runner).globalPixelPositionY, y - 16.4f);

    // Thrown again while still sprung: no points.
    runner->stateTime = 7;
    // The state is already 25, yet the contact restarts it: the state time goes from 7 back to 0
    // and the speed back to -17.
    runner->onCollisionWithTile(&springTile, false);
    EXPECT_EQ(runner->getSpeedY(), -17.0f);
    EXPECT_EQ(runner->stateTime, 0.0f);
    EXPECT_EQ(runner->score, 5);
    EXPECT_EQ(runner->getScoreEventCount(), 1);
    EXPECT_EQ(started(), Sounds{spring});

    // A defeated runner is beyond the spring's reach: no throw, no sound and no way back to life.
    runner->state = 49;
    runner->onCollisionWithTile(&springTile, false);
    EXPECT_EQ(runner->state, 49);
    EXPECT_EQ(started(), Sounds{});
}

// y grows downwards, so a positive `runnerLowerBy` puts the runner beneath the other figure.
// `eventsQueued` is read from the runner's own queue.
struct MeetingCase {
    const char* name;
    float runnerLowerBy;
    bool runnerIsPlayer;
    bool otherIsPlayer;
    int runnerScore;
    int otherScore;
    int otherState;
    int runnerStateAfter;
    int otherStateAfter;
    int runnerScoreAfter;
    int otherScoreAfter;
    int eventsQueued;
    Sounds sounds;
};

// The runner loses only when it is more than 10 lower; at exactly 10, level or above, the other
// figure does. A winning player gains the loser's worth, 9700 + 300 = 10000, and the sound follows
// the new total: 10000 still gives the plain hit, 10001 the hard one and 20007 the killer hit. A
// defeated player adds the falling sound.
TEST_F(RunnerTest, WhoeverIsComeDownOnIsDefeated)
{
    // The runner is worth 300, the other figure 7.
    const std::vector<MeetingCase> cases = {
        {"lower by 11: the runner falls", 11, true, false, 0, 0, 1, 49, 1, 0, 0, 0, {falling}},
        {"lower by 11, the other is the player", 11, false, true, 0, 9700, 1, 49, 1, 0, 10000, 0, {hit}},
        {"lower by 11, both players", 11, true, true, 0, 9701, 1, 49, 1, 0, 10001, 1, {falling, hardHit}},
        {"lower by 10: the other falls", 10, true, false, 20000, 0, 1, 1, 49, 20007, 0, 1, {killerHit}},
        {"level: the other falls", 0, false, true, 0, 0, 1, 1, 49, 0, 0, 0, {falling}},
        {"above, a player stomping", -30, true, false, 10, 0, 17, 1, 49, 17, 0, 1, {hit}},
        {"the other was defeated already", 0, true, false, 0, 0, 49, 1, 49, 0, 0, 0, {}},
    };
    for (const MeetingCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto runner = makeRunner(c.runnerIsPlayer, true);
        runner->state = 1;
        runner->score = c.runnerScore;
        runner->scoreValue = 300;
        zel::GameFigureSimple other(&level.raster);
        other.scoreValue = 7;
        other.score = c.otherScore;
        other.state = c.otherState;
        if (c.otherIsPlayer)
            other.getLevelObject()->setTypeMask(0x301);
        other.getLevelObject()->setPosition(100, 100);
        runner->getLevelObject()->setPosition(100, 100 + c.runnerLowerBy);
        // No update runs between placing the two and this call, so gravity cannot shift the height
        // difference under test.
        runner->onCollisionWithFigure(&other, true);
        EXPECT_EQ(runner->state, c.runnerStateAfter);
        EXPECT_EQ(other.state, c.otherStateAfter);
        EXPECT_EQ(runner->score, c.runnerScoreAfter);
        EXPECT_EQ(other.score, c.otherScoreAfter);
        EXPECT_EQ(runner->getScoreEventCount(), c.eventsQueued);
        EXPECT_EQ(started(), c.sounds);
        // A defeated runner is not defeated twice.
        if (c.runnerStateAfter == 49) {
            runner->onCollisionWithFigure(&other, false);
            EXPECT_EQ(other.score, c.otherScoreAfter);
            EXPECT_EQ(started(), Sounds{});
        }
    }
}

// `stopped` concerns the speed only. The position is blocked in all cases, but a plain wall leaves
// the runner its forward speed.
struct WallCase {
    const char* name;
    int properties;
    bool hurtByWalls;
    int state;
    bool stopped;
    Sounds sounds;
};

TEST_F(RunnerTest, ADeadlyWallStopsTheRunnerAndDefeatsItWhenWallsHurt)
{
    const std::vector<WallCase> cases = {
        {"deadly wall", 0x11, true, 49, true, {falling}},
        {"deadly wall, walls harmless", 0x11, false, 1, true, {}},
        {"plain wall: keeps pushing", 0x1, true, 1, false, {}},
    };
    for (const WallCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto runner = makeRunner(true, true);
        runner->setHurtByWalls(c.hurtByWalls);
        zel::LevelObject& wall = level.objectAt(122, groundY, 10, c.properties);
        runner->update();
        EXPECT_EQ(where(*runner).globalPixelPositionX, 100.0f) << "blocked";
        EXPECT_EQ(runner->state, c.state);
        if (c.stopped)
            EXPECT_EQ(runner->getSpeedX(), 0.0f);
        else
            EXPECT_FLOAT_EQ(runner->getSpeedX(), 2.7f);
        EXPECT_EQ(started(), c.sounds);
        // The level keeps its objects until the test ends, so the wall is moved far away or it
        // would also block the runner of the next case.
        wall.setPosition(-1000, -1000);
    }
}

TEST_F(RunnerTest, ADefeatedRunnerFallsThroughEverythingAndLandingDoesNotRaiseIt)
{
    auto runner = makeRunner(true, false);
    // Someone comes down on the runner in the very step that lands it.
    zel::GameFigureSimple stomper(&level.raster);
    Level::body(stomper, 100, 210);
    // The stomper is 18 pixels higher, more than the 10 that decide a meeting. Landing in this
    // same update must not set the state back to 1.
    runner->update();
    EXPECT_EQ(runner->state, 49);
    EXPECT_EQ(runner->stateTime, 3.0f);

    const float speeds[] = {0.8f, 1.6f, 2.4f};
    for (float speed : speeds) {
        const zel::Location before = where(*runner);
        runner->update();
        EXPECT_FLOAT_EQ(runner->getSpeedY(), speed);
        EXPECT_FLOAT_EQ(where(*runner).globalPixelPositionY, before.globalPixelPositionY + speed);
    }
    // The fall gains 0.8 per update and is capped at 9, which it reaches at the twelfth update.
    // The ground row ends at 288, so a y beyond 300 is below it.
    for (int i = 0; i < 40; ++i)
        runner->update();
    EXPECT_EQ(runner->getSpeedY(), 9.0f);
    EXPECT_GT(where(*runner).globalPixelPositionY, 300.0f) << "fell through the ground";
    EXPECT_EQ(runner->state, 49);
}

struct CrowdCase {
    int score;
    int best;
    bool soundOn;
    bool player;
    bool cheers;
};

// The score must beat both the stored best and 100: with no best score 100 stays silent and 101
// cheers, and a tie at 150 is not enough.
TEST_F(RunnerTest, TheCrowdCheersOnceARunWhenThePlayerPassesTheBestScore)
{
    const std::vector<CrowdCase> cases = {
        {150, 120, true, true, true},   {100, 0, true, true, false},   {101, 0, true, true, true},
        {150, 150, true, true, false},  {150, 120, false, true, false}, {150, 120, true, false, false},
    };
    for (const CrowdCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.score) + " over " + std::to_string(c.best));
        // At y -400 there is nothing to touch, so the cheer is the only sound these updates could
        // start.
        auto runner = makeRunner(c.player, c.soundOn, c.best, 100, -400);
        runner->score = c.score;
        runner->update();
        EXPECT_EQ(started(), c.cheers ? Sounds{crowd} : Sounds{});
        runner->update();
        EXPECT_EQ(started(), Sounds{}) << "cheered twice";
        // The reset allows the cheer again and moves the runner back to the origin, so it needs
        // its place above the level anew.
        runner->reset();
        Level::body(*runner, 100, -400);
        EXPECT_EQ(runner->score, c.score) << "reset keeps the score";
        runner->update();
        EXPECT_EQ(started(), c.cheers ? Sounds{crowd} : Sounds{}) << "after the reset";
    }
}

TEST_F(RunnerTest, ScoreEventsQueueForThePlayerOnly)
{
    auto runner = makeRunner(false, false);
    EXPECT_EQ(runner->takeScoreEvent(), 0) << "an empty queue answers 0";
    runner->addScoreEvent(50);
    EXPECT_EQ(runner->getScoreEventCount(), 0);

    runner->getLevelObject()->setTypeMask(0x301);
    // Zero and negative points are refused, which leaves 50, 20 and 30, taken in the order they
    // were added. The 30 is still waiting when the queue is cleared.
    for (int points : {50, 0, -5, 20, 30})
        runner->addScoreEvent(points);
    EXPECT_EQ(runner->getScoreEventCount(), 3);
    EXPECT_EQ(runner->takeScoreEvent(), 50);
    EXPECT_EQ(runner->takeScoreEvent(), 20);
    runner->clearScoreEvents();
    EXPECT_EQ(runner->getScoreEventCount(), 0);
    EXPECT_EQ(runner->takeScoreEvent(), 0);
}

TEST_F(RunnerTest, ResetStartsARunAndReadsThePreferencesAgain)
{
    auto runner = makeRunner(true, true, 500, 100, -400);
    ThingTile can(&level.raster, 0x1004, 9);
    // One contact gives both fuel and 9 points: the reset has to empty the tank but keep the score
    // and its waiting event.
    runner->onCollisionWithTile(&can, true);
    runner->setHealth(40);
    for (int i = 0; i < 3; ++i)
        runner->update();
    // The two halves part ways at the reset: the number goes back to 0 while the value 2.5 stays.
    runner->setUserData(5, 2.5f);

    // Written before the reset, which reads them. The best score drops from 500 to 5 as well,
    // since a score of 200 would stay silent under the old best and prove nothing about the sound
    // switch.
    prefs.set("optionsSound", "0");
    prefs.set("bestScore", "5");
    runner->reset();
    EXPECT_EQ(runner->state, 0);
    EXPECT_EQ(runner->getSpeedX(), 0.0f);
    EXPECT_EQ(runner->getSpeedY(), 0.0f);
    EXPECT_EQ(runner->getFuel(), 0.0f);
    EXPECT_EQ(runner->getUserData(), 0);
    EXPECT_EQ(runner->getUserValue(), 2.5f);
    EXPECT_EQ(runner->getHealth(), 40.0f);
    EXPECT_EQ(runner->score, 9);
    EXPECT_EQ(runner->getScoreEventCount(), 1);
    EXPECT_EQ(where(*runner).globalPixelPositionX, 0.0f);
    // The sound switch was read again: no cheer for a score past the best.
    runner->score = 200;
    Level::body(*runner, 100, -400);
    runner->update();
    EXPECT_EQ(started(), Sounds{});
}

struct CornerCase {
    float x;
    float y;
    bool inCorner;
};

// In a window 1024 wide the corner takes the last 79 pixels, so x counts from 945 on, and y counts
// below 80. A y above the window's edge, such as -5, is still inside.
TEST(RunnerCornerTest, TheTopRightCornerIsKeptForThePauseButton)
{
    const CornerCase cases[] = {
        {945, 79, true}, {944, 79, false}, {945, 80, false}, {1023, 0, true}, {0, 0, false}, {945, -5, true},
    };
    for (const CornerCase& c : cases)
        EXPECT_EQ(Runner::inPauseCorner(c.x, c.y, 1024), c.inCorner) << c.x << ", " << c.y;
}

} // namespace

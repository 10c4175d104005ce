/*
 * Covers the player that keeps a list of sound names and plays them by index through SoundHandler.
 * An entry leads to whatever the registry holds under its name at the time of the call, so sounds
 * can be cleared or reloaded beneath the player. The tests add names, hold the audio thread, and
 * then judge by the mixed samples or by the state of the registered sounds. Switching the player
 * off and emptying its list are checked as well.
 */
#include "platform/SoundPlayer.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Sound.h"
#include "platform/SoundHandler.h"
#include "platform/SoundTestSupport.h"
#include "support/ScopedWorkingFolder.h"
#include "support/WavWriter.h"

namespace {

using platformtest::framesOf;
using platformtest::stereoFrames;
using testsupport::wavBytes;
using Frames = std::vector<std::pair<int, int>>;

// Both singletons outlive a test unless deleted, so each test ends by taking them down.
class SoundPlayerTest : public platformtest::SoundTestBase {
protected:
    void SetUp() override
    {
        SoundTestBase::SetUp();
        inFolder = std::make_unique<testsupport::ScopedWorkingFolder>(folder.path);
        // Two frames of 800 and one of -400; at the player's half volume beep is heard as 400.
        writeWav("beep.wav", wavBytes(44100, 16, 2, stereoFrames({{800, 800}, {800, 800}})));
        writeWav("boop.wav", wavBytes(44100, 16, 2, stereoFrames({{-400, -400}})));
    }
    void TearDown() override
    {
        // The player goes before the registry in which it looks up its sounds.
        delete zel::SoundPlayer::getInstance();
        delete zel::SoundHandler::getInstance();
        inFolder.reset();
        SoundTestBase::TearDown();
    }

    std::unique_ptr<testsupport::ScopedWorkingFolder> inFolder;
};

TEST_F(SoundPlayerTest, AddingLoadsOnlyWhatTheRegistryLacks)
{
    // Registered beforehand, so that the first addSound finds it and must neither load nor replace
    // it.
    zel::Sound* known = zel::SoundHandler::loadSound("beep", 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(zel::SoundPlayer::addSound("beep", 0), 0);
    EXPECT_EQ(zel::SoundPlayer::addSound("boop", 0), 1);
    // The empty name fails, yet takes index 2, so the indexes handed out stay in step with the
    // calls.
    EXPECT_EQ(zel::SoundPlayer::addSound("", 0), 2);
    EXPECT_EQ(zel::SoundPlayer::addSound("nothing", 0), 3);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(zel::SoundHandler::getSound("beep"), known);
    EXPECT_EQ(said.find("Created sound beep"), std::string::npos);
    EXPECT_NE(said.find("[SoundPlayer] Created sound boop\n"), std::string::npos) << said;
    EXPECT_NE(said.find("[SoundPlayer] Unable to getSound \n"), std::string::npos) << said;
    // A missing file is still registered, so it counts as created.
    EXPECT_NE(said.find("[SoundPlayer] Created sound nothing\n"), std::string::npos) << said;
}

TEST_F(SoundPlayerTest, PlaysAtHalfVolumeAndLoopsOnlyOnce)
{
    zel::SoundPlayer::addSound("beep", 0);
    zel::SoundPlayer::addSound("", 0);
    holdAudioThread();

    // Two one-shot records overlap: 800 * 0.5 twice makes 800 again. The third frame is silence,
    // because both ended after two frames.
    zel::SoundPlayer::play(0, false);
    zel::SoundPlayer::play(0, false); // overlapping second instance
    EXPECT_EQ(framesOf(mix(12)), (Frames{{800, 800}, {800, 800}, {0, 0}}));

    // Looped playing starts a single record, hence 400 and not 800.
    zel::SoundPlayer::play(0, true);
    zel::SoundPlayer::play(0, true); // already playing: not started twice
    EXPECT_EQ(framesOf(mix(12)), (Frames{{400, 400}, {400, 400}, {400, 400}}));

    // The record sounds through one more pass before it is gone, so mix(8) comes before the check.
    zel::SoundPlayer::stop(0);
    mix(8);
    EXPECT_FALSE(zel::SoundHandler::getSound("beep")->isPlaying());

    // Indexes outside the list and empty entries are ignored.
    for (int index : {-1, 1, 2, 1000}) {
        zel::SoundPlayer::play(index, false);
        zel::SoundPlayer::stop(index);
    }
    // 0xEE is what the buffer holds before mixing; finding it unchanged proves that no record was
    // started.
    EXPECT_EQ(mix(8), std::vector<std::uint8_t>(8, 0xEE));
}

TEST_F(SoundPlayerTest, SwitchedOffItStopsEverythingAndStaysSilent)
{
    zel::SoundPlayer::addSound("beep", 0);
    zel::SoundPlayer::addSound("boop", 0);
    holdAudioThread();
    zel::SoundPlayer::play(0, true);
    zel::SoundPlayer::play(1, true);
    // Stops the loops already running; the play() further down shows that new ones are not started
    // either.
    zel::SoundPlayer::setEnabled(false);
    EXPECT_FALSE(zel::SoundPlayer::isEnabled());
    mix(8);
    EXPECT_FALSE(zel::SoundHandler::getSound("beep")->isPlaying());
    EXPECT_FALSE(zel::SoundHandler::getSound("boop")->isPlaying());
    zel::SoundPlayer::play(0, false);
    EXPECT_FALSE(zel::SoundHandler::getSound("beep")->isPlaying());

    zel::SoundPlayer::setEnabled(true);
    zel::SoundPlayer::play(1, false);
    EXPECT_TRUE(zel::SoundHandler::getSound("boop")->isPlaying());
}

TEST_F(SoundPlayerTest, FollowsTheRegistryWhenSoundsAreClearedOrReloaded)
{
    zel::SoundPlayer::addSound("beep", 0);
    holdAudioThread();
    // Deletes the sound but leaves the player's entry, which now names nothing in the registry.
    zel::SoundHandler::clearAll();
    // The sound it added is gone: nothing plays, nothing is touched.
    zel::SoundPlayer::play(0, true);
    zel::SoundPlayer::stop(0);
    zel::SoundPlayer::setEnabled(false);
    zel::SoundPlayer::setEnabled(true);

    // Loaded again under the same name, the entry plays the new sound.
    zel::Sound* again = zel::SoundHandler::loadSound("beep", 0);
    // Clearing closed the device and the new sound opened it again, so the thread has to be held
    // anew.
    holdAudioThread();
    zel::SoundPlayer::play(0, false);
    EXPECT_TRUE(again->isPlaying());
    EXPECT_EQ(framesOf(mix(8)), (Frames{{400, 400}, {400, 400}}));

    // Replaces the sound once more; "again" is dead from here, which is why the check asks the
    // registry.
    zel::SoundHandler::loadSound("beep", 0);
    holdAudioThread();
    zel::SoundPlayer::play(0, true);
    EXPECT_TRUE(zel::SoundHandler::getSound("beep")->getLoopFlag());

    // Empties the player's list without touching the sounds: stop(0) finds no entry, and the loop
    // plays on.
    zel::SoundPlayer::clear();
    zel::SoundPlayer::stop(0);
    EXPECT_TRUE(zel::SoundHandler::getSound("beep")->isPlaying());
}

} // namespace

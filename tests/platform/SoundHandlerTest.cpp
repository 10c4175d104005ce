/*
 * Exercises the registry that owns sounds by file name: finding the file behind a name, loading
 * and replacing, pausing and resuming, and clearing all at once. The tests work inside a scratch
 * folder, so the relative names they pass lead to WAV files written there. Two tests watch the
 * effect of the calls on Platform's sound count and on whether the device is open. For exact
 * samples the audio thread is held and the test runs the mixer itself through mix(); the last test
 * lets the real thread run against loading and clearing.
 */
#include "platform/SoundHandler.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Sound.h"
#include "platform/SoundTestSupport.h"
#include "support/Files.h"
#include "support/ScopedWorkingFolder.h"
#include "support/WavWriter.h"

namespace {

using platformtest::framesOf;
using platformtest::stereoFrames;
using testsupport::wavBytes;
using Frames = std::vector<std::pair<int, int>>;

// Adds the working folder and the end of the registry to the common sound fixture.
class SoundHandlerTest : public platformtest::SoundTestBase {
protected:
    void SetUp() override
    {
        SoundTestBase::SetUp();
        ::mkdir((folder / "Sounds").c_str(), 0700);
        ::mkdir((folder / "Data.old").c_str(), 0700);
        // From here on "Sounds/coin" means the file in the scratch folder.
        inFolder = std::make_unique<testsupport::ScopedWorkingFolder>(folder.path);
    }
    void TearDown() override
    {
        // The instance is shared by the whole process, so its sounds would leak into the next
        // test. It goes first, while the folder and the audio set up by the base are still there.
        delete zel::SoundHandler::getInstance();
        inFolder.reset();
        SoundTestBase::TearDown();
    }

    // Writes two equal stereo frames, 8 bytes of 16-bit samples, so mix(8) covers the sound
    // exactly once.
    void wav(const std::string& name, int sample)
    {
        writeWav(name, wavBytes(44100, 16, 2, stereoFrames({{sample, sample}, {sample, sample}})));
    }

    // A pointer, so that the change of folder can begin and end at a chosen point of SetUp and
    // TearDown.
    std::unique_ptr<testsupport::ScopedWorkingFolder> inFolder;
};

// The files to create, the name asked for and the name that must come back; with no file found,
// that is the name without its ending.
struct FindCase {
    std::vector<const char*> files;
    const char* name;
    const char* expected;
};

TEST_F(SoundHandlerTest, FindSoundFileTriesWavThenMp3InPlaceOfTheEnding)
{
    // Only the last dot after the last separator starts an ending: "Sounds/a.b.c" becomes
    // "Sounds/a.b" and finds "Sounds/a.b.wav". "Data.wav" is a decoy that would be found if
    // "Data.old/coin" were cut at the folder's dot. The backslash case finds its file, yet returns
    // the name with the backslash kept.
    const std::vector<FindCase> cases = {
        {{"Sounds/coin.wav"}, "Sounds/coin", "Sounds/coin.wav"},
        {{"Sounds/coin.wav"}, "Sounds/coin.wav", "Sounds/coin.wav"},
        {{"Sounds/coin.wav"}, "Sounds/coin.xyz", "Sounds/coin.wav"},
        {{"Sounds/coin.mp3"}, "Sounds/coin", "Sounds/coin.mp3"},
        {{"Sounds/coin.mp3"}, "Sounds/coin.wav", "Sounds/coin.mp3"},
        {{"Sounds/coin.wav", "Sounds/coin.mp3"}, "Sounds/coin", "Sounds/coin.wav"},
        {{}, "Sounds/coin", "Sounds/coin"},
        {{}, "Sounds/coin.ogg", "Sounds/coin"},
        // A dot in a folder is not an ending.
        {{"Data.old/coin.wav", "Data.wav"}, "Data.old/coin", "Data.old/coin.wav"},
        {{}, "Data.old/coin", "Data.old/coin"},
        {{"Data.old/coin.wav"}, "Data.old/coin.x", "Data.old/coin.wav"},
        {{"Sounds/coin.wav"}, "Sounds\\coin.wav", "Sounds\\coin.wav"},
        {{"Sounds/a.b.wav"}, "Sounds/a.b.c", "Sounds/a.b.wav"},
    };
    for (const FindCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what earlier rows created. A new file name in the table has to be added here
        // too, or it would stay for later rows.
        for (const char* file : {"Sounds/coin.wav", "Sounds/coin.mp3", "Data.old/coin.wav", "Data.wav",
                                 "Sounds/a.b.wav"})
            ::unlink((folder / file).c_str());
        // One byte will do, since the search looks for files without reading sound from them.
        for (const char* file : c.files)
            testsupport::writeFile(folder / file, "x");
        EXPECT_EQ(zel::SoundHandler::findSoundFile(c.name).getText(), c.expected);
    }
}

TEST_F(SoundHandlerTest, SoundsAreRegisteredUnderTheirFileName)
{
    wav("Sounds/coin.wav", 100);
    // A file on disk is not yet a registered sound; loading makes it one.
    EXPECT_EQ(zel::SoundHandler::getSound("Sounds/coin"), nullptr);
    EXPECT_EQ(zel::SoundHandler::loadSound("", 0), nullptr);
    EXPECT_EQ(zel::SoundHandler::getSound(""), nullptr);

    zel::Sound* first = zel::SoundHandler::loadSound("Sounds/coin", 0);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isLoaded());
    EXPECT_EQ(first->getName().getText(), "Sounds/coin.wav");
    EXPECT_EQ(zel::SoundHandler::getSound("Sounds/coin"), first);
    EXPECT_EQ(zel::SoundHandler::getSound("Sounds/coin.wav"), first);
    // The lookup resolves its name as loading does, so any ending leads to the WAV file found.
    EXPECT_EQ(zel::SoundHandler::getSound("Sounds/coin.any"), first);
    EXPECT_EQ(zel::SoundHandler::getSound("Sounds/other"), nullptr);

    // A second load replaces the first without closing the device.
    zel::Sound* second = zel::SoundHandler::loadSound("Sounds/coin.wav", 0);
    ASSERT_NE(second, nullptr);
    // The count of one below shows that the first sound is deleted by now, so its pointer may be
    // compared but no longer followed.
    EXPECT_NE(second, first);
    EXPECT_EQ(zel::SoundHandler::getSound("Sounds/coin"), second);
    EXPECT_EQ(zel::Platform::getSoundCount(), 1);
    EXPECT_TRUE(zel::Platform::isAudioOpen());

    // Without a file the bare name is registered, not loaded.
    zel::Sound* missing = zel::SoundHandler::loadSound("Sounds/none", 0);
    ASSERT_NE(missing, nullptr);
    EXPECT_FALSE(missing->isLoaded());
    EXPECT_EQ(zel::SoundHandler::getSound("Sounds/none"), missing);

    // Deletes the loaded and the missing sound alike; with the count at zero the device closes.
    zel::SoundHandler::clearAll();
    EXPECT_EQ(zel::SoundHandler::getSound("Sounds/coin"), nullptr);
    EXPECT_EQ(zel::SoundHandler::getSound("Sounds/none"), nullptr);
    EXPECT_FALSE(zel::Platform::isAudioOpen());
}

TEST_F(SoundHandlerTest, ClearAllAsFirstCallLeavesAnEmptyRegistry)
{
    // No sound was loaded before, so clearing and resuming must both cope with nothing to work on.
    zel::SoundHandler::clearAll();
    EXPECT_EQ(zel::SoundHandler::getSound("Sounds/coin"), nullptr);
    zel::SoundHandler::resumeAll();
    EXPECT_EQ(zel::Platform::getSoundCount(), 0);
}

TEST_F(SoundHandlerTest, PauseStopsEverythingAndResumeRestartsOnlyLoops)
{
    wav("Sounds/loop.wav", 1000);
    wav("Sounds/once.wav", 3000);
    zel::Sound* loop = zel::SoundHandler::loadSound("Sounds/loop", 0);
    zel::Sound* once = zel::SoundHandler::loadSound("Sounds/once", 0);
    zel::SoundHandler::loadSound("Sounds/idle", 1);
    // With SDL's thread held, playback advances by the calls to mix() alone and the samples below
    // are exact.
    holdAudioThread();
    loop->play(true, 1.0f, 0.25f);
    once->play(false, 1, 1);

    // The pass after it adds both sounds: 1000 + 3000 on the left, and 1000 * 0.25 + 3000 = 3250
    // on the right.
    zel::SoundHandler::pauseAll();
    // Stopped records sound through one more pass.
    EXPECT_EQ(framesOf(mix(8)), (Frames{{4000, 3250}, {4000, 3250}}));
    EXPECT_FALSE(loop->isPlaying());
    EXPECT_FALSE(once->isPlaying());

    // The volumes given to play() are not kept: 1.0 and 0.25 become one half each, so 1000 is
    // heard as 500.
    zel::SoundHandler::resumeAll();
    EXPECT_TRUE(loop->isPlaying());
    EXPECT_TRUE(loop->getLoopFlag());
    EXPECT_FALSE(once->isPlaying());
    // From the start, at half volume on both channels.
    EXPECT_EQ(framesOf(mix(12)), (Frames{{500, 500}, {500, 500}, {500, 500}}));

    // Resuming again without a pause changes nothing.
    loop->stop();
    // Lets the stopped record run out, so that a later isPlaying() could be true only through a
    // new start.
    mix(8);
    zel::SoundHandler::resumeAll();
    EXPECT_FALSE(loop->isPlaying());
}

TEST_F(SoundHandlerTest, ClearingWhileTheAudioThreadMixesIsSafe)
{
    // At 44100 frames a second this loop lasts about 186 ms and the short sound about 23 ms, so
    // the thread mixes them over some time.
    Frames frames(8192, {700, -700});
    writeWav("Sounds/long.wav", wavBytes(44100, 16, 2, stereoFrames(frames)));
    writeWav("Sounds/short.wav", wavBytes(44100, 16, 2, stereoFrames(Frames(1024, {300, -300}))));
    for (int round = 0; round < 4; ++round) {
        zel::Sound* sound = zel::SoundHandler::loadSound("Sounds/long", 0);
        ASSERT_NE(sound, nullptr);
        sound->play(true, 1, 1);
        // Loading the same name again replaces the sound that plays.
        zel::SoundHandler::loadSound("Sounds/long", 0)->play(true, 0.5f, 0.5f);
        zel::Sound* once = zel::SoundHandler::loadSound("Sounds/short", 0);
        ASSERT_NE(once, nullptr);
        once->play(false, 1, 1);
        // The thread mixes: the short sound plays to its end beside the loop.
        EXPECT_TRUE(platformtest::waitUntil([once] { return !once->isPlaying(); }));
        // The loop is still playing when its sound is deleted. The pointer "once" is dead after
        // this call.
        zel::SoundHandler::clearAll();
        EXPECT_FALSE(zel::Platform::isAudioOpen());
    }
}

} // namespace

/*
 * Tests single sounds from file to mixed samples: opening the shared device, loading and
 * converting WAV files, play records with their volumes and loops, and the mixing itself. Sounds
 * are counted by Platform, which opens the device with the first and closes it with the last. Most
 * mixing tests hold SDL's audio thread and call mix() with a number of bytes, where 4 bytes are
 * one stereo frame of 16-bit samples. Since every record moves on with each pass, the order and
 * size of the mix() calls decide what is expected next. The last test leaves the thread running to
 * bring mixing and deletion together.
 */
#include "platform/Sound.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Platform.h"
#include "platform/SoundTestSupport.h"
#include "support/ScopedEnv.h"
#include "support/WavWriter.h"

namespace {

using platformtest::framesOf;
using platformtest::stereoFrames;
using testsupport::wavBytes;
using Frames = std::vector<std::pair<int, int>>;

// Supplies the sounds for the tests that need exact samples.
class SoundTest : public platformtest::SoundTestBase {
protected:
    // A loaded sound of 16-bit stereo frames at the device's rate, mixer held.
    std::unique_ptr<zel::Sound> soundOf(const Frames& frames, const std::string& name = "s.wav")
    {
        auto sound = std::make_unique<zel::Sound>(writeWav(name, wavBytes(44100, 16, 2, stereoFrames(frames))), 0);
        // Comes after the sound is made, because making it may be what opens the device.
        holdAudioThread();
        // EXPECT and not ASSERT: an ASSERT returns without a value, which a function returning a
        // pointer does not allow.
        EXPECT_TRUE(sound->isLoaded());
        return sound;
    }
};

TEST_F(SoundTest, DeviceOpensWithTheFirstSoundAndClosesWithTheLast)
{
    EXPECT_FALSE(zel::Platform::isAudioOpen());
    {
        // The flag 1 puts loading off, and the file does not exist. The sound still counts and
        // opens the device, so both depend on the object and not on its data.
        zel::Sound first((folder / "missing.wav"), 1);
        EXPECT_TRUE(zel::Platform::isAudioOpen());
        EXPECT_EQ(zel::Platform::getSoundCount(), 1);
        {
            zel::Sound second((folder / "missing.wav"), 1);
            EXPECT_EQ(zel::Platform::getSoundCount(), 2);
        }
        EXPECT_TRUE(zel::Platform::isAudioOpen());
    }
    EXPECT_FALSE(zel::Platform::isAudioOpen());
    EXPECT_EQ(zel::Platform::getSoundCount(), 0);

    // The device must open a second time after a full close.
    auto again = soundOf({{1000, 1000}, {2000, 2000}});
    EXPECT_TRUE(zel::Platform::isAudioOpen());
    EXPECT_EQ(zel::Platform::getSoundCount(), 1);
    EXPECT_FALSE(again->isPlaying());
}

TEST_F(SoundTest, ShuttingSdlDownUnderALiveSoundLetsTheNextStartOpenTheDevice)
{
    auto early = soundOf({{1, 1}});
    // Closes the device while "early" still exists. Its later destruction must not upset the
    // count, or the next sound would not be taken for the first one and the device would stay
    // shut.
    zel::Platform::destroy();
    EXPECT_FALSE(zel::Platform::isAudioOpen());
    early.reset();
    zel::Platform::get();
    auto late = soundOf({{300, -300}});
    EXPECT_TRUE(zel::Platform::isAudioOpen());
    late->play(false, 1, 1);
    EXPECT_EQ(framesOf(mix(4)), (Frames{{300, -300}}));
}

// One file to write and what must come of it; equal minimum and maximum lengths demand an exact
// size.
struct LoadCase {
    const char* name;
    int frequency;
    int bits;
    int channels;
    std::string samples;
    // Device frames expected, or none to check the length only.
    Frames frames;
    std::uint32_t minimumLength;
    std::uint32_t maximumLength;
};

TEST_F(SoundTest, WavFilesLoadAndConvertToTheDeviceFormat)
{
    // Three frames of 4 bytes, hence the exact length of 12.
    const std::string stereo16 = stereoFrames({{1000, -1000}, {32767, -32768}, {0, 5}});
    // 8-bit WAV samples are unsigned around 0x80. Each becomes (value - 128) * 256: 0xFF gives 127
    // * 256 = 32512, 0x00 gives -32768 and 0xC0 gives 64 * 256 = 16384. Doubled to stereo, the
    // four samples take 16 bytes.
    std::string mono8;
    for (unsigned char c : {0x80, 0xFF, 0x00, 0xC0})
        mono8 += static_cast<char>(c);
    // 2205 frames at 22050 a second are a tenth of a second, about 4410 frames at the device's
    // 44100. The bounds of 4300 and 4500 leave room for the edges of the resampler.
    std::string slow;
    for (int i = 0; i < 2205; ++i)
        slow += stereoFrames({{1200, -1200}});
    // 4410 frames at 88200 a second shrink to about 2205, within the bounds of 2100 and 2300.
    std::string fast;
    for (int i = 0; i < 4410; ++i)
        fast += stereoFrames({{-900, 900}});
    const std::vector<LoadCase> cases = {
        {"44.1 kHz 16-bit stereo is copied as it is", 44100, 16, 2, stereo16,
         {{1000, -1000}, {32767, -32768}, {0, 5}}, 12, 12},
        {"8-bit mono becomes signed 16-bit stereo", 44100, 8, 1, mono8,
         {{0, 0}, {32512, 32512}, {-32768, -32768}, {16384, 16384}}, 16, 16},
        // Half the rate: about twice the frames, and exactly what SDL wrote.
        {"22 kHz is resampled", 22050, 16, 2, slow, {}, 4 * 4300, 4 * 4500},
        // A shrinking conversion: only the bytes SDL wrote, not the buffer it needed.
        {"88.2 kHz is halved", 88200, 16, 2, fast, {}, 4 * 2100, 4 * 2300},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = writeWav("load.wav", wavBytes(c.frequency, c.bits, c.channels, c.samples));
        // Surrounds the constructor alone, as loading takes place there when the flag is 0.
        testing::internal::CaptureStderr();
        zel::Sound sound(path, 0);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("[Sound] Loaded " + path + " successfully"), std::string::npos) << said;
        ASSERT_TRUE(sound.isLoaded());
        ASSERT_NE(sound.getData(), nullptr);
        EXPECT_GE(sound.getLength(), c.minimumLength);
        EXPECT_LE(sound.getLength(), c.maximumLength);
        // The length must be whole frames, or a loop would swap the channels on coming round.
        EXPECT_EQ(sound.getLength() % 4, 0u);
        const std::vector<std::uint8_t> data(sound.getData(), sound.getData() + sound.getLength());
        // SDL goes through floats, so a sample may land one step off.
        const Frames frames = framesOf(data);
        // Resampled data has no exact frames to compare. Its input is a constant level with
        // opposite signs, so away from the edges both channels must be equally loud; frame 1000
        // exists in both cases, which have at least 2100.
        if (!c.frames.empty()) {
            ASSERT_EQ(frames.size(), c.frames.size());
            for (std::size_t i = 0; i < frames.size(); ++i) {
                EXPECT_NEAR(frames[i].first, c.frames[i].first, 1) << "frame " << i;
                EXPECT_NEAR(frames[i].second, c.frames[i].second, 1) << "frame " << i;
            }
        } else
            EXPECT_NEAR(std::abs(frames[1000].first), std::abs(frames[1000].second), 2);
    }
}

TEST_F(SoundTest, UnreadableFilesLeaveTheSoundNotLoaded)
{
    // The length 10 is given because the bytes contain zeros, at which a plain C string would end.
    const std::string notWav = writeWav("coin.mp3", std::string("ID3\x03\x00\x00\x00\x00\x00\x00", 10) + "junk");
    // 30 bytes are fewer than the 44 of a plain PCM WAV header, so the file breaks off before any
    // sample.
    const std::string truncated = writeWav("cut.wav", wavBytes(44100, 16, 2, stereoFrames({{1, 1}})).substr(0, 30));
    for (const std::string& path : {folder / "none.wav", notWav, truncated}) {
        SCOPED_TRACE(path);
        testing::internal::CaptureStderr();
        zel::Sound sound(path, 0);
        // Playing a sound that is not loaded is allowed: it logs a line and starts no record.
        sound.play(false, 1, 1);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(sound.isLoaded());
        EXPECT_EQ(sound.getData(), nullptr);
        EXPECT_NE(said.find(" w " ), std::string::npos);
        EXPECT_NE(said.find("[Sound] Unable to load sound " + path + "\n"), std::string::npos) << said;
        EXPECT_NE(said.find("[Sound] Sound " + path + " not playable\n"), std::string::npos) << said;
        EXPECT_FALSE(sound.isPlaying());
    }
}

// Without a device the sounds stay silent, and the start says so once, with
// SDL's reason, however many sounds are made and played: SDL's sound that
// does not start, and a device that does not open.
TEST_F(SoundTest, WithoutADeviceSoundsStaySilentAndTheStartSaysSoOnce)
{
    const std::string path = writeWav("n.wav", wavBytes(44100, 16, 2, stereoFrames({{7, 8}})));
    struct Case {
        const char* driver;
        const char* said;
    };
    // After a driver that did not start, SDL's sound may not start again in
    // the process: the device that does not open comes first.
    const Case cases[] = {
        // The disk driver writes the sound into a file, here one it cannot make.
        {"disk", "[Platform] No sound: the sound device did not open: "},
        {"none-such", "[Platform] No sound: SDL's sound did not start: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.driver);
        // SDL has to be down before the driver is changed, since the variable is read when its
        // sound starts.
        zel::Platform::destroy();
        testsupport::ScopedEnv noDevice("SDL_AUDIODRIVER", c.driver);
        testsupport::ScopedEnv deviceFile("SDL_DISKAUDIOFILE", folder / "no-such-folder/sound.raw");
        testing::internal::CaptureStderr();
        // The message is expected from this start, before any sound exists.
        zel::Platform::get();
        {
            zel::Sound first(path, 0);
            zel::Sound second(path, 0);
            first.play(false, 1, 1);
            EXPECT_FALSE(zel::Platform::isAudioOpen());
            EXPECT_FALSE(first.isLoaded());
            EXPECT_EQ(first.getData(), nullptr);
            EXPECT_FALSE(first.isPlaying());
        }
        // Made when the count has fallen back to zero, so the device is tried for a first sound
        // again. That must not repeat the message.
        zel::Sound afterTheLast(path, 0);
        const std::string said = testing::internal::GetCapturedStderr();
        const std::string silent = "; the program goes on without sound\n";
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_NE(said.find(silent), std::string::npos) << said;
        // The first and last finds agree, so the text occurs once. The line before is needed
        // because two failed searches would agree as well.
        EXPECT_EQ(said.find(silent), said.rfind(silent)) << said;
        EXPECT_NE(said.find("not playable"), std::string::npos);
    }
}

TEST_F(SoundTest, DeferredSoundLoadsOnceWhenAsked)
{
    const std::string path = writeWav("d.wav", wavBytes(44100, 16, 2, stereoFrames({{7, 8}})));
    // With the flag 1 the name is merely a label; the path comes with load().
    zel::Sound sound("named", 1);
    testing::internal::CaptureStderr();
    sound.play(true, 1, 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Sound named not playable"), std::string::npos);
    // The first load succeeds. A second is turned down and leaves the buffer in place, so a record
    // pointing into it would stay valid.
    EXPECT_TRUE(sound.load(path));
    const std::uint8_t* data = sound.getData();
    EXPECT_FALSE(sound.load(path));
    EXPECT_EQ(sound.getData(), data);
    EXPECT_EQ(sound.getLength(), 4u);
}

// Two volumes, the samples they make of 1024, and whether a record is started at all.
struct VolumeCase {
    float left;
    float right;
    int mixedLeft;
    int mixedRight;
    bool plays;
};

TEST_F(SoundTest, VolumesBecomePlayRecordsPerChannel)
{
    auto sound = soundOf({{1024, 1024}, {1024, 1024}});
    // Volumes above 1 count as 1, so 2 and 3 leave 1024 unchanged. A record is started if either
    // side is above zero, and -1 with 0 starts none. 0.005 does start one, though 1024 * 0.005
    // would be about 5 and comes out as 0: volume moves in coarser steps than that.
    const VolumeCase cases[] = {
        {1, 1, 1024, 1024, true},   {2, 3, 1024, 1024, true},    {0.5f, 0.25f, 512, 256, true},
        {0, 0.5f, 0, 512, true},    {0.5f, 0, 512, 0, true},     {-1, 0, 0, 0, false},
        {0, 0, 0, 0, false},        {0.005f, 0.005f, 0, 0, true}, {0.25f, 0.75f, 256, 768, true},
    };
    for (const VolumeCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.left) + " " + std::to_string(c.right));
        sound->play(false, c.left, c.right);
        EXPECT_EQ(sound->isPlaying(), c.plays);
        // Four frames for a sound of two. If a record plays, the rest of the buffer is silence; if
        // none does, the 0xEE bytes stay.
        const std::vector<std::uint8_t> mixed = mix(16);
        if (c.plays) {
            const Frames expected = {{c.mixedLeft, c.mixedRight}, {c.mixedLeft, c.mixedRight}, {0, 0}, {0, 0}};
            EXPECT_EQ(framesOf(mixed), expected);
        } else {
            EXPECT_EQ(mixed, std::vector<std::uint8_t>(16, 0xEE));
        }
        // The record ran out inside the buffer and is gone with this pass.
        EXPECT_FALSE(sound->isPlaying());
    }
}

TEST_F(SoundTest, MixerWritesExactBytesForLoopsChannelsAndVolumes)
{
    // Three frames, a length that does not divide the buffers below, so the loop has to wrap
    // inside them.
    auto a = soundOf({{100, -100}, {200, -200}, {300, -300}}, "a.wav");
    auto b = soundOf({{30000, -30000}}, "b.wav");

    // Nothing playing: the buffer is left as it is.
    EXPECT_EQ(mix(8), std::vector<std::uint8_t>(8, 0xEE));

    // 32 bytes are 8 frames: two full rounds and two frames of a third. The next pass therefore
    // begins with 300, and its 4 frames bring the loop back to its start.
    a->play(true, 1, 1);
    EXPECT_EQ(framesOf(mix(32)), (Frames{{100, -100}, {200, -200}, {300, -300}, {100, -100}, {200, -200},
                                         {300, -300}, {100, -100}, {200, -200}}));
    // The loop goes on where the last buffer ended.
    EXPECT_EQ(framesOf(mix(16)), (Frames{{300, -300}, {100, -100}, {200, -200}, {300, -300}}));
    EXPECT_TRUE(a->getLoopFlag());

    // A second, overlapping record; sums clip at the sample limits.
    b->play(false, 1, 1);
    // Both records of b meet the first frame of a: 100 + 30000 + 30000 = 60100 is cut to 32767,
    // and the right side to -32768. The second frame is a alone, as b has a single frame.
    b->play(false, 1, 1);
    EXPECT_EQ(framesOf(mix(8)), (Frames{{32767, -32768}, {200, -200}}));
    EXPECT_FALSE(b->isPlaying());

    // A stopped record still sounds through the next pass, then is gone.
    a->stop();
    // Stopping marks the record and leaves its removal to the mixer, so isPlaying() stays true
    // until the next pass.
    EXPECT_TRUE(a->isPlaying());
    EXPECT_EQ(framesOf(mix(8)), (Frames{{300, -300}, {100, -100}}));
    EXPECT_FALSE(a->isPlaying());
    EXPECT_EQ(mix(8), std::vector<std::uint8_t>(8, 0xEE));
}

TEST_F(SoundTest, LoopFlagComesFromTheFirstRecord)
{
    auto sound = soundOf({{1, 1}, {2, 2}});
    EXPECT_FALSE(sound->getLoopFlag());
    sound->play(true, 1, 1);
    sound->play(false, 1, 1);
    EXPECT_TRUE(sound->getLoopFlag());
    sound->stop();
    // Clears away both stopped records, so the next play() makes the first record again.
    mix(64);
    sound->play(false, 1, 1);
    // The same two kinds in the other order: the one-shot is now first and a loop behind it does
    // not count.
    sound->play(true, 1, 1);
    EXPECT_FALSE(sound->getLoopFlag());
}

TEST_F(SoundTest, DestroyingAPlayingSoundTakesItsRecordsAlong)
{
    auto keep = soundOf({{50, 50}}, "keep.wav");
    auto gone = soundOf({{10, 10}}, "gone.wav");
    keep->play(true, 1, 1);
    gone->play(true, 1, 1);
    // Deleted while its loop plays. A record left behind would read freed samples, and the mix
    // would show 60 in place of 50.
    gone.reset();
    EXPECT_EQ(framesOf(mix(8)), (Frames{{50, 50}, {50, 50}}));
    EXPECT_EQ(zel::Platform::getSoundCount(), 1);
}

TEST_F(SoundTest, LiveAudioThreadSurvivesSoundsComingAndGoing)
{
    // No hold here: SDL's thread mixes while sounds are played and deleted.
    Frames frames(4096, {500, -500});
    const std::string path = writeWav("live.wav", wavBytes(44100, 16, 2, stereoFrames(frames)));
    for (int round = 0; round < 5; ++round) {
        // Both sounds of the round before are gone by now, so every round opens the device afresh.
        auto first = std::make_unique<zel::Sound>(path, 0);
        auto second = std::make_unique<zel::Sound>(path, 0);
        first->play(true, 1, 1);
        second->play(false, 0.5f, 0.2f);
        // The thread has mixed both once the short one has played to its end.
        EXPECT_TRUE(platformtest::waitUntil([&] { return !second->isPlaying(); }));
        // The loop is deleted while the thread may be mixing it. The device stays open, because
        // the second sound still counts.
        first.reset();
        EXPECT_TRUE(zel::Platform::isAudioOpen());
        // Its record has already ended, so stopping finds nothing to stop and must be harmless.
        second->stop();
    }
    EXPECT_FALSE(zel::Platform::isAudioOpen());
}

} // namespace

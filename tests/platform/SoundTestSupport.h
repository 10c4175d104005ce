#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <SDL/SDL.h>
#include <gtest/gtest.h>

#include "foundation/Log.h"
#include "platform/Platform.h"
#include "platform/TestSupport.h"
#include "support/Files.h"
#include "support/ScratchFolder.h"
#include "support/WavWriter.h"

namespace platformtest {

// 16-bit stereo frames, little-endian, as the device plays them.
inline std::string stereoFrames(const std::vector<std::pair<int, int>>& frames)
{
    std::string out;
    for (const auto& [left, right] : frames) {
        testsupport::putLE(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(left)), 2);
        testsupport::putLE(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(right)), 2);
    }
    return out;
}

// The left and right samples of a mixed buffer.
inline std::vector<std::pair<int, int>> framesOf(const std::vector<std::uint8_t>& bytes)
{
    std::vector<std::pair<int, int>> frames;
    for (std::size_t i = 0; i + 3 < bytes.size(); i += 4) {
        const auto left = static_cast<std::int16_t>(bytes[i] | (bytes[i + 1] << 8));
        const auto right = static_cast<std::int16_t>(bytes[i + 2] | (bytes[i + 3] << 8));
        frames.emplace_back(left, right);
    }
    return frames;
}

// Sound tests run the dummy audio driver with its thread paused, so only the
// test's own calls of the mixer move the play records.
class SoundTestBase : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        zel::Log::setTagMaxLevel("Sound", 5);
        zel::Log::setTagMaxLevel("SoundPlayer", 5);
        zel::Platform::get();
    }
    void TearDown() override { zel::Platform::destroy(); }

    static void holdAudioThread() { SDL_PauseAudio(1); }

    static std::vector<std::uint8_t> mix(int bytes)
    {
        std::vector<std::uint8_t> buffer(static_cast<std::size_t>(bytes), 0xEE);
        zel::Platform::mixAudio(nullptr, buffer.data(), bytes);
        return buffer;
    }

    std::string writeWav(const std::string& name, const std::string& bytes)
    {
        const std::string path = folder / name;
        testsupport::writeFile(path, bytes);
        return path;
    }

    testsupport::ScratchFolder folder;
};

} // namespace platformtest

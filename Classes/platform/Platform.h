#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "foundation/String.h"

namespace zel {

class Sound;

// The engine's one link to SDL's start-up and event queue, and the keeper of
// the input state that the keyboard, mouse and window queries read. Input is
// polled: every query that needs fresh input drains the queue itself.
//
// The sound device and its mixer live here too, as static members with state
// of their own; they share nothing with the input state.
class Platform {
public:
    static constexpr int KeyCount = 323;
    static constexpr int ButtonCount = 8;
    static constexpr int MaxQuitCount = 127;

    // One playing instance of a sound on one channel or both.
    struct PlayRecord {
        Sound* sound = nullptr;
        std::int32_t position = 0;
        bool loop = false;
        bool finished = false;
        int channels = 3; // 1 left, 2 right, 3 both
        float volume = 1.0f;
    };

    Platform();
    virtual ~Platform();

    // The instance, created (and SDL started) on first use.
    static Platform* get();
    static bool exists();
    static void destroy();

    // Drains SDL's queue into the input state. With wait it blocks for each
    // next event and returns only when waiting fails.
    void handleEvents(bool wait);

    int getQuitCount() const { return quitCount; }

    // What SDL said of its latest failure, or that it said nothing; shown
    // escaped by the log like any outside text.
    static String sdlReason();
    // Why SDL's start (all but sound) failed; empty when it did not.
    static const String& getStartFailure() { return startFailure; }

    // Sound device: opened by the first sound, closed by the last one.
    static bool openAudio();
    static void closeAudio();
    // SDL's audio callback: adds every play record's next bytes into stream.
    static void mixAudio(void* userData, std::uint8_t* stream, int length);
    static bool isAudioOpen();
    static int getSoundCount();

private:
    friend class Keyboard;
    friend class Mouse;
    friend class Sound;

    void clearInput();

    std::int32_t quitCount = 0;
    std::int32_t buttonHeld[ButtonCount] = {};
    // Presses seen of each button, and where the pointer was at the latest:
    // a release and the next press may both come between two frames.
    std::uint32_t buttonPresses[ButtonCount] = {};
    std::int32_t pressX[ButtonCount] = {};
    std::int32_t pressY[ButtonCount] = {};
    std::int32_t buttonClicked[ButtonCount] = {};
    std::int32_t pointerX = 0;
    std::int32_t pointerY = 0;
    std::uint8_t keyDown[KeyCount] = {};
    std::int32_t lastKey = 0;
    std::uint16_t lastCharacter = 0;

    static Platform* instance;
    static String startFailure;

    // What the device delivered; the target format of every sound conversion.
    static std::uint16_t obtainedFormat;
    static int obtainedChannels;
    static int obtainedFrequency;
    static std::vector<PlayRecord*> playRecords;
    static std::atomic<bool> audioOpen;
    static int soundCount;
};

} // namespace zel

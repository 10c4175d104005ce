#pragma once

#include <cstdint>

#include "foundation/String.h"

namespace zel {

// One sound read from a WAV file and converted once, at load time, to the
// device's format. Playing appends play records that SDL's audio thread mixes;
// the first sound opens the device and the last one closes it.
class Sound {
public:
    // deferred 0 loads name at once; otherwise load() is called later.
    Sound(const String& name, int deferred);
    virtual ~Sound();

    // True when this call loaded the sound; false on failure or when it was
    // loaded already.
    bool load(const String& fileName);
    void play(bool loop, float left, float right);
    void stop();
    bool isPlaying() const;
    bool getLoopFlag() const;

    bool isLoaded() const { return loaded; }
    std::uint32_t getLength() const { return length; }
    const std::uint8_t* getData() const { return data; }
    const String& getName() const { return name; }

private:
    friend class Platform;

    bool convert();
    void addRecord(bool loop, int channels, float volume);

    bool loaded = false;
    std::uint8_t* data = nullptr;
    int fileFrequency = 0;
    std::uint16_t fileFormat = 0;
    int fileChannels = 0;
    std::uint32_t length = 0;
    String name;
};

} // namespace zel

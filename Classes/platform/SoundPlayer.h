#pragma once

#include <vector>

#include "foundation/String.h"

namespace zel {

class Sound;

// A small front end over the sound registry: sounds addressed by index,
// played at half volume, with one switch that silences them all.
//
// It keeps the names, not the sounds: the registry may delete or replace a
// sound at any time, so each use looks the name up again.
class SoundPlayer {
public:
    SoundPlayer();
    virtual ~SoundPlayer();

    static SoundPlayer* getInstance();

    static int addSound(const String& name, int deferred);
    static void play(int index, bool loop);
    static void stop(int index);
    static void setEnabled(bool enabled);
    static bool isEnabled();
    // Empties the list; the sounds stay in the registry.
    static void clear();

private:
    struct Entry {
        String name;
        bool present = false; // false where the registry gave no sound
    };

    Sound* soundAt(int index) const;

    std::vector<Entry> sounds;
    bool enabled = true;

    static SoundPlayer* instance;
};

} // namespace zel

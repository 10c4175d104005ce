#pragma once

#include <map>

#include "foundation/String.h"

namespace zel {

class Sound;

// The registry of sounds: turns a sound name into a file name (".wav", else
// ".mp3"), owns every sound under its file name and hands them out by name.
class SoundHandler {
public:
    SoundHandler();
    virtual ~SoundHandler();

    // The single registry, created on first use.
    static SoundHandler* getInstance();

    static String findSoundFile(const String& name);
    // Null for an empty name; a sound that fails to load is registered all the same.
    static Sound* loadSound(const String& name, int deferred);
    // The registered sound of a name, or null; never loads, never adds an entry.
    static Sound* getSound(const String& name);
    static void pauseAll();
    static void resumeAll();
    static void clearAll();

    // Pointers handed out earlier for the same file name are invalid afterwards.
    Sound* addSound(const String& fileName, int deferred);

private:
    void clear();

    std::map<String, Sound*> sounds;
    std::map<String, bool> paused;

    static SoundHandler* instance;
};

} // namespace zel

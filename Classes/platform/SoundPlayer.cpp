/*
 * Plays sounds by index, each index standing for a name in a list. addSound asks the registry for
 * the name, loading it if needed, and returns its place in the list; play and stop hand that place
 * to soundAt, which looks the name up again. The list and the on/off switch belong to one shared
 * player, created on first use.
 */
#include "platform/SoundPlayer.h"

#include "foundation/Log.h"
#include "platform/Sound.h"
#include "platform/SoundHandler.h"

namespace zel {

SoundPlayer* SoundPlayer::instance = nullptr;

SoundPlayer::SoundPlayer() = default;

SoundPlayer::~SoundPlayer()
{
    sounds.clear();
    if (instance == this)
        instance = nullptr;
}

SoundPlayer* SoundPlayer::getInstance()
{
    if (instance == nullptr)
        instance = new SoundPlayer();
    return instance;
}

int SoundPlayer::addSound(const String& name, int deferred)
{
    SoundPlayer* player = getInstance();
    Entry entry;
    entry.name = name;
    if (SoundHandler::getSound(name) != nullptr) {
        entry.present = true;
    } else if (SoundHandler::loadSound(name, deferred) != nullptr) {
        Log::log("SoundPlayer", String("Created sound ") + name, 5);
        entry.present = true;
    } else {
        Log::log("SoundPlayer", String("Unable to getSound ") + name, 3);
    }
    // Added even when loading failed, so the index is still valid: play and stop on it do nothing.
    player->sounds.push_back(entry);
    return static_cast<int>(player->sounds.size()) - 1;
}

Sound* SoundPlayer::soundAt(int index) const
{
    if (index < 0 || index >= static_cast<int>(sounds.size()))
        return nullptr;
    const Entry& entry = sounds[static_cast<std::size_t>(index)];
    return entry.present ? SoundHandler::getSound(entry.name) : nullptr;
}

void SoundPlayer::play(int index, bool loop)
{
    SoundPlayer* player = getInstance();
    if (!player->enabled)
        return;
    Sound* sound = player->soundAt(index);
    if (sound == nullptr)
        return;
    // A request to loop leaves a sound that is already playing alone.
    if (loop && sound->isPlaying())
        return;
    sound->play(loop, 0.5f, 0.5f);
}

void SoundPlayer::stop(int index)
{
    Sound* sound = getInstance()->soundAt(index);
    if (sound != nullptr)
        sound->stop();
}

void SoundPlayer::setEnabled(bool on)
{
    SoundPlayer* player = getInstance();
    player->enabled = on;
    // Switching on again restarts nothing; what was stopped here waits for a new play.
    if (!on)
        for (int i = 0; i < static_cast<int>(player->sounds.size()); ++i)
            stop(i);
}

bool SoundPlayer::isEnabled()
{
    return getInstance()->enabled;
}

void SoundPlayer::clear()
{
    getInstance()->sounds.clear();
}

} // namespace zel

#include "platform/SoundHandler.h"

#include "platform/File.h"
#include "platform/Sound.h"

namespace zel {

SoundHandler* SoundHandler::instance = nullptr;

SoundHandler::SoundHandler() = default;

SoundHandler::~SoundHandler()
{
    clear();
    if (instance == this)
        instance = nullptr;
}

SoundHandler* SoundHandler::getInstance()
{
    if (instance == nullptr)
        instance = new SoundHandler();
    return instance;
}

String SoundHandler::findSoundFile(const String& name)
{
    getInstance();
    // Only an ending of the file name itself goes: a dot in a folder name
    // ("Data.old/coin") is part of the path.
    String cut = name;
    const int dot = name.lastIndexOf('.');
    const int slash = name.findLastOf("/\\");
    if (dot >= 0 && dot > slash)
        cut = name.left(dot);
    const String wav = cut + ".wav";
    if (File::exists(wav))
        return wav;
    const String mp3 = cut + ".mp3";
    if (File::exists(mp3))
        return mp3;
    return cut;
}

Sound* SoundHandler::loadSound(const String& name, int deferred)
{
    SoundHandler* handler = getInstance();
    if (name.isEmpty())
        return nullptr;
    return handler->addSound(findSoundFile(name), deferred);
}

Sound* SoundHandler::getSound(const String& name)
{
    SoundHandler* handler = getInstance();
    if (name.isEmpty())
        return nullptr;
    const auto found = handler->sounds.find(findSoundFile(name));
    return found == handler->sounds.end() ? nullptr : found->second;
}

Sound* SoundHandler::addSound(const String& fileName, int deferred)
{
    // Made before the old one goes, so replacing the only sound keeps the device open.
    Sound* sound = new Sound(fileName, deferred);
    Sound*& slot = sounds[fileName];
    delete slot;
    slot = sound;
    return sound;
}

void SoundHandler::pauseAll()
{
    SoundHandler* handler = getInstance();
    handler->paused.clear();
    for (const auto& [fileName, sound] : handler->sounds) {
        handler->paused[fileName] = sound != nullptr && sound->getLoopFlag();
        if (sound != nullptr)
            sound->stop();
    }
}

void SoundHandler::resumeAll()
{
    SoundHandler* handler = getInstance();
    for (const auto& [fileName, looping] : handler->paused) {
        if (!looping)
            continue;
        const auto found = handler->sounds.find(fileName);
        if (found != handler->sounds.end() && found->second != nullptr)
            found->second->play(true, 0.5f, 0.5f);
    }
    handler->paused.clear();
}

void SoundHandler::clearAll()
{
    getInstance()->clear();
}

void SoundHandler::clear()
{
    // Taken out of the map first, so that nothing reaches a sound being deleted.
    std::map<String, Sound*> gone;
    gone.swap(sounds);
    for (auto& [fileName, sound] : gone) {
        if (sound != nullptr) {
            sound->stop();
            delete sound;
        }
    }
}

} // namespace zel

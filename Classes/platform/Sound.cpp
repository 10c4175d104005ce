#include "platform/Sound.h"

#include <algorithm>
#include <cstring>
#include <string>

#include <SDL.h>

#include "foundation/Log.h"
#include "platform/Path.h"
#include "platform/Platform.h"
#include "platform/WholeFile.h"

namespace zel {

Sound::Sound(const String& name, int deferred) : name(name)
{
    Platform::openAudio();
    loaded = false;
    data = nullptr;
    length = 0;
    ++Platform::soundCount;
    if (deferred == 0)
        load(name);
}

Sound::~Sound()
{
    SDL_LockAudio();
    std::vector<Platform::PlayRecord*>& records = Platform::playRecords;
    for (std::size_t i = records.size(); i-- > 0;) {
        if (records[i]->sound == this) {
            delete records[i];
            records.erase(records.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    SDL_UnlockAudio();

    --Platform::soundCount;
    delete[] data;
    data = nullptr;
    loaded = false;
    // Closing waits for the audio thread, so it must run without the lock.
    if (Platform::soundCount <= 0)
        Platform::closeAudio();
}

bool Sound::load(const String& fileName)
{
    if (loaded)
        return false;
    SDL_AudioSpec wavFormat;
    std::memset(&wavFormat, 0, sizeof wavFormat);
    Uint8* wav = nullptr;
    Uint32 wavLength = 0;
    // Read through our opener first: SDL would wait on a FIFO for ever.
    std::string bytes;
    SDL_RWops* file = nullptr;
    if (WholeFile::read(Path::toNative(fileName), WholeFile::assetLimit, bytes) && !bytes.empty())
        file = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (file == nullptr || SDL_LoadWAV_RW(file, 1, &wavFormat, &wav, &wavLength) == nullptr) {
        Log::log("Sound", String("Unable to load sound ") + fileName, 3);
        loaded = false;
        return false;
    }
    Log::log("Sound", String("Loaded ") + fileName + " successfully", 5);
    fileFrequency = wavFormat.freq;
    fileFormat = wavFormat.format;
    fileChannels = wavFormat.channels;
    data = wav;
    length = wavLength;
    loaded = convert();
    return loaded;
}

bool Sound::convert()
{
    // data holds the WAV bytes as SDL read them; from here on it is ours or null.
    std::uint8_t* wav = data;
    const std::uint32_t wavLength = length;
    data = nullptr;
    length = 0;

    // A sound made while the device could not be opened has no target format.
    SDL_AudioCVT cvt;
    std::memset(&cvt, 0, sizeof cvt);
    if (!Platform::audioOpen ||
        SDL_BuildAudioCVT(&cvt, fileFormat, static_cast<Uint8>(fileChannels), fileFrequency,
                          Platform::obtainedFormat, static_cast<Uint8>(Platform::obtainedChannels),
                          Platform::obtainedFrequency) < 0) {
        SDL_FreeWAV(wav);
        return false;
    }
    const std::size_t multiplier = cvt.len_mult > 0 ? static_cast<std::size_t>(cvt.len_mult) : 1;
    const std::size_t capacity = static_cast<std::size_t>(wavLength) * multiplier;
    std::uint8_t* buffer = new std::uint8_t[capacity + 1]();
    std::memcpy(buffer, wav, wavLength);
    SDL_FreeWAV(wav);
    cvt.buf = buffer;
    cvt.len = static_cast<int>(wavLength);
    cvt.len_cvt = static_cast<int>(wavLength);
    if (cvt.needed && SDL_ConvertAudio(&cvt) < 0) {
        delete[] buffer;
        return false;
    }
    // A conversion may shrink the data (a halved rate, fewer channels): only
    // the bytes SDL says it wrote are sound.
    const std::size_t converted = static_cast<std::size_t>(std::max(cvt.len_cvt, 0));
    data = buffer;
    length = static_cast<std::uint32_t>(std::min(converted, capacity));
    return data != nullptr;
}

void Sound::addRecord(bool loop, int channels, float volume)
{
    Platform::PlayRecord* record = new Platform::PlayRecord();
    record->sound = this;
    record->position = 0;
    record->loop = loop;
    record->finished = false;
    record->channels = channels;
    record->volume = volume;
    Platform::playRecords.push_back(record);
}

void Sound::play(bool loop, float left, float right)
{
    if (!loaded) {
        Log::log("Sound", String("Sound ") + name + " not playable", 3);
        return;
    }
    left = std::min(1.0f, std::max(0.0f, left));
    right = std::min(1.0f, std::max(0.0f, right));
    if (!(left > 0.0f) && !(right > 0.0f))
        return;
    SDL_LockAudio();
    if (left == right) {
        addRecord(loop, 3, left);
    } else if (left > 0.0f) {
        addRecord(loop, 1, left);
        if (right > 0.0f)
            addRecord(loop, 2, right);
    } else {
        addRecord(loop, 2, right);
    }
    SDL_UnlockAudio();
}

void Sound::stop()
{
    SDL_LockAudio();
    for (Platform::PlayRecord* record : Platform::playRecords)
        if (record->sound == this)
            record->finished = true;
    SDL_UnlockAudio();
}

bool Sound::isPlaying() const
{
    SDL_LockAudio();
    bool playing = false;
    for (const Platform::PlayRecord* record : Platform::playRecords)
        if (record->sound == this) {
            playing = true;
            break;
        }
    SDL_UnlockAudio();
    return playing;
}

bool Sound::getLoopFlag() const
{
    SDL_LockAudio();
    bool loop = false;
    for (const Platform::PlayRecord* record : Platform::playRecords)
        if (record->sound == this) {
            loop = record->loop;
            break;
        }
    SDL_UnlockAudio();
    return loop;
}

} // namespace zel

#include "platform/Platform.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>

#include <SDL.h>

#include "foundation/Log.h"
#include "foundation/TickSource.h"
#include "platform/DisplayErrors.h"
#include "platform/Sound.h"

namespace zel {

Platform* Platform::instance = nullptr;
std::uint16_t Platform::obtainedFormat = 0;
int Platform::obtainedChannels = 0;
int Platform::obtainedFrequency = 0;
std::vector<Platform::PlayRecord*> Platform::playRecords;
std::atomic<bool> Platform::audioOpen{false};
int Platform::soundCount = 0;
String Platform::startFailure;

namespace {

std::uint32_t sdlTicks()
{
    return SDL_GetTicks();
}

// SDL numbers the right button 3 and the middle one 2; the engine the other way round.
int engineButton(std::uint8_t sdlButton)
{
    const int button = sdlButton & 15;
    if (button == 2)
        return 3;
    if (button == 3)
        return 2;
    return button;
}

// A line of SDL's own, in SDL's form ("INFO: ...").
void sayLibraryLine(void*, int, int priority, const char* message)
{
    static const char* const priorities[] = {"VERBOSE", "DEBUG", "INFO", "WARN", "ERROR", "CRITICAL"};
    Log::say(priority >= 1 && priority <= 6 ? priorities[priority - 1] : "SDL", ": ",
             message != nullptr ? message : "");
}

// SDL 1.2 runs here on SDL2, which writes its own messages and those of the
// layer above it to standard error byte for byte: names from the
// environment, and with SDL_EVENT_LOGGING set every event, the text typed
// and the names of files dropped on the window included. They go through
// the log's diagnostic lines instead. The library is the one the layer
// loads, opened before it starts so that its first lines are caught too.
void routeLibraryLines()
{
    using Output = void (*)(void*, int, int, const char*);
    using SetOutput = void (*)(Output, void*);
    void* library = ::dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return;
    const auto setOutput = reinterpret_cast<SetOutput>(::dlsym(library, "SDL_LogSetOutputFunction"));
    if (setOutput != nullptr)
        setOutput(&sayLibraryLine, nullptr);
}

// Said once per start of SDL: every sound after the first fails the same way.
bool silenceSaid = false;

void saySilent(const String& reason)
{
    if (silenceSaid)
        return;
    silenceSaid = true;
    Log::log("Platform", String("No sound: ") + reason + "; the program goes on without sound", 3);
}

} // namespace

String Platform::sdlReason()
{
    const char* error = SDL_GetError();
    return error != nullptr && error[0] != '\0' ? String(error) : String("SDL gave no reason");
}

Platform::Platform()
{
    routeLibraryLines();
    // Over X, SDL drops a press it reads within 10 ms of reading a focus
    // change, as the click that focused the window. It measures when it reads
    // its queue, so after a slow frame a click made well after the focus came
    // was lost. A click that focuses the window is taken, as on Windows.
    ::setenv("SDL_MOUSE_FOCUS_CLICKTHROUGH", "1", 0);
    // Before SDL's video starts, which keeps what it finds to pass errors on to.
    DisplayErrors::install();
    // Every subsystem, with sound last and on its own: over SDL2 one failing
    // subsystem undoes the whole SDL_Init call and leaves later calls inert,
    // so a machine without a sound device would lose its window too.
    // SDL's reasons are taken right after each call: the next one may clear
    // them. Without the others no window opens, and the window says so;
    // without sound the program goes on silent.
    const bool others = SDL_Init(SDL_INIT_EVERYTHING & ~SDL_INIT_AUDIO) >= 0;
    startFailure = others ? String() : sdlReason();
    // After a failed start the layer may report success for a later one that
    // did nothing, so ask what really runs.
    const bool audio = SDL_InitSubSystem(SDL_INIT_AUDIO) >= 0 && SDL_WasInit(SDL_INIT_AUDIO) != 0;
    const String audioFailure = audio ? String() : sdlReason();
    if (!others || !audio)
        Log::say("SDL_Init failed");
    if (!others)
        Log::log("Platform", String("SDL did not start: ") + startFailure, 2);
    silenceSaid = false;
    if (!audio)
        saySilent(String("SDL's sound did not start: ") + audioFailure);
    TickSource::set(&sdlTicks);
    SDL_WM_SetCaption("", nullptr);
    SDL_EnableUNICODE(1);
    clearInput();
}

Platform::~Platform()
{
    std::fputs("SDL_Quit!\n", stderr);
    std::fflush(stderr);
    // SDL_Quit takes the device with it; the flag must not say otherwise,
    // or the next start would never open it again.
    if (audioOpen)
        closeAudio();
    TickSource::set(nullptr);
    SDL_Quit();
}

Platform* Platform::get()
{
    if (instance == nullptr)
        instance = new Platform();
    return instance;
}

bool Platform::exists()
{
    return instance != nullptr;
}

void Platform::destroy()
{
    if (instance == nullptr)
        return;
    delete instance;
    instance = nullptr;
}

void Platform::clearInput()
{
    quitCount = 0;
    pointerX = 0;
    pointerY = 0;
    std::memset(buttonHeld, 0, sizeof buttonHeld);
    std::memset(buttonClicked, 0, sizeof buttonClicked);
    std::memset(buttonPresses, 0, sizeof buttonPresses);
    std::memset(pressX, 0, sizeof pressX);
    std::memset(pressY, 0, sizeof pressY);
    std::memset(keyDown, 0, sizeof keyDown);
    lastKey = 0;
    lastCharacter = 0;
}

void Platform::handleEvents(bool wait)
{
    SDL_Event event;
    for (;;) {
        if (wait) {
            if (SDL_WaitEvent(&event) == 0)
                return;
        } else if (SDL_PollEvent(&event) == 0) {
            return;
        }
        switch (event.type) {
        case SDL_KEYDOWN: {
            const int key = event.key.keysym.sym;
            if (key >= 0 && key < KeyCount)
                keyDown[key] = 1;
            lastKey = key;
            lastCharacter = event.key.keysym.unicode;
            break;
        }
        case SDL_KEYUP: {
            const int key = event.key.keysym.sym;
            if (key >= 0 && key < KeyCount)
                keyDown[key] = 0;
            if (lastKey == key || lastCharacter == event.key.keysym.unicode) {
                lastKey = 0;
                lastCharacter = 0;
            }
            break;
        }
        case SDL_MOUSEMOTION:
            pointerX = event.motion.x;
            pointerY = event.motion.y;
            break;
        case SDL_MOUSEBUTTONDOWN: {
            // SDL's button byte can carry numbers up to 15 after the mask;
            // only eight have a slot.
            const int button = engineButton(event.button.button);
            if (button < ButtonCount) {
                // The pointer's last move, not the event's own place: events
                // put on the queue by hand carry none.
                if (!buttonHeld[button]) {
                    ++buttonPresses[button];
                    pressX[button] = pointerX;
                    pressY[button] = pointerY;
                }
                buttonHeld[button] = 1;
            }
            break;
        }
        case SDL_MOUSEBUTTONUP: {
            const int button = engineButton(event.button.button);
            if (button < ButtonCount) {
                if (buttonHeld[button])
                    buttonClicked[button] = 1;
                buttonHeld[button] = 0;
            }
            break;
        }
        case SDL_QUIT:
            if (quitCount < MaxQuitCount)
                ++quitCount;
            break;
        default:
            break;
        }
    }
}

bool Platform::openAudio()
{
    if (audioOpen)
        return true;
    SDL_LockAudio();
    for (PlayRecord* record : playRecords)
        delete record;
    playRecords.clear();
    SDL_UnlockAudio();

    SDL_AudioSpec desired;
    std::memset(&desired, 0, sizeof desired);
    desired.freq = 44100;
    // Signed samples: the mixer's zero bytes are silence.
    desired.format = AUDIO_S16SYS;
    desired.channels = 2;
    desired.samples = 4096;
    desired.callback = &Platform::mixAudio;
    desired.userdata = nullptr;
    SDL_AudioSpec obtained;
    std::memset(&obtained, 0, sizeof obtained);
    if (SDL_OpenAudio(&desired, &obtained) < 0) {
        saySilent(String("the sound device did not open: ") + sdlReason());
        return false;
    }
    obtainedFormat = obtained.format;
    obtainedChannels = obtained.channels;
    obtainedFrequency = obtained.freq;
    SDL_PauseAudio(0);
    audioOpen = true;
    return true;
}

void Platform::closeAudio()
{
    audioOpen = false;
    soundCount = 0;
    SDL_PauseAudio(1);
    SDL_CloseAudio();
}

bool Platform::isAudioOpen()
{
    return audioOpen;
}

int Platform::getSoundCount()
{
    return soundCount;
}

void Platform::mixAudio(void*, std::uint8_t* stream, int length)
{
    if (playRecords.empty() || !audioOpen || length <= 0)
        return;
    const std::size_t size = static_cast<std::size_t>(length);
    std::vector<std::uint8_t> mix(size, 0);
    std::vector<std::uint8_t> source(size, 0);

    for (PlayRecord* record : playRecords) {
        const Sound* sound = record->sound;
        const std::uint8_t* data = sound ? sound->data : nullptr;
        const std::int64_t soundLength = (sound && data) ? sound->length : 0;
        const std::uint8_t first = (data && soundLength > 0) ? data[0] : 0;
        bool ended = false;
        for (int j = 0; j < length; ++j) {
            std::uint8_t byte = 0;
            if (!ended) {
                const std::int64_t p = static_cast<std::int64_t>(record->position) + j;
                if (p >= 0 && p < soundLength) {
                    byte = data[p];
                } else if (p < 0) {
                    byte = 0;
                } else if (record->loop) {
                    // The byte after the last one is the first one: no gap.
                    byte = first;
                    record->position = -j;
                } else {
                    record->finished = true;
                    ended = true;
                }
            }
            const int place = j & 3;
            if ((place < 2 && record->channels == 2) || (place >= 2 && record->channels == 1))
                byte = 0;
            source[static_cast<std::size_t>(j)] = byte;
        }
        const int volume = static_cast<int>(128.0f * record->volume);
        SDL_MixAudio(mix.data(), source.data(), static_cast<Uint32>(length), volume);
    }

    std::memcpy(stream, mix.data(), size);

    for (std::size_t i = playRecords.size(); i-- > 0;) {
        if (playRecords[i]->finished) {
            delete playRecords[i];
            playRecords.erase(playRecords.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    for (PlayRecord* record : playRecords)
        record->position += length;
}

} // namespace zel

/*
 * Holds the SDL video mode, the OpenGL canvas made for it and the mapping from a simulated screen
 * size to the real one. Both constructors and both recreate overloads end in construct, which
 * claims the single main-window slot, calls setVideoMode and asks for a canvas if a surface came
 * back. A failure throws nothing: it leaves surface null, which hasVideoMode reports. The window
 * pointers and the release callback are static and have no lock. Tear-down runs the other way
 * round, canvas first and Platform last.
 */
#include "platform/Window.h"

#include <cmath>
#include <cstdlib>

#include <strings.h>

#include <SDL.h>

#include "foundation/Log.h"
#include "platform/Platform.h"
#include "platform/WindowCanvas.h"

namespace zel {

Window* Window::mainWindow = nullptr;
Window* Window::currentWindow = nullptr;

namespace {

Window::ReleaseBitmaps releaseBitmaps = nullptr;

String environmentValue(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? String(value) : String();
}

// Start-up stops on a window without a video mode, so say why there is none
// and what to look at: the display, its OpenGL, a driver the environment names.
void reportNoVideoMode(String reason)
{
    // SDL forgets why it did not start, and what it says then is of no help.
    if (!Platform::getStartFailure().isEmpty())
        reason = String("SDL did not start: ") + Platform::getStartFailure();
    Log::say("SDL_SetVideoMode failed");
    const String display = environmentValue("DISPLAY");
    const String driver = environmentValue("SDL_VIDEODRIVER");
    String advice = display.isEmpty()
                        ? String("DISPLAY is not set: start the program in a desktop session, on a display that "
                                 "offers OpenGL (GLX)")
                        : String("Check that the display \"") + display + "\" can be reached and offers OpenGL (GLX)";
    if (!driver.isEmpty())
        advice = advice + ", and that SDL_VIDEODRIVER (\"" + driver + "\") names a video driver that works here";
    Log::log("Window", String("No window could be opened: ") + reason + ". " + advice, 1);
}

// SDL 2 falls back to a window in memory that nobody sees when it finds no
// display: the program would run on out of sight, so only a driver the
// environment asks for may be that one.
bool isUnaskedOffscreen()
{
    char name[64] = {};
    if (SDL_VideoDriverName(name, sizeof name) == nullptr || ::strcasecmp(name, "offscreen") != 0)
        return false;
    // find gives a negative index when the text is absent, so an environment that names this
    // driver itself, in either case of letters, is left alone.
    return environmentValue("SDL_VIDEODRIVER").toLowerCase().find("offscreen") < 0;
}

} // namespace

Window::Window(int width, int height, int bitsPerPixel, bool fullscreen)
{
    construct(width, height, bitsPerPixel, fullscreen);
}

Window::Window(int bitsPerPixel, bool fullscreen)
{
    int desktopWidth = 0;
    int desktopHeight = 0;
    desktopSize(desktopWidth, desktopHeight);
    construct(desktopWidth, desktopHeight, bitsPerPixel, fullscreen);
}

Window::~Window()
{
    Log::say("closing window");
    if (mainWindow == this) {
        mainWindow = nullptr;
        surface = nullptr;
    }
    // Without this the static size getters would read a deleted window; with null they return 0.
    if (currentWindow == this)
        currentWindow = nullptr;
    // The canvas has to go while the GL context still exists, so before Platform::destroy.
    delete canvas;
    canvas = nullptr;
    Platform::destroy();
}

// The desktop is what SDL reports before any video mode is set.
void Window::desktopSize(int& width, int& height)
{
    // The result is not needed, but the platform object must exist before SDL is asked for its
    // video info.
    Platform::get();
    const SDL_VideoInfo* info = SDL_GetVideoInfo();
    width = info ? info->current_w : 0;
    height = info ? info->current_h : 0;
    // One unusable dimension replaces both, so the pair keeps a sensible shape.
    if (width <= 0 || height <= 0) {
        width = 800;
        height = 600;
    }
}

// Every early return leaves the fields as reset here: zero size, no surface, no canvas. The reset
// also drops a simulated resolution, so after recreate it must be set again.
void Window::construct(int requestedWidth, int requestedHeight, int requestedBits, bool requestedFullscreen)
{
    canvas = nullptr;
    surface = nullptr;
    width = 0;
    height = 0;
    bitsPerPixel = 0;
    fullscreen = false;
    videoFlags = 0;
    simulatedOn = false;
    simulatedWidth = 0;
    simulatedHeight = 0;

    if (requestedBits != 16 && requestedBits != 32)
        return;
    // A second window stops here and stays without a mode. recreate clears mainWindow beforehand
    // to get past this test.
    if (mainWindow != nullptr)
        return;
    // The slot is taken before the mode is tried and kept if that fails, so hasMainWindow does not
    // imply hasVideoMode.
    mainWindow = this;
    if (currentWindow == nullptr)
        currentWindow = this;

    width = requestedWidth;
    height = requestedHeight;
    bitsPerPixel = requestedBits;
    fullscreen = requestedFullscreen;
    setVideoMode();
    // A canvas sets up OpenGL state, which needs the context the video mode
    // makes; without one the window stays canvas-less and says so through
    // hasVideoMode, so start-up can stop instead of drawing into nothing.
    if (surface != nullptr)
        canvas = WindowCanvas::create(this);
}

// Leaves surface null on each failing path. It reads width, height, bitsPerPixel and fullscreen,
// which must be set before the call, and may change the first three.
void Window::setVideoMode()
{
    Platform::get();
    const SDL_VideoInfo* info = SDL_GetVideoInfo();
    videoInfo = info;
    if (info == nullptr) {
        surface = nullptr;
        reportNoVideoMode(Platform::sdlReason());
        return;
    }
    if (isUnaskedOffscreen()) {
        surface = nullptr;
        reportNoVideoMode("SDL found no display and would draw into memory that nobody sees");
        return;
    }

    videoFlags = SDL_DOUBLEBUF | SDL_ASYNCBLIT | SDL_OPENGL;
    if (info->hw_available)
        videoFlags |= SDL_HWSURFACE;
    if (fullscreen)
        videoFlags |= SDL_FULLSCREEN;

    // SDL applies these attributes when it creates the context, so they have to be set before
    // SDL_SetVideoMode.
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 1);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 2);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_SWAP_CONTROL, 1);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);

    bitsPerPixel = bitsPerPixel > 16 ? 32 : 16;

    SDL_Surface* screen = SDL_SetVideoMode(width, height, bitsPerPixel, videoFlags);
    if (screen == nullptr) {
        // The display may offer no multisampled mode; a second try without it is better than no
        // window. Only when this fails too is the reason reported.
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
        screen = SDL_SetVideoMode(width, height, bitsPerPixel, videoFlags);
        if (screen == nullptr) {
            surface = nullptr;
            reportNoVideoMode(Platform::sdlReason());
            return;
        }
    }
    surface = screen;
    // Also after the retry: the size is what SDL really made.
    width = screen->w;
    height = screen->h;
}

// Keeps SDL running, unlike the destructor, and goes through construct again on the same object.
// The order matters: textures are released while their context lives, then the main slot is freed,
// then the canvas goes. newBits must be 16 or 32, otherwise construct returns early and the window
// is left without mode, canvas or main slot.
void Window::recreate(int newWidth, int newHeight, int newBits, bool newFullscreen)
{
    if (releaseBitmaps != nullptr)
        releaseBitmaps();
    if (mainWindow == this) {
        mainWindow = nullptr;
        surface = nullptr;
    }
    delete canvas;
    canvas = nullptr;
    surface = nullptr;
    construct(newWidth, newHeight, newBits, newFullscreen);
}

void Window::recreate(int newBits, bool newFullscreen)
{
    int desktopWidth = 0;
    int desktopHeight = 0;
    desktopSize(desktopWidth, desktopHeight);
    recreate(desktopWidth, desktopHeight, newBits, newFullscreen);
}

// Uses the smaller of the two ratios so that the whole simulated screen fits. 1024 x 768 on 1920 x
// 1200 has ratios 1.875 and 1.5625: scale is 1.5625, left 160, top 0, and the picture 1600 x 1200.
// sw and sh must not be zero, as both are divisors.
Window::Letterbox Window::letterbox(int realWidth, int realHeight, int sw, int sh)
{
    const float w = static_cast<float>(realWidth);
    const float h = static_cast<float>(realHeight);
    const float ratioWidth = w / static_cast<float>(sw);
    const float ratioHeight = h / static_cast<float>(sh);
    Letterbox box;
    // Equal proportions make both differences zero, so there is no border.
    box.bordered = 0.5f * (w - static_cast<float>(sw) * ratioHeight) > 0.0f ||
                   0.5f * (h - static_cast<float>(sh) * ratioWidth) > 0.0f;
    if (ratioHeight > ratioWidth) {
        box.barsAboveAndBelow = true;
        box.scale = ratioWidth;
        // Rounding up gives bars of whole pixels. The picture's height is then taken from the
        // bars, so both are equally high: a gap of 5 gives 2.5, hence 3 on each side, and the
        // picture loses one pixel.
        box.top = std::ceil(0.5f * (h - ratioWidth * static_cast<float>(sh)));
        box.width = w;
        box.height = h - 2.0f * box.top;
        return box;
    }
    // Equal proportions also arrive here, with offsets of zero.
    box.scale = ratioHeight;
    box.left = std::ceil(0.5f * (w - ratioHeight * static_cast<float>(sw)));
    box.top = std::ceil(0.5f * (h - ratioHeight * static_cast<float>(sh)));
    box.width = w - 2.0f * box.left;
    box.height = h - 2.0f * box.top;
    return box;
}

// Must run after the canvas exists for the scale to reach it. Switching on needs sizes other than
// zero, because letterbox divides by them.
void Window::setSimulatedResolution(bool on, int sw, int sh, bool clip)
{
    simulatedOn = on;
    simulatedWidth = sw;
    simulatedHeight = sh;
    if (!on)
        return;

    const Letterbox box = letterbox(width, height, sw, sh);
    if (box.barsAboveAndBelow) {
        Log::log("Window", "Horizontal black lines, top and bottom black border", 4);
    } else {
        const float w = static_cast<float>(width);
        const float h = static_cast<float>(height);
        Log::log("Window", "Vertical black lines, left and right black border", 4);
        Log::log("Window", String("height: ") + h + " ; width: " + w, 4);
        Log::log("Window", String("simulated height: ") + sh + " ; simulated width: " + sw, 4);
        Log::log("Window", String("ratioHeight: ") + box.scale, 4);
        Log::log("Window", String("Offset from left: ") + box.left + " ; horizontal remains: " + (w - box.left), 4);
        Log::log("Window", String("Offset from top: ") + box.top + " ; vertical remains: " + (h - box.top), 4);
    }
    if (canvas != nullptr) {
        canvas->setGlobalScale(true, box.scale, box.scale);
        canvas->setGlobalOffset(true, box.left, box.top);
        // The scissor keeps drawing out of the bars, so it is set only when the caller wants
        // clipping and there are bars.
        canvas->setGlobalScissor(clip && box.bordered, box.left, box.top, box.width, box.height);
    }
}

int Window::getWidth() const
{
    return simulatedOn ? simulatedWidth : width;
}

int Window::getHeight() const
{
    return simulatedOn ? simulatedHeight : height;
}

Canvas* Window::getCanvas() const
{
    return canvas ? canvas->asCanvas() : nullptr;
}

void Window::setCaption(const String& caption)
{
    SDL_WM_SetCaption(caption.c_str(), nullptr);
}

void Window::swapBuffers()
{
    // Events are handled with each swap, so a loop that just draws and swaps still takes them in.
    Platform::get()->handleEvents(false);
    SDL_GL_SwapBuffers();
}

void Window::swapBuffers(int)
{
    swapBuffers();
}

bool Window::isCloseRequested()
{
    Platform* platform = Platform::get();
    // Takes in pending events first, so that a quit that has just arrived is counted.
    platform->handleEvents(false);
    return platform->getQuitCount() != 0;
}

// Undoes offset, then scale, as the canvas holds them. With offset 160 and scale 1.5625, real x
// 960 becomes 800 / 1.5625 = 512, the middle of a 1024 wide simulated screen.
float Window::toSimulatedX(float x) const
{
    if (!simulatedOn || canvas == nullptr)
        return x;
    return (x - canvas->getGlobalOffsetX()) / canvas->getGlobalScaleX();
}

float Window::toSimulatedY(float y) const
{
    if (!simulatedOn || canvas == nullptr)
        return y;
    return (y - canvas->getGlobalOffsetY()) / canvas->getGlobalScaleY();
}

// Gives the real width, whereas getWidth gives the simulated one while that is on.
int Window::getCurrentWidth()
{
    return currentWindow ? currentWindow->width : 0;
}

int Window::getCurrentHeight()
{
    return currentWindow ? currentWindow->height : 0;
}

Window* Window::getWindow(int number)
{
    return number == 0 ? mainWindow : nullptr;
}

bool Window::hasMainWindow()
{
    return mainWindow != nullptr;
}

Window* Window::getCurrent()
{
    return currentWindow;
}

void Window::setCurrent(Window* window)
{
    currentWindow = window;
}

bool Window::hasMouseFocus()
{
    return (SDL_GetAppState() & SDL_APPMOUSEFOCUS) != 0;
}

bool Window::hasInputFocus()
{
    return (SDL_GetAppState() & SDL_APPINPUTFOCUS) != 0;
}

bool Window::isActive()
{
    return (SDL_GetAppState() & SDL_APPACTIVE) != 0;
}

void Window::closeAll()
{
    // The destructor clears mainWindow and calls Platform::destroy itself; the call below is for
    // the case without a window, and is a second one otherwise.
    delete mainWindow;
    Platform::destroy();
}

void Window::setReleaseBitmaps(ReleaseBitmaps release)
{
    releaseBitmaps = release;
}

} // namespace zel

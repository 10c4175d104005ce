#pragma once

#include <cstdint>

#include "foundation/String.h"

namespace zel {

class Canvas;
class WindowCanvas;

// The program's one output window: an SDL video mode with an OpenGL context,
// the canvas that draws into it, and a simulated resolution letterboxed into
// the real size. Only the first window made gets a video mode.
class Window {
public:
    Window(int width, int height, int bitsPerPixel, bool fullscreen);
    // The desktop's size, 800 x 600 when it is unknown.
    Window(int bitsPerPixel, bool fullscreen);
    virtual ~Window();

    void setVideoMode();
    void recreate(int width, int height, int bitsPerPixel, bool fullscreen);
    void recreate(int bitsPerPixel, bool fullscreen);
    void setSimulatedResolution(bool on, int simulatedWidth, int simulatedHeight, bool clip);

    // How a simulated screen fits a real one: scaled evenly, centred, with
    // black bars above and below or left and right. The picture covers the
    // rectangle left, top, width x height of the real screen.
    struct Letterbox {
        bool barsAboveAndBelow = false;
        bool bordered = false;
        float scale = 1.0f;
        float left = 0.0f;
        float top = 0.0f;
        float width = 0.0f;
        float height = 0.0f;
    };
    static Letterbox letterbox(int realWidth, int realHeight, int simulatedWidth, int simulatedHeight);

    int getWidth() const;
    int getHeight() const;
    int getRealWidth() const { return width; }
    int getRealHeight() const { return height; }
    int getBitsPerPixel() const { return bitsPerPixel; }
    bool isFullscreen() const { return fullscreen; }
    bool hasVideoMode() const { return surface != nullptr; }
    std::uint32_t getVideoFlags() const { return videoFlags; }
    Canvas* getCanvas() const;
    WindowCanvas* getWindowCanvas() const { return canvas; }

    void setCaption(const String& caption);
    void swapBuffers();
    void swapBuffers(int ignored);
    bool isCloseRequested();
    float toSimulatedX(float x) const;
    float toSimulatedY(float y) const;

    static int getCurrentWidth();
    static int getCurrentHeight();
    static Window* getWindow(int number);
    static bool hasMainWindow();
    static Window* getCurrent();
    static void setCurrent(Window* window);
    static bool hasMouseFocus();
    static bool hasInputFocus();
    static bool isActive();
    // Deletes the main window, which ends SDL, or ends SDL when there is no
    // window: when it returns, the window, its GL context, the sound device and
    // every thread SDL and the GL driver started are gone. The program calls it
    // last, on its main thread, so that exit runs the libraries' destructors
    // with no other thread left to run into them.
    static void closeAll();

    // Run by recreate before the video mode goes, so the image code can let
    // go of textures and pixels that belong to the old context.
    using ReleaseBitmaps = void (*)();
    static void setReleaseBitmaps(ReleaseBitmaps release);

private:
    void construct(int width, int height, int bitsPerPixel, bool fullscreen);
    static void desktopSize(int& width, int& height);

    WindowCanvas* canvas = nullptr;
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    bool fullscreen = false;
    const void* videoInfo = nullptr;
    std::uint32_t videoFlags = 0;
    void* surface = nullptr;
    bool simulatedOn = false;
    int simulatedWidth = 0;
    int simulatedHeight = 0;

    static Window* mainWindow;
    static Window* currentWindow;
};

} // namespace zel

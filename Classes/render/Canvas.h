#pragma once

#include <cstdint>

#include "platform/WindowCanvas.h"

namespace zel {

class Camera;
class Draw2DObject;
class Draw3DObject;
class Raster;
class Rect;
class Window;

// The OpenGL drawing surface of the main window. It keeps which projection
// mode is current (2-D, 3-D or the camera's base state) and sends a mode's
// state only when that mode is switched on, so drawing code may ask for a
// mode before every object at the cost of a flag test. It carries the
// letterbox the window computes (global scale, offset and scissor) and applies
// it whenever a projection is sent, so drawing code works in simulated pixels.
class Canvas : public WindowCanvas {
public:
    explicit Canvas(Window* window);
    ~Canvas() override;

    // Makes every window created from now on build its canvas here.
    static void install();

    Canvas* asCanvas() override { return this; }

    void applyBaseState();
    void apply2DProjection();
    void apply3DProjection();
    void setBaseMode(bool on);
    void set2DMode(bool on);
    void set3DMode(bool on);
    // Clear every mode, then switch one on: its state is always sent.
    void reset();
    void resetBaseMode();
    void reset3DMode();
    void reapplyMode();

    // Null is ignored.
    void drawObject(Draw2DObject* object);
    void draw3DObject(Draw3DObject* object);
    // Clears, then covers the whole window (through the letterbox) with the
    // ARGB colour, blended when it is not opaque.
    void fill(std::uint32_t colour);
    void fillOpaque(std::uint32_t colour);
    // The whole window, bars included; the scissor test is left off.
    void clear();
    // Clears the strips between the global scissor rectangle and the edges.
    void clearBorders();

    void setGlobalScale(bool on, float x, float y) override;
    // Fills the second scale triple, which nothing applies.
    void setGlobalScale(float x, float y);
    void setGlobalOffset(bool on, float x, float y) override;
    void setGlobalScissor(bool on, float x, float y, float width, float height) override;
    float getGlobalScaleX() const override { return globalScaleX; }
    float getGlobalScaleY() const override { return globalScaleY; }
    float getGlobalOffsetX() const override { return globalOffsetX; }
    float getGlobalOffsetY() const override { return globalOffsetY; }

    bool isGlobalScaleOn() const { return globalScaleOn; }
    bool isGlobalOffsetOn() const { return globalOffsetOn; }
    bool isGlobalScissorOn() const { return globalScissorOn; }
    bool is2DMode() const { return mode2D; }
    bool is3DMode() const { return mode3D; }
    bool isBaseMode() const { return modeBase; }
    Window* getWindow() const { return window; }
    Camera* getCamera() const { return camera; }

    // The raster every drawable maps layout coordinates through; not owned.
    static void setCurrentRaster(Raster* raster);
    static Raster* getCurrentRaster();

    // Registers the ratio of the longer to the shorter side; returns its index.
    static int addAspectRatio(float a, float b);
    // The registered ratio closest to the current window's, the earliest on a
    // tie; 0 when none is registered.
    static int findClosestAspectRatio();
    // The same for a screen of that size.
    static int findClosestAspectRatio(int width, int height);
    static void clearAspectRatios();

private:
    void init();
    void applyGlobalTransforms();

    // The rectangle of the last fill, kept while size and colour stay, so a
    // menu that fills every frame allocates nothing.
    Rect* fillRect = nullptr;
    int fillWidth = 0;
    int fillHeight = 0;
    std::uint32_t fillColour = 0;

    bool mode2D = false;
    bool mode3D = false;
    bool modeBase = false;
    Window* window = nullptr;
    Camera* camera = nullptr;
    bool globalScaleOn = false;
    float globalScaleX = 1.0f;
    float globalScaleY = 1.0f;
    bool secondScaleOn = false;
    float secondScaleX = 1.0f;
    float secondScaleY = 1.0f;
    bool globalOffsetOn = false;
    float globalOffsetX = 0.0f;
    float globalOffsetY = 0.0f;
    bool globalScissorOn = false;
    float globalScissorX = 0.0f;
    float globalScissorY = 0.0f;
    float globalScissorWidth = 0.0f;
    float globalScissorHeight = 0.0f;
};

} // namespace zel

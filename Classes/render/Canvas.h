#pragma once

#include "platform/WindowCanvas.h"

namespace zel {

class Window;

// The OpenGL drawing surface of the main window. It carries the letterbox the
// window computes (global scale, offset and scissor) and applies it whenever
// the 2-D projection is sent, so drawing code works in simulated pixels.
class Canvas : public WindowCanvas {
public:
    explicit Canvas(Window* window);
    ~Canvas() override;

    // Makes every window created from now on build its canvas here.
    static void install();

    Canvas* asCanvas() override { return this; }

    void apply2DProjection();
    void set2DMode(bool on);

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

private:
    void init();

    bool mode2D = false;
    bool mode3D = false;
    bool modeBase = false;
    Window* window = nullptr;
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

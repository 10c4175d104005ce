/*
 * Records what a window does to its canvas so that a test can check it afterwards. makeFakeCanvas
 * counts a creation and hands out a FakeCanvas, whose global setters each add a line of text to
 * the one shared CanvasRecord; scale and offset are also kept for the getters. Nothing here resets
 * the record, so counts and calls add up over all canvases of the process.
 */
#pragma once

#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "platform/WindowCanvas.h"

namespace platformtest {

// Stands in for the engine's canvas: keeps what the window hands it.
struct CanvasRecord {
    int created = 0;
    int deleted = 0;
    std::vector<std::string> calls;
};
inline CanvasRecord& canvasRecord()
{
    static CanvasRecord record;
    return record;
}

class FakeCanvas : public zel::WindowCanvas {
public:
    ~FakeCanvas() override { ++canvasRecord().deleted; }
    zel::Canvas* asCanvas() override { return nullptr; }
    void setGlobalScale(bool on, float x, float y) override
    {
        // Kept whatever the flag says, so the getters give back the last values even after a call
        // with on false.
        scaleX = x;
        scaleY = y;
        note("scale", on, {x, y});
    }
    void setGlobalOffset(bool on, float x, float y) override
    {
        offsetX = x;
        offsetY = y;
        note("offset", on, {x, y});
    }
    void setGlobalScissor(bool on, float x, float y, float width, float height) override
    {
        note("scissor", on, {x, y, width, height});
    }
    float getGlobalScaleX() const override { return scaleX; }
    float getGlobalScaleY() const override { return scaleY; }
    float getGlobalOffsetX() const override { return offsetX; }
    float getGlobalOffsetY() const override { return offsetY; }

private:
    void note(const char* what, bool on, std::initializer_list<float> values)
    {
        std::ostringstream text;
        // The flag prints as 1 or 0, so setGlobalScale(true, 2, 1.5f) is kept as "scale 1 2 1.5".
        text << what << ' ' << on;
        for (float v : values)
            text << ' ' << v;
        canvasRecord().calls.push_back(text.str());
    }
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
};

inline zel::WindowCanvas* makeFakeCanvas(zel::Window*)
{
    // The new canvas is stored nowhere here; the deleted count follows only when its receiver
    // deletes it.
    ++canvasRecord().created;
    return new FakeCanvas();
}

} // namespace platformtest

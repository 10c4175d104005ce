#include "render/Canvas.h"

#include <GL/gl.h>

#include "foundation/Log.h"
#include "platform/Window.h"
#include "render/GLDispatch.h"

namespace zel {

namespace {

WindowCanvas* makeCanvas(Window* window)
{
    return new Canvas(window);
}

// Any program that draws links this file, so its windows get a canvas
// without the start-up having to remember to ask for one.
const bool installedAtStart = (Canvas::install(), true);

int flag(bool on)
{
    return on ? 1 : 0;
}

} // namespace

Canvas::Canvas(Window* window) : window(window)
{
    init();
}

Canvas::~Canvas() = default;

void Canvas::install()
{
    WindowCanvas::setFactory(&makeCanvas);
}

void Canvas::init()
{
    const GLDispatch& gl = GLDispatch::get();
    gl.matrixMode(GL_PROJECTION);
    gl.loadIdentity();
    gl.matrixMode(GL_MODELVIEW);
    gl.loadIdentity();
    gl.enable(GL_BLEND);
    gl.blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    int maximumTextureSize = 0;
    gl.getIntegerv(GL_MAX_TEXTURE_SIZE, &maximumTextureSize);
    Log::log("Canvas", String("Maximum texture size: ") + maximumTextureSize, 5);
}

void Canvas::apply2DProjection()
{
    const GLDispatch& gl = GLDispatch::get();
    const int width = window ? window->getRealWidth() : 0;
    const int height = window ? window->getRealHeight() : 0;
    gl.disable(GL_LIGHT0);
    gl.matrixMode(GL_PROJECTION);
    gl.loadIdentity();
    gl.scalef(1.0f, -1.0f, 1.0f);
    gl.translatef(-1.0f, -1.0f, 0.0f);
    gl.scalef(2.0f / static_cast<float>(width), 2.0f / static_cast<float>(height), 1.0f);
    if (globalOffsetOn)
        gl.translatef(globalOffsetX, globalOffsetY, 0.0f);
    if (globalScaleOn)
        gl.scalef(globalScaleX, globalScaleY, 1.0f);
    if (globalScissorOn) {
        gl.enable(GL_SCISSOR_TEST);
        gl.scissor(static_cast<int>(globalScissorX), static_cast<int>(globalScissorY),
                   static_cast<int>(globalScissorWidth), static_cast<int>(globalScissorHeight));
    } else {
        gl.disable(GL_SCISSOR_TEST);
    }
    gl.matrixMode(GL_MODELVIEW);
    gl.disable(GL_DEPTH_TEST);
}

void Canvas::set2DMode(bool on)
{
    if (on) {
        mode3D = false;
        modeBase = false;
    }
    if (mode2D == on)
        return;
    mode2D = on;
    if (on)
        apply2DProjection();
}

void Canvas::clear()
{
    const GLDispatch& gl = GLDispatch::get();
    gl.disable(GL_SCISSOR_TEST);
    gl.clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void Canvas::clearBorders()
{
    if (!globalScissorOn || window == nullptr)
        return;
    const GLDispatch& gl = GLDispatch::get();
    const float width = static_cast<float>(window->getRealWidth());
    const float height = static_cast<float>(window->getRealHeight());
    const unsigned int buffers = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;
    const auto restore = [&] {
        gl.scissor(static_cast<int>(globalScissorX), static_cast<int>(globalScissorY),
                   static_cast<int>(globalScissorWidth), static_cast<int>(globalScissorHeight));
    };
    if (globalScissorX > 0.0f) {
        gl.enable(GL_SCISSOR_TEST);
        gl.scissor(0, 0, static_cast<int>(globalScissorX), static_cast<int>(height));
        gl.clear(buffers);
        gl.scissor(static_cast<int>(width - globalScissorX), 0, static_cast<int>(globalScissorX),
                   static_cast<int>(height));
        gl.clear(buffers);
        restore();
    }
    if (globalScissorY > 0.0f) {
        gl.enable(GL_SCISSOR_TEST);
        gl.scissor(0, 0, static_cast<int>(width), static_cast<int>(globalScissorY));
        gl.clear(buffers);
        gl.scissor(0, static_cast<int>(height - globalScissorY), static_cast<int>(width),
                   static_cast<int>(globalScissorY));
        gl.clear(buffers);
        restore();
    }
}

void Canvas::setGlobalScale(bool on, float x, float y)
{
    Log::log("Canvas", String("setGlobalScale ") + flag(on) + " " + x + " " + y, 5);
    globalScaleOn = on;
    globalScaleX = x;
    globalScaleY = y;
}

void Canvas::setGlobalScale(float x, float y)
{
    Log::log("Canvas", String("setGlobalScale ") + 1 + " " + x + " " + y, 5);
    secondScaleOn = true;
    secondScaleX = x;
    secondScaleY = y;
}

void Canvas::setGlobalOffset(bool on, float x, float y)
{
    Log::log("Canvas", String("setGlobalOffset ") + flag(on) + " " + x + " " + y, 5);
    globalOffsetOn = on;
    globalOffsetX = x;
    globalOffsetY = y;
}

void Canvas::setGlobalScissor(bool on, float x, float y, float width, float height)
{
    Log::log("Canvas",
             String("setGlobalScissor ") + flag(on) + " " + x + " " + y + " " + width + " " + height, 5);
    globalScissorOn = on;
    globalScissorX = x;
    globalScissorY = y;
    globalScissorWidth = width;
    globalScissorHeight = height;
}

} // namespace zel

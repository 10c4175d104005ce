/*
 * Sends projections to OpenGL for drawing in window pixels or through the camera. Each draw call
 * first asks for its mode, and switchMode lets the state through only when that mode was off. The
 * setters of the global offset, scale and scissor merely store them; they go out with the next
 * pixel projection, so a change while a mode is on needs reapplyMode. The current raster and the
 * aspect ratios are shared by every canvas.
 */
#include "render/Canvas.h"

#include <cmath>
#include <vector>

#include <GL/gl.h>

#include "foundation/Log.h"
#include "platform/Keyboard.h"
#include "platform/Window.h"
#include "render/Camera.h"
#include "render/Draw2DObject.h"
#include "render/Draw3DObject.h"
#include "render/GLDispatch.h"
#include "render/Rect.h"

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

// A projection in window pixels, y down from the top-left corner; the 3-D one
// looks through a frustum and draws the window at three quarters.
void loadPixelProjection(Window* window, bool perspective)
{
    const GLDispatch& gl = GLDispatch::get();
    const int width = window ? window->getRealWidth() : 0;
    const int height = window ? window->getRealHeight() : 0;
    gl.disable(GL_LIGHT0);
    gl.matrixMode(GL_PROJECTION);
    gl.loadIdentity();
    if (perspective)
        gl.frustum(-1.0, 1.0, 1.0, -1.0, 1.0, 100.0);
    // OpenGL applies the last matrix call first to a point. Without the frustum, in an 800 by 600
    // window the corner (800, 600) is scaled to (2, 2), moved to (1, 1) and flipped to (1, -1),
    // the bottom right.
    gl.scalef(1.0f, -1.0f, 1.0f);
    gl.translatef(-1.0f, -1.0f, 0.0f);
    gl.scalef(2.0f / static_cast<float>(width), 2.0f / static_cast<float>(height), 1.0f);
    if (perspective)
        gl.scalef(0.75f, 0.75f, 1.0f);
}

// Turning a mode on turns the other two off; true when the mode was off, so
// its state must be set up. Asking for a mode already on changes nothing.
bool switchMode(bool& mode, bool& other, bool& another, bool on)
{
    // The others are cleared even when this mode is already on. Switching a mode off clears its
    // own flag alone and returns false, so the state last sent stays in OpenGL.
    if (on) {
        other = false;
        another = false;
    }
    if (mode == on)
        return false;
    mode = on;
    return on;
}

Raster* currentRaster = nullptr;
// Parallel lists: index i in both describes one ratio, so they must grow and be cleared together.
std::vector<float> aspectLongSides;
std::vector<float> aspectShortSides;

const int leftControlKey = 306;

} // namespace

Canvas::Canvas(Window* window) : window(window)
{
    camera = new Camera(window);
    init();
}

Canvas::~Canvas()
{
    delete fillRect;
    fillRect = nullptr;
    delete camera;
    camera = nullptr;
}

void Canvas::install()
{
    WindowCanvas::setFactory(&makeCanvas);
}

void Canvas::init()
{
    // Calls OpenGL at once, so a context must be current when a canvas is constructed.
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

void Canvas::applyBaseState()
{
    const GLDispatch& gl = GLDispatch::get();
    if (camera != nullptr)
        camera->render();
    // The camera leaves the projection matrix current; without this switch the view matrix loaded
    // next would overwrite the projection.
    gl.matrixMode(GL_MODELVIEW);
    gl.enable(GL_DEPTH_TEST);
    gl.shadeModel(GL_SMOOTH);
    gl.hint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    // The texture colour is multiplied by the current colour, so the opaque white set before each
    // object leaves textures unchanged.
    gl.texEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, static_cast<float>(GL_MODULATE));
    gl.enable(GL_NORMALIZE);
    // Wireframe while left Ctrl is held at the moment the state is sent; it
    // stays until the base state is sent again.
    gl.polygonMode(GL_FRONT_AND_BACK, Keyboard::isKeyDown(leftControlKey) ? GL_LINE : GL_FILL);
}

// Offset, scale and scissor after the pixel mapping, then back to the
// model-view matrix with the depth test off.
void Canvas::applyGlobalTransforms()
{
    const GLDispatch& gl = GLDispatch::get();
    // Must run while the projection matrix is still current. The scale reaches a point before the
    // offset does: with scale 0.5 and offset 100, x = 300 lands on 250.
    if (globalOffsetOn)
        gl.translatef(globalOffsetX, globalOffsetY, 0.0f);
    if (globalScaleOn)
        gl.scalef(globalScaleX, globalScaleY, 1.0f);
    if (globalScissorOn) {
        // The scissor rectangle is in window pixels from the bottom left corner; the offset and
        // scale above do not move it.
        gl.enable(GL_SCISSOR_TEST);
        gl.scissor(static_cast<int>(globalScissorX), static_cast<int>(globalScissorY),
                   static_cast<int>(globalScissorWidth), static_cast<int>(globalScissorHeight));
    } else {
        gl.disable(GL_SCISSOR_TEST);
    }
    gl.matrixMode(GL_MODELVIEW);
    gl.disable(GL_DEPTH_TEST);
}

void Canvas::apply2DProjection()
{
    loadPixelProjection(window, false);
    applyGlobalTransforms();
}

void Canvas::apply3DProjection()
{
    loadPixelProjection(window, true);
    applyGlobalTransforms();
}

void Canvas::setBaseMode(bool on)
{
    if (switchMode(modeBase, mode2D, mode3D, on))
        applyBaseState();
}

void Canvas::set2DMode(bool on)
{
    if (switchMode(mode2D, mode3D, modeBase, on))
        apply2DProjection();
}

void Canvas::set3DMode(bool on)
{
    if (switchMode(mode3D, mode2D, modeBase, on))
        apply3DProjection();
}

void Canvas::reset()
{
    // Without clearing the flags first, set2DMode could find its mode already on and send nothing.
    mode2D = mode3D = modeBase = false;
    set2DMode(true);
}

void Canvas::resetBaseMode()
{
    mode2D = mode3D = modeBase = false;
    setBaseMode(true);
}

void Canvas::reset3DMode()
{
    mode2D = mode3D = modeBase = false;
    set3DMode(true);
}

void Canvas::reapplyMode()
{
    // At most one flag is ever set, so the order of the tests does not matter; with none set
    // nothing is sent.
    if (mode2D)
        reset();
    else if (modeBase)
        resetBaseMode();
    else if (mode3D)
        reset3DMode();
}

void Canvas::drawObject(Draw2DObject* object)
{
    if (object == nullptr)
        return;
    // The mode comes first because sending it ends with the model-view matrix current, which
    // loadIdentity then resets for this object.
    set2DMode(true);
    const GLDispatch& gl = GLDispatch::get();
    gl.loadIdentity();
    gl.color4f(1.0f, 1.0f, 1.0f, 1.0f);
    static_cast<RenderObject*>(object)->render();
}

void Canvas::draw3DObject(Draw3DObject* object)
{
    if (object == nullptr)
        return;
    setBaseMode(true);
    if (camera != nullptr)
        camera->loadViewMatrix();
    GLDispatch::get().color4f(1.0f, 1.0f, 1.0f, 1.0f);
    static_cast<RenderObject*>(object)->render();
}

void Canvas::fill(std::uint32_t colour)
{
    set2DMode(true);
    const GLDispatch& gl = GLDispatch::get();
    // OpenGL limits a clear to the scissor rectangle while the scissor test is on, so bars outside
    // it keep their content here.
    gl.clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The rectangle goes through the letterbox's scale, so it is sized in
    // simulated pixels: the real size would leave a strip of the picture
    // unfilled whenever the window is smaller than the simulated screen. One
    // more pixel each way leaves no edge row uncovered.
    const Window* target = Window::getWindow(0) ? Window::getWindow(0) : window;
    const int width = target ? target->getWidth() : 0;
    const int height = target ? target->getHeight() : 0;
    // Rebuilt on first use and whenever the size or colour differs; a 640 by 480 target gets a 641
    // by 481 rectangle.
    if (fillRect == nullptr || width != fillWidth || height != fillHeight || colour != fillColour) {
        delete fillRect;
        fillRect = new Rect(0, 0, width + 1, height + 1, colour);
        fillWidth = width;
        fillHeight = height;
        fillColour = colour;
    }
    drawObject(fillRect);
    gl.clear(GL_DEPTH_BUFFER_BIT);
}

void Canvas::fillOpaque(std::uint32_t colour)
{
    fill(colour | 0xFF000000u);
}

void Canvas::setCurrentRaster(Raster* raster)
{
    currentRaster = raster;
}

Raster* Canvas::getCurrentRaster()
{
    return currentRaster;
}

int Canvas::addAspectRatio(float a, float b)
{
    // The longer side goes first, so 9 by 16 and 16 by 9 register the same ratio.
    aspectLongSides.push_back(a > b ? a : b);
    aspectShortSides.push_back(a > b ? b : a);
    return static_cast<int>(aspectLongSides.size()) - 1;
}

int Canvas::findClosestAspectRatio()
{
    return findClosestAspectRatio(Window::getCurrentWidth(), Window::getCurrentHeight());
}

int Canvas::findClosestAspectRatio(int screenWidth, int screenHeight)
{
    const float width = static_cast<float>(screenWidth);
    const float height = static_cast<float>(screenHeight);
    const float longer = width > height ? width : height;
    const float shorter = width > height ? height : width;
    // Orientation drops out here as it does at registration. With 4:3 and 16:9 registered in that
    // order, a 1280 by 800 screen has 1.6; the differences are about 0.27 and 0.18, so index 1 is
    // returned.
    const float windowRatio = longer / shorter;
    int best = 0;
    float bestDifference = 0.0f;
    for (std::size_t i = 0; i < aspectLongSides.size(); ++i) {
        const float difference = std::fabs(aspectLongSides[i] / aspectShortSides[i] - windowRatio);
        if (i == 0 || difference < bestDifference) {
            best = static_cast<int>(i);
            bestDifference = difference;
        }
    }
    return best;
}

void Canvas::clearAspectRatios()
{
    aspectLongSides.clear();
    aspectShortSides.clear();
}

void Canvas::clear()
{
    const GLDispatch& gl = GLDispatch::get();
    // With the test on, the clear would stop at the scissor rectangle. The next pixel projection
    // turns the test on again if the global scissor is on.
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
    // The strips borrow the scissor rectangle to bound their clears, so it must be put back or
    // later drawing would be cut to the last strip.
    const auto restore = [&] {
        gl.scissor(static_cast<int>(globalScissorX), static_cast<int>(globalScissorY),
                   static_cast<int>(globalScissorWidth), static_cast<int>(globalScissorHeight));
    };
    // The bars are taken to be equally wide on both sides: in a window 800 pixels wide with
    // scissor x 100, columns 0 to 99 and 700 to 799 are cleared.
    if (globalScissorX > 0.0f) {
        gl.enable(GL_SCISSOR_TEST);
        gl.scissor(0, 0, static_cast<int>(globalScissorX), static_cast<int>(height));
        gl.clear(buffers);
        gl.scissor(static_cast<int>(width - globalScissorX), 0, static_cast<int>(globalScissorX),
                   static_cast<int>(height));
        gl.clear(buffers);
        restore();
    }
    // The same for the bars below and above, each as high as the scissor's y.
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

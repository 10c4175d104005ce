#pragma once

namespace zel {

class Canvas;
class Window;

// What the window needs of its drawing surface. The canvas lives in the
// engine, above this layer, so it implements this and installs a factory;
// without one a window has no canvas.
class WindowCanvas {
public:
    using Factory = WindowCanvas* (*)(Window* window);

    virtual ~WindowCanvas();

    virtual Canvas* asCanvas() = 0;

    virtual void setGlobalScale(bool on, float x, float y) = 0;
    virtual void setGlobalOffset(bool on, float x, float y) = 0;
    virtual void setGlobalScissor(bool on, float x, float y, float width, float height) = 0;
    virtual float getGlobalScaleX() const = 0;
    virtual float getGlobalScaleY() const = 0;
    virtual float getGlobalOffsetX() const = 0;
    virtual float getGlobalOffsetY() const = 0;

    // nullptr removes the factory.
    static void setFactory(Factory factory);
    static Factory getFactory();
    // A new canvas for the window from the installed factory, or null.
    static WindowCanvas* create(Window* window);
};

} // namespace zel

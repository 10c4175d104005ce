#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "foundation/String.h"
#include "layout/LayoutElement.h"

namespace zel {

class Bitmap;
class Layout;
class Raster;
class TextArea;
class TextAreaDefinition;
class Widget;
class WidgetDefinition;

// The registry of every layout under its name, filled through define
// operations that work like a cursor: defineLayout, defineWidget and
// defineTextArea select (and create) the current layout, widget definition and
// text-area definition, and every other define operation changes the one that
// is current. The three cursors are independent: selecting another layout
// leaves the current definitions where they were, even in the old layout.
class LayoutHandler {
public:
    enum Anchor : std::uint32_t {
        TOP = 0x1,
        VCENTER = 0x2,
        BOTTOM = 0x4,
        LEFT = 0x10,
        HCENTER = 0x20,
        RIGHT = 0x40,
        CENTER = 0x100,
    };

    // The highest font index a define operation accepts; a script line with
    // a larger one would otherwise grow the font list without limit.
    static constexpr int MAX_FONT_INDEX = 64;

    virtual ~LayoutHandler();

    static LayoutHandler* getInstance();
    static Layout* getLayout(const String& name);
    static WidgetDefinition* findWidgetDefinition(const String& name);
    static TextAreaDefinition* findTextAreaDefinition(const String& name);

    static void defineLayout(const String& name);
    static void defineWidget(const String& name, std::int32_t kind);
    static void defineTextArea(const String& name);

    static void defineWidgetPosition(std::int32_t x, std::int32_t y);
    static void defineWidgetSize(std::int32_t width, std::int32_t height);
    static void defineWidgetScrollInOffset(std::int32_t x, std::int32_t y, float seconds);
    static void defineWidgetScrollOutOffset(std::int32_t x, std::int32_t y, float seconds);
    // mask: 1 active, 2 inactive, 4 pressed, 8 mouse over.
    static void defineWidgetImage(const String& image, std::int32_t mask);
    static void defineWidgetText(const String& text);
    static void defineWidgetTransition(const String& target);
    static void defineWidgetAlignment(std::int32_t alignment);
    static void defineWidgetOrigin(std::uint32_t flags);
    static void defineWidgetHandle(std::uint32_t flags);
    static void defineWidgetFont(const String& font, std::int32_t index);

    static void defineTextAreaPosition(std::int32_t x, std::int32_t y);
    static void defineTextAreaSize(std::int32_t width, std::int32_t height);
    static void defineTextAreaText(const String& text);
    static void defineTextAreaAlignment(std::int32_t alignment);
    static void defineTextAreaOrigin(std::uint32_t flags);
    static void defineTextAreaHandle(std::uint32_t flags);
    static void defineTextAreaFont(const String& font, std::int32_t index);

    static void defineFont(const String& font, std::int32_t index);
    static void defineRaster(Raster* raster);

    // The caller owns the result and names it; null for a null layout or an
    // unknown name. Placement reads the current window and its letterbox.
    static Widget* createWidgetFromLayout(const String& name, Layout* layout);
    static TextArea* createTextAreaFromLayout(const String& name, Layout* layout);
    // The point where an element of width x height goes on a screen of that
    // size whose picture sits offset by the letterbox bars: the origin flags
    // pick the edge x and y count from, the handle flags the element's point
    // put there. The factories place by the current window this way.
    static void placeOnScreen(std::uint32_t origin, std::uint32_t handle, std::int32_t x, std::int32_t y,
                              std::int32_t width, std::int32_t height, float screenWidth, float screenHeight,
                              float offsetX, float offsetY, float& px, float& py);

    // Reads a layout image (format as for Bitmap) and its index file (the
    // image name up to its first point, then ".idx") and defines one element
    // per pick colour found.
    static void loadLayout(const String& imageFileName, std::int32_t format);
    static void clearElements();
    static void addElement(const LayoutElement& element);
    static void defineElements();
    static void defineFromElement(const LayoutElement& element);
    // Reads an index file into the element list (emptied first); the image
    // size gives the scale of its resolution lines. False when the file
    // cannot be opened.
    static bool readIndexFile(const String& indexFileName, const String& layoutName, int imageWidth,
                              int imageHeight);
    static const std::vector<LayoutElement>& getElements() { return elements; }

    // Widens every element's box by the pixels of its pick colour, in one
    // pass over the image whatever the number of elements.
    static void scanImage(Bitmap* image, std::vector<LayoutElement>& list);

private:
    LayoutHandler() = default;

    std::map<String, Layout*> layouts;
    Layout* currentLayout = nullptr;
    WidgetDefinition* currentWidgetDefinition = nullptr;
    TextAreaDefinition* currentTextAreaDefinition = nullptr;

    static LayoutHandler* instance;
    static std::vector<LayoutElement> elements;
};

} // namespace zel

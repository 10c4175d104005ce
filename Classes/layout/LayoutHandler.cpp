/*
 * Turns a layout picture and its index file into named definitions, and definitions into widgets
 * and text areas. loadLayout collects the index lines as elements, finds the box of each pick
 * colour in the picture, scales it and passes the result to the define calls. Those calls write to
 * the current layout, widget or text area of one shared registry, so a layout has to be defined
 * before its widgets, and a widget before its properties. The create calls look a definition up by
 * name and place it against the window as it is at that moment.
 */
#include "layout/LayoutHandler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "foundation/Log.h"
#include "layout/Layout.h"
#include "layout/TextAreaDefinition.h"
#include "layout/WidgetDefinition.h"
#include "platform/File.h"
#include "platform/Window.h"
#include "platform/WindowCanvas.h"
#include "render/Bitmap.h"
#include "render/BitmapData.h"
#include "widgets/AdBanner.h"
#include "widgets/FontHandler.h"
#include "widgets/TextArea.h"
#include "widgets/TextInput.h"
#include "widgets/Widget.h"

namespace zel {

// Set by getInstance() on first use and reset by the destructor.
LayoutHandler* LayoutHandler::instance = nullptr;
// The working list of one load, shared by the reading, scanning and defining steps. It is emptied
// when the next load starts, so its contents outlive loadLayout().
std::vector<LayoutElement> LayoutHandler::elements;

namespace {

const char* const TAG = "LayoutHandler";

// Cuts one row of pixels (RGB or RGBA bytes) into runs of equal pixels,
// compared byte for byte, and hands each run to take as ARGB.
template <int bytes, class Take> void scanRow(const unsigned char* row, int width, int y, Take& take)
{
    // The runs cover the row without gaps or overlap: pixels A A B give (A, 0, 1) and (B, 2, 2),
    // both ends included.
    int x = 0;
    while (x < width) {
        const unsigned char* first = row + static_cast<std::size_t>(x) * bytes;
        int end = x + 1;
        while (end < width && std::memcmp(row + static_cast<std::size_t>(end) * bytes, first, bytes) == 0)
            ++end;
        // RGB rows carry no alpha byte and count as opaque; with 0 here scanImage() would drop
        // them as transparent.
        const std::uint32_t alpha = bytes == 4 ? first[3] : 0xFFu;
        take(alpha << 24 | static_cast<std::uint32_t>(first[0]) << 16 | static_cast<std::uint32_t>(first[1]) << 8 |
                 first[2],
             x, end - 1, y);
        // end is the first pixel that differs, or the width, so the loop advances by at least one
        // pixel.
        x = end;
    }
}

// Index 0 is the main font; index k >= 1 is fonts[k - 1], the gap filled
// with the font name "0". Indices the list cannot hold are refused.
void applyFontRule(String& mainFont, std::vector<String>& fonts, const String& font, std::int32_t index,
                   const char* what)
{
    // Has to come before the filling loop below, whose length the index decides.
    if (index < 0 || index > LayoutHandler::MAX_FONT_INDEX) {
        Log::log(TAG,
                 String(what) + " font index " + index + " for " + font + " refused: expected 0 to " +
                     LayoutHandler::MAX_FONT_INDEX,
                 3);
        return;
    }
    if (index == 0) {
        mainFont = font;
        return;
    }
    // With an empty list and index 3 this adds three "0" entries, and the last one is then
    // replaced: "0", "0", font. A list that is long enough is not touched, so a later rule for the
    // same index replaces the earlier font.
    while (static_cast<std::int32_t>(fonts.size()) < index)
        fonts.push_back(String("0"));
    fonts[static_cast<std::size_t>(index - 1)] = font;
}

// Cuts towards zero, not down: 10.9 gives 10 and -10.9 gives -10.
int truncated(float value)
{
    return static_cast<int>(value);
}

// Anchor base and direction of one axis: the origin picks the edge the
// position is measured from, the handle the point of the element put there.
struct Axis {
    // The final coordinate is direction * position + base; a direction of -1 makes a positive
    // position count inwards from the far edge.
    float base;
    float direction;
};

// The flags of one axis: its near edge (left or top), its centre and its
// far edge; CENTER centres on both axes.
struct AxisFlags {
    std::uint32_t nearEdge;
    std::uint32_t middle;
    std::uint32_t farEdge;
};

// CENTER is missing from both tables because anchorAxis() tests it next to the middle flag.
const AxisFlags horizontalFlags{LayoutHandler::LEFT, LayoutHandler::HCENTER, LayoutHandler::RIGHT};
const AxisFlags verticalFlags{LayoutHandler::TOP, LayoutHandler::VCENTER, LayoutHandler::BOTTOM};

// Example: window 800 wide, offset 0, element 100 wide, origin and handle RIGHT. The base is 800 -
// 100 = 700 with direction -1, so x = 10 lands at 690 and the element's right edge at 790, ten
// short of the window's.
Axis anchorAxis(const AxisFlags& flags, std::uint32_t origin, std::uint32_t handle, float windowSize, float offset,
                float size)
{
    // Without an origin flag the position counts from 0, and the offset is left out. If several
    // flags of one axis are set, the near edge goes before the middle and the middle before the
    // far edge. The offset moves both edges outwards: with 20 and a window of 800 they lie at -20
    // and 820, while the centre stays at 400.
    Axis axis{0.0f, 1.0f};
    if (origin & flags.nearEdge)
        axis.base = -offset;
    else if (origin & (flags.middle | LayoutHandler::CENTER))
        axis.base = windowSize / 2.0f;
    else if (origin & flags.farEdge)
        axis = Axis{windowSize + offset, -1.0f};
    // A near-edge handle wins over the others and leaves the base where it is.
    if (handle & flags.nearEdge)
        return axis;
    // The base moves back by half or the whole size, so that the element's centre or far edge
    // meets the anchor. No handle flag has the same effect as the near edge.
    if (handle & (flags.middle | LayoutHandler::CENTER))
        axis.base -= size / 2.0f;
    else if (handle & flags.farEdge)
        axis.base -= size;
    return axis;
}

// The placed point of an element, read from the window of this moment.
void place(std::uint32_t origin, std::uint32_t handle, std::int32_t x, std::int32_t y, std::int32_t width,
           std::int32_t height, float& px, float& py)
{
    // Without a current window the sizes stay 0, and without a canvas the offsets do. Placement
    // still gives a result then, with far edge and centre both measured from 0.
    float windowWidth = 0.0f;
    float windowHeight = 0.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    if (Window* window = Window::getCurrent()) {
        windowWidth = static_cast<float>(window->getWidth());
        windowHeight = static_cast<float>(window->getHeight());
        if (WindowCanvas* canvas = window->getWindowCanvas()) {
            offsetX = canvas->getGlobalOffsetX();
            offsetY = canvas->getGlobalOffsetY();
        }
    }
    LayoutHandler::placeOnScreen(origin, handle, x, y, width, height, windowWidth, windowHeight, offsetX, offsetY, px,
                                 py);
}

// An element with a font of its own takes its own further fonts too; without
// one, the layout's main font (if any) and its further fonts.
Font* resolveFonts(const Layout& layout, const String& font, const std::vector<String>& fonts,
                   const std::vector<String>*& furtherFonts)
{
    // furtherFonts receives the address of a list inside the definition or the layout, not a copy:
    // it is valid as long as they live and the list stays in place.
    if (!font.isEmpty()) {
        furtherFonts = &fonts;
        return FontHandler::getFont(font);
    }
    furtherFonts = &layout.fonts;
    // The main font is null when neither the element nor the layout names one; the further fonts
    // of the layout are still handed out.
    return layout.font.isEmpty() ? nullptr : FontHandler::getFont(layout.font);
}

String upToFirstPoint(const String& name)
{
    // "menu.big.png" gives "menu"; a name without a point comes back whole.
    const int point = name.indexOf('.');
    return point < 0 ? name : name.left(point);
}

// 0 to 9 from the digits and 10 to 15 from "a" to "f"; other bytes are not
// checked, as the index files were never.
std::int32_t hexDigit(char c)
{
    // Capitals do not fit this formula: "A" is 0x41 and would give 17 instead of 10, so the caller
    // lowers the case first. The unsigned cast keeps bytes from 0x80 up from turning negative
    // before the comparison.
    const int value = static_cast<unsigned char>(c);
    return value <= 0x60 ? value - 0x30 : value - 0x57;
}

} // namespace

LayoutHandler::~LayoutHandler()
{
    // The three current pointers refer to objects owned by the layouts, so they are dropped before
    // the layouts go; deleting a layout deletes its definitions with it.
    currentLayout = nullptr;
    currentWidgetDefinition = nullptr;
    currentTextAreaDefinition = nullptr;
    for (auto& entry : layouts)
        delete entry.second;
    layouts.clear();
    // Lets the next getInstance() build a fresh registry instead of returning a dangling pointer.
    // An instance that is not the registered one leaves the pointer alone.
    if (instance == this)
        instance = nullptr;
}

// Works from its arguments alone, without reading the window, and treats both axes alike. Example:
// height 80 on a screen 480 high, origin and handle VCENTER, y = 0 gives 240 - 40 = 200. The
// result is neither rounded nor kept within the screen.
void LayoutHandler::placeOnScreen(std::uint32_t origin, std::uint32_t handle, std::int32_t x, std::int32_t y,
                                  std::int32_t width, std::int32_t height, float screenWidth, float screenHeight,
                                  float offsetX, float offsetY, float& px, float& py)
{
    const Axis h = anchorAxis(horizontalFlags, origin, handle, screenWidth, offsetX, static_cast<float>(width));
    const Axis v = anchorAxis(verticalFlags, origin, handle, screenHeight, offsetY, static_cast<float>(height));
    px = h.direction * static_cast<float>(x) + h.base;
    py = v.direction * static_cast<float>(y) + v.base;
}

LayoutHandler* LayoutHandler::getInstance()
{
    if (instance == nullptr)
        instance = new LayoutHandler();
    return instance;
}

Layout* LayoutHandler::getLayout(const String& name)
{
    LayoutHandler* registry = getInstance();
    // Searched with find() because operator[] would add a null entry for an unknown name, which
    // the create and define calls would then meet.
    const auto found = registry->layouts.find(name);
    return found == registry->layouts.end() ? nullptr : found->second;
}

WidgetDefinition* LayoutHandler::findWidgetDefinition(const String& name)
{
    // Looks in the current layout alone, which is the one last passed to defineLayout(), also
    // through loadLayout(). Null means either that no layout is current or that the name is
    // unknown there.
    Layout* layout = getInstance()->currentLayout;
    if (layout == nullptr)
        return nullptr;
    const auto found = layout->widgetDefinitions.find(name);
    return found == layout->widgetDefinitions.end() ? nullptr : found->second;
}

TextAreaDefinition* LayoutHandler::findTextAreaDefinition(const String& name)
{
    // Text areas have a map of their own, so one may carry the same name as a widget of the
    // layout.
    Layout* layout = getInstance()->currentLayout;
    if (layout == nullptr)
        return nullptr;
    const auto found = layout->textAreaDefinitions.find(name);
    return found == layout->textAreaDefinitions.end() ? nullptr : found->second;
}

void LayoutHandler::defineLayout(const String& name)
{
    LayoutHandler* registry = getInstance();
    // The reference points at the map's own slot, null for a new name, so the new layout is stored
    // by assigning to it. A known name is merely made current again and keeps its definitions.
    Layout*& layout = registry->layouts[name];
    if (layout == nullptr)
        layout = new Layout(name);
    // The current widget and text area are not changed here: until the next defineWidget() or
    // defineTextArea(), property calls still go to the definition chosen before.
    registry->currentLayout = layout;
}

void LayoutHandler::defineWidget(const String& name, std::int32_t kind)
{
    LayoutHandler* registry = getInstance();
    if (registry->currentLayout == nullptr) {
        // The current widget stays what it was, so property calls that follow this refusal change
        // that earlier definition.
        Log::log(TAG, "defineWidget() without layout", 3);
        return;
    }
    WidgetDefinition*& definition = registry->currentLayout->widgetDefinitions[name];
    if (definition == nullptr)
        definition = new WidgetDefinition(name);
    // Defining a known name again replaces its kind but keeps its other properties, so a repeated
    // definition can adjust just some of them.
    definition->kind = kind;
    registry->currentWidgetDefinition = definition;
}

void LayoutHandler::defineTextArea(const String& name)
{
    LayoutHandler* registry = getInstance();
    if (registry->currentLayout == nullptr)
        return;
    // As with widgets, a known name keeps its properties and becomes current again. Without a
    // layout the call returns above with no log line.
    TextAreaDefinition*& definition = registry->currentLayout->textAreaDefinitions[name];
    if (definition == nullptr)
        definition = new TextAreaDefinition(name);
    registry->currentTextAreaDefinition = definition;
}

void LayoutHandler::defineWidgetPosition(std::int32_t x, std::int32_t y)
{
    // Without a current widget the values are dropped silently, as in the other property calls.
    // The position counts from the origin flag's edge: with a RIGHT origin a larger x lies further
    // left.
    if (WidgetDefinition* d = getInstance()->currentWidgetDefinition) {
        d->x = x;
        d->y = y;
    }
}

void LayoutHandler::defineWidgetSize(std::int32_t width, std::int32_t height)
{
    if (WidgetDefinition* d = getInstance()->currentWidgetDefinition) {
        d->width = width;
        d->height = height;
    }
}

void LayoutHandler::defineWidgetScrollInOffset(std::int32_t x, std::int32_t y, float seconds)
{
    // The offsets are added to the placed point when the widget is created. They run in screen
    // direction even if the origin is a far edge, unlike the position.
    if (WidgetDefinition* d = getInstance()->currentWidgetDefinition) {
        d->scrollInX = x;
        d->scrollInY = y;
        d->scrollInTime = seconds;
    }
}

void LayoutHandler::defineWidgetScrollOutOffset(std::int32_t x, std::int32_t y, float seconds)
{
    if (WidgetDefinition* d = getInstance()->currentWidgetDefinition) {
        d->scrollOutX = x;
        d->scrollOutY = y;
        d->scrollOutTime = seconds;
    }
}

void LayoutHandler::defineWidgetImage(const String& image, std::int32_t mask)
{
    WidgetDefinition* d = getInstance()->currentWidgetDefinition;
    if (d == nullptr)
        return;
    // The bits combine: mask 5 sets the active and the pressed image and leaves the other two. An
    // empty name takes an image away again, since creation skips empty names.
    if (mask & 1)
        d->activeImage = image;
    if (mask & 2)
        d->inactiveImage = image;
    if (mask & 4)
        d->pressedImage = image;
    if (mask & 8)
        d->overImage = image;
}

void LayoutHandler::defineWidgetText(const String& text)
{
    if (WidgetDefinition* d = getInstance()->currentWidgetDefinition)
        d->text = text;
}

void LayoutHandler::defineWidgetTransition(const String& target)
{
    // An empty target means no transition: creation then leaves the widget's own setting.
    if (WidgetDefinition* d = getInstance()->currentWidgetDefinition)
        d->transition = target;
}

void LayoutHandler::defineWidgetAlignment(std::int32_t alignment)
{
    // Stored unchecked. The index reader passes 0 for left, 2 for right and 1 for the rest.
    if (WidgetDefinition* d = getInstance()->currentWidgetDefinition)
        d->alignment = alignment;
}

void LayoutHandler::defineWidgetOrigin(std::uint32_t flags)
{
    // Replaces the earlier flags rather than adding to them, so the flags of both axes belong in
    // one call, such as LEFT | BOTTOM.
    if (WidgetDefinition* d = getInstance()->currentWidgetDefinition)
        d->origin = flags;
}

void LayoutHandler::defineWidgetHandle(std::uint32_t flags)
{
    // Chooses the point of the widget that is put on the origin's anchor; this too replaces both
    // axes at once.
    if (WidgetDefinition* d = getInstance()->currentWidgetDefinition)
        d->handle = flags;
}

void LayoutHandler::defineWidgetFont(const String& font, std::int32_t index)
{
    // Further fonts set here take effect only if index 0 is set as well: without a main font of
    // its own the widget uses the layout's fonts, further ones included.
    if (WidgetDefinition* d = getInstance()->currentWidgetDefinition)
        applyFontRule(d->font, d->fonts, font, index, "Widget");
}

void LayoutHandler::defineTextAreaPosition(std::int32_t x, std::int32_t y)
{
    if (TextAreaDefinition* d = getInstance()->currentTextAreaDefinition) {
        d->x = x;
        d->y = y;
    }
}

void LayoutHandler::defineTextAreaSize(std::int32_t width, std::int32_t height)
{
    // A negative width or height means that creation sets no size on the text area.
    if (TextAreaDefinition* d = getInstance()->currentTextAreaDefinition) {
        d->width = width;
        d->height = height;
    }
}

void LayoutHandler::defineTextAreaText(const String& text)
{
    if (TextAreaDefinition* d = getInstance()->currentTextAreaDefinition)
        d->text = text;
}

void LayoutHandler::defineTextAreaAlignment(std::int32_t alignment)
{
    if (TextAreaDefinition* d = getInstance()->currentTextAreaDefinition)
        d->alignment = alignment;
}

void LayoutHandler::defineTextAreaOrigin(std::uint32_t flags)
{
    // Like the widget's flags, these replace the earlier value as a whole.
    if (TextAreaDefinition* d = getInstance()->currentTextAreaDefinition)
        d->origin = flags;
}

void LayoutHandler::defineTextAreaHandle(std::uint32_t flags)
{
    if (TextAreaDefinition* d = getInstance()->currentTextAreaDefinition)
        d->handle = flags;
}

void LayoutHandler::defineTextAreaFont(const String& font, std::int32_t index)
{
    // The rule for widgets holds here too: without index 0 the text area's further fonts are
    // passed over for the layout's.
    if (TextAreaDefinition* d = getInstance()->currentTextAreaDefinition)
        applyFontRule(d->font, d->fonts, font, index, "Text area");
}

void LayoutHandler::defineFont(const String& font, std::int32_t index)
{
    // These are the fallback for widgets and text areas that name no main font; they are looked up
    // at creation, so they may be defined after the elements.
    if (Layout* layout = getInstance()->currentLayout)
        applyFontRule(layout->font, layout->fonts, font, index, "Layout");
}

void LayoutHandler::defineRaster(Raster* raster)
{
    // The layout keeps the pointer without owning it, so the raster has to outlive the layout's
    // use. It serves widgets without a raster of their own; text areas are not given one.
    if (Layout* layout = getInstance()->currentLayout)
        layout->raster = raster;
}

Widget* LayoutHandler::createWidgetFromLayout(const String& name, Layout* layout)
{
    if (layout == nullptr)
        return nullptr;
    // An unknown name returns null without a log line, unlike in createTextAreaFromLayout(), so
    // the caller has to check the result.
    const auto found = layout->widgetDefinitions.find(name);
    if (found == layout->widgetDefinitions.end())
        return nullptr;
    const WidgetDefinition& d = *found->second;

    const std::vector<String>* furtherFonts = nullptr;
    Font* mainFont = resolveFonts(*layout, d.font, d.fonts, furtherFonts);
    Raster* raster = d.raster != nullptr ? d.raster : layout->raster;

    float px = 0.0f;
    float py = 0.0f;
    // The window is read once, here; nothing in this method places the widget again if the window
    // changes its size later.
    place(d.origin, d.handle, d.x, d.y, d.width, d.height, px, py);
    const int x = truncated(px);
    const int y = truncated(py);

    Widget* widget = nullptr;
    // Kinds other than 2 and 3 make a plain widget, among them the 0 that the index reader gives
    // its elements. The banner takes neither font nor text.
    if (d.kind == 2)
        widget = new TextInput(x, y, d.width, d.height, mainFont, d.text, d.textColor, raster);
    else if (d.kind == 3)
        widget = new AdBanner(x, y, d.width, d.height, d.textColor, raster);
    else
        widget = new Widget(x, y, d.width, d.height, mainFont, d.text, d.textColor, raster);

    // Both scroll points are absolute and computed from the uncut position, because cutting first
    // can shift them: px = -0.5 with an offset of 1 gives 0.5 and so 0, whereas the cut x of 0
    // plus 1 would give 1.
    widget->setScrollInOffset(truncated(px + static_cast<float>(d.scrollInX)),
                              truncated(py + static_cast<float>(d.scrollInY)), d.scrollInTime);
    widget->setScrollOutOffset(truncated(px + static_cast<float>(d.scrollOutX)),
                               truncated(py + static_cast<float>(d.scrollOutY)), d.scrollOutTime);
    if (!d.activeImage.isEmpty())
        widget->setActiveImage(d.activeImage, -1, false);
    if (!d.pressedImage.isEmpty())
        widget->setDownImage(d.pressedImage, -1, false);
    if (!d.overImage.isEmpty())
        widget->setOverImage(d.overImage, -1, false);
    if (!d.inactiveImage.isEmpty())
        widget->setInactiveImage(d.inactiveImage, -1, false);
    if (!d.transition.isEmpty())
        widget->setTransition(d.transition);
    widget->setTextAlignment(d.alignment);
    // Index 0 is the main font already passed to the constructor, so the list starts at 1,
    // matching fonts[k - 1] for index k. Gap entries named "0" are passed on like the others.
    int index = 1;
    for (const String& fontName : *furtherFonts)
        widget->setFontByName(fontName, index++, 1);
    return widget;
}

TextArea* LayoutHandler::createTextAreaFromLayout(const String& name, Layout* layout)
{
    if (layout == nullptr)
        return nullptr;
    const auto found = layout->textAreaDefinitions.find(name);
    if (found == layout->textAreaDefinitions.end()) {
        Log::log(TAG, String("createTextAreaFromLayout received unknown identifier ") + name, 3);
        return nullptr;
    }
    const TextAreaDefinition& d = *found->second;

    const std::vector<String>* furtherFonts = nullptr;
    Font* mainFont = resolveFonts(*layout, d.font, d.fonts, furtherFonts);

    float px = 0.0f;
    float py = 0.0f;
    place(d.origin, d.handle, d.x, d.y, d.width, d.height, px, py);

    TextArea* area = new TextArea(mainFont, d.text);
    // The position goes in as floats, without the cut to whole numbers that widgets get.
    area->setPosition(px, py);
    // One negative side is enough to leave the size unset; zero counts as a given size.
    if (d.width >= 0 && d.height >= 0)
        area->setSize(d.width, d.height);
    area->setAlignment(d.alignment);
    area->setColor(d.color);
    int index = 1;
    for (const String& fontName : *furtherFonts)
        area->setFontByName(fontName, index++, 1);
    return area;
}

void LayoutHandler::clearElements()
{
    elements.clear();
}

void LayoutHandler::addElement(const LayoutElement& element)
{
    // Stores a copy, which lets readIndexFile() go on changing its one working element.
    elements.push_back(element);
}

bool LayoutHandler::readIndexFile(const String& indexFileName, const String& layoutName, int imageWidth,
                                  int imageHeight)
{
    // Emptied before the file is opened, so a failed read leaves no elements of an earlier load
    // behind. Faulty lines inside the file are logged or skipped and do not make the result false.
    clearElements();
    File index(indexFileName, 0, WholeFile::textLimit);
    if (index.hasError() || !index.canRead()) {
        Log::log(TAG, String("loadLayout index ") + indexFileName + " failed", 3);
        return false;
    }
    const String where = String("loadLayout index ") + indexFileName;

    // One element is reused for the whole file. What a new header does not reset (layout name,
    // resolution, scale, alignment) carries over to the elements after it: "align=left" before two
    // widgets applies to both.
    LayoutElement element;
    element.layoutName = layoutName;
    while (index.hasNextLine()) {
        const String line = index.readLine();
        // Splits at the first "=", so the value may contain more of them. "PickColor = #FF8000"
        // gives the key "pickcolor" and the value "#FF8000"; the value keeps its case because it
        // may be a name. A line without "=" is a key with an empty value.
        const int equals = line.indexOf('=');
        const String key = (equals < 0 ? line : line.left(equals)).toLowerCase().trim(' ');
        const String value = equals < 0 ? String("") : line.substring(equals + 1).trim(' ');
        if (key.length() > 0 && key[0] == '#')
            continue;

        if (key == "widget" || key == "textarea") {
            // A header closes the element before it, since the properties of an element follow its
            // header.
            if (element.open)
                addElement(element);
            element.open = true;
            element.name = value;
            element.isTextArea = key == "textarea" ? 1 : 0;
            element.kind = 0;
            element.pickColor = String("");
            // Black is the starting colour: an element without a usable pickcolor line is matched
            // with black pixels.
            element.red = element.green = element.blue = 0;
            element.found = false;
            element.x = element.y = element.width = element.height = 0;
            element.minX = element.maxX = element.minY = element.maxY = -1;
            // Clearing the flags is enough: the old scroll values stay in the element but are read
            // only while the flag is set.
            element.hasScrollIn = false;
            element.hasScrollOut = false;
        } else if (key == "pickcolor") {
            // A colour given before the first header would be reset by that header, so it is
            // refused here.
            if (!element.open) {
                Log::log(TAG, where + " pickcolor without element", 3);
                continue;
            }
            // Lowered because hexDigit() reads "a" to "f" and not the capitals.
            element.pickColor = value.toLowerCase();
            const String& colour = element.pickColor;
            if (colour.length() == 0 || colour[0] != '#') {
                Log::log(TAG, where + " pickcolor must start with #", 3);
            } else if (colour.length() < 7) {
                Log::log(TAG, where + " pickcolor expects # with a 6-digit hex", 3);
            } else {
                // "#ff8000" gives 16 * 15 + 15 = 255, 16 * 8 + 0 = 128 and 0. Characters after the
                // seventh are ignored.
                element.red = 16 * hexDigit(colour[1]) + hexDigit(colour[2]);
                element.green = 16 * hexDigit(colour[3]) + hexDigit(colour[4]);
                element.blue = 16 * hexDigit(colour[5]) + hexDigit(colour[6]);
            }
        } else if (key == "layout") {
            element.layoutName = value;
        } else if (key == "resolution") {
            element.resolutionWidth = value.getToken(0).toInt();
            element.resolutionHeight = value.getToken(1).toInt();
            // An empty image has no scale to give; keep the last one rather
            // than divide by zero.
            if (imageWidth > 0 && imageHeight > 0) {
                // Layout units per image pixel: a resolution width of 960 over an image 480 wide
                // gives 2.
                element.scaleX = static_cast<float>(element.resolutionWidth) / static_cast<float>(imageWidth);
                element.scaleY = static_cast<float>(element.resolutionHeight) / static_cast<float>(imageHeight);
            } else {
                Log::log(TAG, where + " resolution ignored: the layout image has no pixels", 3);
            }
            Log::log(TAG, String("Resolution: ") + element.resolutionWidth + "x" + element.resolutionHeight, 5);
            Log::log(TAG, String("Scale: ") + element.scaleX + "x" + element.scaleY, 5);
        } else if (key == "scrollin" || key == "scrollout") {
            if (!element.open)
                continue;
            const bool in = key == "scrollin";
            const std::int32_t sx = value.getToken(0).toInt();
            const std::int32_t sy = value.getToken(1).toInt();
            // A missing third token means a time of 1.
            const std::int32_t seconds = value.getTokenCount() < 3 ? 1 : value.getToken(2).toInt();
            if (in) {
                element.hasScrollIn = true;
                element.scrollInX = sx;
                element.scrollInY = sy;
                element.scrollInTime = seconds;
            } else {
                element.hasScrollOut = true;
                element.scrollOutX = sx;
                element.scrollOutY = sy;
                element.scrollOutTime = seconds;
            }
        } else if (key == "align" || key == "alignment") {
            // Words other than "left" and "right" centre the text, an empty value included.
            element.alignment = value == "left" ? 0 : value == "right" ? 2 : 1;
        } else {
            Log::log(TAG, String("Unknown line ") + line, 5);
        }
    }
    // The last element has no header after it to close it, so it is stored here.
    if (element.open)
        addElement(element);
    return true;
}

// Sets found and the inclusive pixel box of the elements whose colour appears. Elements have to
// come in with found false; otherwise the new box would be merged with the old one.
void LayoutHandler::scanImage(Bitmap* image, std::vector<LayoutElement>& list)
{
    if (image == nullptr || list.empty())
        return;
    const int width = image->getWidth();
    const int height = image->getHeight();
    if (width <= 0 || height <= 0)
        return;

    // Colour (RGB) to the elements that share it, so a pixel costs one
    // lookup whatever the number of elements.
    std::unordered_map<std::uint32_t, std::vector<std::size_t>> byColour;
    for (std::size_t i = 0; i < list.size(); ++i) {
        // Packed like a pixel without its alpha: 255, 128, 0 becomes 0xFF8000. The masks keep a
        // component from spilling into its neighbour before the range test below rejects it.
        const std::uint32_t rgb = static_cast<std::uint32_t>(list[i].red & 0xFF) << 16 |
                                  static_cast<std::uint32_t>(list[i].green & 0xFF) << 8 |
                                  static_cast<std::uint32_t>(list[i].blue & 0xFF);
        // A component outside 0..255 (from bytes that are no hex digits) can
        // never equal a pixel's byte.
        if (list[i].red < 0 || list[i].red > 255 || list[i].green < 0 || list[i].green > 255 ||
            list[i].blue < 0 || list[i].blue > 255)
            continue;
        // Elements of the same colour are kept side by side and end up with the same box.
        byColour[rgb].push_back(i);
    }
    if (byColour.empty())
        return;

    // A run of equal pixels from x0 to x1 on row y: one lookup and one update
    // of each owner's box for the whole run. Runs of the same colour one
    // after the other reuse the last lookup.
    std::uint32_t lastRgb = 0;
    // Null until the first lookup; without that test a first black run would equal the initial
    // lastRgb and skip its lookup. The pointers into the map stay valid because it no longer
    // changes.
    const std::vector<std::size_t>* lastOwners = nullptr;
    // Stands for a colour without owners, so that a miss is remembered like a hit and long
    // backgrounds cost no repeated lookups.
    const std::vector<std::size_t> none;
    auto takeRun = [&](std::uint32_t argb, int x0, int x1, int y) {
        // Fully transparent pixels belong to no element, whatever their colour; an alpha of 1 is
        // enough to count.
        if ((argb >> 24) == 0)
            return;
        const std::uint32_t rgb = argb & 0x00FFFFFFu;
        if (lastOwners == nullptr || rgb != lastRgb) {
            const auto found = byColour.find(rgb);
            lastOwners = found == byColour.end() ? &none : &found->second;
            lastRgb = rgb;
        }
        for (std::size_t i : *lastOwners) {
            LayoutElement& e = list[i];
            // The first run sets the box outright: the bounds start at -1, and std::min would keep
            // that value.
            if (!e.found) {
                e.found = true;
                e.minX = x0;
                e.maxX = x1;
                e.minY = e.maxY = y;
                continue;
            }
            // A run from 4 to 9 on row 2 and then one from 3 to 7 on row 3 give x 3 to 9 and y 2
            // to 3. Separate patches of one colour are joined in one box.
            e.minX = std::min(e.minX, x0);
            e.maxX = std::max(e.maxX, x1);
            e.minY = std::min(e.minY, y);
            e.maxY = std::max(e.maxY, y);
        }
    };

    image->setLoaded(0, true, false);
    BitmapData* data = image->getPixelData();
    const int depth = data != nullptr ? data->getDepth() : 0;
    // The buffer is read directly only with 3 or 4 bytes a pixel and when it is at least as large
    // as the picture; otherwise the row arithmetic below would not hold.
    const bool direct = data != nullptr && data->getPixels() != nullptr && (depth == 24 || depth == 32) &&
                        data->getTextureWidth() >= width && data->getTextureHeight() >= height;
    if (!direct) {
        // The slower way through getPixel() hands over runs of one pixel, so the boxes come from
        // the same code.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                takeRun(image->getPixel(x, y), x, x, y);
        return;
    }
    const int bytes = depth / 8;
    for (int y = 0; y < height; ++y) {
        // Buffer row 0 is the bottom of the padded buffer; the picture's top
        // row is its last.
        const long long rowIndex = static_cast<long long>(data->getTextureHeight() - 1 - y);
        // The 64-bit rowIndex makes the whole product 64-bit. In a buffer of 256 by 256 at 4
        // bytes, row y = 0 starts at 255 * 256 * 4 = 261120. Only the first width pixels are
        // scanned, which leaves out padding on the right.
        const unsigned char* row = data->getPixels() + rowIndex * data->getTextureWidth() * bytes;
        if (bytes == 4)
            scanRow<4>(row, width, y, takeRun);
        else
            scanRow<3>(row, width, y, takeRun);
    }
}

// "menu.png" is read together with "menu.idx" and fills the layout "menu", unless a layout line
// names another. If either file fails, the list stays empty and the layouts defined so far are not
// touched.
void LayoutHandler::loadLayout(const String& imageFileName, std::int32_t format)
{
    clearElements();
    const String layoutName = upToFirstPoint(imageFileName);
    const String indexFileName = layoutName + ".idx";

    Bitmap image(imageFileName, format);
    image.setLoaded(0, true, false);
    if (image.hasError()) {
        Log::log(TAG, String("loadLayout image ") + imageFileName + " failed: " + image.getError(), 3);
        return;
    }
    // The picture has to be loaded first, because resolution lines need its size to work out the
    // scale.
    if (!readIndexFile(indexFileName, layoutName, image.getWidth(), image.getHeight()))
        return;

    scanImage(&image, elements);

    // Only the scale of the last resolution line counts, for every element.
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    // The scale carries over from element to element while reading, so the last one stored holds
    // the final value, even from a resolution line below its header.
    if (!elements.empty()) {
        scaleX = elements.back().scaleX;
        scaleY = elements.back().scaleY;
    }
    for (LayoutElement& e : elements) {
        if (!e.found)
            continue;
        // Pixels 10 to 19 at scale 2 give x = 20 and a width of (19 - 10 + 1) * 2 = 20; the + 1 is
        // there because both ends belong to the box.
        e.x = truncated(static_cast<float>(e.minX) * scaleX);
        e.y = truncated(static_cast<float>(e.minY) * scaleY);
        e.width = truncated(static_cast<float>(e.maxX - e.minX + 1) * scaleX);
        e.height = truncated(static_cast<float>(e.maxY - e.minY + 1) * scaleY);
    }
    defineElements();
}

void LayoutHandler::defineElements()
{
    for (const LayoutElement& e : elements) {
        // An element without pixels has no box to define. A definition of that name from an
        // earlier load or call is left as it is.
        if (!e.found) {
            Log::log(TAG,
                     String("layout=") + e.layoutName + " element=" + e.name + " defined, but not found in layout image", 3);
            continue;
        }
        defineFromElement(e);
    }
}

void LayoutHandler::defineFromElement(const LayoutElement& e)
{
    // Comes first because the calls below act on the current layout; the layout name may differ
    // from one element to the next.
    defineLayout(e.layoutName);
    // For a text area, scroll lines have no effect: just alignment, position and size are passed
    // on.
    if (e.isTextArea) {
        defineTextArea(e.name);
        defineTextAreaAlignment(e.alignment);
        defineTextAreaPosition(e.x, e.y);
        defineTextAreaSize(e.width, e.height);
        return;
    }
    // Makes the widget current for the property calls below. Origin, handle, images and fonts are
    // not set here and keep what the definition holds.
    defineWidget(e.name, e.kind);
    defineWidgetPosition(e.x, e.y);
    defineWidgetSize(e.width, e.height);
    // Without a scroll line the definition's own offsets stay, instead of being overwritten with
    // zeros.
    if (e.hasScrollIn)
        defineWidgetScrollInOffset(e.scrollInX, e.scrollInY, static_cast<float>(e.scrollInTime));
    if (e.hasScrollOut)
        defineWidgetScrollOutOffset(e.scrollOutX, e.scrollOutY, static_cast<float>(e.scrollOutTime));
    defineWidgetAlignment(e.alignment);
}

} // namespace zel

/*
 * Keeps a screen's named widgets and text areas together with a background and a foreground layer,
 * and draws them from back to front. Loops over the widgets run inside a WidgetWalk, so a removal
 * that a widget's own callback asks for waits until the outermost loop has ended. A layer shows
 * either an image, drawn through a raster the menu may own, or a shared overlay reached through
 * the installed hooks. Setting a theme restyles the existing objects first and then replaces the
 * layers it names.
 */
#include "menu/Menu.h"

#include <cstdint>

#include "foundation/Log.h"
#include "layout/Layout.h"
#include "layout/LayoutHandler.h"
#include "layout/Theme.h"
#include "layout/ThemeHandler.h"
#include "loop/StatesMachine.h"
#include "platform/Window.h"
#include "render/Canvas.h"
#include "render/Image.h"
#include "render/ImageHandler.h"
#include "render/Raster.h"
#include "render/RasterHandler.h"
#include "widgets/TextArea.h"
#include "widgets/Widget.h"

namespace zel {
namespace {

// One set serves every menu. The pointers are null until setOverlayHooks is called, so each use
// tests the pointer it needs first.
Menu::OverlayHooks overlayHooks;

// The state machine compares the menus' own layer images to keep a shared
// background opaque through a cross-fade.
const void* menuLayerImage(State* state, int layer)
{
    // A state that is no menu has no layer image and yields null. Any layer number other than 1
    // means the foreground.
    Menu* menu = dynamic_cast<Menu*>(state);
    if (!menu)
        return nullptr;
    return layer == 1 ? menu->getBackgroundImage() : menu->getForegroundImage();
}

Canvas* currentCanvas()
{
    Window* window = Window::getCurrent();
    return window ? window->getCanvas() : nullptr;
}

} // namespace

Menu::WidgetWalk::WidgetWalk(Menu* menu) : menu(menu)
{
    // Walks can nest, for instance when a widget's update leads to resetWidgets, so a depth is
    // counted instead of setting a flag.
    ++menu->walkDepth;
}

Menu::WidgetWalk::~WidgetWalk()
{
    // Only the walk that brings the depth back to 0 cleans up. An inner one would erase emptied
    // entries while the outer loop may still stand on one of them.
    if (--menu->walkDepth == 0)
        menu->finishWalk();
}

Menu::Menu(const String& name, bool alpha) : State(name, alpha ? 1 : 0)
{
    StatesMachine::setLayerImage(&menuLayerImage);
}

Menu::~Menu()
{
    // Only the widgets, the text areas, the images and the rasters marked as owned are freed here.
    // Overlays and their rasters are shared, so they are left alone.
    clearWidgets();
    clearTextAreas();
    delete backgroundImage;
    if (ownsBackgroundRaster)
        delete backgroundRaster;
    delete foregroundImage;
    if (ownsForegroundRaster)
        delete foregroundRaster;
}

String Menu::getName() const
{
    return State::getName();
}

void Menu::setOverlayHooks(const OverlayHooks& hooks)
{
    overlayHooks = hooks;
}

Menu::Layer Menu::layer(int bit)
{
    // The members are returned as references, so an assignment through the Layer changes the menu
    // itself and the same loop body can serve both layers.
    if (bit == 1)
        return {backgroundOverlay, backgroundOverlayRaster, backgroundImage, backgroundRaster, ownsBackgroundRaster};
    return {foregroundOverlay, foregroundOverlayRaster, foregroundImage, foregroundRaster, ownsForegroundRaster};
}

void Menu::stopOverlay(MenuOverlay* overlay)
{
    if (!overlay || !overlayHooks.stop)
        return;
    // The two tests are independent: a menu that is both the current state and the one being left
    // calls the hook twice, and a menu that is off screen does not call it at all. runOverlay
    // follows the same rule, which keeps the two in step.
    if (StatesMachine::getCurrentState() == this)
        overlayHooks.stop(overlay);
    if (StatesMachine::getPreviousState() == this)
        overlayHooks.stop(overlay);
}

void Menu::runOverlay(MenuOverlay* overlay)
{
    if (!overlay || !overlayHooks.run)
        return;
    if (StatesMachine::getCurrentState() == this)
        overlayHooks.run(overlay);
    if (StatesMachine::getPreviousState() == this)
        overlayHooks.run(overlay);
}

void Menu::dropImageRaster(Layer& target)
{
    if (target.imageRaster && target.ownsRaster)
        delete target.imageRaster;
    // Both fields are cleared even when the raster was not owned, so neither the next change of
    // the layer nor the destructor can free a raster that belongs to someone else.
    target.imageRaster = nullptr;
    target.ownsRaster = false;
}

void Menu::setOverlay(MenuOverlay* overlay, int layers, Raster* raster)
{
    // The layers are bits: 3 passes both rounds, while 2 skips the background.
    for (int bit = 1; bit <= 2; ++bit) {
        if ((layers & bit) == 0)
            continue;
        Layer target = layer(bit);
        // The old overlay has to be stopped before its slot is overwritten, as the layer is what
        // still points to it.
        stopOverlay(target.overlay);
        delete target.image;
        target.image = nullptr;
        dropImageRaster(target);
        target.overlay = overlay;
        target.overlayRaster = raster;
        runOverlay(overlay);
    }
}

void Menu::setMenuOverlay(const String& overlayName, int layers, int mode)
{
    if (overlayHooks.find) {
        // A registered overlay wins over an image of the same name. It gets no raster, and mode
        // has no effect on it.
        if (MenuOverlay* overlay = overlayHooks.find(overlayName)) {
            setOverlay(overlay, layers, nullptr);
            return;
        }
    }
    for (int bit = 1; bit <= 2; ++bit) {
        if ((layers & bit) == 0)
            continue;
        Layer target = layer(bit);
        stopOverlay(target.overlay);
        target.overlay = nullptr;
        target.overlayRaster = nullptr;
        // With an empty name the work ends here: the overlay is gone, but an image already on the
        // layer stays with its raster.
        if (overlayName.isEmpty())
            continue;
        // Each layer gets an image of its own, even when both show the same name, because each
        // pointer is deleted separately.
        delete target.image;
        target.image = ImageHandler::getInstance()->getImage(overlayName);
        if (!target.image->hasBitmap()) {
            delete target.image;
            target.image = nullptr;
        }
        // The old raster was made for the old image's size, so it goes even when no new image was
        // found.
        dropImageRaster(target);
        if (!target.image) {
            if (bit == 1)
                Log::log("Menu", String("setMenuOverlay background image ") + overlayName + " does not exist", 3);
            continue;
        }
        const int width = target.image->getWidth();
        const int height = target.image->getHeight();
        Window* window = Window::getCurrent();
        // An image without pixels (its file unreadable) has nothing to fit;
        // a raster for it would divide by its zero size.
        if (width <= 0 || height <= 0 || !window)
            continue;
        // The raster combines this image's size with the window's size at this moment, so it fits
        // no other image and is owned by the menu.
        target.imageRaster = new Raster(static_cast<float>(width), static_cast<float>(height),
                                        static_cast<float>(window->getWidth()),
                                        static_cast<float>(window->getHeight()), mode);
        target.ownsRaster = true;
    }
}

bool Menu::setLayout(const String& layoutName)
{
    // The result is stored before it is checked, so an unknown name also takes away the previous
    // layout. Widgets already created stay.
    layout = LayoutHandler::getLayout(layoutName);
    if (!layout) {
        Log::log("Menu", "Layout identifier unknown", 3);
        return false;
    }
    return true;
}

bool Menu::setTheme(const String& themeName)
{
    theme = ThemeHandler::getTheme(themeName);
    if (!theme) {
        Log::log("Menu", "Theme identifier unknown", 3);
        return false;
    }
    {
        // The inner block ends the walk, and with it any waiting deletions, before the text areas
        // and layers are touched.
        WidgetWalk walk(this);
        for (auto& entry : widgets) {
            if (entry.second)
                ThemeHandler::applyToWidget(theme, entry.second);
        }
    }
    for (auto& entry : textAreas) {
        if (entry.second)
            ThemeHandler::applyToTextArea(theme, entry.second);
    }
    // The local pointer makes both layers come from the same theme, even if a hook called for the
    // first one changes the member.
    Theme* picked = theme;
    applyThemeLayer(1, picked->backgroundName, picked->backgroundIsMenuOverlay, picked->backgroundRasterName,
                    picked->backgroundImageMode);
    applyThemeLayer(2, picked->foregroundName, picked->foregroundIsMenuOverlay, picked->foregroundRasterName,
                    picked->foregroundImageMode);
    return true;
}

void Menu::applyThemeLayer(int bit, const String& layerName, bool isOverlay, const String& rasterName, int mode)
{
    // A theme that names nothing for this layer leaves the previous background or foreground in
    // place.
    if (layerName.isEmpty())
        return;
    if (!isOverlay) {
        setMenuOverlay(layerName, bit, mode);
        return;
    }
    // A name marked as an overlay is not tried as an image. If it is unknown, the null overlay
    // makes setOverlay empty the layer, image included.
    MenuOverlay* overlay = overlayHooks.find ? overlayHooks.find(layerName) : nullptr;
    setOverlay(overlay, bit, RasterHandler::getRaster(rasterName));
}

Widget* Menu::getWidget(const String& widgetName) const
{
    // While a walk runs, a removed widget can still have an entry holding null, so the caller sees
    // the same null as for an unknown name.
    auto entry = widgets.find(widgetName);
    return entry == widgets.end() ? nullptr : entry->second;
}

TextArea* Menu::getTextArea(const String& textAreaName) const
{
    auto entry = textAreas.find(textAreaName);
    return entry == textAreas.end() ? nullptr : entry->second;
}

void Menu::discardWidget(std::map<String, Widget*>::iterator entry)
{
    Widget* widget = entry->second;
    if (walkDepth > 0) {
        // The widget may be the one whose update led here: keep it alive and
        // the map's iterators valid until the walk is over.
        entry->second = nullptr;
        walkLeftEmptyEntries = true;
        // clearWidgets also passes entries that were emptied earlier in the same walk; those have
        // nothing left to park.
        if (widget)
            parkedWidgets.push_back(widget);
        return;
    }
    // The entry goes before the object, so a destructor that looks the widget up by name no longer
    // finds it.
    widgets.erase(entry);
    delete widget;
}

void Menu::finishWalk()
{
    if (walkLeftEmptyEntries) {
        walkLeftEmptyEntries = false;
        // An emptied entry may have been filled again by createWidget during the walk; it then
        // holds a widget and stays. As erase returns the next entry, the loop steps forward in
        // just one of the two branches.
        for (auto entry = widgets.begin(); entry != widgets.end();) {
            if (entry->second)
                ++entry;
            else
                entry = widgets.erase(entry);
        }
    }
    // A widget's destructor could reach the menu again; take the list first.
    while (!parkedWidgets.empty()) {
        // The widget leaves the list before it is deleted, so a walk started and ended by its
        // destructor cannot delete it a second time.
        Widget* widget = parkedWidgets.front();
        parkedWidgets.erase(parkedWidgets.begin());
        delete widget;
    }
}

bool Menu::removeWidget(const String& widgetName)
{
    auto entry = widgets.find(widgetName);
    // An entry emptied in the running walk counts as gone, so removing the same name again returns
    // false.
    if (entry == widgets.end() || !entry->second)
        return false;
    discardWidget(entry);
    return true;
}

bool Menu::removeTextArea(const String& textAreaName)
{
    auto entry = textAreas.find(textAreaName);
    if (entry == textAreas.end() || !entry->second)
        return false;
    // Text areas have no walk and no parking: the object is freed at once, so nothing called from
    // a loop over them may end up here.
    TextArea* textArea = entry->second;
    textAreas.erase(entry);
    delete textArea;
    return true;
}

void Menu::clearWidgets()
{
    if (walkDepth > 0) {
        // During a walk discardWidget only empties the entry, so the iterator stays valid and the
        // map keeps its size.
        for (auto entry = widgets.begin(); entry != widgets.end(); ++entry)
            discardWidget(entry);
        return;
    }
    // The map is swapped out first, so a destructor that reaches the menu finds it empty instead
    // of half deleted.
    std::map<String, Widget*> doomed;
    doomed.swap(widgets);
    for (auto& entry : doomed)
        delete entry.second;
}

void Menu::clearTextAreas()
{
    std::map<String, TextArea*> doomed;
    doomed.swap(textAreas);
    for (auto& entry : doomed)
        delete entry.second;
}

Widget* Menu::createWidget(const String& widgetName)
{
    Widget* widget = LayoutHandler::createWidgetFromLayout(widgetName, layout);
    if (!widget) {
        if (!layout)
            Log::log("Menu",
                     String("No layout set in state ") + getName() + String(" before creating widget ") + widgetName,
                     3);
        else
            Log::log("Menu", String("Widget ") + widgetName + String(" does not exist in layout ") + layout->name, 3);
        return nullptr;
    }
    // The existing widget keeps its place and the one just made is thrown away. A name removed in
    // the running walk counts as free, and its emptied entry is used again.
    if (getWidget(widgetName)) {
        Log::log("Menu", String("Widget ") + widgetName + " already exists", 3);
        delete widget;
        return nullptr;
    }
    widgets[widgetName] = widget;
    widget->setName(widgetName);
    widget->setOwnerState(this);
    ThemeHandler::applyToWidget(theme, widget);
    return widget;
}

TextArea* Menu::createTextArea(const String& textAreaName)
{
    TextArea* textArea = LayoutHandler::createTextAreaFromLayout(textAreaName, layout);
    if (!textArea) {
        if (!layout)
            Log::log("Menu",
                     String("No layout set in state ") + getName() + String(" before creating TextArea ") +
                         textAreaName,
                     3);
        else
            Log::log("Menu", String("TextArea ") + textAreaName + String(" does not exist in layout ") + layout->name,
                     3);
        return nullptr;
    }
    if (getTextArea(textAreaName)) {
        Log::log("Menu", String("TextArea ") + textAreaName + " already exists", 3);
        delete textArea;
        return nullptr;
    }
    textAreas[textAreaName] = textArea;
    textArea->setName(textAreaName);
    ThemeHandler::applyToTextArea(theme, textArea);
    return textArea;
}

void Menu::updateWidgets()
{
    WidgetWalk walk(this);
    for (auto& entry : widgets) {
        // An earlier widget's update may have emptied this entry. It may also have created
        // widgets: inserting into the map keeps the loop valid, and a new name that sorts later is
        // updated in this same pass.
        if (entry.second)
            entry.second->update();
    }
}

void Menu::resetWidgets()
{
    WidgetWalk walk(this);
    for (auto& entry : widgets) {
        if (entry.second)
            entry.second->reset();
    }
}

void Menu::setWidgetAlignment(int alignment)
{
    WidgetWalk walk(this);
    for (auto& entry : widgets) {
        if (entry.second)
            entry.second->setTextAlignment(alignment);
    }
}

void Menu::setTextAreaAlignment(int alignment)
{
    for (auto& entry : textAreas) {
        if (entry.second)
            entry.second->setAlignment(alignment);
    }
}

float Menu::layerAlpha(bool sameLayer) const
{
    const int a255 = getAlpha255();
    // While a fade is under way, a layer that both states share is drawn fully opaque, as two half
    // transparent copies would let it darken. At alpha 128 a shared background gets 1.0; at 0 and
    // 255 the menu's own alpha counts.
    if (a255 >= 1 && a255 <= 254 && sameLayer)
        return 1.0f;
    return getAlpha();
}

void Menu::drawImageLayer(Image* image, Raster* raster, float layerAlphaValue)
{
    Canvas* canvas = currentCanvas();
    // The current raster is global to the canvas. It is put back afterwards so that the layer's
    // scaling does not spill over to what is drawn next.
    Raster* remembered = Canvas::getCurrentRaster();
    Canvas::setCurrentRaster(raster);
    image->setAlpha(layerAlphaValue, 0);
    if (canvas)
        canvas->drawObject(image);
    Canvas::setCurrentRaster(remembered);
}

void Menu::drawOverlayLayer(MenuOverlay* overlay, Raster* raster, float layerAlphaValue)
{
    if (!overlayHooks.draw)
        return;
    Raster* remembered = Canvas::getCurrentRaster();
    Canvas::setCurrentRaster(raster);
    overlayHooks.draw(overlay, layerAlphaValue);
    Canvas::setCurrentRaster(remembered);
}

void Menu::renderBackground()
{
    if (!backgroundImage && !backgroundOverlay) {
        // With neither image nor overlay the background is black at the menu's own alpha, so 64
        // gives 0x40000000. layerAlpha is not consulted here.
        if (Canvas* canvas = currentCanvas())
            canvas->fill(static_cast<std::uint32_t>(getAlpha255()) << 24);
        return;
    }
    const float a = layerAlpha(StatesMachine::isSameBackground());
    if (backgroundImage)
        drawImageLayer(backgroundImage, backgroundRaster, a);
    if (backgroundOverlay)
        drawOverlayLayer(backgroundOverlay, backgroundOverlayRaster, a);
}

void Menu::renderForeground()
{
    if (!foregroundImage && !foregroundOverlay)
        return;
    const float a = layerAlpha(StatesMachine::isSameForeground());
    if (foregroundImage)
        drawImageLayer(foregroundImage, foregroundRaster, a);
    if (foregroundOverlay)
        drawOverlayLayer(foregroundOverlay, foregroundOverlayRaster, a);
}

void Menu::renderTextAreas()
{
    Canvas* canvas = currentCanvas();
    const int a255 = getAlpha255();
    for (auto& entry : textAreas) {
        if (!entry.second)
            continue;
        entry.second->setAlpha(a255);
        if (canvas)
            canvas->drawObject(entry.second);
    }
}

void Menu::renderWidgets()
{
    // Unlike drawWidgets, which render uses, this goes through the canvas and sets the extra
    // alpha, leaving the alpha of the widget's colour alone.
    WidgetWalk walk(this);
    Canvas* canvas = currentCanvas();
    const int a255 = getAlpha255();
    for (auto& entry : widgets) {
        if (!entry.second)
            continue;
        entry.second->setExtraAlpha(a255);
        if (canvas)
            canvas->drawObject(entry.second);
    }
}

void Menu::drawWidgets()
{
    WidgetWalk walk(this);
    const int a255 = getAlpha255();
    for (auto& entry : widgets) {
        if (!entry.second)
            continue;
        entry.second->setColorAlpha(a255);
        entry.second->render();
    }
}

void Menu::render()
{
    // The order of the calls is the stacking order. Although render is pure virtual in the header,
    // this body exists, and a derived menu can run it as Menu::render().
    renderBackground();
    drawWidgets();
    renderTextAreas();
    renderForeground();
}

} // namespace zel

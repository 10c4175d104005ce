#pragma once

#include <map>
#include <vector>

#include "foundation/String.h"
#include "loop/State.h"

namespace zel {

class Image;
class Layout;
class MenuOverlay;
class Raster;
class TextArea;
class Theme;
class Widget;

// A screen that owns its widgets and text areas by name, made from the current
// layout and styled by the current theme, drawn over a background and under a
// foreground layer.
//
// A widget's update can end in a hit whose script or screen removes or clears
// widgets of this very menu while a walk over them runs. Removals during a
// walk therefore only empty the map entry and park the object; the entries and
// the objects go when the outermost walk has ended.
class Menu : public State {
public:
    Menu(const String& name, bool alpha);
    ~Menu() override;

    void render() override = 0;
    String getName() const override;

    Layout* getLayout() const { return layout; }
    Theme* getTheme() const { return theme; }
    bool setLayout(const String& name);
    // Styles the widgets and text areas there are and those made later, and
    // puts the theme's background and foreground on the layers. An unknown
    // name leaves the menu without theme and changes nothing else.
    bool setTheme(const String& name);

    Widget* getWidget(const String& name) const;
    TextArea* getTextArea(const String& name) const;
    bool removeWidget(const String& name);
    bool removeTextArea(const String& name);
    void clearWidgets();
    void clearTextAreas();
    Widget* createWidget(const String& name);
    TextArea* createTextArea(const String& name);

    void updateWidgets();
    void resetWidgets();
    void setWidgetAlignment(int alignment);
    void setTextAreaAlignment(int alignment);

    void renderBackground();
    void renderWidgets();
    void renderTextAreas();
    void renderForeground();

    // layers: 1 background, 2 foreground, 3 both. A null overlay empties them.
    void setOverlay(MenuOverlay* overlay, int layers, Raster* raster);
    // A registered overlay of that name, else a new image of that name fitted
    // to the window by mode (the Raster flags). An empty name only clears the
    // layers' overlays.
    void setMenuOverlay(const String& name, int layers, int mode);

    // What the menu needs of the shared overlays, installed by their registry;
    // unset, no name is an overlay and overlays are neither run nor drawn.
    struct OverlayHooks {
        MenuOverlay* (*find)(const String& name) = nullptr;
        void (*run)(MenuOverlay* overlay) = nullptr;
        void (*stop)(MenuOverlay* overlay) = nullptr;
        // alpha from 0 to 1, then the overlay is drawn.
        void (*draw)(MenuOverlay* overlay, float alpha) = nullptr;
    };
    static void setOverlayHooks(const OverlayHooks& hooks);

    Image* getBackgroundImage() const { return backgroundImage; }
    Image* getForegroundImage() const { return foregroundImage; }

protected:
    // The widgets in name order with their own colour's alpha set to the
    // fade's, drawn directly rather than through the canvas.
    void drawWidgets();

    std::map<String, Widget*> widgets;
    std::map<String, TextArea*> textAreas;
    Layout* layout = nullptr;
    Theme* theme = nullptr;
    Image* backgroundImage = nullptr;
    Raster* backgroundRaster = nullptr;
    bool ownsBackgroundRaster = false;
    Image* foregroundImage = nullptr;
    Raster* foregroundRaster = nullptr;
    bool ownsForegroundRaster = false;

    // Marks a walk over the widgets; removals wait until the last one ends.
    class WidgetWalk {
    public:
        explicit WidgetWalk(Menu* menu);
        ~WidgetWalk();
        WidgetWalk(const WidgetWalk&) = delete;
        WidgetWalk& operator=(const WidgetWalk&) = delete;

    private:
        Menu* menu;
    };

private:
    struct Layer {
        MenuOverlay*& overlay;
        Raster*& overlayRaster;
        Image*& image;
        Raster*& imageRaster;
        bool& ownsRaster;
    };
    Layer layer(int bit);
    // Once for each on-screen role: current state and state being left.
    void stopOverlay(MenuOverlay* overlay);
    void runOverlay(MenuOverlay* overlay);
    static void dropImageRaster(Layer& target);
    void applyThemeLayer(int bit, const String& name, bool isOverlay, const String& rasterName, int mode);

    void drawImageLayer(Image* image, Raster* raster, float alpha);
    void drawOverlayLayer(MenuOverlay* overlay, Raster* raster, float alpha);
    float layerAlpha(bool sameLayer) const;
    void discardWidget(std::map<String, Widget*>::iterator entry);
    void finishWalk();

    int walkDepth = 0;
    bool walkLeftEmptyEntries = false;
    std::vector<Widget*> parkedWidgets;
};

} // namespace zel

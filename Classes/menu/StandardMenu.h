#pragma once

#include <vector>

#include "foundation/String.h"
#include "menu/Menu.h"

namespace zel {

// A menu that keeps descriptions of its widgets and text areas and makes them
// afresh at every entry, deleting them at every exit. Registers itself as a
// frame task at its first entry so its widgets are updated while it shows.
class StandardMenu : public Menu {
public:
    StandardMenu(const String& name, bool alpha);
    ~StandardMenu() override;

    void update() override;
    void render() override;
    void reset() override;
    void onFirstEnter() override;
    void onEnter() override;
    void onEntered() override;
    void onLeaving() override;
    void onLeave() override;
    void onPause() override;
    void onContinue() override;
    void onEvent(Widget* widget, int eventType) override;

    virtual void buildWidgets();
    virtual void buildTextAreas();
    virtual void clearWidgetDescriptions();
    virtual void addWidget(String name, String text, String transition);
    virtual void addTextArea(String name, String text);
    virtual void createWidgets();
    virtual void createTextAreas();

protected:
    std::vector<String> widgetNames;
    std::vector<String> widgetTexts;
    std::vector<String> widgetTransitions;
    std::vector<String> textAreaNames;
    std::vector<String> textAreaTexts;
};

} // namespace zel

/*
 * Turns stored descriptions into live widgets and text areas each time the menu is entered, and
 * clears those when it is left, while the descriptions stay for the next entry. The first entry
 * adds the menu to the scheduler as a task, and update then passes each step on to the widgets.
 * The description lists run in parallel: one index describes one widget or one text area.
 */
#include "menu/StandardMenu.h"

#include "foundation/Log.h"
#include "loop/HighLevelScheduler.h"
#include "render/ImageHandler.h"
#include "widgets/TextArea.h"
#include "widgets/Widget.h"

namespace zel {

StandardMenu::StandardMenu(const String& name, bool alpha) : Menu(name, alpha) {}

StandardMenu::~StandardMenu()
{
    // The task would otherwise outlive the menu it updates if a menu is ever
    // deleted while frames still run.
    HighLevelScheduler::forgetState(this);
}

void StandardMenu::update()
{
    updateWidgets();
}

void StandardMenu::render()
{
    Menu::render();
}

void StandardMenu::reset()
{
    resetWidgets();
}

void StandardMenu::onFirstEnter()
{
    HighLevelScheduler* scheduler = HighLevelScheduler::getInstance();
    // The same converted pointer goes into all three calls, so the priority and the name reach the
    // task just added.
    UpdateAndRenderObject* task = this;
    scheduler->addTask(task, this);
    scheduler->setTaskPriority(task, 2);
    scheduler->setTaskName(task, getName());
}

void StandardMenu::onEnter()
{
    buildWidgets();
    buildTextAreas();
    ImageHandler::getInstance()->unloadUnusedTextures();
}

void StandardMenu::onEntered()
{
    resetWidgets();
}

void StandardMenu::onLeaving() {}

void StandardMenu::onLeave()
{
    clearWidgets();
    clearTextAreas();
    // Comes last, after the widgets and text areas that may use textures have been cleared.
    ImageHandler::getInstance()->unloadUnusedTextures();
}

void StandardMenu::onPause() {}

void StandardMenu::onContinue()
{
    for (std::size_t i = 0; i < widgetNames.size(); ++i)
        createWidget(widgetNames[i]);
    resetWidgets();
}

void StandardMenu::onEvent(Widget* widget, int eventType)
{
    Log::log("StandardMenu",
             String("onEvent: widget=") + widget->getName() + String(" et=") + String(eventType) +
                 String(" transition=") + widget->getTransition(),
             5);
}

void StandardMenu::buildWidgets()
{
    // A separate virtual step of the entry, which a subclass can override; MenuWithPause::onEnter
    // bypasses it and calls createWidgets directly.
    createWidgets();
}

void StandardMenu::buildTextAreas()
{
    createTextAreas();
}

void StandardMenu::clearWidgetDescriptions()
{
    // The three lists are emptied together to keep their indexes in step; the text area
    // descriptions stay.
    widgetNames.clear();
    widgetTexts.clear();
    widgetTransitions.clear();
}

void StandardMenu::addWidget(String name, String text, String transition)
{
    // Logged before the strings are moved into the lists, since a moved-from string no longer has
    // a dependable value.
    Log::log("StandardMenu",
             String("Added widget=") + name + String(" text=") + text + String(" transition=") + transition, 5);
    widgetNames.push_back(std::move(name));
    widgetTexts.push_back(std::move(text));
    widgetTransitions.push_back(std::move(transition));
}

void StandardMenu::addTextArea(String name, String text)
{
    textAreaNames.push_back(std::move(name));
    textAreaTexts.push_back(std::move(text));
}

void StandardMenu::createWidgets()
{
    // Indexed and re-measured each time: a widget's making may add descriptions.
    for (std::size_t i = 0; i < widgetNames.size(); ++i) {
        // A copy, because a description added while the widget is made may reallocate the list.
        const String name = widgetNames[i];
        Widget* widget = createWidget(name);
        if (!widget) {
            Log::log("StandardMenu", String("Failed to create Widget ") + name, 5);
            // One failure costs only that widget; the rest are still made.
            continue;
        }
        // An empty text or transition means that the widget keeps what it was created with.
        if (!widgetTexts[i].isEmpty())
            widget->setText(widgetTexts[i]);
        if (!widgetTransitions[i].isEmpty())
            widget->setTransition(widgetTransitions[i]);
    }
}

void StandardMenu::createTextAreas()
{
    for (std::size_t i = 0; i < textAreaNames.size(); ++i) {
        const String name = textAreaNames[i];
        TextArea* textArea = createTextArea(name);
        if (!textArea) {
            Log::log("StandardMenu", String("Failed to create TextArea ") + name, 5);
            continue;
        }
        if (!textAreaTexts[i].isEmpty())
            textArea->setText(textAreaTexts[i]);
    }
}

} // namespace zel

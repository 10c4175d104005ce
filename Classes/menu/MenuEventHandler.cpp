/*
 * Keeps two process-wide lists, one of listeners and one of extensions, and passes each menu event
 * to the entries whose menu filter accepts the menu. The public event functions all go through
 * dispatch, which walks the listeners first, unless the event skips them, and then the extensions.
 * Handlers may register, unregister or raise further events while a walk runs. A shared walk
 * counter makes this work: removals only blank an entry while it is above zero, and the outermost
 * dispatch compacts both lists at its end.
 */
#include "menu/MenuEventHandler.h"

#include <vector>

#include "loop/StatesMachine.h"
#include "menu/HandledMenu.h"
#include "menu/HandledMenuExtension.h"
#include "menu/MenuEventListener.h"

namespace zel {

namespace {

// Decides whether an entry wants a menu's events. An empty name accepts every menu; any other name
// is looked up among the states and compared by address.
struct Filter {
    bool restricted = false;
    String menuName;
    HandledMenu* resolved = nullptr;
    bool missSaid = false;

    explicit Filter(const String& name)
        : restricted(!name.isEmpty())
    {
        if (restricted)
            menuName = name;
    }

    // A successful lookup is kept; a failed one is tried again next time, so a
    // menu created after the registration is still found. Only the first miss
    // is said: the lookup runs at every event, every frame.
    bool matches(HandledMenu* menu)
    {
        if (!restricted)
            return true;
        if (resolved == nullptr) {
            // The cast gives null for a state that is not a HandledMenu, so such a name counts as
            // a miss and is looked up again at the next event.
            resolved = dynamic_cast<HandledMenu*>(missSaid ? StatesMachine::findState(menuName)
                                                           : StatesMachine::getState(menuName));
            missSaid = true;
        }
        // The null test keeps an unresolved name from matching a null menu.
        return resolved != nullptr && resolved == menu;
    }
};

template <class Object>
struct Entry {
    Filter filter;
    Object* object;
};

// Entries that leave during a walk become null and are swept once no walk
// runs, so indices never shift under a running walk.
template <class Object>
struct Registry {
    std::vector<Entry<Object>> entries;
    bool holesLeft = false;

    // Duplicates are kept: an object added under two names has two entries, and one added twice
    // under the same name is called twice per event.
    void add(Object* object, const String& menuName) { entries.push_back(Entry<Object>{Filter(menuName), object}); }

    void remove(Object* object, bool walking)
    {
        // The loop runs on after a hit because an object can have several entries. Removing A from
        // [A, B, A] during a walk leaves [null, B, null], and the later sweep makes it [B].
        for (Entry<Object>& entry : entries) {
            if (entry.object == object) {
                entry.object = nullptr;
                holesLeft = true;
            }
        }
        if (!walking)
            sweep();
    }

    void sweep()
    {
        if (!holesLeft)
            return;
        std::vector<Entry<Object>> kept;
        for (Entry<Object>& entry : entries) {
            if (entry.object != nullptr)
                kept.push_back(entry);
        }
        entries.swap(kept);
        holesLeft = false;
    }

    int count() const
    {
        int live = 0;
        // Blanked entries are skipped, so the count is right even before the sweep.
        for (const Entry<Object>& entry : entries) {
            if (entry.object != nullptr)
                ++live;
        }
        return live;
    }
};

struct Registries {
    Registry<MenuEventListener> listeners;
    Registry<HandledMenuExtension> extensions;
    // Depth of dispatches now running, over both registries. It is a counter, not a flag, because
    // a handler can raise another event from inside a walk.
    int walks = 0;
};

// Built on first use, so an extension with static storage registers into a
// registry that is destroyed after it.
Registries& registries()
{
    static Registries instance;
    return instance;
}

// The size is read again before every step, so an entry registered by a
// handler during the walk receives the event being dispatched.
template <class Object, class Call>
void walk(Registry<Object>& registry, HandledMenu* menu, Call call)
{
    // Uses an index, since a registration inside a handler can reallocate the vector and would
    // invalidate an iterator.
    for (std::size_t i = 0; i < registry.entries.size(); ++i) {
        if (registry.entries[i].object == nullptr || !registry.entries[i].filter.matches(menu))
            continue;
        // Copied to a local so that the call does not depend on the entry, which the handler may
        // blank or move.
        Object* object = registry.entries[i].object;
        if (object == nullptr)
            continue;
        MenuEventHandler::setCurrentMenu(object, menu);
        call(object);
    }
}

template <class ListenerCall, class ExtensionCall>
void dispatch(HandledMenu* menu, bool toListeners, ListenerCall listenerCall, ExtensionCall extensionCall)
{
    Registries& all = registries();
    ++all.walks;
    if (toListeners)
        walk(all.listeners, menu, listenerCall);
    walk(all.extensions, menu, extensionCall);
    // A nested dispatch takes the counter from 1 to 2 and back to 1, so it sweeps nothing; only
    // the return to 0 does. Both lists are swept because a listener's handler may have removed an
    // extension, or the reverse.
    if (--all.walks == 0) {
        all.listeners.sweep();
        all.extensions.sweep();
    }
}

} // namespace

MenuEventHandler::~MenuEventHandler() = default;

void MenuEventHandler::registerExtension(HandledMenuExtension* extension, const String& menuName)
{
    registries().extensions.add(extension, menuName);
}

void MenuEventHandler::registerListener(MenuEventListener* listener, const String& menuName)
{
    // A listener registered from an extension's handler misses the current event, as the listener
    // pass is already over; an extension registered from a listener's handler still receives it.
    registries().listeners.add(listener, menuName);
}

void MenuEventHandler::unregisterExtension(HandledMenuExtension* extension)
{
    Registries& all = registries();
    all.extensions.remove(extension, all.walks > 0);
}

void MenuEventHandler::unregisterListener(MenuEventListener* listener)
{
    Registries& all = registries();
    all.listeners.remove(listener, all.walks > 0);
}

void MenuEventHandler::update(HandledMenu* menu)
{
    // Listeners get no per-frame calls; the empty lambda only fills the template parameter.
    dispatch(menu, false, [](MenuEventListener*) {}, [](HandledMenuExtension* e) { e->update(); });
}

void MenuEventHandler::render(HandledMenu* menu)
{
    dispatch(menu, false, [](MenuEventListener*) {}, [](HandledMenuExtension* e) { e->render(); });
}

void MenuEventHandler::reset(HandledMenu* menu)
{
    dispatch(menu, true, [](MenuEventListener* l) { l->reset(); }, [](HandledMenuExtension* e) { e->reset(); });
}

void MenuEventHandler::onFirstEnter(HandledMenu* menu)
{
    dispatch(menu, true, [](MenuEventListener* l) { l->onFirstEnter(); },
             [](HandledMenuExtension* e) { e->onFirstEnter(); });
}

void MenuEventHandler::onEnter(HandledMenu* menu)
{
    dispatch(menu, true, [](MenuEventListener* l) { l->onEnter(); }, [](HandledMenuExtension* e) { e->onEnter(); });
}

void MenuEventHandler::onEntered(HandledMenu* menu)
{
    dispatch(menu, true, [](MenuEventListener* l) { l->onEntered(); },
             [](HandledMenuExtension* e) { e->onEntered(); });
}

void MenuEventHandler::onLeaving(HandledMenu* menu)
{
    dispatch(menu, true, [](MenuEventListener* l) { l->onLeaving(); },
             [](HandledMenuExtension* e) { e->onLeaving(); });
}

void MenuEventHandler::onLeave(HandledMenu* menu)
{
    dispatch(menu, true, [](MenuEventListener* l) { l->onLeave(); }, [](HandledMenuExtension* e) { e->onLeave(); });
}

void MenuEventHandler::onEvent(Widget* widget, int kind, HandledMenu* menu)
{
    dispatch(menu, true, [widget, kind](MenuEventListener* l) { l->onEvent(widget, kind); },
             [widget, kind](HandledMenuExtension* e) { e->onEvent(widget, kind); });
}

void MenuEventHandler::onPause(HandledMenu* menu)
{
    dispatch(menu, true, [](MenuEventListener* l) { l->onPause(); }, [](HandledMenuExtension* e) { e->onPause(); });
}

void MenuEventHandler::onContinue(HandledMenu* menu)
{
    dispatch(menu, true, [](MenuEventListener* l) { l->onContinue(); },
             [](HandledMenuExtension* e) { e->onContinue(); });
}

// Every matching object is asked, also after a false answer.
bool MenuEventHandler::query(HandledMenu* menu)
{
    bool answer = true;
    // The call stands left of && so that short-circuiting cannot skip it: answers true, false,
    // true give false, with the third object still asked. Both lambdas share one result by
    // reference.
    dispatch(menu, true, [&answer](MenuEventListener* l) { answer = l->query() && answer; },
             [&answer](HandledMenuExtension* e) { answer = e->query() && answer; });
    return answer;
}

void MenuEventHandler::setCurrentMenu(HandledMenuExtension* extension, HandledMenu* menu)
{
    // Stored in the object itself, so an extension serving several menus sees the one that called
    // it last.
    extension->currentMenu = menu;
}

void MenuEventHandler::setCurrentMenu(MenuEventListener* listener, HandledMenu* menu)
{
    listener->currentMenu = menu;
}

int MenuEventHandler::getExtensionCount()
{
    // Counts registrations, not distinct objects: one extension registered for two menus counts as
    // 2.
    return registries().extensions.count();
}

int MenuEventHandler::getListenerCount()
{
    return registries().listeners.count();
}

} // namespace zel

#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/Log.h"
#include "foundation/String.h"
#include "menu/StandardMenu.h"
#include "widgets/Widget.h"

namespace menutest {

inline std::vector<std::string>& journal()
{
    static std::vector<std::string> lines;
    return lines;
}

// A widget that notes its update, reset, drawing and death, and runs a hook
// from its update the way a hit runs a script.
class NoteWidget : public zel::Widget {
public:
    explicit NoteWidget(const std::string& label)
        : Widget(0, 0, 10, 10, nullptr, zel::String(""), 0xFFFFFFFFu, nullptr), label(label)
    {
    }
    ~NoteWidget() override { journal().push_back("delete " + label); }
    void update() override
    {
        journal().push_back("update " + label);
        if (onUpdate)
            onUpdate();
    }
    void reset() override { journal().push_back("reset " + label); }
    void render() override
    {
        char alpha[16];
        std::snprintf(alpha, sizeof alpha, "%02X", color >> 24);
        journal().push_back("render " + label + " alpha " + alpha);
    }

    std::string label;
    std::function<void()> onUpdate;
};

// A standard menu whose maps the tests fill directly.
class OpenMenu : public zel::StandardMenu {
public:
    explicit OpenMenu(const char* name) : StandardMenu(name, true) {}
    NoteWidget* put(const std::string& name)
    {
        auto* widget = new NoteWidget(name);
        widget->setName(name);
        widgets[name] = widget;
        return widget;
    }
    using zel::Menu::backgroundRaster;
    using zel::Menu::drawWidgets;
    using zel::Menu::foregroundRaster;
    using zel::State::backgroundOverlay;
    using zel::State::backgroundOverlayRaster;
    using zel::State::foregroundOverlay;
    using zel::State::alpha;
    using zel::StandardMenu::widgetNames;
};

} // namespace menutest

#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Log.h"
#include "foundation/TickSource.h"
#include "loop/HighLevelScheduler.h"
#include "loop/State.h"
#include "loop/StatesMachine.h"
#include "render/Image.h"
#include "widgets/InputTestSupport.h"
#include "widgets/Widget.h"

namespace widgettest {

inline std::vector<std::string>& journal()
{
    static std::vector<std::string> lines;
    return lines;
}

// An image that answers as if it had a bitmap of its size and writes each
// draw (label, position, colour) into the journal instead of drawing.
class RecordingImage : public zel::Image {
public:
    RecordingImage(const std::string& label, int width, int height, bool withBitmap)
        : Image(nullptr, 0, 0, width, height), label(label), withBitmap(withBitmap)
    {
    }
    bool hasBitmap() override { return withBitmap; }
    void render() override
    {
        char line[128];
        std::snprintf(line, sizeof line, "%s at %d,%d colour %08X", label.c_str(), static_cast<int>(getX()),
                      static_cast<int>(getY()), getColor(0));
        journal().push_back(line);
    }

    std::string label;
    bool withBitmap;
};

// "label:WxH" gives a recording image of that size, "label:none" one without
// bitmap; other names give nothing, as an unknown registry name.
inline zel::Image* recordingImage(const zel::String& name)
{
    char label[64] = {};
    int width = 0;
    int height = 0;
    if (std::sscanf(name.c_str(), "%63[^:]:%dx%d", label, &width, &height) == 3)
        return new RecordingImage(label, width, height, true);
    if (std::sscanf(name.c_str(), "%63[^:]:none", label) == 1 && name.getText().find(":none") != std::string::npos)
        return new RecordingImage(label, 10, 10, false);
    return nullptr;
}

// A screen that writes the events its widgets report into the journal.
class EventState : public zel::State {
public:
    explicit EventState(const char* name) : State(name, 0), label(name) {}
    void update() override {}
    void render() override {}
    void reset() override {}
    void onFirstEnter() override {}
    void onEnter() override {}
    void onEntered() override {}
    void onLeaving() override {}
    void onLeave() override {}
    void onPause() override {}
    void onContinue() override {}
    void onEvent(zel::Widget* sender, int kind) override
    {
        journal().push_back(label + " event " + std::to_string(kind) + " from " + sender->getName().c_str());
    }
    std::string label;
};

inline std::uint32_t& fakeTicks()
{
    static std::uint32_t ticks = 0;
    return ticks;
}

inline std::uint32_t readFakeTicks()
{
    return fakeTicks();
}

// A 1024 x 768 window with fed pointer input, a settable clock, recording
// images and two registered screens, "Menu" current and idle.
class WidgetScreenTest : public inputtest::ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        zel::TickSource::set(&readFakeTicks);
        fakeTicks() = 10000;
        delete zel::HighLevelScheduler::getInstance();
        zel::StatesMachine::getInstance()->reset();
        zel::StatesMachine::setQuitHandler(nullptr);
        zel::StatesMachine::setLoadingStep(nullptr);
        zel::StatesMachine::setOverlayCall(nullptr);
        zel::StatesMachine::setLayerImage(nullptr);
        zel::State::setFadeSpeed(1.0f);
        zel::State::setScrollSpeed(1.0f);
        zel::Widget::setImageSource(&recordingImage);
        zel::Widget::focusedWidget = nullptr;
        journal().clear();
        menu = std::make_unique<EventState>("Menu");
        other = std::make_unique<EventState>("Other");
        zel::StatesMachine::changeState(menu.get(), false);
        settle();
        journal().clear();
        zel::Log::setDefaultMaxLevel(5);
    }
    void TearDown() override
    {
        zel::Log::setDefaultMaxLevel(3);
        zel::Widget::setImageSource(nullptr);
        zel::StatesMachine::getInstance()->reset();
        other.reset();
        menu.reset();
        zel::TickSource::set(nullptr);
        ScreenTest::TearDown();
    }

    static void settle()
    {
        for (int frame = 0; frame < 400; ++frame) {
            if (zel::StatesMachine::getTransitionPhase() == 3 && zel::StatesMachine::getStateCallCount() == 0)
                return;
            fakeTicks() += 50;
            zel::StatesMachine::getInstance()->update();
        }
        FAIL() << "the state machine did not settle";
    }

    // Runs the machine until a switch has begun its animation.
    static void startTransitionTo(zel::State* state)
    {
        zel::StatesMachine::changeState(state, false);
        for (int frame = 0; frame < 20 && zel::StatesMachine::getTransitionPhase() == 3; ++frame)
            zel::StatesMachine::getInstance()->update();
        ASSERT_NE(zel::StatesMachine::getTransitionPhase(), 3);
    }

    std::unique_ptr<EventState> menu;
    std::unique_ptr<EventState> other;
};

} // namespace widgettest

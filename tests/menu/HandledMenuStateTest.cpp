/*
 * Checks in which order a menu runs its own work, its script blocks and its extensions when the
 * state calls reach it. Script lines, extensions and widgets all print trace_ words to standard
 * error, and run() captures them around one action and returns them as a list. The tests compare
 * that list with the expected order, so a step that is missing, doubled or misplaced fails.
 * Scripts are found relative to the working folder, which the fixture moves into a scratch folder.
 */
#include "menu/HandledMenu.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "menu/HandledMenuExtension.h"
#include "platform/TestSupport.h"
#include "support/Files.h"
#include "support/ScratchFolder.h"
#include "widgets/Widget.h"

namespace {

using testsupport::ScratchFolder;
using testsupport::writeFile;

// Everything that acts prints a "trace_" word on standard error: script
// lines through the interpreter's complaint about an unknown word, the
// extensions and the widgets directly, so one capture shows the order.
void trace(const std::string& word)
{
    std::fprintf(stderr, "trace_%s\n", word.c_str());
    std::fflush(stderr);
}

std::vector<std::string> traces(const std::string& output)
{
    std::vector<std::string> found;
    std::size_t at = 0;
    while ((at = output.find("trace_", at)) != std::string::npos) {
        const std::size_t end = output.find_first_of(" \n", at);
        // Cuts off the six characters of the mark: "trace_ext_reset" and a newline has its end at
        // 15, so substr(6, 9) gives "ext_reset".
        found.push_back(output.substr(at + 6, end - at - 6));
        at = end;
    }
    return found;
}

// Reports its reset and its drawing in the same stream, which shows where the menu's widget work
// falls among blocks and extensions.
class TraceWidget : public zel::Widget {
public:
    TraceWidget() : Widget(0, 0, 10, 10, nullptr, zel::String(""), 0xFFFFFFFFu, nullptr) {}
    void reset() override { trace("widget_reset"); }
    void update() override {}
    void render() override { trace("widget_render"); }
};

// The tests do not hand an extension to a menu: constructing it with the menu's name is enough to
// be called, in order of construction. The label tells several extensions apart in one trace.
class TraceExtension : public zel::HandledMenuExtension {
public:
    TraceExtension(const char* menu, const char* label, bool answer = true)
        : HandledMenuExtension(menu), label(label), answer(answer)
    {
    }
    void reset() override { trace(label + "_reset"); }
    void onFirstEnter() override { trace(label + "_onfirstenter"); }
    void onEnter() override { trace(label + "_onenter"); }
    void onEntered() override { trace(label + "_onentered"); }
    void onLeaving() override { trace(label + "_onleaving"); }
    void onLeave() override { trace(label + "_onleave"); }
    void onPause() override { trace(label + "_onpause"); }
    void onContinue() override { trace(label + "_oncontinue"); }
    void onEvent(zel::Widget*, int kind) override { trace(label + "_onevent" + std::to_string(kind)); }
    void render() override { trace(label + "_render"); }
    bool query() override
    {
        trace(label + "_query");
        return answer;
    }

    std::string label;
    bool answer;
};

// Reaches the inherited widget map, so a test can place a widget without a script line that makes
// one. The name goes into the widget as well as the key, since an event arrives with the widget
// alone.
class ScriptedMenu : public zel::HandledMenu {
public:
    explicit ScriptedMenu(const char* name) : HandledMenu(name, true) {}
    zel::Widget* put(const std::string& name)
    {
        auto* widget = new TraceWidget;
        widget->setName(name);
        widgets[name] = widget;
        return widget;
    }
};

class HandledMenuState : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
        ASSERT_EQ(::mkdir((folder / "Menus").c_str(), 0755), 0);
        ASSERT_EQ(::chdir(folder.path.c_str()), 0);
    }
    // Menus and extensions are locals of the test bodies, so they are destroyed before the working
    // folder changes back.
    void TearDown() override { EXPECT_EQ(::chdir(previous), 0); }

    // Returns only the words printed while body ran. gtest allows one capture of standard error at
    // a time, so calls of run() must not be nested.
    template <typename Body> std::vector<std::string> run(Body body)
    {
        testing::internal::CaptureStderr();
        body();
        return traces(testing::internal::GetCapturedStderr());
    }

    ScratchFolder folder;
    char previous[4096] = {};
};

using Trace = std::vector<std::string>;

TEST_F(HandledMenuState, BaseThenBlockThenExtensionsExceptResetWhoseBlockComesFirst)
{
    writeFile(folder / "Menus/MenuOrder.ini", ".preload:\ntrace_preload\n"
                                              ".reset:\ntrace_reset\n"
                                              ".onfirstenter:\ntrace_onfirstenter\n"
                                              ".onenter:\ntrace_onenter\n"
                                              ".onentered:\ntrace_onentered\n"
                                              ".onleaving:\ntrace_onleaving\n"
                                              ".onleave:\ntrace_onleave\n"
                                              ".onpause:\ntrace_onpause\n"
                                              ".oncontinue:\ntrace_oncontinue\n"
                                              ".onhit MENUBUTTON1:\ntrace_onhit\n"
                                              ".onevent:\ntrace_onevent\n");
    ScriptedMenu menu("MenuOrder");
    TraceExtension mine("MenuOrder", "ext");
    TraceExtension other("MenuElsewhere", "other");
    TraceExtension all("", "all");

    // The entering calls each run .preload before their own block. The extension made for
    // MenuElsewhere stays silent in every trace of this test.
    EXPECT_EQ(run([&] { menu.onFirstEnter(); }), (Trace{"preload", "onfirstenter", "ext_onfirstenter", "all_onfirstenter"}));
    EXPECT_EQ(run([&] { menu.onEnter(); }), (Trace{"preload", "onenter", "ext_onenter", "all_onenter"}));
    // The script spells this name MENUBUTTON1, and its hit block still runs below, so .onhit
    // matches names without regard to case.
    zel::Widget* button = menu.put("menuButton1");
    // The .reset block runs before the widgets are reset, while onEntered() resets them first, so
    // an .onentered block finds them already reset.
    EXPECT_EQ(run([&] { menu.reset(); }), (Trace{"reset", "widget_reset", "ext_reset", "all_reset"}));
    EXPECT_EQ(run([&] { menu.onEntered(); }), (Trace{"widget_reset", "onentered", "ext_onentered", "all_onentered"}));
    // A text input event runs the same hit block and keeps its kind.
    for (int kind : {1, 2}) {
        EXPECT_EQ(run([&] { menu.onEvent(button, kind); }),
                  (Trace{"onhit", "onevent", "ext_onevent" + std::to_string(kind), "all_onevent" + std::to_string(kind)}));
    }
    // Widgets are drawn last and so lie over whatever the extensions paint.
    EXPECT_EQ(run([&] { menu.render(); }), (Trace{"ext_render", "all_render", "widget_render"}));
    EXPECT_EQ(run([&] { menu.onPause(); }), (Trace{"onpause", "ext_onpause", "all_onpause"}));
    EXPECT_EQ(run([&] { menu.onLeaving(); }), (Trace{"onleaving", "ext_onleaving", "all_onleaving"}));
    EXPECT_EQ(run([&] { menu.onLeave(); }), (Trace{"onleave", "ext_onleave", "all_onleave"}));
}

TEST_F(HandledMenuState, MissingOrEmptyBlocksAreLookedUpOnceButPreloadAndHitEveryTime)
{
    // "onenter" has its header only; "onentered" is missing. A block added
    // to the file later is never seen: the script is read once.
    writeFile(folder / "Menus/MenuSparse.ini", ".preload:\ntrace_preload\n.onenter:\n");
    ScriptedMenu menu("MenuSparse");
    zel::Widget* button = menu.put("other");
    EXPECT_EQ(run([&] { menu.onFirstEnter(); menu.onEnter(); }), (Trace{"preload", "preload"}));
    // The new file has no .preload block, yet the next call still prints its word and neither of
    // the new blocks runs: the text of the first reading stays in use.
    writeFile(folder / "Menus/MenuSparse.ini", ".onenter:\ntrace_onenter\n.onhit other:\ntrace_hit\n");
    EXPECT_EQ(run([&] { menu.onEnter(); menu.onEvent(button, 1); }), (Trace{"preload"}));
}

TEST_F(HandledMenuState, QueryAsksEveryExtensionAndAndsTheAnswers)
{
    ScriptedMenu menu("MenuQuery");
    // With no extension to object, the answer is true.
    EXPECT_TRUE(menu.query());
    // The refusing extension is made first and so asked first; stopping at its false would leave
    // yes_query out of the trace.
    TraceExtension no("MenuQuery", "no", false);
    TraceExtension yes("MenuQuery", "yes", true);
    // Starts as true, so a false can only come from query(). run() returns the traces, so the
    // answer leaves the lambda by reference.
    bool answer = true;
    EXPECT_EQ(run([&] { answer = menu.query(); }), (Trace{"no_query", "yes_query"}));
    EXPECT_FALSE(answer);
}

TEST_F(HandledMenuState, AMenuWithoutScriptStillEntersAndLeaves)
{
    ScriptedMenu menu("MenuNoScript");
    TraceExtension ext("MenuNoScript", "ext");
    // There is neither a script nor a widget here, so the six words are the extension's alone, one
    // for each call.
    EXPECT_EQ(run([&] { menu.onFirstEnter(); menu.onEnter(); menu.reset(); menu.onEntered(); menu.onLeaving(); menu.onLeave(); }),
              (Trace{"ext_onfirstenter", "ext_onenter", "ext_reset", "ext_onentered", "ext_onleaving", "ext_onleave"}));
}

} // namespace

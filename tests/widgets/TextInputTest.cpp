/*
 * Drives a text input field with queued key presses and simulated mouse presses, and checks the
 * text on both sides of its cursor, the events it sends, its focus and what it draws. The fixture
 * builds the field on a font from the source tree; focus() clicks into it, key() queues one press
 * and updates the field once, and the tests then compare the two text lines and the journal. The
 * journal, the key slot, the focused-widget pointer and SDL's key array live outside the field, so
 * they are reset where a later check depends on them.
 */
#include "widgets/TextInput.h"

#include <gtest/gtest.h>

#include <SDL/SDL.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/FedEvents.h"
#include "platform/Keyboard.h"
#include "platform/Mouse.h"
#include "render/GLDispatch.h"
#include "widgets/Font.h"
#include "widgets/FontHandler.h"
#include "widgets/Text.h"
#include "widgets/WidgetTestSupport.h"

namespace {

using widgettest::journal;

const std::string programFont = std::string(ZEL_SOURCE_DIR) + "/data/Fonts/DejaVuSans-14.fnt";

// The field spans 100 to 300 across and 100 to 140 down, so (150, 120) is inside and (600, 600)
// outside; the centring test repeats these numbers in its expected positions. The using lines open
// inherited members so that a test can set the split around the cursor directly.
class ProbeInput : public zel::TextInput {
public:
    ProbeInput(zel::Font* font, const char* text)
        : TextInput(100, 100, 200, 40, font, text, 0xFF112233u, nullptr)
    {
        setName("nameField");
    }
    // A dash stands for a line that does not exist, which keeps a field without a font apart from
    // one whose line is empty.
    std::string before() const { return textBefore ? textBefore->getText().c_str() : "-"; }
    std::string after() const { return textAfter ? textAfter->getText().c_str() : "-"; }
    using TextInput::cursor;
    using TextInput::heldOutside;
    using TextInput::hit;
    using TextInput::textAfter;
    using TextInput::textBefore;
};

// Colours handed to GL, so that a drawn cursor shows as its yellow.
std::vector<std::uint32_t> drawnColours;

class TextInputTest : public widgettest::WidgetScreenTest {
protected:
    void SetUp() override
    {
        WidgetScreenTest::SetUp();
        font = std::make_unique<zel::Font>(programFont.c_str());
        ASSERT_TRUE(font->isValid());
        field = std::make_unique<ProbeInput>(font.get(), "abc");
        // A press left in the slot by an earlier test could otherwise be typed into this field.
        zel::Keyboard::reset();
    }
    void TearDown() override
    {
        // The Shift entry sits in SDL's own array and outlasts the fixture. The field goes before
        // the font because it was built on the font's raw pointer.
        setShift(false);
        field.reset();
        font.reset();
        WidgetScreenTest::TearDown();
    }

    // SDL's key state ignores queued events; the array itself is the state.
    static void setShift(bool down)
    {
        Uint8* keys = SDL_GetKeyState(nullptr);
        if (keys != nullptr)
            keys[SDLK_LSHIFT] = down ? 1 : 0;
    }

    // A key press as the event pump stores it, then one update of the field.
    void key(int symbol, int unicode = 0, bool shift = false)
    {
        // Shift has to be down while the update runs, and up again afterwards so that the next
        // press starts without it.
        setShift(shift);
        platformtest::pushKey(true, symbol, unicode);
        field->update();
        setShift(false);
    }

    void focus()
    {
        // The click takes two updates, one at the press and one after the hover at the same spot.
        // The journal is emptied last, so a test sees just the events that follow.
        press(150, 120);
        field->update();
        hover(150, 120);
        field->update();
        ASSERT_TRUE(field->hasFocus());
        journal().clear();
    }

    std::unique_ptr<zel::Font> font;
    std::unique_ptr<ProbeInput> field;
};

struct Press {
    int symbol;
    int unicode;
    bool shift;
};

// The texts are those left and right of the cursor after the last key. The events are the whole
// journal since focus(), in order, so an empty list demands silence.
struct EditCase {
    const char* what;
    std::vector<Press> keys;
    const char* before;
    const char* after;
    std::vector<std::string> events;
};

// SDL key symbols; ENTER is the keypad's key, which SDL reports apart from RETURN.
constexpr int BACKSPACE = 8, RETURN = 13, DEL = 127, ENTER = 271, RIGHT = 275, LEFT = 276, HOME = 278, END = 279;

TEST_F(TextInputTest, EditingKeys)
{
    const std::string deleted = "Menu event 2 from nameField";
    // Shift turns Left and Right into jumps to the ends, and Backspace into removal of all text
    // before the cursor: "ab" and "c" become "" and "c". At the start, plain Backspace sends
    // nothing, while Shift+Backspace sends its event although the text stays the same.
    const EditCase cases[] = {
        {"typed", {{'d', 'd', false}}, "abcd", "", {}},
        {"typed with Shift held", {{'D', 'D', true}}, "abcD", "", {}},
        {"printable wins over its key code", {{LEFT, 'x', false}}, "abcx", "", {}},
        {"Left", {{LEFT, 0, false}}, "ab", "c", {}},
        {"Left then Right", {{LEFT, 0, false}, {RIGHT, 0, false}}, "abc", "", {}},
        {"Left then typed", {{LEFT, 0, false}, {'x', 'x', false}}, "abx", "c", {}},
        {"Home", {{HOME, 0, false}}, "", "abc", {}},
        {"Shift+Left", {{LEFT, 0, true}}, "", "abc", {}},
        {"End", {{HOME, 0, false}, {END, 0, false}}, "abc", "", {}},
        {"Shift+Right", {{HOME, 0, false}, {RIGHT, 0, true}}, "abc", "", {}},
        {"Backspace", {{BACKSPACE, 0, false}}, "ab", "", {deleted}},
        {"Backspace at the start", {{HOME, 0, false}, {BACKSPACE, 0, false}}, "", "abc", {}},
        {"Shift+Backspace", {{LEFT, 0, false}, {BACKSPACE, 0, true}}, "", "c", {deleted}},
        {"Shift+Backspace at the start", {{HOME, 0, false}, {BACKSPACE, 0, true}}, "", "abc", {deleted}},
        {"Delete in the middle", {{HOME, 0, false}, {RIGHT, 0, false}, {DEL, 0, false}}, "a", "c", {deleted}},
        {"Delete at the end", {{DEL, 0, false}}, "abc", "", {}},
        {"Right at the end", {{RIGHT, 0, false}}, "abc", "", {}},
        {"another key", {{282, 0, false}}, "abc", "", {}},
        {"Latin-1 byte", {{'e', 0xE9, false}}, "abc\xE9", "", {}},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.what);
        field->setText("");
        // Writing the line directly puts the cursor at the end. setText("abc") would keep the
        // index left by the previous case, so after Home the split would be "" and "abc".
        field->textBefore->setText("abc");
        focus();
        for (const Press& p : c.keys)
            key(p.symbol, p.unicode, p.shift);
        EXPECT_EQ(field->before(), c.before);
        EXPECT_EQ(field->after(), c.after);
        EXPECT_EQ(std::string(field->getText().c_str()), std::string(c.before) + c.after);
        EXPECT_EQ(journal(), c.events);
        EXPECT_TRUE(field->hasFocus());
    }
}

TEST_F(TextInputTest, ReturnAndEnterGiveUpTheFocus)
{
    for (int symbol : {RETURN, ENTER}) {
        SCOPED_TRACE(symbol);
        // The second pass also shows that a field which gave up the focus can be clicked into
        // again.
        focus();
        EXPECT_TRUE(field->wasHit());
        key(symbol);
        EXPECT_EQ(journal(), std::vector<std::string>{"Menu event 3 from nameField"});
        EXPECT_FALSE(field->wasHit());
        EXPECT_EQ(zel::Widget::focusedWidget, nullptr);
        EXPECT_EQ(field->before(), "abc");
        // The next key is no longer the field's.
        key('z', 'z');
        EXPECT_EQ(field->before(), "abc");
        EXPECT_EQ(zel::Keyboard::getLastKey().key, 'z');
    }
}

TEST_F(TextInputTest, UnfocusedFieldLeavesTheKeyInItsSlot)
{
    key('q', 'q');
    EXPECT_EQ(field->before(), "abc");
    // Copied once, so that both checks look at the same event.
    const zel::Keyboard::KeyEvent left = zel::Keyboard::getLastKey();
    EXPECT_EQ(left.key, 'q');
    EXPECT_EQ(left.character, 'q');
}

TEST_F(TextInputTest, PressOutsideTakesTheFocusAtThePress)
{
    focus();
    press(600, 600);
    field->update();
    EXPECT_EQ(zel::Widget::focusedWidget, nullptr);
    EXPECT_FALSE(field->wasHit());
    key('z', 'z');
    EXPECT_EQ(field->before(), "abc");
    // The unread press waits in the slot for whoever reads keys next.
    EXPECT_EQ(zel::Keyboard::getLastKey().key, 'z');

    // Hidden or disabled, a focused field takes no keys but keeps the focus.
    hover(600, 600);
    field->update();
    focus();
    field->setEnabled(false);
    key('z', 'z');
    field->setEnabled(true);
    EXPECT_EQ(zel::Widget::focusedWidget, field.get());
    EXPECT_EQ(field->before(), "abc");
}

TEST_F(TextInputTest, LimitsOfLengthAndWidth)
{
    focus();
    field->setMaxLength(3);
    key('d', 'd');
    EXPECT_EQ(field->before(), "abc");
    EXPECT_TRUE(journal().empty());

    // -1 lifts the length limit, which leaves the width as the sole ground for the next refusal.
    field->setMaxLength(-1);
    zel::Text probe(font.get(), "d");
    const int width = field->getTextWidth();
    // One pixel short of "abcd": the letter is refused, and unlike a refusal by length this sends
    // an event. The exact width further down is accepted, so the limit is inclusive.
    field->setMaxWidth(width + probe.getWidth() - 1);
    key('d', 'd');
    EXPECT_EQ(field->before(), "abc");
    EXPECT_EQ(journal(), std::vector<std::string>{"Menu event 2 from nameField"});

    journal().clear();
    field->setMaxWidth(width + probe.getWidth());
    key('d', 'd');
    EXPECT_EQ(field->before(), "abcd");
    EXPECT_TRUE(journal().empty());
}

TEST_F(TextInputTest, SetTextKeepsTheCursorIndex)
{
    // The index is the length of the text before the cursor, cut to the new length. For "xy",
    // index 3 becomes 2 and gives "xy" and "", while index 1 gives "x" and "y".
    struct Case {
        const char* before;
        const char* after;
        const char* text;
        const char* newBefore;
        const char* newAfter;
    } cases[] = {
        {"abc", "", "xy", "xy", ""},
        {"a", "bc", "xy", "x", "y"},
        {"", "abc", "xy", "", "xy"},
    };
    for (const Case& c : cases) {
        field->textBefore->setText(c.before);
        field->textAfter->setText(c.after);
        field->setText(c.text);
        EXPECT_EQ(field->before(), c.newBefore);
        EXPECT_EQ(field->after(), c.newAfter);
    }
}

TEST_F(TextInputTest, LinesAreCentredWithTheCursorBetweenThem)
{
    field->render();
    const int total = field->getTextWidth();
    // Both halves are integer divisions, so an odd width loses half a pixel here just as it must
    // in the field.
    const int left = 100 + 200 / 2 - total / 2;
    const int top = 100 + 40 / 2 - font->getLineHeight() / 2;
    EXPECT_FLOAT_EQ(field->textBefore->getX(), static_cast<float>(left));
    EXPECT_FLOAT_EQ(field->textBefore->getY(), static_cast<float>(top));
    EXPECT_FLOAT_EQ(field->textAfter->getX(), static_cast<float>(left + total));
    EXPECT_FLOAT_EQ(field->cursor->getX(), static_cast<float>(left + total - field->cursor->getWidth() / 3));
    EXPECT_EQ(field->cursor->getColor(), 0xFFFFFA00u);
    EXPECT_EQ(field->textBefore->getColor(), 0xFF112233u);

    focus();
    // Moving the cursor changes where the text is split but not its total width, so the left edge
    // stays put.
    key(LEFT);
    field->render();
    const int beforeWidth = field->textBefore->getWidth();
    EXPECT_EQ(beforeWidth + field->textAfter->getWidth(), total);
    EXPECT_FLOAT_EQ(field->textAfter->getX(), static_cast<float>(left + beforeWidth));
}

TEST_F(TextInputTest, CursorBlinksFromTheMomentTheFocusArrives)
{
    zel::GLDispatch recordingColours = zel::GLDispatch::real();
    // The table takes a plain function pointer, so the lambda can capture nothing and the colours
    // go to a variable at namespace scope.
    recordingColours.color4ub = [](unsigned char r, unsigned char g, unsigned char b, unsigned char a) {
        drawnColours.push_back(static_cast<std::uint32_t>(a) << 24 | static_cast<std::uint32_t>(r) << 16 |
                               static_cast<std::uint32_t>(g) << 8 | b);
    };
    zel::GLDispatch::install(&recordingColours);
    auto cursorDrawn = [&] {
        drawnColours.clear();
        field->render();
        return std::count(drawnColours.begin(), drawnColours.end(), 0xFFFFFA00u) == 1;
    };

    EXPECT_FALSE(cursorDrawn());
    // Time passes before the click so that a blink counted from the clock's start, not from the
    // focus, has a chance to show.
    widgettest::fakeTicks() += 5000;
    focus();
    // The advances add up to 0, 499, 500, 999 and 1000 ms after the focus: shown for the first 500
    // ms, hidden for the next 500, then shown again.
    struct Moment {
        std::uint32_t advance;
        bool shown;
    } moments[] = {{0, true}, {499, true}, {1, false}, {499, false}, {1, true}};
    for (const Moment& m : moments) {
        widgettest::fakeTicks() += m.advance;
        EXPECT_EQ(cursorDrawn(), m.shown) << "after " << m.advance;
    }

    // Unfocused it stops, and shows at once when the focus returns.
    widgettest::fakeTicks() += 600;
    zel::Widget::focusedWidget = nullptr;
    EXPECT_FALSE(cursorDrawn());
    widgettest::fakeTicks() += 600;
    focus();
    EXPECT_TRUE(cursorDrawn());

    field->setVisible(false);
    drawnColours.clear();
    field->render();
    EXPECT_TRUE(drawnColours.empty());
    // The recording table is a local of this test, so it is taken out before it goes out of scope.
    zel::GLDispatch::install(nullptr);
}

TEST_F(TextInputTest, FieldWithoutAFontHasNoLinesAndSaysSoOnce)
{
    testing::internal::CaptureStderr();
    ProbeInput bare(nullptr, "abc");
    bare.render();
    bare.update();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("has no font and shows no text"), std::string::npos) << log;
    EXPECT_EQ(bare.before(), "-");
    EXPECT_EQ(std::string(bare.getText().c_str()), "");
    EXPECT_EQ(bare.getTextWidth(), 0);
    zel::Widget::focusedWidget = &bare;
    // key() updates the fixture's field, which lacks the focus and leaves the press in the slot
    // for the bare field's own update.
    key('z', 'z');
    bare.update();
    EXPECT_EQ(std::string(bare.getText().c_str()), "");
    // The bare field is a local, so the shared pointer must let go of it before the test returns.
    zel::Widget::focusedWidget = nullptr;
}

} // namespace

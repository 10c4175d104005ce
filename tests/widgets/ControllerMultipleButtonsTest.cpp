/*
 * Exercises button records that turn pointer presses and held keys into flags, float button values
 * and axes. Tests add buttons or keys, feed input with press, hover or keys, call update to
 * refresh the flags, and then read isButtonDown, the button getters or the axes. Input persists
 * between updates until it is changed. Placement is checked straight after addButton, against a
 * screen that works out as 1024 by 768. The drawing fixture also renders and reads back which
 * textures were bound.
 */
#include "widgets/ControllerMultipleButtons.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "render/Bitmap.h"
#include "render/DrawTestSupport.h"
#include "render/Image.h"
#include "widgets/InputTestSupport.h"

namespace {

using zel::ControllerMultipleButtons;

using inputtest::texturedImages;

class ControllerMultipleButtonsTest : public inputtest::ScreenTest {
protected:
    // TearDown runs before the members are destroyed, so without this reset the controller would
    // outlive whatever ScreenTest::TearDown takes down.
    void TearDown() override
    {
        controller.reset();
        ScreenTest::TearDown();
    }

    std::unique_ptr<ControllerMultipleButtons> controller = std::make_unique<ControllerMultipleButtons>();
};

// From the right or bottom edge a coordinate counts inwards, so the second row gives 1024 - 10 -
// 64 = 950 and 768 - 20 - 32 = 716. From a centre line it counts right or down, so -12 gives 500.
// The handle decides which point of the image lands on that spot.
TEST_F(ControllerMultipleButtonsTest, PlacesButtonsByOriginAndHandle)
{
    enum : int { T = 0x001, VC = 0x002, B = 0x004, L = 0x010, HC = 0x020, R = 0x040, C = 0x100 };
    struct Case {
        const char* what;
        int origin;
        int handle;
        float x, y;
        const char* image;
        float offsetX, offsetY;
        float expectedX, expectedY;
    };
    // With offset (5, 7) and a centred handle the right and bottom row is 1024 - 10 + 5 - 32 = 987
    // and 768 - 20 + 7 - 16 = 739. The odd-size row keeps 512 - 50.5 = 461.5 and does not round to
    // a whole pixel.
    const Case cases[] = {
        {"no flags: as given", 0, 0, 30, 40, "64x32", 0, 0, 30, 40},
        {"right and bottom edges", R | B, R | B, 10, 20, "64x32", 0, 0, 950, 716},
        {"centre of the screen, centred image", C, C, 0, 0, "100x50", 0, 0, 462, 359},
        {"centre lines of each axis", HC | VC, L | T, -12, 8, "100x50", 0, 0, 500, 392},
        {"odd image size keeps the half pixel", C, C, 0, 0, "101x51", 0, 0, 461.5f, 358.5f},
        {"left and top subtract the offset", L | T, 0, 30, 40, "64x32", 5, 7, 25, 33},
        {"right and bottom add the offset", R | B, HC | VC, 10, 20, "64x32", 5, 7, 987, 739},
        {"centre ignores the offset", C, 0, 10, 20, "64x32", 5, 7, 522, 404},
        {"left wins over right, top over bottom", L | R | T | B, 0, 10, 20, "64x32", 0, 0, 10, 20},
        {"handle: centre wins over right and bottom", 0, HC | R | VC | B, 100, 100, "64x32", 0, 0, 68, 84},
        {"handle: left and top win over the rest", 0, L | R | T | B, 100, 100, "64x32", 0, 0, 100, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set before addButton, which places the image. Every row sets both values, so no offset
        // carries over from the row before.
        window->getWindowCanvas()->setGlobalOffset(false, c.offsetX, c.offsetY);
        ControllerMultipleButtons buttons;
        buttons.setButtonOrigin(c.origin);
        buttons.setButtonHandle(c.handle);
        buttons.addButton(c.x, c.y, c.image, c.image, 1);
        const ControllerMultipleButtons::Button* button = buttons.getButton(1);
        ASSERT_NE(button->image, nullptr);
        EXPECT_FLOAT_EQ(button->image->getX(), c.expectedX);
        EXPECT_FLOAT_EQ(button->image->getY(), c.expectedY);
    }
}

// Each look is anchored by its own size: the 40x20 one lands at 512 - 20 = 492 and 384 - 10 = 374.
// Reusing the 462 of the larger image would put the pressed look off centre.
TEST_F(ControllerMultipleButtonsTest, PressedImageIsPlacedWithItsOwnSize)
{
    controller->setButtonOrigin(0x100);
    controller->setButtonHandle(0x100);
    controller->addButton(0, 0, "100x50", "40x20", 3);
    const ControllerMultipleButtons::Button* button = controller->getButton(3);
    EXPECT_FLOAT_EQ(button->image->getX(), 462);
    EXPECT_FLOAT_EQ(button->pressedImage->getX(), 492);
    EXPECT_FLOAT_EQ(button->pressedImage->getY(), 374);
}

// Origin and handle take effect when a button is added and are no live link: button 1 stays at
// 950, 716 after both are set to 0, while button 2 lands where its coordinates say.
TEST_F(ControllerMultipleButtonsTest, LaterAnchorsDoNotMoveExistingButtons)
{
    controller->setButtonOrigin(0x040 | 0x004);
    controller->setButtonHandle(0x040 | 0x004);
    controller->addButton(10, 20, "64x32", "64x32", 1);
    controller->setButtonOrigin(0);
    controller->setButtonHandle(0);
    controller->addButton(10, 20, "64x32", "64x32", 2);
    EXPECT_FLOAT_EQ(controller->getButton(1)->image->getX(), 950);
    EXPECT_FLOAT_EQ(controller->getButton(1)->image->getY(), 716);
    EXPECT_FLOAT_EQ(controller->getButton(2)->image->getX(), 10);
    EXPECT_FLOAT_EQ(controller->getButton(2)->image->getY(), 20);
}

TEST_F(ControllerMultipleButtonsTest, PointerPressesInsideTheWidenedRectangleEdgesIncluded)
{
    // Image at (100, 200), 50 x 20; margins left 5, right 6, top 7, bottom 8:
    // the pressed area runs from (95, 193) to (156, 228) inclusive.
    controller->addButton(100, 200, "50x20", "50x20", 1);
    // Four different margins, so mixing up two sides would move at least one of the edges tried
    // below.
    controller->setButtonMargins(1, 5, 6, 7, 8);
    struct Case {
        int x, y;
        bool pressed;
    };
    // Each edge is tried on its last inside pixel and on the next one out, such as 156 against
    // 157. Two inside corners and one point outside on both axes complete the set.
    const Case cases[] = {
        {120, 210, true}, {95, 210, true},   {94, 210, false}, {156, 210, true}, {157, 210, false},
        {120, 193, true}, {120, 192, false}, {120, 228, true}, {120, 229, false}, {95, 193, true},
        {156, 228, true}, {94, 192, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        // There is no release between rows, so update must work out the flag anew: the hit at (95,
        // 210) may not linger into the miss at (94, 210).
        press(c.x, c.y);
        controller->update();
        EXPECT_EQ(controller->isButtonDown(1), c.pressed);
        EXPECT_EQ(controller->getButtonA(), c.pressed ? 1.0f : 0.0f);
    }
}

// The pointer stays on the button and just its press ends, so position alone must not count. The
// flag is a snapshot taken by update, which is why it still reads 1 right after hover.
TEST_F(ControllerMultipleButtonsTest, ReleasedPointerPressesNothingAndFlagsLastOneFrame)
{
    controller->addButton(100, 200, "50x20", "50x20", 2);
    press(120, 210);
    controller->update();
    EXPECT_EQ(controller->getButtonB(), 1.0f);
    hover(120, 210);
    EXPECT_EQ(controller->getButtonB(), 1.0f) << "flags change only in update";
    controller->update();
    EXPECT_EQ(controller->getButtonB(), 0.0f);
}

// The point (150, 250) lies inside the 300x300 pressed image but outside the normal one, which
// ends at (110, 210).
TEST_F(ControllerMultipleButtonsTest, OnlyTheNormalImageRectangleCounts)
{
    controller->addButton(100, 200, "10x10", "300x300", 4);
    press(150, 250);
    controller->update();
    EXPECT_FALSE(controller->isButtonDown(4));
    press(105, 205);
    controller->update();
    EXPECT_EQ(controller->getButtonD(), 1.0f);
}

// An axis is the positive button minus the negative one: 1 - 1 = 0 with both down, -1 with the
// positive one hidden and 1 with the negative one hidden.
TEST_F(ControllerMultipleButtonsTest, AxesPairTheirButtonsAndCancel)
{
    struct Case {
        // A pointer to member lets one body run against three getters. The call needs the outer
        // brackets in (buttons.*c.axis)(), because a call binds tighter than the .* operator.
        float (ControllerMultipleButtons::*axis)();
        int negative, positive;
    };
    const Case cases[] = {
        {&ControllerMultipleButtons::getAxisX, 5, 6},
        {&ControllerMultipleButtons::getAxisY, 7, 8},
        {&ControllerMultipleButtons::getAxisZ, 9, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.negative);
        ControllerMultipleButtons buttons;
        // Both buttons lie under the pointer; hiding one leaves the other.
        buttons.addButton(0, 0, "20x20", "20x20", c.negative);
        buttons.addButton(0, 0, "20x20", "20x20", c.positive);
        press(10, 10);
        buttons.update();
        EXPECT_EQ((buttons.*c.axis)(), 0.0f);
        buttons.hideButton(c.positive);
        buttons.update();
        EXPECT_EQ((buttons.*c.axis)(), -1.0f);
        buttons.showButton(c.positive);
        buttons.hideButton(c.negative);
        buttons.update();
        EXPECT_EQ((buttons.*c.axis)(), 1.0f);
    }
}

// Hiding acts twice: isButtonDown answers false at once, and the next update clears the stored
// flag, read here from the record itself. The press is held throughout, so an update after showing
// sets the flag again.
TEST_F(ControllerMultipleButtonsTest, HiddenButtonIsNotPressedUntilShownAgain)
{
    controller->addButton(0, 0, "20x20", "20x20", 1);
    press(10, 10);
    controller->update();
    EXPECT_TRUE(controller->isButtonDown(1));
    controller->hideButton(1);
    EXPECT_FALSE(controller->isButtonDown(1)) << "hidden answers false at once";
    controller->update();
    EXPECT_EQ(controller->getButton(1)->pressed, 0);
    controller->showButton(1);
    controller->update();
    EXPECT_TRUE(controller->isButtonDown(1));
}

// The list is indexed by id, so its length is the highest stored id plus one: 12 gives 13 records
// and a key for 14 gives 15. The gaps are visible records without images or margins.
TEST_F(ControllerMultipleButtonsTest, StoringAnIdGrowsTheListWithDefaultRecords)
{
    controller->addButton(5, 5, "8x8", "8x8", 12);
    ASSERT_EQ(controller->getButtonCount(), 13);
    for (int id = 0; id < 12; ++id) {
        const ControllerMultipleButtons::Button* button = controller->getButton(id);
        EXPECT_EQ(button->image, nullptr);
        EXPECT_EQ(button->pressedImage, nullptr);
        EXPECT_EQ(button->pressed, 0);
        EXPECT_EQ(button->marginLeft + button->marginRight + button->marginTop + button->marginBottom, 0.0f);
        EXPECT_TRUE(button->visible);
    }
    controller->addKey(32, 14);
    EXPECT_EQ(controller->getButtonCount(), 15);
    EXPECT_FALSE(controller->isButtonDown(40));
    EXPECT_FALSE(controller->isButtonDown(-1));
    EXPECT_EQ(controller->getButtonCount(), 15) << "asking creates no record";
}

// Each call must leave the list empty and log its own name with the id. Since storing grows the
// list up to the id, an unchecked 2000000000 would ask for two billion records, and a negative id
// would index before the start.
TEST_F(ControllerMultipleButtonsTest, OutOfRangeIdsAreLoggedAndIgnored)
{
    struct Case {
        const char* what;
        void (*call)(ControllerMultipleButtons&, int);
    };
    const Case cases[] = {
        {"addButton", [](ControllerMultipleButtons& c, int id) { c.addButton(1, 1, "8x8", "8x8", id); }},
        {"setButtonImages", [](ControllerMultipleButtons& c, int id) { c.setButtonImages(nullptr, nullptr, id); }},
        {"setButtonMargins", [](ControllerMultipleButtons& c, int id) { c.setButtonMargins(id, 1, 1, 1, 1); }},
        {"addKey", [](ControllerMultipleButtons& c, int id) { c.addKey(32, id); }},
        {"showButton", [](ControllerMultipleButtons& c, int id) { c.showButton(id); }},
        {"hideButton", [](ControllerMultipleButtons& c, int id) { c.hideButton(id); }},
        {"setButton", [](ControllerMultipleButtons& c, int id) { c.setButton({}, id); }},
    };
    for (const Case& c : cases) {
        // The sum -2147483647 - 1 spells the smallest int, because 2147483648 does not fit an int
        // before the minus is applied.
        for (int id : {-1, ControllerMultipleButtons::maxButtonId + 1, 2000000000, -2147483647 - 1}) {
            SCOPED_TRACE(std::string(c.what) + " " + std::to_string(id));
            ControllerMultipleButtons buttons;
            testing::internal::CaptureStderr();
            c.call(buttons, id);
            const std::string log = testing::internal::GetCapturedStderr();
            EXPECT_EQ(buttons.getButtonCount(), 0);
            EXPECT_NE(log.find(std::string(c.what) + ": button id " + std::to_string(id) + " is outside 0 to 255"),
                      std::string::npos)
                << log;
            press(1, 1);
            buttons.update();
            EXPECT_FALSE(buttons.isButtonDown(id));
        }
    }
    // The largest id still works.
    controller->addButton(0, 0, "8x8", "8x8", ControllerMultipleButtons::maxButtonId);
    EXPECT_EQ(controller->getButtonCount(), ControllerMultipleButtons::maxButtonId + 1);
}

// The missing image is logged, yet the record is stored. The pointer at x 301 misses it until
// margins of 2 stretch the area to 302; the same held press then counts.
TEST_F(ControllerMultipleButtonsTest, UnknownImageMakesAButtonOnlyItsMarginsCanHit)
{
    testing::internal::CaptureStderr();
    controller->addButton(300, 300, "noSuchImage", "noSuchImage", 1);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Did not find image noSuchImage"), std::string::npos) << log;
    press(301, 300);
    controller->update();
    EXPECT_FALSE(controller->isButtonDown(1));
    controller->setButtonMargins(1, 2, 2, 2, 2);
    controller->update();
    EXPECT_TRUE(controller->isButtonDown(1));
}

// The record is copied as it stands, pressed flag included, so showing it reveals the 1 without an
// update. After setButtonImages the answer is false with no update in between, so new images drop
// the flag.
TEST_F(ControllerMultipleButtonsTest, SetButtonReplacesTheWholeRecordAndImagesStayTheCallers)
{
    zel::Image mine(nullptr, 0, 0, 10, 10);
    ControllerMultipleButtons::Button record;
    record.image = &mine;
    record.pressed = 1;
    record.visible = false;
    controller->setButton(record, 2);
    EXPECT_FALSE(controller->isButtonDown(2));
    controller->showButton(2);
    EXPECT_TRUE(controller->isButtonDown(2)) << "the copied pressed flag stands until the next update";
    controller->setButtonImages(&mine, nullptr, 2);
    EXPECT_FALSE(controller->isButtonDown(2));
    // Destroying the controller must leave mine alone (the sanitizer checks).
    controller.reset();
    EXPECT_EQ(mine.getWidth(), 10);
}

// Drawing: which image of each button reaches the merger, seen as the
// textures the recording OpenGL fake is asked to bind.
class ControllerMultipleButtonsDrawTest : public ControllerMultipleButtonsTest {
protected:
    // Registers four bitmaps under image names, so that a button added with the name 20x21 draws
    // with texture 11. One texture for each name lets a bound number identify the image that was
    // drawn.
    void SetUp() override
    {
        ControllerMultipleButtonsTest::SetUp();
        fakes = std::make_unique<drawtest::Fakes>();
        for (const auto& [name, texture] : std::vector<std::pair<std::string, unsigned>>{
                 {"20x21", 11}, {"20x22", 12}, {"20x23", 13}, {"20x24", 14}}) {
            bitmaps.push_back(std::make_unique<zel::Bitmap>(zel::String("controller-test-") + texture + ".png", 1));
            texturedImages[name] = bitmaps.back().get();
            drawtest::fakeBitmaps[bitmaps.back().get()] = {texture, texture, {}, nullptr};
        }
    }
    // Goes from user to used: the controller with its images, the fakes, the name table with its
    // raw pointers, and last the bitmaps these point to. The base TearDown resets the controller
    // once more, which does nothing on an empty unique_ptr.
    void TearDown() override
    {
        controller.reset();
        fakes.reset();
        texturedImages.clear();
        bitmaps.clear();
        ControllerMultipleButtonsTest::TearDown();
    }

    // Renders once into an empty recording and returns the bound texture numbers in call order.
    // sscanf yields 1 when the text matches and a number follows, so other calls drop out.
    std::vector<unsigned> drawnTextures()
    {
        drawtest::recording = drawtest::Recording();
        controller->render();
        std::vector<unsigned> textures;
        for (const std::string& call : drawtest::recording.calls) {
            unsigned texture = 0;
            if (std::sscanf(call.c_str(), "bindTexture TEXTURE_2D %u", &texture) == 1)
                textures.push_back(texture);
        }
        return textures;
    }

    std::vector<std::unique_ptr<zel::Bitmap>> bitmaps;
    std::unique_ptr<drawtest::Fakes> fakes;
};

TEST_F(ControllerMultipleButtonsDrawTest, DrawsThePressedLookOrNothingWhilePressed)
{
    controller->addButton(0, 0, "20x21", "20x22", 1);
    controller->addButton(100, 0, "20x23", "noSuchImage", 2);
    // Hands the record its own image back with a null pressed image. The image must survive that
    // exchange, as texture 13 is still expected below.
    controller->setButtonImages(controller->getButton(2)->image, nullptr, 2);
    controller->addButton(200, 0, "20x24", "20x24", 3);
    controller->hideButton(3);

    controller->update();
    EXPECT_EQ(drawnTextures(), (std::vector<unsigned>{11, 13}));

    press(10, 10);
    controller->update();
    EXPECT_EQ(drawnTextures(), (std::vector<unsigned>{12, 13}));

    press(110, 10);
    controller->update();
    EXPECT_EQ(drawnTextures(), (std::vector<unsigned>{11})) << "a null pressed image hides the button";

    // Button 2 is still held and so stays absent, while button 3 at x 200 is not under the pointer
    // and shows its normal look.
    controller->showButton(3);
    controller->update();
    EXPECT_EQ(drawnTextures(), (std::vector<unsigned>{11, 14}));
}

// Keys: a key works for a record without images and is ignored while the
// record is hidden; one key may serve several ids.
class ControllerMultipleButtonsKeyTest : public inputtest::KeyTest {
};

// Id 5 is the negative half of the x axis, hence -1 while Left is held. Hiding the record silences
// the held key. The key is released before the update that follows showing, so the axis stays at
// 0.
TEST_F(ControllerMultipleButtonsKeyTest, KeysPressTheirIdsWhileHeldAndVisible)
{
    constexpr int keyLeft = 276;
    constexpr int keySpace = 32;
    ControllerMultipleButtons controller;
    controller.addKey(keyLeft, 5);
    controller.addKey(keySpace, 1);
    // A second id for the same key adds to the first and does not replace it, so one press raises
    // both A and B.
    controller.addKey(keySpace, 2);
    ASSERT_EQ(controller.getButtonCount(), 6);

    ASSERT_TRUE(keys(true, "Left", keyLeft));
    controller.update();
    EXPECT_EQ(controller.getAxisX(), -1.0f);
    EXPECT_EQ(controller.getButtonA(), 0.0f);
    controller.hideButton(5);
    controller.update();
    EXPECT_EQ(controller.getAxisX(), 0.0f);
    controller.showButton(5);
    ASSERT_TRUE(keys(false, "Left", keyLeft));
    controller.update();
    EXPECT_EQ(controller.getAxisX(), 0.0f);

    ASSERT_TRUE(keys(true, "space", keySpace));
    controller.update();
    EXPECT_EQ(controller.getButtonA(), 1.0f);
    EXPECT_EQ(controller.getButtonB(), 1.0f);
    ASSERT_TRUE(keys(false, "space", keySpace));
}

} // namespace

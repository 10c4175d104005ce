/*
 * Checks how a level text fades, drifts and is placed by its age, and how the raster holds a
 * bounded list of such texts and drops the ones whose time is up. Age counts from the moment a
 * text is made, so the timed tests move the set clock first and then call update, on the text or
 * on the raster, before they read anything. Opacity is read back from the color of the drawable
 * behind the text's level object.
 */
#include "level/LevelText.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "figures/GameFigureSimple.h"
#include "level/LevelObject.h"
#include "level/LevelRaster.h"
#include "support/LogCapture.h"
#include "LevelTestSupport.h"
#include "widgets/Text.h"

namespace {

using testsupport::logged;
using leveltest::SetClock;

// Texts here have no font; the line that says so once per text is not the
// subject of these tests.
class LevelTextTest : public testing::Test {
protected:
    LevelTextTest()
    {
        // The clock member starts at 0; texts made in the test bodies are therefore born at 1000
        // ms, and a step at 1250 means an age of 250 ms.
        SetClock::at(1000);
        zel::Log::setTagMaxLevel("Text", 2);
        raster.setFieldSize(20, 20);
    }
    // The log level outlives the fixture, so it is put back for whichever test runs next.
    ~LevelTextTest() override { zel::Log::setTagMaxLevel("Text", 3); }

    // The opacity is the top byte of the drawn color. A drawable that is no Text gives -1, which
    // no expected alpha can match.
    static int alphaOf(const zel::LevelText& text)
    {
        const zel::Text* drawn = dynamic_cast<const zel::Text*>(text.getLevelObject()->getDrawable());
        return drawn != nullptr ? static_cast<int>(drawn->getColor() >> 24) : -1;
    }

    // Declared before the raster, so the set clock is in place before the raster is built and
    // stays until after it is destroyed.
    SetClock clock;
    zel::LevelRaster raster;
};

TEST_F(LevelTextTest, ItFadesInStaysAndFadesOutByItsAge)
{
    // Ages here are ms minus 1000. At 1250 the text is halfway through a fade-in of half a second:
    // 0.5 * 255 is 127.5, cut to 127. From 5500 on it has ended, and a later update must still
    // report that.
    const struct {
        std::uint32_t ms;
        bool goesOn;
        int alpha;
    } steps[] = {{1250, true, 127}, {3000, true, 255}, {5000, true, 127}, {5500, false, 0}, {9000, false, 0}};
    zel::LevelText text(&raster, nullptr, "Hint");
    for (const auto& step : steps) {
        SetClock::at(step.ms);
        EXPECT_EQ(text.update(), step.goesOn) << step.ms;
        EXPECT_EQ(alphaOf(text), step.alpha) << step.ms;
        EXPECT_EQ(text.isActive(), step.goesOn) << step.ms;
    }
}

TEST_F(LevelTextTest, PhasesOfNoTimeAreSkipped)
{
    zel::LevelText text(&raster, nullptr, "Hint");
    // With no fade-in the text must be opaque at age 0, and with no fade-out it must end right at
    // age 1 s. A phase of length zero must not be used as a divisor.
    text.setTimes(0, 1, 0);
    SetClock::at(1000);
    EXPECT_TRUE(text.update());
    EXPECT_EQ(alphaOf(text), 255);
    SetClock::at(2000);
    EXPECT_FALSE(text.update());
}

TEST_F(LevelTextTest, ItDriftsByItsVelocityPerSecondOfAge)
{
    zel::LevelText text(&raster, nullptr, "+10");
    text.setPosition(100, 200);
    text.setVelocity(0, -20);
    SetClock::at(1500);
    text.update();
    // At age 0.5 s the drift is -20 * 0.5 = -10, so y is 190; at age 1.5 s it is -30 from the
    // starting 200, so y is 170.
    EXPECT_FLOAT_EQ(text.getY(), 190.0f);
    SetClock::at(2500);
    text.update();
    EXPECT_FLOAT_EQ(text.getY(), 170.0f);
    EXPECT_FLOAT_EQ(text.getX(), 100.0f);
    text.moveBy(5, 5);
    EXPECT_FLOAT_EQ(text.getX(), 105.0f);
}

TEST_F(LevelTextTest, AlphaIsClamped)
{
    zel::LevelText text(&raster, nullptr, "Hint");
    const struct {
        float set;
        int alpha;
    } cases[] = {{1.5f, 255}, {-1.0f, 0}, {0.5f, 127}};
    // Values are held to 0..1 before scaling, so 1.5 does not spill over into the color bits next
    // to the alpha byte.
    for (const auto& c : cases) {
        text.setAlpha(c.set);
        EXPECT_EQ(alphaOf(text), c.alpha) << c.set;
    }
}

TEST_F(LevelTextTest, ItStandsWhereItIsPut)
{
    zel::LevelText text(&raster, nullptr, "Hint");
    EXPECT_EQ(text.getLevelObject()->getZLayer(), 4);
    text.setPositionToField(2, 1, 1, 0);
    // The middle of field 2 is 2 * 20 + 10 = 50, and the x offset of 1 makes 51.
    EXPECT_EQ(text.getX(), 51.0f);
    zel::LevelObject other(&raster, 0);
    other.setOffset(3, 0);
    other.setPosition(80, 40);
    text.placeAt(&other);
    // Unlike a figure, a plain object counts with its offset: 80 + 3.
    EXPECT_EQ(text.getX(), 83.0f);
    // A figure's own position, without its drawing offset.
    zel::GameFigureSimple figure(&raster);
    figure.getLevelObject()->setOffset(10, 10);
    figure.getLevelObject()->setPosition(60, 60);
    text.placeAtFigure(&figure);
    EXPECT_EQ(text.getX(), 60.0f);
    // A null target leaves the text where it was.
    text.placeAtFigure(nullptr);
    text.placeAt(nullptr);
    EXPECT_EQ(text.getX(), 60.0f);
}

// One line of bounded length; a zero byte inside does not end it.
TEST_F(LevelTextTest, TextsAreBoundedAndKeepWhatFollowsAZeroByte)
{
    // The explicit length of 10 is needed: built from the literal alone, the string would end at
    // the zero byte.
    zel::LevelText text(&raster, nullptr, std::string("Score\0 100", 10));
    EXPECT_EQ(text.getText().getText(), "Score 100");

    const std::string tooLong(300, 'x');
    EXPECT_EQ(logged([&] { text.setText(tooLong); }),
              (std::vector<std::string>{" w [LevelText] Text cut to 256 bytes: " + std::string(40, 'x')}));
    EXPECT_EQ(text.getText().length(), zel::LevelText::maxLength);
    // Cutting the same text again logs nothing; the warning comes once.
    EXPECT_EQ(logged([&] { text.setText(tooLong); }), (std::vector<std::string>{}));
}

TEST_F(LevelTextTest, TheRasterOwnsItsTextsAndRetiresThem)
{
    // Lives 0.5 + 0.5 + 0.5 = 1.5 s from 1000, so it is over at 2500, while the second, made at
    // 1500 with 6 s, lasts until 7500. The step at 2700 falls between the two.
    zel::LevelText* first = raster.addText(nullptr, "one", 0.5f, 0.5f, 0.5f, 0, -10, 0x00FF00);
    ASSERT_EQ(raster.getTexts().back(), first);
    EXPECT_EQ(alphaOf(*first), 255);
    const zel::Text* drawn = dynamic_cast<const zel::Text*>(first->getLevelObject()->getDrawable());
    EXPECT_EQ(drawn->getColor() & 0xFFFFFFu, 0x00FF00u);
    SetClock::at(1500);
    zel::LevelText* second = raster.addText(nullptr, "two", 0.5f, 5, 0.5f, 0, 0, 0xFFFFFF);
    EXPECT_EQ(raster.getTexts(), (std::vector<zel::LevelText*>{first, second}));

    // Without a window the raster still steps and retires its texts.
    SetClock::at(2700);
    // Captured only to keep what the raster prints without a window out of the test output.
    testing::internal::CaptureStderr();
    raster.update();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(raster.getTexts(), (std::vector<zel::LevelText*>{second}));
    raster.clear();
    EXPECT_TRUE(raster.getTexts().empty());
    zel::LevelText* third = raster.addText(nullptr, "three", 1, 1, 1, 0, 0, 0);
    EXPECT_EQ(raster.getTexts(), (std::vector<zel::LevelText*>{third}));
}

// The caller keeps what addText gave it: a full list refuses a further
// text and never frees one still held.
TEST_F(LevelTextTest, AFullRasterRefusesANewTextAndKeepsTheHeldOnes)
{
    zel::LevelText* held = raster.addText(nullptr, "first", 1, 1, 1, 0, 0, 0);
    std::vector<zel::LevelText*> made{held};
    // Starts at 1 because the held text already takes one place.
    for (int i = 1; i < zel::LevelRaster::maxTexts; ++i)
        made.push_back(raster.addText(nullptr, "t", 1, 1, 1, 0, 0, 0));
    std::vector<zel::LevelText*> refused;
    EXPECT_EQ(logged([&] {
                  for (int i = 0; i < zel::LevelRaster::maxTexts; ++i)
                      refused.push_back(raster.addText(nullptr, "t", 1, 1, 1, 0, 0, 0));
              }),
              (std::vector<std::string>{" w [LevelRaster] 256 level texts live: a further text is not shown"}));
    EXPECT_EQ(refused, std::vector<zel::LevelText*>(refused.size(), nullptr));
    EXPECT_EQ(raster.getTexts(), made);
    held->moveBy(3, 4);
    held->setText("still here");
    EXPECT_EQ(held->getText().getText(), "still here");
    EXPECT_FLOAT_EQ(held->getX(), 3.0f);

    // Once the texts have had their time, there is room again.
    SetClock::at(5000);
    // Each text had 3 s from 1000, so all are past their end at 5000. The held pointer must not be
    // used after this update.
    testing::internal::CaptureStderr();
    raster.update();
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(raster.getTexts().empty());
    EXPECT_NE(raster.addText(nullptr, "again", 1, 1, 1, 0, 0, 0), nullptr);
}

} // namespace

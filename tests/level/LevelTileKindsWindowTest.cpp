// One level with every tile kind, a movable and a particle burst, drawn by
// the raster in a real window at fixed clock readings; pixels read back.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/Random.h"
#include "level/LevelMovable.h"
#include "level/LevelObject.h"
#include "level/LevelParticles.h"
#include "level/LevelRaster.h"
#include "level/LevelTileBreakable.h"
#include "level/LevelTileBridge.h"
#include "level/LevelTileDoor.h"
#include "level/LevelTileFadingBridge.h"
#include "level/LevelTileFlyingPlatform.h"
#include "level/LevelTileFrameLoop.h"
#include "level/LevelTileLightning.h"
#include "level/LevelTileRotating.h"
#include "level/LevelTileSpring.h"
#include "platform/Timer.h"
#include "render/Image.h"
#include "render/ImageHandler.h"
#include "LevelWindowFixture.h"
#include "support/Screenshot.h"

namespace {

using Pixel = testsupport::ScreenReader::Pixel;
using leveltest::SetClock;

// The middle of field (fx, fy), with level and window pixels the same.
int middle(int field)
{
    // For example, field 1 covers pixels 48 to 95 and its middle is 72.
    return field * 48 + 24;
}

bool near(const Pixel& a, const Pixel& b, int tolerance)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

using TileKindsWindowTest = leveltest::LevelWindowTest;

// All tiles are made at 5000. The clock then steps through 5040, 5170 and 5210, so that a single
// frame catches each kind at a known point of its motion.
TEST_F(TileKindsWindowTest, EveryKindIsDrawnAsItsClockSays)
{
    // Set after the window: the platform puts SDL's counter in when it starts.
    SetClock clock(5000);
    zel::LevelRaster raster;
    raster.setFieldSize(48, 48);
    centreView(raster);
    // Starts at 5000 like the tiles' own clocks, so everything attached to it is 210 ms old when
    // the frame is drawn.
    zel::Timer shared;
    leveltest::PuppetFigure figure(&raster);

    zel::LevelTileBreakable brick(&raster, "Brick", 0x1, true, 0, 0, 0);
    brick.placeAtField(0, 1);
    zel::LevelTileBreakable broken(&raster, "Gold", 0x1, true, 0, 0, 0);
    broken.placeAtField(1, 1);
    broken.breakTile(-1);
    zel::LevelTileBridge bridge(&raster, "Plank", 0x1, true, 0, 0, 0);
    bridge.placeAtField(3, 1);
    zel::LevelTileFadingBridge fading(&raster, "Sky", 0x1, true, 0, 0, 0);
    fading.setTimer(&shared);
    fading.setBlendMode(0);
    // At 0.21 s: v = sin(360 x 0.21 / 2.52) = sin(30) = 0.5.
    fading.setWave(1, 0, 2.52f, 0);
    fading.placeAtField(4, 1);
    zel::LevelTileDoor door(&raster, "Door", 0, false, 0, 0, 0);
    door.setPositionToField(5, 1, 0, 0);
    zel::LevelTileFlyingPlatform platform(&raster, "Platform", 0x1, false, 0, 0, 0);
    platform.setPositionToField(7, 1, 0, 0);
    // One update moves it 12 pixels to the left, and the spots below expect just that distance.
    platform.setVelocity(-12, 0);

    zel::LevelTileFrameLoop blink(&raster, "Blink", 0, false, 0, 0, 0);
    blink.setExternalTimer(&shared);
    blink.setPositionToField(0, 3, 0, 0);
    zel::LevelTileLightning off(&raster, "Bolt", 0, false, 0);
    off.setExternalTimer(&shared);
    // On for the first 100 ms of each second, so at 210 ms it is off and its field has to stay
    // black.
    off.setTiming(100, 900);
    off.setBlendMode(0);
    off.setPositionToField(2, 3, 0, 0);
    zel::LevelTileRotating wheel(&raster, "Wheel", 0, false);
    wheel.setPositionToField(4, 3, 0, 0);
    // Two springs of the same make, of which only the first is touched; the second shows the
    // picture at rest.
    zel::LevelTileSpring squashed(&raster, "Spring", 0x2000, false);
    squashed.setPositionToField(6, 3, 0, 0);
    zel::LevelTileSpring resting(&raster, "Spring", 0x2000, false);
    resting.setPositionToField(7, 3, 0, 0);

    zel::LevelMovable movable(&raster, "Disc", 0);
    movable.setPositionAtField(1, 5, 0, 0);
    zel::LevelParticles dots(&raster, "Dot", 2);
    dots.setTimer(&shared);
    // Without a fade-in the particle has its full colour from the start, and its lifetime has not
    // run out by the time of the frame.
    dots.setFadeInTime(0);
    dots.setLifetime(10);
    dots.setOrigin(nullptr, static_cast<float>(middle(4)), static_cast<float>(middle(5)));
    dots.setZLayer(3);
    dots.loadTexture();
    dots.emit(1);

    // Drawn 210 ms after the tiles were made: the wheel at sin(210) = -0.5,
    // the spring 40 ms after its touch, the blink on its first frame.
    SetClock::at(5040);
    platform.update();
    SetClock::at(5170);
    // 40 ms before the frame is the deepest point of the squash, where the spring keeps 0.05 of
    // its height, about 2.4 of 48 pixels.
    squashed.onCollisionWithFigure(&figure, false);
    SetClock::at(5210);
    drawFrame(raster);
    // The same picture at the same alpha, drawn by hand, for the fading bridge.
    std::unique_ptr<zel::Image> halfSky(zel::ImageHandler::getInstance()->getImage("Sky"));
    halfSky->setFlags(0x23);
    halfSky->centerHandle(0x1F);
    halfSky->setAlpha(0.5f, 0);
    // Row 6 holds no tile, so the reference picture lies on the same black ground as the fading
    // bridge.
    halfSky->setPosition(static_cast<float>(middle(4)), static_cast<float>(middle(6)));
    halfSky->render();

    // Made only after the hand-drawn picture, so that both it and the raster's frame are in the
    // pixels read.
    const testsupport::ScreenReader screen(screenWidth, screenHeight);
    screen.writePng(testsupport::screenshotPath("level/level-tile-kinds"));

    const Pixel black{0, 0, 0};
    // If the reference had not been drawn, it would be black, and a missing bridge would match it.
    ASSERT_FALSE(screen.at(middle(4), middle(6)) == black);
    // The probes lie where only the right state gives the colour. The platform is 96 wide around
    // 360, so it reaches from 312 to 408 before its move and from 300 to 396 after it: pixel 308
    // is covered only after the move, and pixel 400 only before it. The wheel at half width
    // reaches 12 pixels from its middle, so 16 is outside. The tolerance is 0 except for the
    // blended bridge and the squashed spring.
    const struct {
        const char* what;
        int x, y;
        Pixel colour;
        int tolerance;
    } spots[] = {
        {"an intact brick", middle(0), middle(1), {178, 51, 38}, 0},
        {"a broken tile with nothing to show", middle(1), middle(1), black, 0},
        {"a bridge plank", middle(3), 48 + 6, {180, 140, 60}, 0},
        {"a fading bridge at half alpha", middle(4), middle(1), screen.at(middle(4), middle(6)), 1},
        {"a closed door", middle(5), middle(1), {120, 70, 30}, 0},
        {"the platform moved left by 12", middle(7) - 12 - 40, middle(1) - 8, {90, 160, 90}, 0},
        {"where the platform was", middle(7) + 40, middle(1) - 8, black, 0},
        {"the blink's first frame again at 210 ms", middle(0), middle(3), {220, 30, 30}, 0},
        {"a lightning tile while off", middle(2) + 2, middle(3), black, 0},
        {"a wheel at half its width", middle(4), middle(3) + 10, {200, 200, 60}, 0},
        {"beside the narrowed wheel", middle(4) + 16, middle(3) + 10, black, 0},
        {"a squashed spring's plate gone down", middle(6), 3 * 48 + 29, black, 0},
        {"a squashed spring flat on its bottom edge", middle(6), 3 * 48 + 47, {190, 190, 200}, 12},
        {"a resting spring's base", middle(7), 3 * 48 + 44, {190, 190, 200}, 0},
        {"the movable's disc", middle(1), middle(5), {240, 240, 240}, 0},
        {"a particle", middle(4), middle(5), {255, 255, 255}, 0},
    };
    for (const auto& spot : spots)
        EXPECT_TRUE(near(screen.at(spot.x, spot.y), spot.colour, spot.tolerance))
            << spot.what << ": " << screen.at(spot.x, spot.y) << " for " << spot.colour;
    // Nothing of the pictures beside the spring's in the atlas shows on its field.
    for (int y = 3 * 48; y < 4 * 48 + 1; ++y)
        for (int x = 6 * 48; x < 7 * 48; ++x) {
            const Pixel p = screen.at(x, y);
            // The spring is almost grey and the ground black, so a stronger tint can only come
            // from a neighbouring picture. The scan includes one row below the field, where the
            // squashed bottom edge could spill over.
            ASSERT_TRUE(std::abs(p.r - p.g) < 12 && std::abs(p.b - p.g) < 16) << "squashed spring at " << x << "," << y << ": " << p;
        }
    // The tiles were declared after the raster and are destroyed before it, so the raster is
    // emptied while they all still exist.
    raster.clear();
}

} // namespace

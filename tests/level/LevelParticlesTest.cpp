/*
 * Checks a burst of particles kept in a ring of slots. Emitting fills the next slots, gives each a
 * raster object as its body and draws the start values from the burst's random generator; update
 * moves the bodies and ends particles; prepareParticle sets the burst's image to the frame and
 * alpha of one slot. Age comes from a timer over a clock that the tests set by hand, so they emit
 * at a known time and then move the clock forward.
 */
#include "level/LevelParticles.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/Random.h"
#include "level/LevelObject.h"
#include "level/LevelRaster.h"
#include "platform/Timer.h"
#include "render/Image.h"
#include "LevelTestSupport.h"
#include "support/LogCapture.h"

namespace {

using testsupport::logged;
using leveltest::SetClock;

// Particles of the "Spark" image (4 frames) on a raster of 20-pixel fields,
// the clock at 10 s when the burst and its timer are made.
class ParticlesTest : public testing::Test {
protected:
    ParticlesTest() { leveltest::smallFields(raster); }

    // Attaches the fixture's timer, without which prepareParticle has no age to work from and logs
    // a warning.
    std::unique_ptr<zel::LevelParticles> burst(int count)
    {
        auto made = std::make_unique<zel::LevelParticles>(&raster, "Spark", count);
        made->setTimer(&timer);
        return made;
    }

    leveltest::RegisteredTiles tiles;
    // Members are built in the order of declaration, so the clock already stands at 10 s when the
    // timer is made.
    SetClock clock{10000};
    zel::LevelRaster raster;
    zel::Timer timer;
};

TEST_F(ParticlesTest, EmissionTakesTheNextSlotsOfTheRing)
{
    auto particles = burst(4);
    // A count of zero or less succeeds without using a slot, so no body exists yet.
    EXPECT_TRUE(particles->emit(0));
    EXPECT_TRUE(particles->emit(-3));
    EXPECT_EQ(particles->getParticle(0)->body, nullptr);
    particles->emit(3);
    particles->emit(2);
    // Slots 3 and 0: the oldest is recycled, next is 1.
    std::vector<bool> active;
    for (int i = 0; i < particles->getParticleCount(); ++i)
        active.push_back(particles->getParticle(i)->active);
    EXPECT_EQ(active, (std::vector<bool>{true, true, true, true}));
    particles->emit(1);
    zel::LevelObject* body = particles->getParticle(1)->body;
    ASSERT_NE(body, nullptr);
    // The body leads back to its particle: the user value holds the slot number and forwardState
    // returns the burst.
    EXPECT_EQ(body->getUserValue(), 1);
    EXPECT_EQ(body->forwardState(-1), particles.get());
    EXPECT_EQ(particles->getParticle(4), nullptr);
    EXPECT_EQ(particles->getParticle(-1), nullptr);
}

// With its generator seeded, an emission's values come in a fixed order:
// spread x, spread y, scale, rotation, frame rate, velocity x and y,
// acceleration x and y, spin.
TEST_F(ParticlesTest, EachEmissionDrawsItsValuesInAFixedOrder)
{
    zel::LevelParticles particles(&raster, "Spark", 2);
    particles.getRandom().seed(4242);
    // A second generator with the same seed repeats the same sequence, so the test fails if a draw
    // changes its place or another is put between them.
    zel::Random same(4242);
    const std::vector<std::pair<float, float>> ranges = {{-10, 10}, {-5, 5},  {0.5f, 2}, {0, 90}, {10, 20},
                                                         {-1, 1},   {-2, 2},  {0, 0.1f}, {0.2f, 0.3f}, {-4, 4}};
    particles.setSpreadXRange(-10, 10);
    particles.setSpreadYRange(-5, 5);
    particles.setScaleRange(0.5f, 2);
    particles.setRotationRange(0, 90);
    particles.setFrameRateRange(10, 20);
    particles.setVelocityXRange(-1, 1);
    particles.setVelocityYRange(-2, 2);
    particles.setAccelerationXRange(0, 0.1f);
    particles.setAccelerationYRange(0.2f, 0.3f);
    particles.setSpinRange(-4, 4);
    particles.emit(1);
    std::vector<float> expected;
    for (const auto& [low, high] : ranges)
        expected.push_back(same.getFloat(low, high));
    const zel::LevelParticles::Particle* p = particles.getParticle(0);
    // No origin is set, so the body's position is the spread itself. The floats can be compared
    // exactly because both sides come from the same sequence of draws.
    const std::vector<float> drawn = {p->body->getX(), p->body->getY(), p->scale, p->rotation,
                                      p->frameRate, p->velocityX, p->velocityY, p->accelerationX,
                                      p->accelerationY, p->spin};
    EXPECT_EQ(drawn, expected);
    EXPECT_EQ(p->colour, 0xFFFFFFu);
}

TEST_F(ParticlesTest, ParticlesMoveThenSpeedUpAndEndPastTheirLifetime)
{
    auto particles = burst(1);
    zel::LevelObject anchor(&raster, 0);
    anchor.setPosition(40, 40);
    particles->setOrigin(&anchor, 5, 0);
    particles->setVelocityXRange(2, 2);
    particles->setAccelerationXRange(1, 1);
    particles->setSpinRange(3, 3);
    particles->setLifetime(2.0f);
    particles->emit(1);
    const zel::LevelParticles::Particle* p = particles->getParticle(0);
    EXPECT_EQ(p->body->getX(), 45.0f);
    EXPECT_TRUE(p->body->isPlaced());
    // The clock stands still during both updates, so movement counts updates, not time. Velocity
    // is applied before it grows: 45 + 2 = 47, then 47 + 3 = 50, leaving a velocity of 4 and a
    // rotation of 2 * 3 = 6.
    particles->update();
    particles->update();
    EXPECT_EQ(p->body->getX(), 50.0f);
    EXPECT_EQ(p->velocityX, 4.0f);
    EXPECT_EQ(p->rotation, 6.0f);

    // Exactly at its lifetime it lives on; a moment later it ends.
    SetClock::at(12000);
    particles->update();
    EXPECT_TRUE(p->active);
    SetClock::at(12001);
    particles->update();
    EXPECT_FALSE(p->active);
    EXPECT_FALSE(p->body->isPlaced());

    // Each emission starts from where the anchor is now; a restarted slot
    // stands only on its new field.
    anchor.setPosition(200, 40);
    particles->emit(1);
    // The only slot is restarted while still active, so its earlier entry must be taken off; x is
    // again anchor plus offset, 200 + 5.
    particles->emit(1);
    EXPECT_EQ(p->body->getX(), 205.0f);
    EXPECT_EQ(p->body->getFieldEntryCount(), 1);
    // A body taken off by someone else ends its particle.
    p->body->removePlacement();
    // The clock has not moved since the emission, so age cannot be what ends the particle here.
    particles->update();
    EXPECT_FALSE(p->active);
}

struct LookCase {
    const char* name;
    float lifetime, fadeIn, fadeOut;
    int ageMs;
    int alphaByte;
};

TEST_F(ParticlesTest, AlphaFollowsTheAgeThroughFadeInAndFadeOut)
{
    // The share of 255 is cut to a whole number: 250 ms into a 500 ms fade-in gives 127.5, so 127.
    // Where the fades overlap, 600 ms is 0.75 of the fade-in and gives 191, while the fade-out
    // would give 0.8 and 204.
    const std::vector<LookCase> cases = {
        {"fading in", 2.0f, 0.5f, 1.0f, 250, 127},   {"full", 2.0f, 0.5f, 1.0f, 750, 255},
        {"fading out", 2.0f, 0.5f, 1.0f, 1500, 127}, {"at the end", 2.0f, 0.5f, 1.0f, 2000, 0},
        {"fade-in wins", 1.0f, 0.8f, 0.5f, 600, 191},
    };
    for (const LookCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetClock::at(10000);
        auto particles = burst(1);
        particles->setLifetime(c.lifetime);
        particles->setFadeInTime(c.fadeIn);
        particles->setFadeOutTime(c.fadeOut);
        particles->emit(1);
        SetClock::at(static_cast<std::uint32_t>(10000 + c.ageMs));
        particles->prepareParticle(0);
        EXPECT_EQ(particles->getImage()->getColor(0) >> 24, static_cast<unsigned>(c.alphaByte));
    }
    // An idle particle is never seen.
    SetClock::at(10000);
    auto idle = burst(1);
    SetClock::at(10750);
    idle->prepareParticle(0);
    EXPECT_EQ(idle->getImage()->getColor(0) >> 24, 0u);
}

TEST_F(ParticlesTest, FramesComeFromTheAgeLoopingOrStoppingOnTheLast)
{
    // At 60 frames a second, 50 ms is frame 3 and 100 ms is frame 6, which wraps to 6 - 4 = 2 when
    // looping and stays on the last frame, 3, otherwise.
    const struct {
        bool looping;
        int ageMs;
        int frame;
    } cases[] = {{true, 50, 3}, {true, 100, 2}, {false, 50, 3}, {false, 100, 3}, {true, 0, 0}};
    for (const auto& c : cases) {
        SetClock::at(10000);
        auto particles = burst(1);
        particles->setLooping(c.looping);
        particles->setLifetime(10);
        particles->emit(1);
        SetClock::at(static_cast<std::uint32_t>(10000 + c.ageMs));
        particles->prepareParticle(0);
        // 60 frames a second over the 4 frames of "Spark".
        EXPECT_EQ(particles->getParticle(0)->frame, c.frame) << c.looping << " " << c.ageMs;
        EXPECT_EQ(particles->getImage()->getFrame(), c.frame);
    }
}

TEST_F(ParticlesTest, ALayerAppliesToBodiesMadeAfterIt)
{
    auto particles = burst(2);
    particles->emit(1);
    // Slot 0 already has its body and keeps layer 0; the body of slot 1 is made by the next
    // emission and takes layer 3.
    particles->setZLayer(3);
    particles->emit(1);
    EXPECT_EQ(particles->getParticle(0)->body->getZLayer(), 0);
    EXPECT_EQ(particles->getParticle(1)->body->getZLayer(), 3);
    particles->setBlendMode(1);
    EXPECT_NE(particles->getImage()->getFlags() & zel::Image::FLAG_BLEND, 0u);
    EXPECT_EQ(particles->getImage()->getBlendMode(), 1);
}

// Bursts of no particles, images without frames and a missing clock do no
// harm: nothing is emitted, no frame is chosen, and the burst says so.
TEST_F(ParticlesTest, EmptyBurstsFramelessImagesAndNoClockDoNoHarm)
{
    // A negative count gives a ring of zero slots, in which neither emitting nor preparing slot 0
    // may touch a particle.
    for (int count : {0, -2}) {
        zel::LevelParticles empty(&raster, "Spark", count);
        EXPECT_TRUE(empty.emit(5));
        empty.update();
        empty.prepareParticle(0);
        EXPECT_EQ(empty.getParticleCount(), 0);
    }
    std::unique_ptr<zel::LevelParticles> frameless;
    testing::internal::CaptureStderr();
    frameless.reset(new zel::LevelParticles(&raster, "NoSuchImage", 1));
    testing::internal::GetCapturedStderr();
    frameless->setTimer(&timer);
    frameless->emit(1);
    SetClock::at(10500);
    frameless->prepareParticle(0);
    // Half a second would be frame 30, but without frames there is nothing to wrap or clamp to,
    // and the frame stays 0.
    EXPECT_EQ(frameless->getParticle(0)->frame, 0);

    zel::LevelParticles unclocked(&raster, "Spark", 1);
    unclocked.emit(1);
    EXPECT_EQ(logged([&] { unclocked.prepareParticle(0); }),
              (std::vector<std::string>{" w [LevelParticles] No external timer"}));
    // Without a clock the particle is shown at full alpha instead of being hidden.
    EXPECT_EQ(unclocked.getImage()->getColor(0) >> 24, 255u);
    raster.clear();
}

} // namespace

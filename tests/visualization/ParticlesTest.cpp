/*
 * Checks the particle ring through its public calls and through what it draws. A test emits into a
 * slot, adjusts that slot with the setters, steps time with update and calls render, while a
 * recording image stands in for a real one and keeps the values it was given. Movement and fading
 * happen only in update, so a render straight after emit shows the starting values. Most expected
 * numbers are sums of binary fractions, which floats hold exactly.
 */
#include "visualization/Particles.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/String.h"
#include "render/Image.h"
#include "render/ImageHandler.h"

namespace {

using Particle = zel::Particles::Particle;

// Notes how it would be drawn instead of drawing.
class RecordingImage : public zel::Image {
public:
    struct Drawn {
        float x = 0, y = 0, scaleX = 0, scaleY = 0, alpha = 0, rotation = 0;
    };

    RecordingImage() : zel::Image(nullptr) {}

    using zel::Image::setAlpha;
    void setPosition(float x, float y) override
    {
        next.x = x;
        next.y = y;
    }
    void setScale(float x, float y) override
    {
        next.scaleX = x;
        next.scaleY = y;
    }
    // A corners value other than 0 fails the running test, so drawing through this image also
    // checks that argument.
    void setAlpha(float alpha, int corners) override
    {
        next.alpha = alpha;
        EXPECT_EQ(corners, 0);
    }
    void setRotation(float degrees) override { next.rotation = degrees; }
    // Stores a copy of the values set so far. They are not reset afterwards, so a setter the
    // caller skips would show the value from the draw before.
    void render() override { drawn.push_back(next); }

    std::vector<Drawn> drawn;

private:
    Drawn next;
};

TEST(Particles, EmitsTakeTheRingsSlotsInTurn)
{
    struct Case {
        int capacity;
        int emits;
        std::vector<int> slots;
        int last;
        int next;
    };
    // With capacity 3 the fourth emit wraps to slot 0, leaving last 0 and next 1. Without slots,
    // emit gives -1, last is -1 and next stays 0.
    const Case cases[] = {
        {3, 4, {0, 1, 2, 0}, 0, 1},
        {3, 3, {0, 1, 2}, 2, 0},
        {1, 3, {0, 0, 0}, 0, 0},
        {0, 2, {-1, -1}, -1, 0},
        {-4, 1, {-1}, -1, 0},
    };
    for (const Case& c : cases) {
        zel::Particles particles(c.capacity);
        RecordingImage image;
        std::vector<int> slots;
        // Even turns emit by list index, odd ones by image pointer, which shows that both
        // overloads advance the same ring. No image was added, so index 0 names nothing here, yet
        // the slot is still taken.
        for (int i = 0; i < c.emits; ++i)
            slots.push_back(i % 2 ? particles.emit(&image, 0, 0) : particles.emit(0, 0, 0));
        EXPECT_EQ(slots, c.slots) << c.capacity;
        EXPECT_EQ(particles.getLastIndex(), c.last) << c.capacity;
        EXPECT_EQ(particles.getNextIndex(), c.next) << c.capacity;
    }
}

TEST(Particles, AnEffectWithoutSlotsEmitsAndDrawsNothing)
{
    for (int capacity : {0, -1}) {
        zel::Particles particles(capacity);
        RecordingImage image;
        particles.addImage(&image);
        EXPECT_EQ(particles.emit(0, 1, 1), -1);
        EXPECT_EQ(particles.setPosition(0, 1, 1), nullptr);
        particles.update();
        particles.render();
        EXPECT_TRUE(image.drawn.empty());
    }
}

TEST(Particles, SettersOfASlotOutsideTheRingChangeNothing)
{
    zel::Particles particles(2);
    RecordingImage image;
    particles.addImage(&image);
    particles.emit(0, 5, 6);
    // The ring has slots 0 and 1, so -1 and 2 lie just outside it. The zero alpha and scale and
    // the speed of 1 differ from a new particle's values, so a stray write to slot 0 would show
    // below.
    for (int slot : {-1, 2, 1000}) {
        EXPECT_EQ(particles.setPosition(slot, 1, 1), nullptr);
        EXPECT_EQ(particles.setVelocity(slot, 1, 1), nullptr);
        EXPECT_EQ(particles.setAcceleration(slot, 1, 1), nullptr);
        EXPECT_EQ(particles.setRotation(slot, 1, 1, 1), nullptr);
        EXPECT_EQ(particles.setAlpha(slot, 0, 0, 0), nullptr);
        EXPECT_EQ(particles.setScale(slot, 0, 0, 0), nullptr);
    }
    // Used to reach the record: it writes the position that emit already gave.
    Particle* first = particles.setPosition(0, 5, 6);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->active);
    EXPECT_EQ(first->alpha, 1.0f);
    EXPECT_EQ(first->scale, 1.0f);
    EXPECT_EQ(first->vx, 0.0f);
}

TEST(Particles, AlphaAndScaleFadeOneStepPerUpdateAndEndTheParticleAtZero)
{
    struct Case {
        const char* name;
        float alpha[3];
        float scale[3];
        std::vector<float> drawnAlphas;
        std::vector<float> drawnScales;
    };
    // Each triple is start value, speed and growth of the speed. In the last case alpha goes 1,
    // 0.875, 0.5 as the speed goes -0.125, -0.375, -0.625; the third update would pass below 0, so
    // only two draws remain although scale is still growing.
    const Case cases[] = {
        {"fading out", {1, -0.25f, 0}, {1, 0, 0}, {0.75f, 0.5f, 0.25f}, {1, 1, 1}},
        {"brightening is held at 1", {1, 0.5f, 0}, {1, 0, 0}, {1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}},
        {"shrinking to exactly 0", {1, 0, 0}, {1, -0.5f, 0}, {1}, {0.5f}},
        {"fading faster each step", {1, -0.125f, -0.25f}, {1, 0.25f, 0}, {0.875f, 0.5f}, {1.25f, 1.5f}},
    };
    for (const Case& c : cases) {
        zel::Particles particles(4);
        RecordingImage image;
        particles.addImage(&image);
        const int slot = particles.emit(0, 0, 0);
        particles.setAlpha(slot, c.alpha[0], c.alpha[1], c.alpha[2]);
        particles.setScale(slot, c.scale[0], c.scale[1], c.scale[2]);
        std::vector<float> alphas;
        std::vector<float> scales;
        for (int step = 0; step < 5; ++step) {
            particles.update();
            // Without this the draws of earlier steps would be collected again.
            image.drawn.clear();
            particles.render();
            for (const RecordingImage::Drawn& d : image.drawn) {
                alphas.push_back(d.alpha);
                scales.push_back(d.scaleX);
                EXPECT_EQ(d.scaleY, d.scaleX) << c.name;
            }
        }
        // Stops before the loop indexes the expected lists, whose two columns must have equal
        // length in the table.
        ASSERT_EQ(alphas.size(), c.drawnAlphas.size()) << c.name;
        for (std::size_t i = 0; i < alphas.size(); ++i) {
            EXPECT_FLOAT_EQ(alphas[i], c.drawnAlphas[i]) << c.name << " " << i;
            EXPECT_FLOAT_EQ(scales[i], c.drawnScales[i]) << c.name << " " << i;
        }
    }
}

TEST(Particles, PositionAndRotationMoveByTheOldSpeedThenTheSpeedGrows)
{
    zel::Particles particles(1);
    RecordingImage image;
    particles.addImage(&image);
    particles.setOffset(100, 200);
    const int slot = particles.emit(0, 0, 10);
    particles.setVelocity(slot, 1, -2);
    particles.setAcceleration(slot, 1, 0.5f);
    particles.setRotation(slot, 90, 10, 5);
    // Columns are x, y and rotation before the offset. For y, 10 - 2 = 8, then the speed is -1.5
    // and gives 6.5, then -1 and gives 5.5. The offset is added only when drawing, so the first
    // draw is at 101, 208.
    const float expected[][3] = {{1, 8, 100}, {3, 6.5f, 115}, {6, 5.5f, 135}};
    for (const auto& e : expected) {
        particles.update();
        image.drawn.clear();
        particles.render();
        ASSERT_EQ(image.drawn.size(), 1u);
        EXPECT_EQ(image.drawn[0].x, e[0] + 100);
        EXPECT_EQ(image.drawn[0].y, e[1] + 200);
        EXPECT_EQ(image.drawn[0].rotation, e[2]);
    }
}

TEST(Particles, TheOldestParticleIsDrawnFirstAndTheNewestLast)
{
    zel::Particles particles(3);
    RecordingImage image;
    particles.addImage(&image);
    particles.setOffset(0, 0);
    // The fourth emit overwrites x = 1 in slot 0, so drawing has to begin at slot 1 to give 2, 3,
    // 4.
    for (float x : {1.0f, 2.0f, 3.0f, 4.0f})
        particles.emit(0, x, 0);
    particles.render();
    std::vector<float> order;
    for (const RecordingImage::Drawn& d : image.drawn)
        order.push_back(d.x);
    EXPECT_EQ(order, (std::vector<float>{2, 3, 4}));
}

TEST(Particles, AnExplicitImageOutlivesLaterEmitsOnItsSlotAndBadIndicesAreNeverDrawn)
{
    zel::Particles particles(1);
    RecordingImage listed;
    RecordingImage explicitImage;
    particles.addImage(&listed);
    particles.setOffset(0, 0);

    particles.emit(&explicitImage, 1, 0);
    // Takes slot 0 again, as the ring has one slot. The new position applies, but the image given
    // by pointer still wins over list index 0.
    particles.emit(0, 2, 0);
    particles.render();
    EXPECT_TRUE(listed.drawn.empty());
    ASSERT_EQ(explicitImage.drawn.size(), 1u);
    EXPECT_EQ(explicitImage.drawn[0].x, 2.0f);

    // A null listed image and indices outside the list draw nothing, yet
    // their particles still move and fade.
    zel::Particles plain(3);
    plain.addImage(&listed);
    // The cast settles the overload, since addImage also takes a zel::String. The null takes list
    // index 1, which leaves 2 as the first index past the end.
    plain.addImage(static_cast<zel::Image*>(nullptr));
    // These point into the ring's own slots, so they are good only while the effect lives and its
    // records stay in place.
    std::vector<Particle*> records;
    for (int index : {-1, 1, 2}) {
        const int slot = plain.emit(index, 0, 0);
        records.push_back(plain.setVelocity(slot, 1, 0));
        plain.setAlpha(slot, 1, -0.5f, 0);
    }
    plain.update();
    plain.render();
    EXPECT_TRUE(listed.drawn.empty());
    for (const Particle* p : records) {
        EXPECT_EQ(p->x, 1.0f);
        EXPECT_EQ(p->alpha, 0.5f);
    }
    // The second step takes alpha from 0.5 to 0, which ends particles that were never drawn.
    plain.update();
    for (const Particle* p : records)
        EXPECT_FALSE(p->active);
}

TEST(Particles, ImagesByNameAreOwnedAndImagesByPointerAreNot)
{
    // The handler is one shared instance, so it is emptied first to keep the lookup below
    // independent of earlier tests.
    zel::ImageHandler::getInstance()->unloadAll();
    // Declared outside the block so that it outlives the effect that borrows it.
    RecordingImage lent;
    {
        zel::Particles particles(2);
        EXPECT_EQ(particles.addImage(&lent), 0);
        testing::internal::CaptureStderr();
        // A name that is not found still takes the next index and gets an image object without a
        // bitmap, so later indices do not shift.
        EXPECT_EQ(particles.addImage(zel::String("no_such_particle")), 1);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("Did not find image no_such_particle"), std::string::npos);
        EXPECT_EQ(particles.getImageCount(), 2);
        EXPECT_EQ(particles.getImage(0), &lent);
        ASSERT_NE(particles.getImage(1), nullptr);
        EXPECT_FALSE(particles.getImage(1)->hasBitmap());
        EXPECT_EQ(particles.getImage(2), nullptr);
        EXPECT_EQ(particles.getImage(-1), nullptr);
    }
    // The lent image is still ours to use; the named one went with the effect.
    lent.render();
    EXPECT_EQ(lent.drawn.size(), 1u);
}

} // namespace

#pragma once

#include <cstdint>
#include <vector>

#include "foundation/Random.h"
#include "foundation/String.h"
#include "render/UpdateObject.h"

namespace zel {

class Image;
class LevelObject;
class LevelRaster;
class Timer;

// A burst: a fixed ring of short-lived particles sharing one image, such as
// the debris of a broken tile or the glow of a door. Each particle stands on
// the raster as a body of its own, so the raster draws the particles among
// the other objects of their layer; before it draws one it asks the burst to
// give the shared image that particle's colour, scale, rotation, fade and
// frame. The owner updates the burst and emits; ages come from its timer.
class LevelParticles : public UpdateObject {
public:
    struct Particle {
        bool active = false;
        LevelObject* body = nullptr;
        float scale = 1.0f;
        float rotation = 0.0f;
        float alpha = 1.0f;
        int frame = 0;
        float frameRate = 0.0f;
        std::uint32_t colour = 0xFFFFFF;
        float velocityX = 0.0f;
        float velocityY = 0.0f;
        float accelerationX = 0.0f;
        float accelerationY = 0.0f;
        float spin = 0.0f;
        float birthTime = 0.0f;
    };

    // A count of 0 or less gives a burst that never emits.
    LevelParticles(LevelRaster* raster, const String& imageName, int count);
    ~LevelParticles() override;

    LevelParticles(const LevelParticles&) = delete;
    LevelParticles& operator=(const LevelParticles&) = delete;

    // Moves the active particles by their speed, then speeds them up and
    // turns them; ends those whose body went or whose age is past the lifetime.
    void update() override;
    // Starts n particles on the next slots of the ring, the oldest reused
    // without a search. Always true.
    virtual bool emit(int n);
    virtual void loadTexture();
    virtual Image* getImage();
    // The clock of the particles' ages, not owned; without one they never age.
    virtual void setTimer(Timer* timer);
    // Particles start at the anchor's position (read at each emission) plus
    // (x, y); without an anchor at (x, y).
    virtual void setOrigin(LevelObject* anchor, float x, float y);
    // Seconds.
    virtual void setLifetime(float seconds);
    virtual void setFadeInTime(float seconds);
    virtual void setFadeOutTime(float seconds);
    // Each emitted particle draws its values from these ranges, in the order
    // spread x, spread y, scale, rotation, frame rate, velocity x and y,
    // acceleration x and y, spin. Speeds are pixels per update.
    virtual void setFrameRateRange(float low, float high);
    virtual void setLooping(bool looping);
    virtual void setScaleRange(float low, float high);
    virtual void setSpreadXRange(float low, float high);
    virtual void setSpreadYRange(float low, float high);
    virtual void setVelocityXRange(float low, float high);
    virtual void setVelocityYRange(float low, float high);
    virtual void setAccelerationXRange(float low, float high);
    virtual void setAccelerationYRange(float low, float high);
    virtual void setRotationRange(float low, float high);
    virtual void setSpinRange(float low, float high);
    // Blending on, 0 alpha or 1 additive.
    virtual void setBlendMode(int mode);
    // For bodies made from now on.
    virtual void setZLayer(int layer);
    virtual int getCount() const;
    virtual int getParticleCount() const;
    // Null for an index outside the ring.
    virtual const Particle* getParticle(int index) const;
    // Gives the shared image particle i's look at its age; nothing for an
    // index outside the ring.
    virtual void prepareParticle(int index);
    virtual void selectParticle(int index);

    // The generator the ranges are drawn from, seeded from the tick count; a
    // caller may seed it for repeatable bursts.
    Random& getRandom() { return random; }

private:
    struct Range {
        float low;
        float high;
    };

    float draw(const Range& range);
    void end(Particle& particle);
    float clockSeconds() const;

    LevelRaster* raster;
    String imageName;
    Image* image = nullptr;
    int count;
    int next = 0;
    int selected = 0;
    int zLayer = 0;
    Timer* timer = nullptr;
    std::vector<Particle> particles;
    LevelObject* anchor = nullptr;
    float originX = 0.0f;
    float originY = 0.0f;
    float lifetime = 1.0f;
    float fadeInTime = 0.1f;
    float fadeOutTime = 0.5f;
    bool looping = true;
    Range frameRateRange{60.0f, 60.0f};
    Range scaleRange{1.0f, 1.0f};
    Range spreadXRange{0.0f, 0.0f};
    Range spreadYRange{0.0f, 0.0f};
    Range velocityXRange{0.0f, 0.0f};
    Range velocityYRange{0.0f, 0.0f};
    Range accelerationXRange{0.0f, 0.0f};
    Range accelerationYRange{0.0f, 0.0f};
    Range rotationRange{0.0f, 0.0f};
    Range spinRange{0.0f, 0.0f};
    Random random;
};

} // namespace zel

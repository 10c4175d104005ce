#pragma once

#include <cstdint>
#include <vector>

#include "render/UpdateAndRenderObject.h"

namespace zel {

class Image;
class String;

// A 2-D particle effect: a fixed ring of particle slots that new particles
// take in turn, overwriting the oldest. Every update advances each live
// particle by one step whatever the time elapsed; a particle dies when its
// alpha or its scale falls to 0. Particles are drawn through shared images,
// oldest first, so the image keeps the placement of the last one drawn.
class Particles : public UpdateAndRenderObject {
public:
    struct Particle {
        // Drawn instead of the image at imageIndex when set; never owned.
        Image* image = nullptr;
        // Into the effect's image list; negative for none.
        std::int32_t imageIndex = 0;
        float x = 0.0f;
        float y = 0.0f;
        float vx = 0.0f;
        float vy = 0.0f;
        float ax = 0.0f;
        float ay = 0.0f;
        // Degrees.
        float rotation = 0.0f;
        float rotationSpeed = 0.0f;
        float rotationAcceleration = 0.0f;
        float alpha = 1.0f;
        float alphaSpeed = 0.0f;
        float alphaAcceleration = 0.0f;
        float scale = 1.0f;
        float scaleSpeed = 0.0f;
        float scaleAcceleration = 0.0f;
        bool active = false;
    };

    // A capacity below 1 makes an effect that emits and draws nothing.
    explicit Particles(int capacity);
    ~Particles() override;

    Particles(const Particles&) = delete;
    Particles& operator=(const Particles&) = delete;

    // Not owned; the answer is the image's index.
    int addImage(Image* image);
    // A new image of the registry, owned.
    int addImage(const String& name);
    // Null for an index out of range.
    Image* getImage(int index);
    int getImageCount();
    void setOffset(float x, float y);

    // Starts a particle on the next slot at (x, y); the rest of the slot
    // keeps what its last particle left, so callers set the motion after.
    // The answer is the slot, -1 for an effect without slots.
    int emit(int imageIndex, float x, float y);
    int emit(Image* image, float x, float y);
    int getNextIndex();
    // The slot of the latest emit; -1 for an effect without slots.
    int getLastIndex();

    // Each answers the slot's record, or null (changing nothing) for a slot
    // out of range.
    Particle* setPosition(int slot, float x, float y);
    Particle* setVelocity(int slot, float vx, float vy);
    Particle* setAcceleration(int slot, float ax, float ay);
    Particle* setRotation(int slot, float rotation, float speed, float acceleration);
    Particle* setAlpha(int slot, float alpha, float speed, float acceleration);
    Particle* setScale(int slot, float scale, float speed, float acceleration);

    void update() override;
    void render() override;

private:
    // Applies the change to the slot's record; null for a slot out of range.
    template <class Change>
    Particle* change(int index, Change change);
    int take(float x, float y);

    std::vector<Image*> images;
    std::vector<bool> imageOwned;
    std::uint32_t nextIndex = 0;
    std::int32_t capacity;
    std::vector<Particle> particles;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
};

} // namespace zel

/*
 * Runs a particle effect on a fixed array of slots used as a ring. An emit takes the slot at
 * nextIndex and moves that index on; the setters then give the slot its motion, update steps the
 * live slots, and render draws them through the listed images or an image set on the particle
 * itself. A dead particle stays in its slot, skipped, until the ring comes round to it again.
 * Since emit resets just the position and the active mark, a slot reused after a fade still holds
 * alpha 0 until setAlpha is called.
 */
#include "visualization/Particles.h"

#include <cstddef>

#include "foundation/String.h"
#include "render/Image.h"
#include "render/ImageHandler.h"

namespace zel {

Particles::Particles(int capacity)
    : capacity(capacity), particles(capacity > 0 ? static_cast<std::size_t>(capacity) : 0)
{
}

Particles::~Particles()
{
    // The two lists grow together, so entry i of imageOwned speaks for images[i]: those made by
    // name are deleted, those handed in are left to their owner.
    for (std::size_t i = 0; i < images.size(); ++i)
        if (imageOwned[i])
            delete images[i];
}

int Particles::addImage(Image* image)
{
    images.push_back(image);
    imageOwned.push_back(false);
    return static_cast<int>(images.size()) - 1;
}

int Particles::addImage(const String& name)
{
    images.push_back(ImageHandler::getInstance()->getImage(name));
    imageOwned.push_back(true);
    return static_cast<int>(images.size()) - 1;
}

Image* Particles::getImage(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= images.size())
        return nullptr;
    return images[static_cast<std::size_t>(index)];
}

int Particles::getImageCount()
{
    return static_cast<int>(images.size());
}

void Particles::setOffset(float x, float y)
{
    offsetX = x;
    offsetY = y;
}

int Particles::take(float x, float y)
{
    // Leaving here without slots also keeps the modulo below from dividing by zero, as the array
    // is empty whenever the capacity is below 1.
    if (particles.empty())
        return -1;
    const std::uint32_t index = nextIndex;
    // With a capacity of 3 the slots run 0, 1, 2, 0; a particle still alive in the slot is simply
    // overwritten.
    nextIndex = (nextIndex + 1) % static_cast<std::uint32_t>(capacity);
    Particle& p = particles[index];
    p.active = true;
    p.x = x;
    p.y = y;
    return static_cast<int>(index);
}

int Particles::emit(int imageIndex, float x, float y)
{
    const int index = take(x, y);
    if (index >= 0)
        particles[static_cast<std::size_t>(index)].imageIndex = imageIndex;
    return index;
}

int Particles::emit(Image* image, float x, float y)
{
    const int index = take(x, y);
    if (index >= 0)
        particles[static_cast<std::size_t>(index)].image = image;
    return index;
}

int Particles::getNextIndex()
{
    return static_cast<int>(nextIndex);
}

int Particles::getLastIndex()
{
    if (particles.empty())
        return -1;
    // The slot before nextIndex, wrapping at the start: with 8 slots and nextIndex 0 the answer is
    // 7.
    return nextIndex == 0 ? capacity - 1 : static_cast<int>(nextIndex) - 1;
}

// Shared by the setters: checks the slot, then runs the given change on its record. The array
// keeps its size from the constructor on, so the pointer returned stays good for the life of the
// effect, though a later emit may give the record to another particle.
template <class Change>
Particles::Particle* Particles::change(int index, Change change)
{
    if (index < 0 || static_cast<std::size_t>(index) >= particles.size())
        return nullptr;
    Particle& p = particles[static_cast<std::size_t>(index)];
    change(p);
    return &p;
}

Particles::Particle* Particles::setPosition(int index, float x, float y)
{
    return change(index, [&](Particle& p) {
        p.x = x;
        p.y = y;
    });
}

Particles::Particle* Particles::setVelocity(int index, float vx, float vy)
{
    return change(index, [&](Particle& p) {
        p.vx = vx;
        p.vy = vy;
    });
}

Particles::Particle* Particles::setAcceleration(int index, float ax, float ay)
{
    return change(index, [&](Particle& p) {
        p.ax = ax;
        p.ay = ay;
    });
}

Particles::Particle* Particles::setRotation(int index, float rotation, float speed, float acceleration)
{
    return change(index, [&](Particle& p) {
        p.rotation = rotation;
        p.rotationSpeed = speed;
        p.rotationAcceleration = acceleration;
    });
}

Particles::Particle* Particles::setAlpha(int index, float alpha, float speed, float acceleration)
{
    return change(index, [&](Particle& p) {
        p.alpha = alpha;
        p.alphaSpeed = speed;
        p.alphaAcceleration = acceleration;
    });
}

Particles::Particle* Particles::setScale(int index, float scale, float speed, float acceleration)
{
    return change(index, [&](Particle& p) {
        p.scale = scale;
        p.scaleSpeed = speed;
        p.scaleAcceleration = acceleration;
    });
}

void Particles::update()
{
    for (Particle& p : particles) {
        if (!p.active)
            continue;
        // Positions move by the old speed before the speed takes its acceleration: from x 0 with
        // vx 1 and ax 1, three updates give 1, 3 and 6.
        p.x += p.vx;
        p.y += p.vy;
        p.vx += p.ax;
        p.vy += p.ay;
        p.rotation += p.rotationSpeed;
        p.rotationSpeed += p.rotationAcceleration;
        p.alpha += p.alphaSpeed;
        p.alphaSpeed += p.alphaAcceleration;
        p.scale += p.scaleSpeed;
        p.scaleSpeed += p.scaleAcceleration;
        // Alpha is held within 0 to 1, but its speed runs on. From alpha 1 with speed -0.25 the
        // fourth update reaches 0 and frees the slot from drawing.
        if (p.alpha <= 0.0f) {
            p.alpha = 0.0f;
            p.active = false;
        } else if (p.alpha > 1.0f) {
            p.alpha = 1.0f;
        }
        // Scale has a floor but no upper limit.
        if (p.scale <= 0.0f) {
            p.scale = 0.0f;
            p.active = false;
        }
    }
}

void Particles::render()
{
    const std::size_t count = particles.size();
    // Oldest first: the ring starts at the slot the next emit takes.
    for (std::size_t k = 0; k < count; ++k) {
        // With 4 slots and nextIndex 2 the order is 2, 3, 0, 1, so newer particles cover older
        // ones.
        const Particle& p = particles[(nextIndex + k) % count];
        if (!p.active)
            continue;
        Image* image = p.image;
        if (image == nullptr && p.imageIndex >= 0 && static_cast<std::size_t>(p.imageIndex) < images.size())
            image = images[static_cast<std::size_t>(p.imageIndex)];
        if (image == nullptr)
            continue;
        image->setPosition(p.x + offsetX, p.y + offsetY);
        image->setScale(p.scale, p.scale);
        image->setAlpha(p.alpha, 0);
        image->setRotation(p.rotation);
        image->render();
    }
}

} // namespace zel

/*
 * Runs a ring of particles that share one image. emit fills the slot at next, building that slot's
 * body on first use, and draws its starting values; update then moves the active bodies and ends
 * the expired ones, leaving the body in its slot for a later emission. prepareParticle turns a
 * particle's age into fade and frame and writes them into the shared image, so it has to run
 * directly before that particle is drawn, or the image still carries another particle's look.
 */
#include "level/LevelParticles.h"

#include "foundation/Log.h"
#include "level/LevelObject.h"
#include "platform/Timer.h"
#include "render/Image.h"
#include "render/ImageHandler.h"

namespace zel {

LevelParticles::LevelParticles(LevelRaster* levelRaster, const String& name, int particleCount)
    : raster(levelRaster), imageName(name), count(particleCount)
{
    if (count > 0)
        particles.resize(static_cast<std::size_t>(count));
    image = ImageHandler::getInstance()->getImage(imageName);
    image->centerHandle(0x1F);
}

LevelParticles::~LevelParticles()
{
    for (Particle& particle : particles) {
        delete particle.body;
        particle.body = nullptr;
    }
    delete image;
    image = nullptr;
}

float LevelParticles::draw(const Range& range)
{
    return random.getFloat(range.low, range.high);
}

float LevelParticles::clockSeconds() const
{
    return timer != nullptr ? timer->getSeconds() : 0.0f;
}

// Keeps the body and the slot's values for reuse by emit. The body must not be null; update checks
// that before either call.
void LevelParticles::end(Particle& particle)
{
    particle.active = false;
    particle.body->removePlacement();
}

void LevelParticles::update()
{
    for (Particle& particle : particles) {
        if (!particle.active) {
            if (particle.body != nullptr)
                particle.body->removePlacement();
            continue;
        }
        if (particle.body == nullptr)
            continue;
        if (particle.body->isRemoved()) {
            end(particle);
            continue;
        }
        // getX and getY include the drawing offset, so a body with an offset other than 0 would
        // shift by it again on each update.
        particle.body->setPosition(particle.body->getX() + particle.velocityX,
                                   particle.body->getY() + particle.velocityY);
        // The move above used the old velocity: with velocity 2 and acceleration 0.5 the first
        // three steps are 2, 2.5 and 3.
        particle.velocityX += particle.accelerationX;
        particle.velocityY += particle.accelerationY;
        particle.rotation += particle.spin;
        // Tested after the move, so an expiring particle takes one last step. An age equal to the
        // lifetime does not count as expired.
        if (timer != nullptr && timer->getSeconds() - particle.birthTime > lifetime)
            end(particle);
    }
}

bool LevelParticles::emit(int n)
{
    if (n <= 0 || count <= 0)
        return true;
    // When n exceeds count the ring laps itself: count 4, n 6 and next 0 fill slots 0, 1, 2, 3, 0,
    // 1, so four particles remain and next ends at 2.
    for (int k = 0; k < n; ++k) {
        const int i = next;
        Particle& particle = particles[static_cast<std::size_t>(i)];
        if (particle.body == nullptr) {
            // Flag 1 lacks bit 0x2, so the body is a single-placement object. Its user value is
            // the slot index, set once because a body never changes slots.
            particle.body = new LevelObject(raster, 1);
            particle.body->setStateReceiver(this);
            particle.body->setUserValue(i);
            particle.body->setZLayer(zLayer);
        }
        if (particle.active)
            particle.body->removePlacement();
        particle.active = true;
        particle.body->resetPlacement();
        // Drawn into locals because C++ does not fix the order in which function arguments are
        // evaluated; x before y keeps a seeded burst repeatable.
        const float rx = draw(spreadXRange);
        const float ry = draw(spreadYRange);
        if (anchor != nullptr)
            particle.body->setPosition(anchor->getX() + originX + rx, anchor->getY() + originY + ry);
        else
            particle.body->setPosition(originX + rx, originY + ry);
        particle.scale = draw(scaleRange);
        particle.rotation = draw(rotationRange);
        particle.alpha = 1.0f;
        particle.frame = 0;
        particle.frameRate = draw(frameRateRange);
        particle.colour = 0xFFFFFF;
        particle.velocityX = draw(velocityXRange);
        particle.velocityY = draw(velocityYRange);
        particle.accelerationX = draw(accelerationXRange);
        particle.accelerationY = draw(accelerationYRange);
        particle.spin = draw(spinRange);
        // Without a timer the old birth time stays, 0 in a fresh slot, and a timer set later
        // measures the age from it.
        if (timer != nullptr)
            particle.birthTime = timer->getSeconds();
        next = (next + 1) % count;
    }
    return true;
}

void LevelParticles::loadTexture()
{
    image->loadTexture();
}

Image* LevelParticles::getImage()
{
    return image;
}

void LevelParticles::setTimer(Timer* clock)
{
    timer = clock;
}

void LevelParticles::setOrigin(LevelObject* newAnchor, float x, float y)
{
    anchor = newAnchor;
    originX = x;
    originY = y;
}

// Read at update and drawing time, so a change also affects particles already in flight; the value
// ranges set below matter from the next emission on.
void LevelParticles::setLifetime(float seconds)
{
    lifetime = seconds;
}

void LevelParticles::setFadeInTime(float seconds)
{
    fadeInTime = seconds;
}

void LevelParticles::setFadeOutTime(float seconds)
{
    fadeOutTime = seconds;
}

void LevelParticles::setFrameRateRange(float low, float high)
{
    frameRateRange = {low, high};
}

void LevelParticles::setLooping(bool loop)
{
    looping = loop;
}

void LevelParticles::setScaleRange(float low, float high)
{
    scaleRange = {low, high};
}

void LevelParticles::setSpreadXRange(float low, float high)
{
    spreadXRange = {low, high};
}

void LevelParticles::setSpreadYRange(float low, float high)
{
    spreadYRange = {low, high};
}

void LevelParticles::setVelocityXRange(float low, float high)
{
    velocityXRange = {low, high};
}

void LevelParticles::setVelocityYRange(float low, float high)
{
    velocityYRange = {low, high};
}

void LevelParticles::setAccelerationXRange(float low, float high)
{
    accelerationXRange = {low, high};
}

void LevelParticles::setAccelerationYRange(float low, float high)
{
    accelerationYRange = {low, high};
}

void LevelParticles::setRotationRange(float low, float high)
{
    rotationRange = {low, high};
}

void LevelParticles::setSpinRange(float low, float high)
{
    spinRange = {low, high};
}

void LevelParticles::setBlendMode(int mode)
{
    image->addFlags(Image::FLAG_BLEND);
    image->setBlendMode(mode);
}

void LevelParticles::setZLayer(int layer)
{
    zLayer = layer;
}

int LevelParticles::getCount() const
{
    return count;
}

int LevelParticles::getParticleCount() const
{
    return static_cast<int>(particles.size());
}

const LevelParticles::Particle* LevelParticles::getParticle(int index) const
{
    if (index < 0 || index >= static_cast<int>(particles.size()))
        return nullptr;
    return &particles[static_cast<std::size_t>(index)];
}

void LevelParticles::prepareParticle(int index)
{
    if (index < 0 || index >= static_cast<int>(particles.size()))
        return;
    Particle& particle = particles[static_cast<std::size_t>(index)];
    image->setColorRGB(particle.colour, 0);
    image->setScale(particle.scale, particle.scale);
    image->setRotation(particle.rotation);
    if (timer == nullptr) {
        Log::log("LevelParticles", "No external timer", 3);
        image->setAlpha(1.0f, 0);
        return;
    }
    const float age = timer->getSeconds() - particle.birthTime;
    // With lifetime 1, fade-in 0.1 and fade-out 0.5, age 0.05 gives 0.5, age 0.3 gives 1 and age
    // 0.75 gives 0.25 / 0.5 = 0.5. A fade-out of 0 never reaches its division, because the branch
    // before it then covers ages up to the lifetime.
    float alpha = 0.0f;
    if (!particle.active)
        alpha = 0.0f;
    else if (age < fadeInTime)
        alpha = fadeInTime > 0.0f ? age / fadeInTime : 0.0f;
    else if (age < lifetime - fadeOutTime)
        alpha = 1.0f;
    else if (age < lifetime)
        alpha = (lifetime - age) / fadeOutTime;
    // A clock set back gives a negative age: no colour beyond the ends.
    alpha = alpha < 0.0f ? 0.0f : (alpha > 1.0f ? 1.0f : alpha);
    particle.alpha = alpha;
    image->setAlpha(alpha, 0);

    // An image without frames keeps none; a negative age shows the first frame.
    const int frames = image->getFrameCount();
    if (frames <= 0)
        return;
    const float elapsed = age * particle.frameRate;
    // 2147483520 is the largest float below 2^31, so the cast cannot overflow an int.
    int frame = elapsed > 0.0f ? (elapsed < 2147483520.0f ? static_cast<int>(elapsed) : 2147483520) : 0;
    // Age 0.5 at frame rate 60 is frame 30: of 8 frames, looping shows 30 % 8 = 6, and without
    // looping the last one, 7, stays.
    frame = looping ? frame % frames : (frame >= frames ? frames - 1 : frame);
    particle.frame = frame;
    image->setFrame(frame);
}

void LevelParticles::selectParticle(int index)
{
    selected = index;
}

} // namespace zel

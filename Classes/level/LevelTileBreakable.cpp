/*
 * Turns touches from listed figures into a break, at once or after a countdown.
 * onCollisionWithFigure checks a touch against the breaker entries through counts and either
 * starts the countdown or calls breakTile; update moves the debris, runs the countdown down and
 * breaks the tile when it ends. breakTile switches the level object to the broken properties and
 * image and fires the bursts. While breakCountdown equals breakDelay no countdown is running, and
 * update leaves the tile alone.
 */
#include "level/LevelTileBreakable.h"

#include "level/GameFigure.h"
#include "level/LevelObject.h"
#include "level/LevelParticles.h"
#include "render/Image.h"
#include "render/ImageHandler.h"

namespace zel {

LevelTileBreakable::LevelTileBreakable(LevelRaster* raster, const std::string& name, int properties, bool multiple,
                                       unsigned flags, float outlineSizeX, float outlineSizeY)
    : LevelTile(raster, String(name), properties, multiple, flags, outlineSizeX, outlineSizeY)
{
}

LevelTileBreakable::~LevelTileBreakable()
{
    // The bursts have the level object as their origin, so they go here, before the base
    // destructor runs.
    for (LevelParticles* particles : particleSets)
        delete particles;
    particleSets.clear();
    delete brokenImage;
    brokenImage = nullptr;
}

Image* LevelTileBreakable::getImage()
{
    if (broken)
        return hasBrokenImage ? brokenImage : nullptr;
    return LevelTile::getImage();
}

void LevelTileBreakable::setBrokenImage(const std::string& name, int properties)
{
    brokenImageName = String(name);
    brokenProperties = properties;
    hasBrokenImage = !name.empty();
    if (!hasBrokenImage)
        return;
    delete brokenImage;
    brokenImage = ImageHandler::getInstance()->getImage(brokenImageName);
    brokenImage->setFlags(Image::FLAG_COLORS | Image::FLAG_LINEAR);
    brokenImage->centerHandle(0x1F);
    if (brokenImage->hasBitmap())
        brokenImage->loadTexture();
}

void LevelTileBreakable::addParticles(const std::string& name, float offsetX, float offsetY, int count)
{
    LevelParticles* particles = new LevelParticles(raster, String(name), count);
    // Scales the spread with the count: 10 particles get -60 to 60 sideways and -20 to 20
    // vertically.
    const float spread = static_cast<float>(count);
    particles->setOrigin(levelObject, offsetX, offsetY);
    particles->setVelocityYRange(-7.0f, 2.0f);
    particles->setAccelerationYRange(0.2f, 0.35f);
    particles->setTimer(timer);
    particles->setSpinRange(-4.0f, 4.0f);
    particles->setSpreadXRange(-6.0f * spread, 6.0f * spread);
    particles->setSpreadYRange(-2.0f * spread, 2.0f * spread);
    particles->getImage()->addFlags(Image::FLAG_ROTATION);
    particleSets.push_back(particles);
}

void LevelTileBreakable::setTimer(Timer* clock)
{
    timer = clock;
}

void LevelTileBreakable::addBreaker(GameFigure* figure)
{
    // The four breaker lists run in parallel, one index per entry, so an addition must push to all
    // of them.
    breakers.push_back(figure);
    breakerNeedsState.push_back(false);
    breakerState.push_back(0);
    breakerDirectional.push_back(false);
}

void LevelTileBreakable::addBreaker(GameFigure* figure, int state, bool directional)
{
    breakers.push_back(figure);
    breakerNeedsState.push_back(true);
    breakerState.push_back(state);
    breakerDirectional.push_back(directional);
}

void LevelTileBreakable::makeOneWay()
{
    oneWay = true;
    levelObject->setAskOwners(true);
}

void LevelTileBreakable::setBreakDelay(float steps)
{
    // NaN fails both comparisons and gives 0, like a value beyond the int range, whose cast would
    // be undefined.
    const int delay = steps > -2147483520.0f && steps < 2147483520.0f ? static_cast<int>(steps) : 0;
    breakCountdown = delay;
    breakDelay = delay;
}

bool LevelTileBreakable::counts(std::size_t entry, GameFigure* figure) const
{
    if (breakers[entry] != figure)
        return false;
    if (breakerNeedsState[entry] && figure->state != breakerState[entry])
        return false;
    if (!breakerDirectional[entry])
        return true;
    // A directional entry needs the figure left of the tile with a positive direction or right of
    // it with a negative one; at equal x neither holds.
    const LevelObject* body = figure->getLevelObject();
    const float figureX = body != nullptr ? body->getLocation().globalPixelPositionX : 0.0f;
    const float tileX = levelObject->getLocation().globalPixelPositionX;
    const int direction = figure->getExtraInt();
    return (figureX < tileX && direction > 0) || (figureX > tileX && direction < 0);
}

void LevelTileBreakable::onCollisionWithFigure(GameFigure* figure, bool)
{
    for (std::size_t i = 0; i < breakers.size() && !broken; ++i) {
        if (!counts(i, figure))
            continue;
        // With a delay of 3 the first counting touch makes 2, two updates bring it to 0 and the
        // third breaks the tile. Once at 0, a counting touch that comes before that update breaks
        // it at once, with its own breaker.
        if (breakCountdown > 0) {
            // The first touch starts the countdown; update runs it down.
            if (breakCountdown == breakDelay)
                --breakCountdown;
            continue;
        }
        breakTile(static_cast<int>(i));
    }
}

bool LevelTileBreakable::canCollideWithFigure(GameFigure* figure, bool)
{
    return !oneWay || oneWayHolds(figure);
}

void LevelTileBreakable::update()
{
    for (LevelParticles* particles : particleSets)
        particles->update();
    if (breakCountdown > 0) {
        if (breakCountdown != breakDelay)
            --breakCountdown;
    } else if (!broken && breakCountdown != breakDelay) {
        // No breaker is passed on, so the bursts fly as for a break without aim.
        breakTile(-1);
    }
}

void LevelTileBreakable::breakTile(int breakerIndex)
{
    const bool known = breakerIndex >= 0 && static_cast<std::size_t>(breakerIndex) < breakers.size();
    GameFigure* breaker = known ? breakers[static_cast<std::size_t>(breakerIndex)] : nullptr;
    const bool aimed = breaker != nullptr && breakerNeedsState[static_cast<std::size_t>(breakerIndex)];
    // Must come before getImage below, which picks the broken image by this flag.
    broken = true;
    levelObject->setTypeMask(brokenProperties);
    levelObject->setImage(getImage());
    for (LevelParticles* particles : particleSets) {
        if (aimed) {
            // At a speed of 4 the debris gets 2 to 4.8 sideways, and the vertical range from
            // addParticles stays.
            const float vx = breaker->getSpeedX();
            particles->setVelocityXRange(0.5f * vx, 1.2f * vx);
        } else {
            particles->setVelocityXRange(-1.0f, 1.0f);
            particles->setVelocityYRange(0.0f, 2.0f);
        }
        particles->setFadeInTime(0.0f);
        particles->emit(particles->getCount());
    }
}

} // namespace zel

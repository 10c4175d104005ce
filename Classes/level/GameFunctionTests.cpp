/*
 * Exercises a raster that is built and torn down inside the constructor, so the finished object
 * holds nothing. Locations are dumped first; then two objects are placed and given outlines, since
 * the field counts and the collision check that follow depend on both being in place.
 */
#include "level/GameFunctionTests.h"

#include <memory>
#include <vector>

#include "foundation/Log.h"
#include "level/LevelObject.h"
#include "level/LevelRaster.h"
#include "level/LevelSubRaster.h"
#include "level/Location.h"
#include "render/CollisionInfo.h"

namespace zel {

namespace {

void report(const String& message)
{
    Log::log("GameFunctionTests", message, 5);
}

std::size_t sizeOf(const LevelSubRaster::Field* field)
{
    return field != nullptr ? field->size() : 0;
}

} // namespace

GameFunctionTests::GameFunctionTests()
{
    auto raster = std::make_unique<LevelRaster>();
    raster->setFieldSize(20, 20);
    raster->setSubRasterSize(10, 10);

    // Ten fields of 20 pixels span 200, so 201 and -201 each lie one pixel past a border, on
    // either side of the origin.
    LevelRaster::dumpLocation(Location(raster.get(), 0.0f, 0.0f, true));
    LevelRaster::dumpLocation(Location(raster.get(), 201.0f, 201.0f, true));
    LevelRaster::dumpLocation(Location(raster.get(), -201.0f, -201.0f, true));
    const Location base(raster.get(), -201.0f, -201.0f, true);
    LevelRaster::dumpLocation(Location::fromField(raster.get(), base, -1.0f, 0.0f));
    LevelRaster::dumpLocation(Location::fromField(raster.get(), base, 1.0f, 0.0f));

    auto first = std::make_unique<LevelObject>(raster.get(), 1);
    first->setCollisionLayer(2);
    first->setPosition(13.0f, 0.0f);
    // From position 13 the line covers x 4 to 22, so it reaches across a 20-pixel field border
    // towards the second object.
    first->getCollisionInfo()->addLine(-9.0f, -9.0f, 9.0f, 9.0f);
    LevelRaster::dumpLocation(first->getLocation());

    auto second = std::make_unique<LevelObject>(raster.get(), 2);
    second->setCollisionLayer(2);
    second->placeAtField(1.0f, 0.0f);
    second->getCollisionInfo()->addLine(-9.0f, -9.0f, 9.0f, 9.0f);

    const Location where = first->getLocation();
    const LevelSubRaster::Field* own =
        where.subRaster != nullptr ? where.subRaster->getField(where.subRasterFieldX, where.subRasterFieldY) : nullptr;
    report(String("Number of objects: ") + static_cast<int>(sizeOf(own)));
    report(String("Number of right objects: ") + static_cast<int>(sizeOf(first->getNeighbourField(1, 0))));
    report(String("Number of collisions: ") + static_cast<int>(first->checkCollisions(true, false).size()));
    raster->dumpOrigin();
    report("Done");

    // The objects were built with a pointer to the raster, so they go before it.
    second.reset();
    first.reset();
    raster.reset();
}

GameFunctionTests::~GameFunctionTests() = default;

} // namespace zel

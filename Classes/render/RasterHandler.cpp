/*
 * Keeps rasters by name in one lazily created registry. The static methods screen out empty names
 * and forward to that instance, whose map owns the Raster objects. Callers receive plain pointers
 * that hold until the name is registered again or the registry is cleared.
 */
#include "render/RasterHandler.h"

#include "render/Raster.h"

namespace zel {

RasterHandler* RasterHandler::instance = nullptr;

RasterHandler::RasterHandler() = default;

RasterHandler::~RasterHandler()
{
    clearRasters();
    // Only the shared instance resets the pointer, so destroying a separately built handler leaves
    // the registry in place; after a reset the next static call creates a new one.
    if (instance == this)
        instance = nullptr;
}

RasterHandler* RasterHandler::getInstance()
{
    if (instance == nullptr)
        instance = new RasterHandler();
    return instance;
}

Raster* RasterHandler::addRaster(const String& name, float layoutWidth, float layoutHeight, float screenWidth,
                                 float screenHeight, int flags)
{
    if (name.isEmpty())
        return nullptr;
    return getInstance()->createRaster(name, layoutWidth, layoutHeight, screenWidth, screenHeight, flags);
}

// Null stands for an unknown name as well as an empty one.
Raster* RasterHandler::getRaster(const String& name)
{
    if (name.isEmpty())
        return nullptr;
    return getInstance()->lookupRaster(name);
}

void RasterHandler::unloadAll()
{
    getInstance()->clearRasters();
}

Raster* RasterHandler::createRaster(const String& name, float layoutWidth, float layoutHeight, float screenWidth,
                                    float screenHeight, int flags)
{
    Raster* raster = new Raster(layoutWidth, layoutHeight, screenWidth, screenHeight, flags);
    // The reference is the map's own slot. A new name gets a null slot, for which delete does
    // nothing; a known name has its old raster deleted before the slot is overwritten.
    Raster*& entry = rasters[name];
    delete entry;
    entry = raster;
    return raster;
}

Raster* RasterHandler::lookupRaster(const String& name) const
{
    const auto found = rasters.find(name);
    return found != rasters.end() ? found->second : nullptr;
}

void RasterHandler::clearRasters()
{
    for (auto& entry : rasters) {
        delete entry.second;
        entry.second = nullptr;
    }
    rasters.clear();
}

} // namespace zel

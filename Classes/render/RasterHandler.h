#pragma once

#include <map>

#include "foundation/String.h"

namespace zel {

class Raster;

// The registry of named rasters. It owns what it registers: registering a name
// again deletes the raster that held it, so pointers to it go stale.
class RasterHandler {
public:
    RasterHandler();
    RasterHandler(const RasterHandler&) = delete;
    RasterHandler& operator=(const RasterHandler&) = delete;
    virtual ~RasterHandler();

    // An empty name gives null and creates nothing.
    static Raster* addRaster(const String& name, float layoutWidth, float layoutHeight, float screenWidth,
                             float screenHeight, int flags);
    static Raster* getRaster(const String& name);
    static void unloadAll();

    Raster* createRaster(const String& name, float layoutWidth, float layoutHeight, float screenWidth,
                         float screenHeight, int flags);
    Raster* lookupRaster(const String& name) const;
    void clearRasters();

private:
    static RasterHandler* getInstance();

    std::map<String, Raster*> rasters;

    static RasterHandler* instance;
};

} // namespace zel

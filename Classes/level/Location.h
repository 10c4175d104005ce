#pragma once

#include <cstdint>

namespace zel {

class LevelRaster;
class LevelSubRaster;

// One point of a level: its pixel, the field it falls in, that field's
// sub-raster and the field's place inside it. Every conversion floors, so
// pixel -1 lies in field -1, which is the last field of sub-raster -1.
// A snapshot: when the grid is cleared or trimmed, `subRaster` may name a
// block that went back to the raster's pool.
struct Location {
    float globalPixelPositionX = 0.0f;
    float globalPixelPositionY = 0.0f;
    float globalFieldPositionX = 0.0f;
    float globalFieldPositionY = 0.0f;
    LevelRaster* mainRaster = nullptr;
    std::int32_t mainSubRasterX = 0;
    std::int32_t mainSubRasterY = 0;
    LevelSubRaster* subRaster = nullptr;
    std::int32_t subRasterFieldX = 0;
    std::int32_t subRasterFieldY = 0;

    Location() = default;
    // With create, the sub-raster is made when missing.
    Location(LevelRaster* raster, float px, float py, bool create);

    // The pixel `fieldsX` and `fieldsY` fields away from base, never creating.
    static Location fromField(LevelRaster* raster, const Location& base, float fieldsX, float fieldsY);
};

} // namespace zel

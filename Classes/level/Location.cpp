/*
 * Both ways to get a location leave the arithmetic to the raster, which fills in the object passed
 * by reference.
 */
#include "level/Location.h"

#include "level/LevelRaster.h"

namespace zel {

Location::Location(LevelRaster* raster, float px, float py, bool create)
{
    raster->computeLocation(*this, px, py, create);
}

Location Location::fromField(LevelRaster* raster, const Location& base, float fieldsX, float fieldsY)
{
    Location out;
    raster->offsetLocation(out, base, fieldsX, fieldsY);
    return out;
}

} // namespace zel

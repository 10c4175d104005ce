/*
 * Hands the raster to the base figure; an update changes nothing.
 */
#include "figures/GameFigureSimple.h"

namespace zel {

GameFigureSimple::GameFigureSimple(LevelRaster* raster) : GameFigure(raster)
{
}

GameFigureSimple::~GameFigureSimple() = default;

void GameFigureSimple::update()
{
}

} // namespace zel

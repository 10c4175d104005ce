#pragma once

#include "level/GameFigure.h"

namespace zel {

// The plainest figure: one that can stand on a raster, be drawn, hit and
// hurt, but never moves by itself. Its user moves it through its level object.
class GameFigureSimple : public GameFigure {
public:
    explicit GameFigureSimple(LevelRaster* raster);
    ~GameFigureSimple() override;

    void update() override;
};

} // namespace zel

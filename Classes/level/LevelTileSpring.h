#pragma once

#include <string>

#include "level/LevelTile.h"
#include "platform/Timer.h"

namespace zel {

// A tile that squashes towards its bottom edge within 40 ms of a touch and
// springs back within the next 80 ms. The bounce is the figures' business:
// they read the tile's property bits.
class LevelTileSpring : public LevelTile {
public:
    LevelTileSpring(LevelRaster* raster, const std::string& imageName, int properties, bool multiplePlacements);
    ~LevelTileSpring() override;

    Image* getImage() override;
    // Starts the animation when it is not running.
    void onCollisionWithFigure(GameFigure* figure, bool active) override;
    void onCollisionWithTile(LevelTile* tile, bool active) override;

    // 0 idle, 1 compressing, 2 releasing, as the last image query set it.
    virtual int getPhase();

private:
    // Sets the image's vertical scale and the rows of its picture it shows.
    void squash(float scaleY);

    Timer animationTimer;
    int phase = 0;
    // The picture's quad; the squash keeps its bottom edge in place.
    float quadHeight = 0.0f;
};

} // namespace zel

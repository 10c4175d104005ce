#pragma once

namespace zel {

// A set of particles, each standing on the raster through a level object.
class LevelParticles {
public:
    virtual ~LevelParticles() = default;

    // The particle the next drawing step prepares.
    virtual void selectParticle(int index) = 0;
};

} // namespace zel

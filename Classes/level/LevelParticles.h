#pragma once

namespace zel {

class Image;

// A set of particles, each standing on the raster through a level object.
class LevelParticles {
public:
    virtual ~LevelParticles() = default;

    // The particle the next drawing step prepares.
    virtual void selectParticle(int index) = 0;
    // Readies the shared image for drawing one particle at its age.
    virtual void prepareParticle(int index) = 0;
    virtual Image* getImage() = 0;
};

} // namespace zel

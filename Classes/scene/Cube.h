#pragma once

#include "scene/Mesh.h"

namespace zel {

// A cube from -1 to 1 on every axis over eight shared corners, so its
// smooth normals point diagonally away from the centre.
class Cube : public Mesh {
public:
    Cube();
    ~Cube() override;
};

} // namespace zel

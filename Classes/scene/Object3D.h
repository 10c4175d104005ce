#pragma once

#include "render/Pivot.h"

namespace zel {

// A pivot the world can choose for its drawing passes: shadow casters,
// shadow receivers, and everything else. The mesh family passes the three
// flags on to its sub-meshes when asked to; the base keeps them to itself.
class Object3D : public Pivot {
public:
    Object3D() = default;
    ~Object3D() override;

    void render() override = 0;
    virtual void setCastsShadow(bool value, bool recursive);
    virtual void setReceivesShadow(bool value, bool recursive);
    virtual void setUseNormals(bool value, bool recursive);
    // The full draw; the base draws through render.
    virtual void draw(bool recursive);
    // Positions (and normals) only, for the shadow map; the base draws nothing.
    virtual void drawGeometry(bool recursive, bool keepCulling);

    bool getCastsShadow() const { return castsShadow; }
    bool getReceivesShadow() const { return receivesShadow; }
    bool getUseNormals() const { return useNormals; }

protected:
    bool castsShadow = true;
    bool receivesShadow = false;
    bool useNormals = true;
};

} // namespace zel

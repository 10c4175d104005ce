#pragma once

#include "render/Draw3DObject.h"

namespace zel {

class Vertex;

// A 3-D object with a position, a scale and a rotation in degrees, applied to
// the current OpenGL matrix as T * Rz * Ry * Rx * S.
class Pivot : public Draw3DObject {
public:
    Pivot() = default;
    ~Pivot() override;

    void setPosition(float x, float y, float z);
    void setPosition(const Vertex& position);
    void setScale(float x, float y, float z);
    void setRotation(float x, float y, float z);
    float getX() const { return positionX; }
    float getY() const { return positionY; }
    float getZ() const { return positionZ; }
    float getScaleX() const { return scaleX; }
    float getScaleY() const { return scaleY; }
    float getScaleZ() const { return scaleZ; }
    float getRotationX() const { return rotationX; }
    float getRotationY() const { return rotationY; }
    float getRotationZ() const { return rotationZ; }
    void setUserPointer(void* pointer) { userPointer = pointer; }
    void* getUserPointer() const { return userPointer; }

    // Both act on the matrix that is current; neither selects a mode.
    void applyTransform(bool scale, bool translate) const;
    // A scale component of 0 is the caller's to avoid: it divides by it.
    void applyInverseTransform(bool scale, bool translate) const;

protected:
    // The view of a camera or light: the model-view matrix, reset, times the
    // inverse of the full transform.
    void loadInverseAsView() const;

    void* userPointer = nullptr;
    float positionX = 0.0f;
    float positionY = 0.0f;
    float positionZ = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float scaleZ = 1.0f;
    float rotationX = 0.0f;
    float rotationY = 0.0f;
    float rotationZ = 0.0f;
};

} // namespace zel

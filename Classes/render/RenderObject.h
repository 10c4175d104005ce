#pragma once

namespace zel {

// Anything drawn with the current canvas state. Derived classes are deleted
// through this base too, so the destructor is virtual.
class RenderObject {
public:
    RenderObject() = default;
    virtual ~RenderObject();

    virtual void render() = 0;
};

} // namespace zel

#pragma once

namespace zel {

// Anything stepped once per frame: the scheduler's tasks, the main loop, the
// state machine. Derived classes are deleted through this base.
class UpdateObject {
public:
    UpdateObject() = default;
    virtual ~UpdateObject();

    virtual void update() = 0;

protected:
    // Carried by every frame object and zero from construction; nothing gives it a meaning.
    int updateTag = 0;
};

} // namespace zel

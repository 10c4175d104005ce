#pragma once

#include "widgets/Controller.h"

namespace zel {

// Keyboard only: the shared button keys and the arrows as axes X and Y.
class ControllerCursorKeys : public Controller {
public:
    ControllerCursorKeys() = default;
    ~ControllerCursorKeys() override;

    float getButtonA() override;
    float getButtonB() override;
    float getButtonC() override;
    float getButtonD() override;
    float getAxisX() override;
    float getAxisY() override;
    float getAxisZ() override;
    float getPointerX() override;
    float getPointerY() override;
};

} // namespace zel

#pragma once

#include "foundation/String.h"
#include "render/UpdateAndRenderObject.h"
#include "widgets/Controller.h"

namespace zel {

class Image;

// An on-screen direction pad with a knob that follows the touch within a
// radius; the knob's offset from the centre, divided by the radius, gives the
// axes. A fixed pad stays put and is always drawn; a floating one moves to
// where a grip begins and is drawn only while gripped. Without a grip the
// arrow keys steer. Its owner updates and draws it.
class ControllerDPad : public Controller, public UpdateAndRenderObject {
public:
    ControllerDPad(float radius, bool fixed, float centreX, float centreY);
    ~ControllerDPad() override;

    ControllerDPad(const ControllerDPad&) = delete;
    ControllerDPad& operator=(const ControllerDPad&) = delete;

    float getButtonA() override;
    float getButtonB() override;
    float getButtonC() override;
    float getButtonD() override;
    float getAxisX() override;
    float getAxisY() override;
    float getAxisZ() override;
    float getPointerX() override;
    float getPointerY() override;
    // Not owned; placed centred on the centre at once.
    virtual void setPadImage(Image* image);
    // Owned; placed the same way.
    virtual void setPadImage(const String& imageName);
    // Not owned; placed on the next accepted touch.
    virtual void setKnobImage(Image* image);
    virtual void setKnobImage(const String& imageName);
    virtual void setReach(float wideReach, float narrowReach);
    void update() override;
    void render() override;
    // Offers one pointer to the pad; true when the pad took it.
    virtual bool handleTouch(int pointer, bool continuing, bool nearLast);

private:
    void replacePadImage(Image* image, bool owned);
    void replaceKnobImage(Image* image, bool owned);

    float radius;
    bool fixed;
    float centreX;
    float centreY;
    Image* padImage = nullptr;
    bool ownsPadImage = false;
    Image* knobImage = nullptr;
    bool ownsKnobImage = false;
    bool active = false;
    float knobX = 0.0f;
    float knobY = 0.0f;
    float wideReach = 250.0f;
    float narrowReach = 25.0f;
    float lastX = 0.0f;
    float lastY = 0.0f;
    bool wasActive = false;
};

} // namespace zel

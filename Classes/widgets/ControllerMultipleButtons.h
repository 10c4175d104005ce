#pragma once

#include <cstdint>
#include <vector>

#include "foundation/String.h"
#include "render/ImageMerger.h"
#include "render/UpdateAndRenderObject.h"
#include "widgets/Controller.h"

namespace zel {

class Image;

// On-screen buttons addressed by a small id, each drawn as an image (another
// while pressed) placed relative to an edge or the middle of the screen, and
// pressed by the pointer inside the image's rectangle widened by margins or by
// a key mapped to its id. Ids 1 to 4 answer the buttons, 5/6, 7/8 and 9/10
// the three axes. Its owner updates and draws it.
class ControllerMultipleButtons : public Controller, public UpdateAndRenderObject {
public:
    struct Button {
        Image* image = nullptr;
        Image* pressedImage = nullptr;
        std::int32_t pressed = 0;
        float marginLeft = 0.0f;
        float marginRight = 0.0f;
        float marginTop = 0.0f;
        float marginBottom = 0.0f;
        bool visible = true;
    };

    // Anchor bits of the button origin and handle.
    enum Anchor {
        ANCHOR_TOP = 0x001,
        ANCHOR_VCENTER = 0x002,
        ANCHOR_BOTTOM = 0x004,
        ANCHOR_LEFT = 0x010,
        ANCHOR_HCENTER = 0x020,
        ANCHOR_RIGHT = 0x040,
        ANCHOR_CENTER = 0x100,
    };

    // Ids come from menu scripts; one past this would let a single line
    // allocate millions of records, so larger ids are refused.
    static constexpr int maxButtonId = 255;

    ControllerMultipleButtons();
    ~ControllerMultipleButtons() override;

    ControllerMultipleButtons(const ControllerMultipleButtons&) = delete;
    ControllerMultipleButtons& operator=(const ControllerMultipleButtons&) = delete;

    float getButtonA() override;
    float getButtonB() override;
    float getButtonC() override;
    float getButtonD() override;
    float getAxisX() override;
    float getAxisY() override;
    float getAxisZ() override;
    float getPointerX() override;
    float getPointerY() override;
    void update() override;
    void render() override;
    // The images stay the caller's.
    virtual void setButtonImages(Image* image, Image* pressedImage, int id);
    virtual void addButton(float x, float y, const String& image, const String& pressedImage, int id);
    virtual void setButtonMargins(int id, float left, float right, float top, float bottom);
    virtual void addKey(int key, int id);
    virtual void showButton(int id);
    virtual void hideButton(int id);
    virtual bool isButtonDown(int id);
    virtual void setButtonOrigin(int flags);
    virtual void setButtonHandle(int flags);
    virtual int getButtonCount();
    // Unchecked; valid until the list grows.
    virtual Button* getButton(int index);
    virtual void setButton(Button button, int id);

private:
    // The record of id, appending defaults up to it; null (and a log line)
    // for an id outside 0 to maxButtonId.
    Button* record(int id, const char* operation);
    Image* placedImage(float bx, float by, const String& name);

    std::vector<Button> buttons;
    std::vector<std::int32_t> keys;
    std::vector<std::int32_t> keyButtonIds;
    std::vector<Image*> ownedImages;
    ImageMerger merger;
    std::int32_t originFlags = 0;
    std::int32_t handleFlags = 0;
};

} // namespace zel

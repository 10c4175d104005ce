/*
 * Turns touches and mapped keys into pressed states of on-screen buttons, and answers the
 * controller queries from those states. Images, margins and keys are attached to records by id;
 * update() then works out which records are pressed, and the getters and render() read the result
 * through isButtonDown(). update() therefore has to run before them in a frame, or they see the
 * previous input. Calls that change a record reach it through record(), which grows the list on
 * demand; the list never shrinks, so an id stored once stays a valid index.
 */
#include "widgets/ControllerMultipleButtons.h"

#include "foundation/Log.h"
#include "platform/Keyboard.h"
#include "platform/Mouse.h"
#include "platform/Window.h"
#include "platform/WindowCanvas.h"
#include "render/Image.h"

namespace zel {

namespace {

float axis(bool negative, bool positive)
{
    return (negative ? -1.0f : 0.0f) + (positive ? 1.0f : 0.0f);
}

} // namespace

ControllerMultipleButtons::ControllerMultipleButtons() = default;

// The merger goes after the images and the lists after the merger, by the
// order of the members.
ControllerMultipleButtons::~ControllerMultipleButtons()
{
    // Only images made by placedImage() are in this list; those handed to setButtonImages() by a
    // caller are not, and so are not deleted.
    for (Image* image : ownedImages)
        delete image;
    ownedImages.clear();
    merger.clear();
}

float ControllerMultipleButtons::getButtonA()
{
    return isButtonDown(1) ? 1.0f : 0.0f;
}

float ControllerMultipleButtons::getButtonB()
{
    return isButtonDown(2) ? 1.0f : 0.0f;
}

float ControllerMultipleButtons::getButtonC()
{
    return isButtonDown(3) ? 1.0f : 0.0f;
}

float ControllerMultipleButtons::getButtonD()
{
    return isButtonDown(4) ? 1.0f : 0.0f;
}

float ControllerMultipleButtons::getAxisX()
{
    return axis(isButtonDown(5), isButtonDown(6));
}

float ControllerMultipleButtons::getAxisY()
{
    return axis(isButtonDown(7), isButtonDown(8));
}

float ControllerMultipleButtons::getAxisZ()
{
    return axis(isButtonDown(9), isButtonDown(10));
}

float ControllerMultipleButtons::getPointerX()
{
    return static_cast<float>(Mouse::getX());
}

float ControllerMultipleButtons::getPointerY()
{
    return static_cast<float>(Mouse::getY());
}

void ControllerMultipleButtons::update()
{
    // The state is rebuilt from nothing on every update, so a release needs no event of its own.
    for (Button& button : buttons)
        button.pressed = 0;

    // The result is used as the number of pointers down, and 0 skips the touch loop.
    const int pointers = Mouse::isPressed();
    for (int p = 0; p < pointers; ++p) {
        const float tx = static_cast<float>(Mouse::getTouchX(p));
        const float ty = static_cast<float>(Mouse::getTouchY(p));
        for (Button& button : buttons) {
            // Without an image there is no rectangle to hit. The key loop below has no such test,
            // so a button without an image can still be pressed by key.
            if (button.image == nullptr || !button.visible)
                continue;
            const float x = button.image->getX();
            const float y = button.image->getY();
            const float w = static_cast<float>(button.image->getWidth());
            const float h = static_cast<float>(button.image->getHeight());
            // Edges count as inside: an image at x 100, 50 wide, with side margins of 10 takes
            // touches from 90 to 160. The search goes on after a hit, so one touch presses every
            // overlapping button.
            if (tx >= x - button.marginLeft && tx <= x + w + button.marginRight && ty >= y - button.marginTop &&
                ty <= y + h + button.marginBottom)
                button.pressed = 1;
        }
    }

    for (std::size_t k = 0; k < keys.size(); ++k) {
        // The index needs no check because addKey() creates the record before it stores the id.
        Button& button = buttons[static_cast<std::size_t>(keyButtonIds[k])];
        if (Keyboard::isKeyDown(keys[k]) && button.visible)
            button.pressed = 1;
    }
}

void ControllerMultipleButtons::render()
{
    // The merger is refilled on each call, so last frame's images must go first or they would be
    // drawn again.
    merger.clear();
    for (std::size_t id = 0; id < buttons.size(); ++id) {
        Button& button = buttons[id];
        if (button.image == nullptr || !button.visible)
            continue;
        if (isButtonDown(static_cast<int>(id))) {
            if (button.pressedImage != nullptr)
                merger.addImage(button.pressedImage);
        } else {
            merger.addImage(button.image);
        }
    }
    merger.render();
}

void ControllerMultipleButtons::setButtonImages(Image* image, Image* pressedImage, int id)
{
    Button* button = record(id, "setButtonImages");
    if (button == nullptr)
        return;
    button->image = image;
    button->pressedImage = pressedImage;
    // A button with new images starts released and stays so until the next update(); its margins
    // and visibility are kept.
    button->pressed = 0;
}

void ControllerMultipleButtons::addButton(float x, float y, const String& image, const String& pressedImage, int id)
{
    // Refused before the images are made, so a bad line costs nothing.
    if (record(id, "addButton") == nullptr)
        return;

    // Without a current window, size and offset count as 0.
    const Window* window = Window::getCurrent();
    const float width = window ? static_cast<float>(window->getWidth()) : 0.0f;
    const float height = window ? static_cast<float>(window->getHeight()) : 0.0f;
    const WindowCanvas* canvas = window ? window->getWindowCanvas() : nullptr;
    // The offset counts whether it is switched on or not.
    const float ox = canvas ? canvas->getGlobalOffsetX() : 0.0f;
    const float oy = canvas ? canvas->getGlobalOffsetY() : 0.0f;

    // With a width of 800, an offset of 50 and x = 20, left gives 20 - 50 = -30, centre 400 + 20 =
    // 420 and right 800 + 50 - 20 = 830, so x runs inwards from the right edge. Left wins when
    // several bits are set; with none, x is used as it is.
    float bx = x;
    if (originFlags & ANCHOR_LEFT)
        bx = x - ox;
    else if (originFlags & (ANCHOR_HCENTER | ANCHOR_CENTER))
        bx = 0.5f * width + x;
    else if (originFlags & ANCHOR_RIGHT)
        bx = width + ox - x;

    // The same rules vertically, with top tested first. ANCHOR_CENTER is tested for both axes, so
    // that one bit centres both.
    float by = y;
    if (originFlags & ANCHOR_TOP)
        by = y - oy;
    else if (originFlags & (ANCHOR_VCENTER | ANCHOR_CENTER))
        by = 0.5f * height + y;
    else if (originFlags & ANCHOR_BOTTOM)
        by = height + oy - y;

    Image* normal = placedImage(bx, by, image);
    Image* pressed = placedImage(bx, by, pressedImage);
    setButtonImages(normal, pressed, id);
}

Image* ControllerMultipleButtons::placedImage(float bx, float by, const String& name)
{
    Image* image = imageByName(name);
    // The image stays here until the destructor, even if the button is given other images later.
    ownedImages.push_back(image);

    const float w = static_cast<float>(image->getWidth());
    const float h = static_cast<float>(image->getHeight());
    // The handle picks the point of the image that lands on (bx, by). It is worked out from each
    // image's own size, so a normal and a pressed image of different sizes still share that point.
    float cx = 0.0f;
    if (handleFlags & ANCHOR_LEFT)
        cx = 0.0f;
    else if (handleFlags & (ANCHOR_HCENTER | ANCHOR_CENTER))
        cx = 0.5f * w;
    else if (handleFlags & ANCHOR_RIGHT)
        cx = w;
    float cy = 0.0f;
    if (handleFlags & ANCHOR_TOP)
        cy = 0.0f;
    else if (handleFlags & (ANCHOR_VCENTER | ANCHOR_CENTER))
        cy = 0.5f * h;
    else if (handleFlags & ANCHOR_BOTTOM)
        cy = h;

    // A right handle on an image 64 wide with bx = 830 puts its left edge at 766.
    image->setPosition(bx - cx, by - cy);
    return image;
}

void ControllerMultipleButtons::setButtonMargins(int id, float left, float right, float top, float bottom)
{
    Button* button = record(id, "setButtonMargins");
    if (button == nullptr)
        return;
    button->marginLeft = left;
    button->marginRight = right;
    button->marginTop = top;
    button->marginBottom = bottom;
}

void ControllerMultipleButtons::addKey(int key, int id)
{
    if (record(id, "addKey") == nullptr)
        return;
    // Both lists grow together, so entry k of one belongs to entry k of the other. Several keys
    // may share one id.
    keys.push_back(key);
    keyButtonIds.push_back(id);
}

void ControllerMultipleButtons::showButton(int id)
{
    if (Button* button = record(id, "showButton"))
        button->visible = true;
}

void ControllerMultipleButtons::hideButton(int id)
{
    if (Button* button = record(id, "hideButton"))
        button->visible = false;
}

bool ControllerMultipleButtons::isButtonDown(int id)
{
    // As unsigned, -1 becomes a huge number, so one comparison refuses negative ids too. Unlike
    // record(), this neither logs nor adds a record, so the getters may ask for ids that were
    // never set up.
    if (static_cast<unsigned int>(id) >= buttons.size())
        return false;
    const Button& button = buttons[static_cast<std::size_t>(id)];
    return button.pressed != 0 && button.visible;
}

void ControllerMultipleButtons::setButtonOrigin(int flags)
{
    // Read when addButton() runs; buttons already placed do not move.
    originFlags = flags;
}

void ControllerMultipleButtons::setButtonHandle(int flags)
{
    handleFlags = flags;
}

int ControllerMultipleButtons::getButtonCount()
{
    return static_cast<int>(buttons.size());
}

ControllerMultipleButtons::Button* ControllerMultipleButtons::getButton(int index)
{
    return &buttons[static_cast<std::size_t>(index)];
}

// The button comes by value because record() may reallocate the list, which would leave a
// reference to one of its own elements dangling.
void ControllerMultipleButtons::setButton(Button button, int id)
{
    if (Button* target = record(id, "setButton"))
        *target = button;
}

ControllerMultipleButtons::Button* ControllerMultipleButtons::record(int id, const char* operation)
{
    if (id < 0 || id > maxButtonId) {
        Log::log("Controller", String(operation) + ": button id " + id + " is outside 0 to " + maxButtonId +
                                   ", ignored", 3);
        return nullptr;
    }
    // With 3 records, id 5 grows the list to 6 and leaves 3 and 4 as defaults without an image.
    // Growing can move the records, which invalidates pointers from getButton().
    if (buttons.size() <= static_cast<std::size_t>(id))
        buttons.resize(static_cast<std::size_t>(id) + 1);
    return &buttons[static_cast<std::size_t>(id)];
}

} // namespace zel

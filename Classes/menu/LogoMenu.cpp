/*
 * Shows one picture over a black fill, faded with the state's alpha. The first entry registers the
 * menu as a scheduler task, loads the picture and works out its position and scale once; render
 * then only refreshes the alpha and draws. Without a usable picture the menu still runs and shows
 * just the fill. Entering and leaving ask the image registry to unload unused textures, and the
 * other state callbacks are empty.
 */
#include "menu/LogoMenu.h"

#include <cstdint>

#include "foundation/Log.h"
#include "loop/HighLevelScheduler.h"
#include "platform/Window.h"
#include "render/Bitmap.h"
#include "render/Canvas.h"
#include "render/Image.h"
#include "render/ImageHandler.h"

namespace zel {

LogoMenu::LogoMenu(const std::string& name, const std::string& logoFile, float sizeFactor)
    : Menu(String(name.c_str()), true), logoFile(logoFile.c_str()), sizeFactor(sizeFactor)
{
}

LogoMenu::~LogoMenu()
{
    delete logoImage;
}

void LogoMenu::setOverwriteDims(float width, float height)
{
    // The flag, not the sizes, makes placeLogo use this box, so even a box of 0 by 0 replaces the
    // window's size. It also turns off the truncation of the centre to whole pixels.
    overwriteDims = true;
    overwriteWidth = width;
    overwriteHeight = height;
}

void LogoMenu::update() {}

void LogoMenu::reset() {}

void LogoMenu::onEntered() {}

void LogoMenu::onLeaving() {}

void LogoMenu::onPause() {}

void LogoMenu::onContinue() {}

void LogoMenu::onEvent(Widget*, int) {}

bool LogoMenu::query()
{
    return false;
}

void LogoMenu::onEnter()
{
    ImageHandler::getInstance()->unloadUnusedTextures();
}

void LogoMenu::onLeave()
{
    ImageHandler::getInstance()->unloadUnusedTextures();
}

// The registry registers a bitmap for any name it is asked to load, readable
// or not, so an unreadable file shows only in the bitmap's error.
bool LogoMenu::loadLogo(const String& fileName)
{
    ImageHandler* registry = ImageHandler::getInstance();
    registry->loadBitmap(fileName, 1, 0, 1.0f);
    logoImage = registry->getImage(fileName);
    if (logoImage && logoImage->hasBitmap() && !logoImage->getBitmap()->hasError())
        return true;
    // The menu owns the image it was given, so a failed one is deleted here. Clearing the pointer
    // keeps render and the destructor away from it and lets the next attempt start afresh.
    delete logoImage;
    logoImage = nullptr;
    return false;
}

void LogoMenu::onFirstEnter()
{
    // This comes before the checks on the logo, because a menu without a picture still has to be
    // updated and drawn.
    HighLevelScheduler* scheduler = HighLevelScheduler::getInstance();
    UpdateAndRenderObject* task = this;
    scheduler->addTask(task, this);
    scheduler->setTaskPriority(task, 2);
    scheduler->setTaskName(task, getName());

    if (logoFile.isEmpty())
        return;
    if (!loadLogo(logoFile) && !loadLogo(String("Bitmaps/") + logoFile)) {
        Log::log("LogoMenu", String("Logo file ") + logoFile + " not found", 3);
        return;
    }
    logoImage->addFlags(Image::FLAG_BLEND);
    logoImage->addFlags(Image::FLAG_SCALE);
    logoImage->addFlags(Image::FLAG_LINEAR);
    logoImage->addFlags(Image::FLAG_COLORS);
    placeLogo();
}

LogoMenu::Placement LogoMenu::place(float boxWidth, float boxHeight, bool wholePixels, int imageWidth,
                                    int imageHeight, float sizeFactor)
{
    Placement placement;
    if (wholePixels) {
        // The division is done in integers: a window 1025 wide gives 512, not 512.5.
        placement.x = static_cast<float>(static_cast<int>(boxWidth) / 2);
        placement.y = static_cast<float>(static_cast<int>(boxHeight) / 2);
    } else {
        placement.x = 0.5f * boxWidth;
        placement.y = 0.5f * boxHeight;
    }
    // A picture without pixels has nothing to fit; its scale would be infinite.
    if (imageWidth <= 0 || imageHeight <= 0)
        return placement;
    const float sx = boxWidth / static_cast<float>(imageWidth) * sizeFactor;
    const float sy = boxHeight / static_cast<float>(imageHeight) * sizeFactor;
    placement.scaled = true;
    // The smaller scale keeps the whole picture inside the box at factor 1. A 512 x 256 picture in
    // a 1024 x 768 box has sx 2 and sy 3, so it gets 2 and is drawn 1024 x 512.
    placement.scale = sy > sx ? sx : sy;
    return placement;
}

void LogoMenu::placeLogo()
{
    float boxWidth = overwriteWidth;
    float boxHeight = overwriteHeight;
    if (overwriteDims) {
        Log::log("LogoMenu", "overwriteDims enabled", 5);
    } else {
        Window* window = Window::getCurrent();
        if (!window) {
            Log::log("LogoMenu", "No window exists", 2);
            return;
        }
        boxWidth = static_cast<float>(window->getWidth());
        boxHeight = static_cast<float>(window->getHeight());
    }
    const Placement placement =
        place(boxWidth, boxHeight, !overwriteDims, logoImage->getWidth(), logoImage->getHeight(), sizeFactor);
    logoImage->centerHandle(Image::HANDLE_POSITION);
    logoImage->setPosition(placement.x, placement.y);
    logoImage->centerHandle(Image::HANDLE_ROTATION);
    logoImage->centerHandle(Image::HANDLE_SCALE);
    if (placement.scaled)
        logoImage->setScale(placement.scale, placement.scale);
}

void LogoMenu::render()
{
    Window* window = Window::getCurrent();
    if (!window) {
        Log::log("LogoMenu", "No window exists", 2);
        return;
    }
    Canvas* canvas = window->getCanvas();
    if (!canvas)
        return;
    // The alpha becomes the top byte and the colour bits stay 0, so 128 gives 0x80000000, a half
    // transparent black.
    canvas->fill(static_cast<std::uint32_t>(getAlpha255()) << 24);
    if (logoImage && logoImage->hasBitmap()) {
        logoImage->setAlpha(getAlpha(), 0);
        canvas->drawObject(logoImage);
    }
}

} // namespace zel

#include "render/ImageHandler.h"

namespace zel {

ImageHandler* ImageHandler::instance = nullptr;

ImageHandler::ImageHandler() = default;

ImageHandler::~ImageHandler()
{
    if (instance == this)
        instance = nullptr;
}

ImageHandler* ImageHandler::getInstance()
{
    if (instance == nullptr)
        instance = new ImageHandler();
    return instance;
}

int ImageHandler::getSystemMemoryUsage() const
{
    return systemMemoryUsage;
}

int ImageHandler::getGraphicsMemoryUsage() const
{
    return graphicsMemoryUsage;
}

} // namespace zel

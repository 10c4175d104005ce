#include "visualization/RPHRandomFrames.h"

#include "render/Image.h"
#include "visualization/TexturedRect.h"

namespace zel {

RPHRandomFrames::~RPHRandomFrames() = default;

void RPHRandomFrames::prepare(VisualizationObject* object, float, float)
{
    TexturedRect* rect = dynamic_cast<TexturedRect*>(object);
    if (rect == nullptr || rect->getImage() == nullptr)
        return;
    const int frames = rect->getImage()->getFrameCount();
    // Without frames there is nothing to choose from; the closed range
    // (0, -1) would even answer -1.
    if (frames < 1)
        return;
    rect->setFrame(random.getInt(0, frames - 1));
}

} // namespace zel

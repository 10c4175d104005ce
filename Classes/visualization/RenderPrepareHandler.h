#pragma once

namespace zel {

class VisualizationObject;

// Called by a visualization object just before a layer takes its geometry,
// so the object can change for the frame it is drawn in.
class RenderPrepareHandler {
public:
    virtual ~RenderPrepareHandler();

    // x, y: the placement position the layer adds the object at.
    virtual void prepare(VisualizationObject* object, float x, float y) = 0;
};

} // namespace zel

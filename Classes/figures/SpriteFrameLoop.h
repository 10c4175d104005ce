#pragma once

#include <utility>
#include <vector>

#include "foundation/String.h"
#include "level/Sprite.h"
#include "platform/Timer.h"
#include "render/CollisionInfo.h"

namespace zel {

class Image;

// The sprite of a figure shown by one looping animation per state: a
// default image and any number of state images, all on one clock, so the
// frame is the count of 100 ms steps since the sprite was made and a state
// change does not restart the loop. Optionally the picture rolls like a
// wheel, turned by the figure's horizontal movement between two drawings.
class SpriteFrameLoop : public Sprite {
public:
    static constexpr unsigned frameStepMilliseconds = 100;

    // The image must already be registered by a loaded bitmap's index.
    explicit SpriteFrameLoop(const String& imageIdentifier);
    ~SpriteFrameLoop() override;

    CollisionInfo* getCollisionInfo() override;
    void render() override;
    void loadTextures() override;

    // Shown while the figure is in that state; the first one added for a
    // state wins. The sprite owns the image.
    void addStateImage(int state, const String& imageIdentifier);
    void setRotateWithMovement(bool enabled, float degreesPerPixel);
    void updateImage();

    Image* getCurrentImage() const { return currentImage; }
    Image* getDefaultImage() const { return defaultImage; }
    float getRotation() const { return rotation; }

private:
    static void prepare(Image* image);

    Image* defaultImage = nullptr;
    Image* currentImage = nullptr;
    Timer frameClock;
    CollisionInfo emptyCollisionInfo;
    float lastLocationX = 0.0f;
    bool rotateWithMovement = false;
    float degreesPerPixel = 0.0f;
    float rotation = 0.0f;
    std::vector<std::pair<int, Image*>> stateImages;
};

} // namespace zel

#pragma once

#include "foundation/String.h"
#include "level/Sprite.h"
#include "render/CollisionInfo.h"

namespace zel {

class Image;

// The sprite of a walking, jumping character: four images of one bitmap's
// index (prefix + "Walk", "Jump", "Turn", "Hurt"), one chosen with its frame
// from the figure's state, speed and state time, and mirrored to face the
// way the figure moves. Walk frames follow the state time, which the walking
// figures advance by the distance moved; turn frames follow the speed, so a
// figure that slows down and sets off the other way passes through them.
class SpriteCharacter : public Sprite {
public:
    static constexpr float turnSpeedLimit = 0.1f;
    static constexpr float turnFrameFactor = 10.0f;
    static constexpr float framesPerStateTime = 0.175f;

    SpriteCharacter(const String& bitmapFile, const String& imagePrefix);
    ~SpriteCharacter() override;

    CollisionInfo* getCollisionInfo() override;
    void render() override;
    void loadTextures() override;

    // Chooses the image and its frame from the figure as it is now.
    void updateImage();
    Image* getCurrentImage() const { return currentImage; }
    Image* getWalkImage() const { return walkImage; }
    Image* getJumpImage() const { return jumpImage; }
    Image* getTurnImage() const { return turnImage; }
    Image* getHurtImage() const { return hurtImage; }

    // The product of the factors formed in double precision and cut toward
    // zero; 0 for NaN, and held at the int range.
    static int frameIndex(float a, float b, float c = 1.0f);

private:
    Image* currentImage = nullptr;
    Image* walkImage = nullptr;
    Image* jumpImage = nullptr;
    Image* turnImage = nullptr;
    Image* hurtImage = nullptr;
    String bitmapFile;
    String imagePrefix;
    CollisionInfo emptyCollisionInfo;
};

} // namespace zel

#pragma once

#include <string>

#include "foundation/Random.h"
#include "level/LevelTile.h"
#include "platform/Timer.h"

namespace zel {

class Font;
class LevelParticles;

// A door of a platform level. It remembers the player figure that last
// touched it for 1.5 s (the visitor), shows a pair of hint texts above itself
// every 1.5 s while a visitor is there, tells whether the pointer is held
// down in a rectangle around it, and runs one of three particle effects. What
// using the door leads to is the game's; the game calls update each frame.
class LevelTileDoor : public LevelTile {
public:
    static constexpr std::uint32_t visitMilliseconds = 1500;

    LevelTileDoor(LevelRaster* raster, const std::string& imageName, int properties, bool multiplePlacements,
                  unsigned flags, float outlineSizeX, float outlineSizeY);
    ~LevelTileDoor() override;

    // A player figure becomes the visitor.
    void onCollisionWithFigure(GameFigure* figure, bool active) override;
    bool canCollideWithFigure(GameFigure* figure, bool active) override;

    // A second call replaces the first particle system.
    virtual void createParticles(const std::string& imageName, int count, bool additive);
    // 1 swirl, 2 rising drift, 3 Lissajous trail; anything else none.
    virtual void setParticleMode(int mode);
    virtual void update();
    // Reaches only particle systems made afterwards; not owned.
    virtual void setParticleTimer(Timer* timer);
    virtual GameFigure* getVisitor();
    virtual void clearVisitor();
    // The left button is held with the pointer strictly inside the rectangle,
    // in pixels relative to the door, while a visitor is there.
    virtual bool isPointerInside(float left, float top, float right, float bottom);
    virtual void setHintTexts(const String& text1, float offset1, const String& text2, float offset2, Font* font);

    // The pointer test itself: the pointer in window pixels against the view
    // and the door's level pixel.
    static bool pointerInRectangle(float left, float top, float right, float bottom, float pointerX, float pointerY,
                                   int windowWidth, int windowHeight, float viewX, float viewY, float doorX,
                                   float doorY);
    // An angle stepped on, wrapping past 360 (360 itself stays).
    static int stepPhase(int phase, int step);

    LevelParticles* getParticles() const { return particles; }
    int getPhaseA() const { return phaseA; }
    int getPhaseB() const { return phaseB; }

private:
    void showHints();
    void emitParticle();

    LevelParticles* particles = nullptr;
    Timer emitTimer;
    Timer hintTimer;
    Timer contactTimer;
    Timer* particleTimer = nullptr;
    int particleMode = 0;
    int phaseA = 0;
    int phaseB = 0;
    Random random;
    GameFigure* visitor = nullptr;
    Font* hintFont = nullptr;
    String hintText1;
    String hintText2;
    float hintOffset1 = 0.0f;
    float hintOffset2 = 0.0f;
};

} // namespace zel

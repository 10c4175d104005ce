#pragma once

#include "foundation/String.h"
#include "platform/Timer.h"

namespace zel {

class Font;
class GameFigure;
class LevelObject;
class LevelRaster;
class Text;

// A line of text shown inside a level, a hint or a score popping up: drawn
// by a level object on the raster, it fades in, stays, fades out and drifts
// at a constant velocity while it lives. The raster makes and owns these
// (LevelRaster::addText) and retires each once its update answers false.
class LevelText {
public:
    // Longer texts are cut to this many bytes.
    static constexpr int maxLength = 256;

    LevelText(LevelRaster* raster, Font* font, const String& text);
    virtual ~LevelText();

    LevelText(const LevelText&) = delete;
    LevelText& operator=(const LevelText&) = delete;

    virtual LevelObject* getLevelObject() const;
    virtual void setText(const String& text);
    virtual String getText() const;
    // 0 left, 1 centred, 2 right.
    virtual void setAlignment(int alignment);
    virtual void setPosition(float x, float y);
    virtual void setPositionToField(int fieldX, int fieldY, float offsetX, float offsetY);
    virtual void placeAt(LevelObject* object);
    virtual void placeAtFigure(GameFigure* figure);
    virtual void moveBy(float dx, float dy);
    virtual float getX() const;
    virtual float getY() const;
    virtual void setColor(unsigned argb);
    virtual void setRGB(unsigned rgb);
    virtual void setAlphaByte(int alpha);
    // Clamped to 0..1.
    virtual void setAlpha(float alpha);
    virtual void setZLayer(int layer);
    virtual bool isActive() const;
    // Fades and drifts by the text's age; false once its time is over.
    virtual bool update();
    // Seconds; a phase of 0 is skipped.
    virtual void setTimes(float fadeIn, float hold, float fadeOut);
    // Pixels per second.
    virtual void setVelocity(float vx, float vy);

private:
    Timer timer;
    LevelRaster* raster;
    LevelObject* levelObject = nullptr;
    Text* text = nullptr;
    Font* font;
    float lastTime = 0.0f;
    bool active = true;
    float fadeInTime = 0.5f;
    float holdTime = 3.0f;
    float fadeOutTime = 1.0f;
    float velocityX = 0.0f;
    float velocityY = 0.0f;
    bool cutLogged = false;
};

} // namespace zel

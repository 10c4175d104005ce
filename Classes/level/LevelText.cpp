/*
 * Ties a drawable text to a level object, which holds the position, and animates both by the
 * text's age. The constructor creates the two and the destructor deletes them. update turns the
 * timer's seconds into an alpha and a move; setTimes and setVelocity only store the values it
 * reads next, so they can change a text that is already showing.
 */
#include "level/LevelText.h"

#include "foundation/Log.h"
#include "level/GameFigure.h"
#include "level/LevelObject.h"
#include "widgets/Text.h"

namespace zel {

LevelText::LevelText(LevelRaster* levelRaster, Font* textFont, const String& initial)
    : raster(levelRaster), font(textFont)
{
    text = new Text(font, String(""));
    // Goes through setText, so that the length limit holds for the first text too.
    setText(initial);
    text->setAlignment(1);
    levelObject = new LevelObject(raster, 0);
    levelObject->setZLayer(4);
    levelObject->setDrawable(text);
}

LevelText::~LevelText()
{
    raster = nullptr;
    font = nullptr;
    delete text;
    text = nullptr;
    delete levelObject;
    levelObject = nullptr;
}

LevelObject* LevelText::getLevelObject() const
{
    return levelObject;
}

void LevelText::setText(const String& newText)
{
    if (newText.length() <= maxLength) {
        text->setText(newText);
        return;
    }
    // Logged once for each text object; later long texts are cut silently.
    if (!cutLogged) {
        Log::log("LevelText", String("Text cut to ") + maxLength + " bytes: " + newText.left(40), 3);
        cutLogged = true;
    }
    text->setText(newText.left(maxLength));
}

String LevelText::getText() const
{
    return text->getText();
}

void LevelText::setAlignment(int alignment)
{
    text->setAlignment(alignment);
}

void LevelText::setPosition(float x, float y)
{
    if (levelObject != nullptr)
        levelObject->setPosition(x, y);
}

void LevelText::setPositionToField(int fieldX, int fieldY, float offsetX, float offsetY)
{
    if (levelObject != nullptr)
        levelObject->setPositionAtField(fieldX, fieldY, offsetX, offsetY);
}

void LevelText::placeAt(LevelObject* object)
{
    if (levelObject != nullptr && object != nullptr)
        setPosition(object->getX(), object->getY());
}

void LevelText::placeAtFigure(GameFigure* figure)
{
    if (levelObject == nullptr || figure == nullptr)
        return;
    const LevelObject* standing = figure->getLevelObject();
    // A figure without a level object sends the text to position (0, 0), whereas a null figure
    // leaves it where it is.
    if (standing == nullptr) {
        setPosition(0.0f, 0.0f);
        return;
    }
    const Location location = standing->getLocation();
    setPosition(location.globalPixelPositionX, location.globalPixelPositionY);
}

void LevelText::moveBy(float dx, float dy)
{
    if (levelObject != nullptr)
        setPosition(getX() + dx, getY() + dy);
}

float LevelText::getX() const
{
    return levelObject->getX();
}

float LevelText::getY() const
{
    return levelObject->getY();
}

void LevelText::setColor(unsigned argb)
{
    if (text != nullptr)
        text->setColor(argb);
}

void LevelText::setRGB(unsigned rgb)
{
    if (text != nullptr)
        text->setRGB(rgb);
}

void LevelText::setAlphaByte(int alpha)
{
    if (text != nullptr)
        text->setAlphaByte(alpha);
}

void LevelText::setAlpha(float alpha)
{
    if (text == nullptr)
        return;
    if (alpha < 0.0f)
        alpha = 0.0f;
    else if (alpha > 1.0f)
        alpha = 1.0f;
    text->setAlpha(alpha);
}

void LevelText::setZLayer(int layer)
{
    if (levelObject != nullptr)
        levelObject->setZLayer(layer);
}

bool LevelText::isActive() const
{
    return active;
}

// With the default times 0.5, 3 and 1, alpha is 0.5 at 0.25 s, 1 from 0.5 s, 0.5 again at 4 s, and
// from 4.5 s the text is over. The strict comparisons keep a phase of 0 from being entered, so its
// length never becomes a divisor.
bool LevelText::update()
{
    if (timer.isPaused())
        timer.resume();
    const float t = timer.getSeconds();
    float alpha = 1.0f;
    if (t < fadeInTime) {
        alpha = t / fadeInTime;
    } else if (t < fadeInTime + holdTime) {
        alpha = 1.0f;
    } else if (t < fadeInTime + holdTime + fadeOutTime) {
        alpha = 1.0f - (t - fadeInTime - holdTime) / fadeOutTime;
    } else {
        setAlpha(0.0f);
        active = false;
        return false;
    }
    setAlpha(alpha);
    // Only the time since the last update counts: at 30 pixels per second, updates 0.5 s apart
    // move the text by 15 pixels. Adding to the current position preserves moves made in between.
    moveBy(velocityX * (t - lastTime), velocityY * (t - lastTime));
    lastTime = t;
    return true;
}

void LevelText::setTimes(float fadeIn, float hold, float fadeOut)
{
    fadeInTime = fadeIn;
    holdTime = hold;
    fadeOutTime = fadeOut;
}

void LevelText::setVelocity(float vx, float vy)
{
    velocityX = vx;
    velocityY = vy;
}

} // namespace zel

/*
 * Answers a figure's input queries from stored values and lets a derived controller try out a
 * move. checkMove puts the body at the target, collects the collisions there, puts the body back
 * and merges the type masks of what it met into one set of bits. The list stays stored until the
 * next real probe, so getCollisionFlags can be asked again.
 */
#include "figures/AIController.h"

#include "level/GameFigure.h"
#include "level/LevelObject.h"

namespace zel {

AIController::AIController(GameFigure* driven) : figure(driven)
{
}

AIController::~AIController() = default;

float AIController::getButtonA()
{
    return button1;
}

float AIController::getButtonB()
{
    return button2;
}

float AIController::getButtonC()
{
    return button3;
}

float AIController::getButtonD()
{
    return button4;
}

float AIController::getAxisX()
{
    return axisX;
}

float AIController::getAxisY()
{
    return axisY;
}

float AIController::getAxisZ()
{
    return axisZ;
}

float AIController::getPointerX()
{
    return pointerX;
}

float AIController::getPointerY()
{
    return pointerY;
}

int AIController::checkMove(float dx, float dy, bool outlineFlag)
{
    LevelObject* body = figure != nullptr ? figure->getLevelObject() : nullptr;
    if (body == nullptr)
        return 0;
    const Location location = body->getLocation();
    const float x0 = location.globalPixelPositionX;
    const float y0 = location.globalPixelPositionY;
    const float targetX = x0 + dx;
    const float targetY = y0 + dy;
    // Compared after the addition, so a step too small to change the float position also counts as
    // no move.
    if (targetX == x0 && targetY == y0)
        return 0;
    body->setPosition(targetX, targetY);
    // Nobody is told: a probe must not open doors or hurt the figure.
    collisions = body->checkCollisions(false, outlineFlag);
    body->setPosition(x0, y0);
    return getCollisionFlags();
}

GameFigure* AIController::getFigure()
{
    return figure;
}

int AIController::getFigureState()
{
    return figure != nullptr ? figure->state : -1;
}

int AIController::getCollisionFlags() const
{
    int flags = 0;
    // The merged bits no longer tell which object had which property; the list still does.
    for (const LevelObject* met : collisions)
        flags |= met->getTypeMask();
    return flags;
}

} // namespace zel

#pragma once

#include <vector>

#include "render/UpdateObject.h"
#include "widgets/Controller.h"

namespace zel {

class GameFigure;
class LevelObject;

// The base of computer-driven controllers: to its figure it answers like any
// input controller, from nine values that a derived class sets in its own
// per-frame update. checkMove lets that update look ahead: it tells what the
// figure would run into after a move, without moving it or telling anyone.
class AIController : public Controller, public UpdateObject {
public:
    explicit AIController(GameFigure* figure);
    ~AIController() override;

    AIController(const AIController&) = delete;
    AIController& operator=(const AIController&) = delete;

    float getButtonA() override;
    float getButtonB() override;
    float getButtonC() override;
    float getButtonD() override;
    float getAxisX() override;
    float getAxisY() override;
    float getAxisZ() override;
    float getPointerX() override;
    float getPointerY() override;
    // The property bits of the objects the figure would meet after moving by
    // (dx, dy); the objects are then in getCollisions. A move of nothing
    // answers 0 and keeps the previous list; so does a controller whose
    // figure has no level object.
    virtual int checkMove(float dx, float dy, bool outlineFlag);
    virtual GameFigure* getFigure();
    // -1 without a figure.
    virtual int getFigureState();
    void update() override = 0;

    const std::vector<LevelObject*>& getCollisions() const { return collisions; }
    int getCollisionFlags() const;

protected:
    GameFigure* figure;
    float button1 = 0.0f;
    float button2 = 0.0f;
    float button3 = 0.0f;
    float button4 = 0.0f;
    float axisX = 0.0f;
    float axisY = 0.0f;
    float axisZ = 0.0f;
    float pointerX = 0.0f;
    float pointerY = 0.0f;

private:
    std::vector<LevelObject*> collisions;
};

} // namespace zel

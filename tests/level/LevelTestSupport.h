#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/Log.h"
#include "level/CollisionInfo.h"
#include "level/LevelMovable.h"
#include "level/LevelObject.h"
#include "level/LevelRaster.h"
#include "level/LevelTile.h"
#include "render/ReaderTestSupport.h"
#include "scene/GameFigure.h"

namespace leveltest {

// Runs a step and gives the log lines it wrote, without their time stamps.
inline std::vector<std::string> logged(const std::function<void()>& step)
{
    testing::internal::CaptureStderr();
    step();
    return rendertest::logLines(testing::internal::GetCapturedStderr());
}

// Calls of the recording owners, in the order they happened, as
// "a.onCollisionWithTile(b, true)".
using CallLog = std::vector<std::string>;

class Named {
public:
    explicit Named(std::string name) : name(std::move(name)) {}
    virtual ~Named() = default;
    std::string name;
};

template <class T>
std::string nameOf(T* owner)
{
    const Named* named = dynamic_cast<const Named*>(owner);
    return named != nullptr ? named->name : "?";
}

// An owner of any kind (figure, tile, movable) that writes every question
// and report it gets into a shared log and answers the questions as set.
template <class Kind>
class Recording : public Kind, public Named {
public:
    template <class... Args>
    Recording(std::string name, CallLog& calls, Args&&... args)
        : Kind(std::forward<Args>(args)...), Named(std::move(name)), calls(calls)
    {
    }

    void onCollisionWithFigure(zel::GameFigure* other, bool active) override
    {
        note("onCollisionWithFigure", nameOf(other), active);
    }
    void onCollisionWithTile(zel::LevelTile* other, bool active) override
    {
        note("onCollisionWithTile", nameOf(other), active);
    }
    void onCollisionWithMovable(zel::LevelMovable* other, bool active) override
    {
        note("onCollisionWithMovable", nameOf(other), active);
    }
    bool canCollideWithFigure(zel::GameFigure* other, bool active) override
    {
        note("canCollideWithFigure", nameOf(other), active);
        return accepts;
    }
    bool canCollideWithTile(zel::LevelTile* other, bool active) override
    {
        note("canCollideWithTile", nameOf(other), active);
        return accepts;
    }
    bool canCollideWithMovable(zel::LevelMovable* other, bool active) override
    {
        note("canCollideWithMovable", nameOf(other), active);
        return accepts;
    }

    bool accepts = true;

private:
    void note(const char* what, const std::string& other, bool active)
    {
        calls.push_back(name + "." + what + "(" + other + ", " + (active ? "true" : "false") + ")");
    }

    CallLog& calls;
};

// The owner operations of a kind with the plain answers: reports do
// nothing, every contact is accepted.
template <class Kind>
class Quiet : public Kind {
public:
    void onCollisionWithFigure(zel::GameFigure*, bool) override {}
    void onCollisionWithTile(zel::LevelTile*, bool) override {}
    void onCollisionWithMovable(zel::LevelMovable*, bool) override {}
    bool canCollideWithFigure(zel::GameFigure*, bool) override { return true; }
    bool canCollideWithTile(zel::LevelTile*, bool) override { return true; }
    bool canCollideWithMovable(zel::LevelMovable*, bool) override { return true; }
};

class TestFigure : public Quiet<zel::GameFigure> {
};

class TestTile : public Quiet<zel::LevelTile> {
public:
    zel::Image* getImage() override { return image; }
    zel::CollisionInfo* getCollisionInfo() override { return outline; }

    zel::Image* image = nullptr;
    zel::CollisionInfo* outline = nullptr;
};

class TestMovable : public Quiet<zel::LevelMovable> {
public:
    zel::Image* getImage() override { return nullptr; }
};

using RecordingFigure = Recording<TestFigure>;
using RecordingTile = Recording<TestTile>;
using RecordingMovable = Recording<TestMovable>;

// A square outline of the given half size around the object's position.
inline void giveSquare(zel::LevelObject& object, float half)
{
    zel::CollisionInfo square;
    square.addLine(-half, -half, half, half);
    object.copyCollisionInfo(&square);
}

// A raster of 20 x 20 pixel fields in blocks of 10 x 10.
inline void smallFields(zel::LevelRaster& raster)
{
    raster.setFieldSize(20, 20);
    raster.setSubRasterSize(10, 10);
}

} // namespace leveltest

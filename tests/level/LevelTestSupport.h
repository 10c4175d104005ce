#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/Log.h"
#include "foundation/TickSource.h"
#include "level/GameFigure.h"
#include "level/LevelMovable.h"
#include "level/LevelObject.h"
#include "level/LevelRaster.h"
#include "level/LevelTile.h"
#include "render/CollisionInfo.h"
#include "render/DrawTestSupport.h"
#include "render/ImageHandler.h"
#include "render/ReaderTestSupport.h"
#include "render/StatesCache.h"
#include "support/Files.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

namespace leveltest {

// The lines of one tag among those a step logged.
inline std::vector<std::string> tagged(const std::vector<std::string>& lines, const std::string& tag)
{
    std::vector<std::string> kept;
    for (const std::string& line : lines)
        if (line.find("[" + tag + "]") != std::string::npos)
            kept.push_back(line);
    return kept;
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

// A figure that does nothing by itself.
class TestFigure : public zel::GameFigure {
public:
    explicit TestFigure(zel::LevelRaster* raster) : GameFigure(raster) {}
    void update() override {}
};

// A tile whose image and outline the test sets.
class TestTile : public zel::LevelTile {
public:
    explicit TestTile(zel::LevelRaster* raster) : LevelTile(raster, "TestTile", 0, false, 0, 0.0f, 0.0f) {}
    zel::Image* getImage() override { return shownImage; }
    zel::CollisionInfo* getCollisionInfo() override { return givenOutline; }

    zel::Image* shownImage = nullptr;
    zel::CollisionInfo* givenOutline = nullptr;
};

// A movable whose image the test sets.
class TestMovable : public zel::LevelMovable {
public:
    explicit TestMovable(zel::LevelRaster* raster) : LevelMovable(raster, "TestMovable", 0) {}
    zel::Image* getImage() override { return shownImage; }

    zel::Image* shownImage = nullptr;
};

// A figure whose speeds and direction the test sets, and which notes the
// pushes tiles give it.
class PuppetFigure : public zel::GameFigure {
public:
    explicit PuppetFigure(zel::LevelRaster* raster) : GameFigure(raster) {}
    void update() override {}
    float getSpeedX() override { return speedX; }
    float getSpeedY() override { return speedY; }
    int getExtraInt() override { return direction; }
    void setExtra1(float value) override { pushesX.push_back(value); }
    void setExtra2(float value) override { pushesY.push_back(value); }

    float speedX = 0.0f;
    float speedY = 0.0f;
    int direction = 1;
    std::vector<float> pushesX;
    std::vector<float> pushesY;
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

// The placeholder tiles our image generator draws for these tests, copied to
// a folder of our own: an image's index file is found by cutting its path at
// the first dot, and the checkout's path may hold one.
inline std::string tileAtlas()
{
    static const testsupport::ScratchFolder copy;
    static const std::string path = [] {
        const std::string source = std::string(ZEL_SOURCE_DIR) + "/tests/data/level/LevelTiles";
        for (const char* extension : {".png", ".idx"}) {
            const std::string bytes = testsupport::readFile(source + extension);
            testsupport::writeFile(copy / (std::string("LevelTiles") + extension),
                                   rendertest::Bytes(bytes.begin(), bytes.end()));
        }
        return copy / "LevelTiles.png";
    }();
    return path;
}

// The tile atlas in the image registry, its texture uploaded into the GL
// call recorder rather than a real context; everything undone at the end.
class RegisteredTiles {
public:
    RegisteredTiles()
    {
        zel::GLDispatch::install(&drawtest::recorder());
        zel::StatesCache::resetAll();
        bitmap = zel::ImageHandler::getInstance()->loadBitmap(zel::String(tileAtlas()), 1, 0, 1.0f);
    }
    ~RegisteredTiles()
    {
        zel::ImageHandler::getInstance()->unloadAll();
        zel::GLDispatch::install(nullptr);
        zel::StatesCache::resetAll();
    }
    RegisteredTiles(const RegisteredTiles&) = delete;
    RegisteredTiles& operator=(const RegisteredTiles&) = delete;

    zel::Bitmap* bitmap = nullptr;
};

// A millisecond clock the test sets, behind every zel::Timer.
class SetClock {
public:
    explicit SetClock(std::uint32_t start = 0)
    {
        at(start);
        zel::TickSource::set(&now);
    }
    ~SetClock() { zel::TickSource::set(nullptr); }
    SetClock(const SetClock&) = delete;
    SetClock& operator=(const SetClock&) = delete;

    static void at(std::uint32_t ms) { milliseconds() = ms; }

private:
    static std::uint32_t& milliseconds()
    {
        static std::uint32_t value = 0;
        return value;
    }
    static std::uint32_t now() { return milliseconds(); }
};

// A raster of 20 x 20 pixel fields in blocks of 10 x 10.
inline void smallFields(zel::LevelRaster& raster)
{
    raster.setFieldSize(20, 20);
    raster.setSubRasterSize(10, 10);
}

} // namespace leveltest

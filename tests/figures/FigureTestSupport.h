#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <SDL/SDL.h>
#include <gtest/gtest.h>

#include "figures/AIController.h"
#include "level/GameFigure.h"
#include "level/LevelObject.h"
#include "level/LevelRaster.h"
#include "level/LevelTestSupport.h"
#include "platform/Platform.h"
#include "platform/Preferences.h"
#include "platform/Sound.h"
#include "platform/SoundHandler.h"
#include "platform/SoundTestSupport.h"
#include "platform/TestSupport.h"
#include "render/CollisionInfo.h"
#include "render/DrawTestSupport.h"
#include "render/ImageHandler.h"
#include "render/StatesCache.h"
#include "support/BmpWriter.h"
#include "support/Files.h"
#include "support/ScopedEnv.h"
#include "support/ScopedWorkingFolder.h"
#include "support/ScratchFolder.h"
#include "support/WavWriter.h"

namespace figuretest {

// One stretch of a controller script: the axes and pointer held for a
// number of frames.
struct ScriptStep {
    int frames;
    float axisX;
    float axisY;
    float pointerX = 0.0f;
    float pointerY = 0.0f;
};

// A computer player that plays a script, one frame per update; after its
// end it lets go of everything. hold() sets the axes at once.
class ScriptedController : public zel::AIController {
public:
    explicit ScriptedController(zel::GameFigure* figure, std::vector<ScriptStep> steps = {})
        : AIController(figure), script(std::move(steps))
    {
    }

    void update() override
    {
        int first = 0;
        for (const ScriptStep& step : script) {
            if (frame < first + step.frames) {
                set(step);
                ++frame;
                return;
            }
            first += step.frames;
        }
        if (!script.empty())
            set({0, 0.0f, 0.0f});
        ++frame;
    }

    void hold(float x, float y, float pointerAtX = 0.0f, float pointerAtY = 0.0f)
    {
        set({0, x, y, pointerAtX, pointerAtY});
    }

    void press(float b1, float b2, float b3, float b4)
    {
        button1 = b1;
        button2 = b2;
        button3 = b3;
        button4 = b4;
    }

private:
    void set(const ScriptStep& step)
    {
        axisX = step.axisX;
        axisY = step.axisY;
        pointerX = step.pointerX;
        pointerY = step.pointerY;
    }

    std::vector<ScriptStep> script;
    int frame = 0;
};

// A frame as the scheduler runs it: the controller decides, then the figure moves.
inline void frame(zel::AIController& controller, zel::GameFigure& figure)
{
    controller.update();
    figure.update();
}

inline zel::Location where(zel::GameFigure& figure)
{
    return figure.getLevelObject()->getLocation();
}

// A raster of 48-pixel fields centred on their reference points, with solid
// rows and single objects placed by the test. Figures get a square outline
// and look one field around them.
class Level {
public:
    static constexpr int field = 48;

    Level() { raster.setFieldSize(field, field); }

    // One object with multiple placements standing on every field of a row,
    // each placement a full field.
    zel::LevelObject& row(int fieldY, int fromX, int toX, int properties)
    {
        objects.emplace_back(new zel::LevelObject(&raster, zel::LevelObject::optionMultiplePlacements));
        zel::LevelObject& object = *objects.back();
        object.setTypeMask(properties);
        leveltest::giveSquare(object, field / 2.0f);
        for (int x = fromX; x <= toX; ++x)
            object.placeAtField(static_cast<float>(x), static_cast<float>(fieldY));
        return object;
    }

    // A single object of the given half size at a pixel.
    zel::LevelObject& objectAt(float x, float y, float half, int properties)
    {
        objects.emplace_back(new zel::LevelObject(&raster, 0));
        zel::LevelObject& object = *objects.back();
        object.setTypeMask(properties);
        leveltest::giveSquare(object, half);
        object.setPosition(x, y);
        return object;
    }

    // The figure owns its object, as a sprite would make it, so it hears of
    // its contacts.
    static void body(zel::GameFigure& figure, float x, float y, float half = 10.0f)
    {
        zel::LevelObject* object = figure.getLevelObject();
        object->setOwner(&figure);
        leveltest::giveSquare(*object, half);
        object->setCollisionRadius(1);
        object->setPosition(x, y);
    }

    zel::LevelRaster raster;
    std::vector<std::unique_ptr<zel::LevelObject>> objects;
};

// A tile that takes the part of a coin, a fuel can or a spring: a square
// outline of the given half size, its properties and value as given.
class ThingTile : public leveltest::TestTile {
public:
    ThingTile(zel::LevelRaster* raster, int properties, int value, float half = 10.0f) : TestTile(raster)
    {
        leveltest::giveSquare(*getLevelObject(), half);
        getLevelObject()->setTypeMask(properties);
        setValue(value);
    }
};

// The runner's nine sounds as tiny WAV files in "Sounds/" of a working folder
// of its own, registered with the sound registry, the mixer held still: the
// test asks which sounds started since it last asked, and those finish.
class SoundBoard {
public:
    explicit SoundBoard(const std::vector<std::string>& names) : working(folder.path), names(names)
    {
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        zel::Platform::get();
        std::filesystem::create_directories(folder / "Sounds");
        const std::string wav =
            testsupport::wavBytes(44100, 16, 2, platformtest::stereoFrames({{1000, 1000}, {1000, 1000}}));
        for (const std::string& name : names) {
            testsupport::writeFile(folder / name, wav);
            sounds.push_back(zel::SoundHandler::loadSound(name, 0));
        }
        SDL_PauseAudio(1);
    }
    ~SoundBoard()
    {
        zel::SoundHandler::clearAll();
        zel::Platform::destroy();
    }
    SoundBoard(const SoundBoard&) = delete;
    SoundBoard& operator=(const SoundBoard&) = delete;

    bool allLoaded() const
    {
        for (const zel::Sound* sound : sounds)
            if (sound == nullptr || !sound->isLoaded())
                return false;
        return true;
    }

    // The file names of the sounds started since the last call, in list order.
    std::vector<std::string> started()
    {
        std::vector<std::string> playing;
        for (std::size_t i = 0; i < sounds.size(); ++i)
            if (sounds[i] != nullptr && sounds[i]->isPlaying())
                playing.push_back(names[i]);
        std::vector<std::uint8_t> buffer(4096);
        zel::Platform::mixAudio(nullptr, buffer.data(), static_cast<int>(buffer.size()));
        return playing;
    }

private:
    testsupport::ScratchFolder folder;
    testsupport::ScopedWorkingFolder working;
    std::vector<std::string> names;
    std::vector<zel::Sound*> sounds;
};

// The user data folder in a temporary folder, and the preference store
// written there, for one scope.
class UserPreferences {
public:
    UserPreferences() : appData("APPDATA", folder.path.c_str()) {}
    ~UserPreferences()
    {
        zel::Preferences::set("bestScore", "");
        zel::Preferences::set("optionsSound", "");
    }
    UserPreferences(const UserPreferences&) = delete;
    UserPreferences& operator=(const UserPreferences&) = delete;

    static void set(const char* key, const std::string& value) { zel::Preferences::set(key, value); }

private:
    testsupport::ScratchFolder folder;
    testsupport::ScopedEnv appData;
};

// Character pictures for the sprites, drawn by our own BMP writer: an
// image index names the four images of a prefix with the frame counts
// given, each frame a 32 x 40 cell whose left half is `left` and right half
// `right`, so a mirrored picture shows. Outline caches go to the folder's
// own "Cache". Headless, the registry's GL calls are recorded, not drawn,
// and the registry is emptied at the end; in a window both are the
// window's business.
class CharacterPictures {
public:
    static constexpr int cellWidth = 32;
    static constexpr int cellHeight = 40;

    struct Strip {
        std::string name;
        int frames;
    };

    CharacterPictures(const std::string& prefix, const std::vector<Strip>& strips, testsupport::Bgr left,
                      testsupport::Bgr right, bool headless = true)
        : working(folder.path), headless(headless)
    {
        if (headless) {
            zel::GLDispatch::install(&drawtest::recorder());
            zel::StatesCache::resetAll();
        }
        std::filesystem::create_directories(folder / "Cache/CollisionInfo");
        int columns = 1;
        for (const Strip& strip : strips)
            columns = std::max(columns, strip.frames);
        const int width = columns * cellWidth;
        const int height = static_cast<int>(strips.size()) * cellHeight;
        std::string index = "dims=0 0 " + std::to_string(width) + " " + std::to_string(height) + "\n";
        for (std::size_t row = 0; row < strips.size(); ++row) {
            index += "image=" + prefix + strips[row].name + "\n";
            for (int f = 0; f < strips[row].frames; ++f)
                index += "dims=" + std::to_string(f * cellWidth) + " " + std::to_string(row * cellHeight) + " " +
                         std::to_string(cellWidth) + " " + std::to_string(cellHeight) + "\n";
        }
        bitmap = folder / (prefix + ".bmp");
        testsupport::writeFile(folder / (prefix + ".idx"), index);
        EXPECT_TRUE(testsupport::writeBmp24(bitmap, width, height, [&](int column, int) {
            return column % cellWidth < cellWidth / 2 ? left : right;
        }));
    }
    // Registers the images, as a game does before it makes its sprites.
    void load() const { zel::ImageHandler::getInstance()->loadBitmap(zel::String(bitmap), 1, 0, 1.0f); }

    ~CharacterPictures()
    {
        if (!headless)
            return;
        zel::ImageHandler::getInstance()->unloadAll();
        zel::GLDispatch::install(nullptr);
        zel::StatesCache::resetAll();
    }
    CharacterPictures(const CharacterPictures&) = delete;
    CharacterPictures& operator=(const CharacterPictures&) = delete;

    std::string bitmap;

private:
    testsupport::ScratchFolder folder;
    testsupport::ScopedWorkingFolder working;
    bool headless;
};

} // namespace figuretest

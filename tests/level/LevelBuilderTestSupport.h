#pragma once

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "level/LevelRaster.h"
#include "level/LevelTile.h"
#include "render/ReaderTestSupport.h"
#include "LevelTestSupport.h"
#include "support/Files.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

namespace leveltest {

// A tile the level builder places, and the placeholder picture that stands
// for it when a built level is drawn: tops of bricks grass, their inside
// brick, their other edges stone, so a wrong choice shows in the colours.
struct BuilderPiece {
    const char* name;
    const char* picture;
};

inline const std::vector<BuilderPiece>& builderPieces()
{
    static const std::vector<BuilderPiece> pieces = {
        {"BrickCenter", "Brick"},
        {"BrickTopLeft", "Grass"},
        {"BrickTop1", "Grass"},
        {"BrickTop2", "Grass"},
        {"BrickTopRight", "Grass"},
        {"BrickLeft", "Stone"},
        {"BrickRight", "Stone"},
        {"BrickBottomLeft", "Stone"},
        {"BrickBottom1", "Stone"},
        {"BrickBottom2", "Stone"},
        {"BrickBottomRight", "Stone"},
        {"BrickConjunctionTopLeft", "Stone"},
        {"BrickConjunctionTopRight", "Stone"},
        {"BrickConjunctionBottomLeft", "Stone"},
        {"BrickConjunctionBottomRight", "Stone"},
        {"LightningBright", "Gold"},
        {"LightningRed", "Gold"},
        {"SpikesUpwards", "Triangle"},
        {"SpikesDownwards", "Triangle"},
        {"RopeBridge1T", "Ground"},
        {"RopeBridge1B", "Ground"},
        {"RopeBridge1F", "Ground"},
        {"RopeBridge2T", "Ground"},
        {"RopeBridge2B", "Ground"},
        {"RopeBridge2F", "Ground"},
        {"RopeBridge3T", "Ground"},
        {"RopeBridge3B", "Ground"},
        {"RopeBridge3F", "Ground"},
        {"RopeBridge4T", "Ground"},
        {"RopeBridge4B", "Ground"},
        {"RopeBridge4F", "Ground"},
        {"RopeBridge5T", "Ground"},
        {"RopeBridge5B", "Ground"},
        {"RopeBridge5F", "Ground"},
        {"RopeBridge6T", "Ground"},
        {"RopeBridge6B", "Ground"},
        {"RopeBridge6F", "Ground"},
        {"Gate1Fill", "Sky"},
        {"Gate1", "Sky"},
        {"Gate2Fill", "Sky"},
        {"Gate2", "Sky"},
        {"Gate3Fill", "Sky"},
        {"Gate3", "Sky"},
        {"Gate3FillOther", "Sky"},
        {"Gate3Other", "Sky"},
        {"GlowingBridge1", "Disc"},
        {"GlowingBridge2", "Disc"},
        {"GlowingBridge3", "Disc"},
        {"GlowingBridge4", "Disc"},
        {"GlowingBridgeGlow1", "Disc"},
        {"GlowingBridgeGlow2", "Disc"},
        {"GlowingBridgeGlow3", "Disc"},
        {"GlowingBridgeGlow4", "Disc"},
        {"WoodenBridgeLeft", "Ground"},
        {"WoodenBridgeCenter", "Ground"},
        {"WoodenBridgeRight", "Ground"},
        {"SteelBridgeLeft", "Water"},
        {"SteelBridgeCenter", "Water"},
        {"SteelBridgeRight", "Water"},
        {"ChainsLeft", "Ring"},
        {"ChainsRight", "Ring"},
        {"ChainsLeftEnd", "Ring"},
        {"ChainsRightEnd", "Ring"},
        {"Rope", "Plank"},
    };
    return pieces;
}

// The placeholder atlas once more, its index naming each builder piece after
// the first frame of the picture that stands for it.
inline std::string builderAtlas()
{
    static const testsupport::ScratchFolder copy;
    static const std::string path = [] {
        const std::string source = std::string(ZEL_SOURCE_DIR) + "/tests/data/level/LevelTiles";
        std::map<std::string, std::string> firstFrame;
        std::istringstream atlasIndex(testsupport::readFile(source + ".idx"));
        std::string line;
        std::string picture;
        while (std::getline(atlasIndex, line)) {
            if (line.rfind("image=", 0) == 0)
                picture = line.substr(6);
            else if (line.rfind("dims=", 0) == 0 && !picture.empty() && firstFrame.count(picture) == 0)
                firstFrame[picture] = line;
        }
        std::string index;
        for (const BuilderPiece& piece : builderPieces())
            index += std::string("image=") + piece.name + "\n" + firstFrame.at(piece.picture) + "\n";
        testsupport::writeFile(copy / "BuilderTiles.idx", rendertest::Bytes(index.begin(), index.end()));
        const std::string png = testsupport::readFile(source + ".png");
        testsupport::writeFile(copy / "BuilderTiles.png", rendertest::Bytes(png.begin(), png.end()));
        return copy / "BuilderTiles.png";
    }();
    return path;
}

// Every builder piece as a tile of the given properties on a raster, so a
// build finds them all; the raster must outlive them.
class BuilderTiles {
public:
    BuilderTiles(zel::LevelRaster* raster, int properties)
    {
        // Without a cache folder every tile logs that its outline was not kept.
        testsupport::logged([&] {
            for (const BuilderPiece& piece : builderPieces())
                tiles.emplace_back(new zel::LevelTile(raster, zel::String(piece.name), properties, true, 0, 0, 0));
        });
    }
    ~BuilderTiles()
    {
        testsupport::logged([&] { tiles.clear(); });
    }

    BuilderTiles(const BuilderTiles&) = delete;
    BuilderTiles& operator=(const BuilderTiles&) = delete;

private:
    std::vector<std::unique_ptr<zel::LevelTile>> tiles;
};

} // namespace leveltest

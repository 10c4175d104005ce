#pragma once

#include <vector>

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

} // namespace leveltest

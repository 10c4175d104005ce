#pragma once

#include <cstdint>
#include <map>
#include <vector>

namespace zel {

class VisualizationObject;

// Batches visualization objects into one vertex array per render state and
// draws each with one indexed call. Per frame: reset, add every object,
// render. Records keep their arrays from frame to frame and are overwritten
// in place, so a steady scene allocates nothing once its arrays have grown.
// In the flat projection one unit is 50 pixels, the origin is the window
// centre and y grows downwards.
class VisualizationLayer {
public:
    // The render state of a record; records are drawn deepest first, then by
    // blend mode, blending, texture and line mode.
    struct Key {
        bool blend = false;
        bool lines = false;
        unsigned int texture = 0;
        // 1 additive, 2 premultiplied, 3 and 4 two further mixes, anything
        // else source alpha over the destination.
        std::uint32_t blendMode = 0;
        std::int32_t depth = 0;

        bool operator<(const Key& other) const;
    };

    // One record's arrays; only the first "used" values of each belong to
    // the current frame.
    struct Entry {
        bool blend = false;
        bool lines = false;
        unsigned int texture = 0;
        std::uint32_t blendMode = 0;
        std::vector<float> positions;
        std::uint32_t positionsUsed = 0;
        std::vector<float> texCoords;
        std::uint32_t texCoordsUsed = 0;
        std::vector<float> colors;
        std::uint32_t colorsUsed = 0;
        std::vector<std::uint16_t> indices;
        std::uint32_t indicesUsed = 0;
    };

    // Where and how an object is placed. Only the upper-left 3 x 3 part of
    // the column-major matrix is applied.
    struct Placement {
        float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        float positionX = 0.0f;
        float positionY = 0.0f;
        float positionZ = 0.0f;
        float offsetX = 0.0f;
        float offsetY = 0.0f;
        float offsetZ = 0.0f;
        float textureOffsetU = 0.0f;
        float textureOffsetV = 0.0f;
        // Degrees.
        float angle = 0.0f;
        float scaleX = 1.0f;
        float scaleY = 1.0f;
    };

    // 16-bit indices reach this many vertices in one record.
    static constexpr std::uint32_t maxVertices = 65536;

    VisualizationLayer() = default;
    virtual ~VisualizationLayer();

    VisualizationLayer(const VisualizationLayer&) = delete;
    VisualizationLayer& operator=(const VisualizationLayer&) = delete;

    void setPerspective(bool on);
    // Empties every record for the next frame; records and storage stay.
    void reset();
    // False for a null object, for a key without a record that asks neither
    // for lines nor for a texture, and for an object that would take its
    // record past maxVertices (logged once per layer).
    bool add(VisualizationObject* object, const Placement& placement, const Key& key);
    void render();
    // Drops every record with its storage.
    void clear();
    void drawEntry(Entry& entry);

private:
    std::map<Key, Entry> records;
    bool perspective = false;
    float zOffset = 1.0f;
    float zScale = 1.0f;
    bool overflowLogged = false;
};

} // namespace zel

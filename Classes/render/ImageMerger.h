#pragma once

#include <cstdint>
#include <map>
#include <vector>

namespace zel {

class Image;

// Draws many images with few OpenGL calls: images that share a texture, a
// blend class and identical render flags are gathered into one batch and
// drawn with one glDrawElements. Only position, position handle, corner
// colours, texture coordinates and flags reach a merged image's picture.
// Per frame: clear, addImage for each image, render.
class ImageMerger {
public:
    struct Batch {
        std::uint32_t texture = 0;
        int flags = -1;
        int indexCount = 0;
        std::vector<std::uint16_t> indices;
        int vertexValueCount = 0;
        std::vector<float> vertices;
        int colorByteCount = 0;
        std::vector<std::uint8_t> colors;
        int textureCoordinateCount = 0;
        std::vector<float> textureCoordinates;
        int vertexCount = 0;
        Image* lastImage = nullptr;
    };

    // Indices are 16-bit: a batch holds at most this many vertices.
    static constexpr int maxVertices = 65536;

    ImageMerger();
    virtual ~ImageMerger();

    ImageMerger(const ImageMerger&) = delete;
    ImageMerger& operator=(const ImageMerger&) = delete;

    // False when the image was not batched: drawn at once, or not drawn at all.
    bool addImage(Image* image);
    // Opaque batches first, then blended ones, each pass in the order the
    // textures were first used; the merger stays filled.
    void render();
    void renderBatch(Batch* batch);
    void clear();
    // Empties every merger that exists.
    static void clearAll();

private:
    // A texture's batches in fill order; only the last one takes new images.
    // More than one only when a batch ran out of 16-bit indices.
    using BatchMap = std::map<std::uint32_t, std::vector<Batch*>>;

    void renderPass(const std::vector<std::uint32_t>& order, BatchMap& batches);
    static void emptyBatch(Batch& batch);
    Batch* takeBatch(std::uint32_t texture, int flags);

    BatchMap opaqueBatches;
    BatchMap blendedBatches;
    std::vector<Image*> directImages;
    std::vector<std::uint32_t> blendedOrder;
    std::vector<std::uint32_t> opaqueOrder;
    // Emptied batches that keep their memory for reuse.
    std::vector<Batch*> spareBatches;
};

} // namespace zel

/*
 * Gathers image quads into per-texture batches and draws each batch with one indexed call.
 * addImage sorts an image into the opaque or blended map, copies its corners, colours and texture
 * coordinates into the last batch of its texture's chain, and draws it on the spot if its flags
 * don't fit. render then walks the order lists and hands each batch to renderBatch, which switches
 * OpenGL state through the shared StatesCache. A batch is owned either by a chain or by
 * spareBatches, and clear moves it from the first to the second. Every live merger is also listed
 * in one static list, which clearAll walks.
 */
#include "render/ImageMerger.h"

#include <algorithm>

#include <GL/gl.h>

#include "render/BitmapAccess.h"
#include "render/Canvas.h"
#include "render/GLDispatch.h"
#include "render/Image.h"
#include "render/Raster.h"
#include "render/StatesCache.h"

namespace zel {

namespace {

// A function-local static is built on first call, so a merger constructed during static
// initialisation still finds a ready list.
std::vector<ImageMerger*>& mergers()
{
    static std::vector<ImageMerger*> list;
    return list;
}

} // namespace

ImageMerger::ImageMerger()
{
    mergers().push_back(this);
    clear();
}

// Leaving the list first keeps clearAll from reaching a dead merger. clear then moves every
// chained batch into spareBatches, so the one loop below frees them all.
ImageMerger::~ImageMerger()
{
    std::vector<ImageMerger*>& list = mergers();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    clear();
    for (Batch* batch : spareBatches)
        delete batch;
}

bool ImageMerger::addImage(Image* image)
{
    if (image == nullptr)
        return false;
    Bitmap* bitmap = image->getBitmap();
    if (bitmap == nullptr)
        return false;
    const BitmapAccess& access = BitmapAccess::get();
    // Both lookups must agree on a non-zero texture name; otherwise the image is neither batched
    // nor drawn.
    const std::uint32_t key = access.textureName(bitmap);
    if (key == 0 || key != access.uploadedTexture(bitmap))
        return false;
    // Drawn now, so it comes before whatever is waiting in the batches for render.
    if (!image->isMergeable()) {
        image->render();
        return false;
    }

    const int flags = static_cast<int>(image->getFlags());
    const bool blended = (flags & Image::FLAG_BLEND) != 0;
    image->loadTexture();
    image->updateArrays();

    // The map is chosen by the blend flag alone, so one texture may have a chain in each map and
    // be drawn in both passes.
    BatchMap& batches = blended ? blendedBatches : opaqueBatches;
    std::vector<Batch*>& chain = batches[key];
    // A chain is empty for a new texture and also after clear, which keeps the map's keys. Both
    // cases must list the texture again in the order vector, or renderPass would not visit it.
    if (chain.empty()) {
        chain.push_back(takeBatch(key, flags));
        (blended ? blendedOrder : opaqueOrder).push_back(key);
    }
    // Checking the last batch is enough: a chain grows only after this test has passed, so all its
    // batches carry the same flags. The first image of a texture after a clear thus decides which
    // flags can be merged.
    if (chain.back()->flags != flags) {
        image->render();
        return false;
    }
    // Past 65536 vertices the indices would wrap onto the batch's first
    // images: start another batch of the same texture and flags instead.
    if (chain.back()->vertexCount + 4 > maxVertices)
        chain.push_back(takeBatch(key, flags));
    Batch& batch = *chain.back();

    // Two triangles share the edge between the second and third corner, so the image must supply
    // its corners in strip order. With v = 4 the indices are 4, 5, 6 and 5, 6, 7. A batch at 65532
    // vertices still takes one more image, whose last index is 65535, the largest that 16 bits
    // hold.
    const int v = batch.vertexCount;
    const int added[6] = {v, v + 1, v + 2, v + 1, v + 2, v + 3};
    for (int index : added)
        batch.indices.push_back(static_cast<std::uint16_t>(index));
    batch.indexCount += 6;
    batch.vertexCount += 4;

    // The whole batch is drawn under one matrix, so each image's own offset has to be added to its
    // corners here. An image at x = 100 with a handle of 16 puts a corner stored at 0 at 84.
    const float dx = image->getX() - image->getHandleX(Image::HANDLE_POSITION);
    const float dy = image->getY() - image->getHandleY(Image::HANDLE_POSITION);
    const float* vertices = image->getVertices();
    for (int i = 0; i < 4; ++i) {
        batch.vertices.push_back(vertices[2 * i] + dx);
        batch.vertices.push_back(vertices[2 * i + 1] + dy);
    }
    batch.vertexValueCount += 8;
    const std::uint8_t* colors = image->getColors();
    batch.colors.insert(batch.colors.end(), colors, colors + 16);
    batch.colorByteCount += 16;
    const float* uv = image->getTextureCoordinates();
    batch.textureCoordinates.insert(batch.textureCoordinates.end(), uv, uv + 8);
    batch.textureCoordinateCount += 8;

    // renderBatch asks this image for the blend mode and the without-texture switch on behalf of
    // the whole batch. It must therefore stay alive until the batch is drawn for the last time or
    // cleared; the geometry of all images was copied above and no longer needs them.
    batch.lastImage = image;
    return true;
}

void ImageMerger::renderPass(const std::vector<std::uint32_t>& order, BatchMap& batches)
{
    for (std::uint32_t texture : order) {
        const auto found = batches.find(texture);
        if (found == batches.end())
            continue;
        for (Batch* batch : found->second)
            renderBatch(batch);
    }
}

// Opaque batches go first so that the blended ones mix with what is already behind them.
void ImageMerger::render()
{
    renderPass(opaqueOrder, opaqueBatches);
    renderPass(blendedOrder, blendedBatches);
    for (Image* image : directImages)
        image->render();
}

void ImageMerger::renderBatch(Batch* batch)
{
    // An emptied batch has no last image and is skipped here.
    if (batch == nullptr || batch->lastImage == nullptr)
        return;
    const GLDispatch& gl = GLDispatch::get();
    StatesCache* cache = StatesCache::getInstance();
    const int flags = batch->flags;
    Image* last = batch->lastImage;

    if (flags & Image::FLAG_BLEND) {
        gl.enable(GL_BLEND);
        // Mode 0 is ordinary alpha blending and mode 1 adds to the background; another mode keeps
        // the blend function that was set before.
        if (last->getBlendMode() == 0)
            gl.blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        else if (last->getBlendMode() == 1)
            gl.blendFunc(GL_SRC_ALPHA, GL_ONE);
    } else {
        gl.disable(GL_BLEND);
    }
    // This resets whichever matrix is current; no mode is selected here.
    gl.loadIdentity();
    // Repeats Raster's mapping as a matrix: toScreenX(0) is the offset and toScreenWidth(1) the
    // scale. Translating before scaling keeps the offset unscaled, so with offset 80 and scale 2 a
    // layout x of 10 lands at 100.
    if (flags & Image::FLAG_RASTER) {
        if (Raster* raster = Canvas::getCurrentRaster()) {
            gl.translatef(raster->toScreenX(0.0f), raster->toScreenY(0.0f), 0.0f);
            gl.scalef(raster->toScreenWidth(1.0f), raster->toScreenHeight(1.0f), 1.0f);
        }
    }
    gl.shadeModel((flags & Image::FLAG_SMOOTH) ? GL_SMOOTH : GL_FLAT);

    // OpenGL keeps only the address of a client array, so the batch's vectors must not change
    // between here and glDrawElements.
    gl.vertexPointer(2, GL_FLOAT, 0, batch->vertices.data());
    if (!cache->vertexArray) {
        gl.enableClientState(GL_VERTEX_ARRAY);
        cache->vertexArray = true;
    }
    if (flags & Image::FLAG_COLORS) {
        gl.colorPointer(4, GL_UNSIGNED_BYTE, 0, batch->colors.data());
        if (!cache->colorArray) {
            gl.enableClientState(GL_COLOR_ARRAY);
            cache->colorArray = true;
        }
    } else if (cache->colorArray) {
        gl.disableClientState(GL_COLOR_ARRAY);
        cache->colorArray = false;
    }

    if (last->isWithoutTexture()) {
        if (cache->texture2D) {
            gl.disable(GL_TEXTURE_2D);
            cache->texture2D = false;
        }
        if (cache->texCoordArray) {
            gl.disableClientState(GL_TEXTURE_COORD_ARRAY);
            cache->texCoordArray = false;
        }
    } else {
        if (!cache->texture2D) {
            gl.enable(GL_TEXTURE_2D);
            cache->texture2D = true;
        }
        // glTexParameteri acts on the bound texture, so the bind has to precede the filter and
        // wrap settings below.
        gl.bindTexture(GL_TEXTURE_2D, batch->texture);
        gl.texCoordPointer(2, GL_FLOAT, 0, batch->textureCoordinates.data());
        if (!cache->texCoordArray) {
            gl.enableClientState(GL_TEXTURE_COORD_ARRAY);
            cache->texCoordArray = true;
        }
        const int filter = (flags & Image::FLAG_LINEAR) ? GL_LINEAR : GL_NEAREST;
        if (cache->isWrapSChange(batch->texture, GL_REPEAT))
            gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        if (cache->isWrapTChange(batch->texture, GL_REPEAT))
            gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        if (cache->isMinFilterChange(batch->texture, filter))
            gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        if (cache->isMagFilterChange(batch->texture, filter))
            gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    }

    gl.drawElements(GL_TRIANGLES, batch->indexCount, GL_UNSIGNED_SHORT, batch->indices.data());
    // Whatever the batch used, drawing ends with alpha test off and blending on, and the code that
    // draws next starts from that state.
    gl.disable(GL_ALPHA_TEST);
    gl.enable(GL_BLEND);
}

void ImageMerger::clear()
{
    // Batches are emptied and kept with their memory for the next frame, so
    // a merger filled every frame stops allocating once it has warmed up.
    for (BatchMap* batches : {&opaqueBatches, &blendedBatches}) {
        for (auto& entry : *batches) {
            for (Batch* batch : entry.second) {
                emptyBatch(*batch);
                spareBatches.push_back(batch);
            }
            // The pointers now belong to spareBatches; left in the chain as well, a batch could be
            // filled for two textures at once.
            entry.second.clear();
        }
    }
    // The order lists must go together with the chains: addImage lists a texture whenever its
    // chain is empty, so a leftover entry would have it drawn twice.
    blendedOrder.clear();
    opaqueOrder.clear();
    directImages.clear();
}

// Clearing a vector keeps its capacity, which is what makes a spare batch worth reusing.
void ImageMerger::emptyBatch(Batch& batch)
{
    batch.texture = 0;
    batch.flags = -1;
    batch.indexCount = 0;
    batch.indices.clear();
    batch.vertexValueCount = 0;
    batch.vertices.clear();
    batch.colorByteCount = 0;
    batch.colors.clear();
    batch.textureCoordinateCount = 0;
    batch.textureCoordinates.clear();
    batch.vertexCount = 0;
    batch.lastImage = nullptr;
}

// Reuses the most recently emptied batch or allocates one. A spare is already in the state of a
// new batch, so only texture and flags need setting; the caller must put the result into a chain,
// or nothing will free it.
ImageMerger::Batch* ImageMerger::takeBatch(std::uint32_t texture, int flags)
{
    Batch* batch = nullptr;
    if (spareBatches.empty()) {
        batch = new Batch();
    } else {
        batch = spareBatches.back();
        spareBatches.pop_back();
    }
    batch->texture = texture;
    batch->flags = flags;
    return batch;
}

void ImageMerger::clearAll()
{
    for (ImageMerger* merger : mergers())
        merger->clear();
}

} // namespace zel

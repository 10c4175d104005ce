/*
 * Gathers the geometry of many objects into records, one for each key of depth, blending, texture
 * and line mode, and draws each record with a single call. For a frame the caller resets the
 * layer, adds the objects and renders: add transforms the points on the processor and appends them
 * to the record's arrays, and render sets the projection and walks the records in key order. Reset
 * sets just the used counts to zero, so the arrays keep their memory and may hold old values past
 * those counts; clear drops the records themselves.
 */
#include "visualization/VisualizationLayer.h"

#include <cstddef>
#include <utility>

#include <GL/gl.h>

#include "foundation/Log.h"
#include "foundation/RowMatrix.h"
#include "foundation/String.h"
#include "platform/Window.h"
#include "render/Canvas.h"
#include "render/GLDispatch.h"
#include "render/StatesCache.h"
#include "visualization/VisualizationObject.h"

namespace zel {

namespace {

// The next `count` values of a record's list, overwriting last frame's in
// place and growing the list only past its end; advances the used count.
template <class T>
T* take(std::vector<T>& list, std::uint32_t& used, std::size_t count)
{
    // With 6 values used, a request for 6 more ends at 12, so a list of 9 grows to 12 and the
    // answer points at value 6. Growing can move the list, so a pointer from an earlier take on
    // the same list must not be used after this.
    const std::size_t end = static_cast<std::size_t>(used) + count;
    if (list.size() < end)
        list.resize(end);
    T* values = list.data() + used;
    used = static_cast<std::uint32_t>(end);
    return values;
}

float channel(std::uint32_t argb, int shift)
{
    // For 0x80FF4000, shift 24 gives 128 / 255, about 0.5, shift 16 gives 1, shift 8 about 0.25
    // and shift 0 gives 0.
    return static_cast<float>((argb >> shift) & 0xFFu) / 255.0f;
}

} // namespace

bool VisualizationLayer::Key::operator<(const Key& other) const
{
    // Greater depths sort first and so are drawn first: 5 before 2. The remaining fields decide
    // the order within a depth, with unblended records ahead of blended ones of the same mode.
    // Keys equal in all five fields share a record.
    if (depth != other.depth)
        return depth > other.depth;
    if (blendMode != other.blendMode)
        return blendMode < other.blendMode;
    if (blend != other.blend)
        return blend < other.blend;
    if (texture != other.texture)
        return texture < other.texture;
    return lines < other.lines;
}

VisualizationLayer::~VisualizationLayer() = default;

void VisualizationLayer::setPerspective(bool on)
{
    perspective = on;
}

void VisualizationLayer::reset()
{
    for (auto& record : records) {
        Entry& entry = record.second;
        entry.positionsUsed = 0;
        entry.texCoordsUsed = 0;
        entry.colorsUsed = 0;
        entry.indicesUsed = 0;
    }
}

void VisualizationLayer::clear()
{
    records.clear();
}

bool VisualizationLayer::add(VisualizationObject* object, const Placement& p, const Key& key)
{
    if (object == nullptr)
        return false;
    // Must come before the object's lists are read, since its handler may change the frame and
    // with it the texture pairs. It runs even when the object is then refused.
    object->prepare(p.positionX, p.positionY);

    auto found = records.find(key);
    const bool isNew = found == records.end();
    // Filled triangles need a texture to get a record; lines can do without.
    if (isNew && !key.lines && key.texture == 0)
        return false;
    // A new record is built aside and enters the map at the end, so an object refused for its
    // vertex count leaves no empty record behind.
    Entry made;
    if (isNew) {
        made.blend = key.blend;
        made.lines = key.lines;
        made.texture = key.texture;
        made.blendMode = key.blendMode;
    }
    Entry& entry = isNew ? made : found->second;

    const bool textured = object->isTextured();
    // Textured wins when an object answers yes to both. An object that is neither adds no
    // geometry, yet the call still succeeds.
    const bool outline = !textured && object->isOutline();
    if (textured || outline) {
        const std::vector<float>& points = object->getVertices();
        const std::size_t n = points.size() / 2;
        // Three floats make a vertex, so base is the index of this object's first vertex in the
        // record. The limit is checked before the lists are touched, and a refused object leaves
        // them as they were.
        const std::uint32_t base = entry.positionsUsed / 3;
        if (base + n > maxVertices) {
            if (!overflowLogged) {
                Log::log("VisualizationLayer",
                         String("Record full: ") + static_cast<int>(base) + " + " + static_cast<int>(n) +
                             " vertices pass the 16-bit indices; objects beyond it are not drawn",
                         3);
                // Reset leaves this mark set, so a record that overflows every frame does not fill
                // the log.
                overflowLogged = true;
            }
            return false;
        }

        RowMatrix rotation{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
        // The axis is z, so points in the plane stay in it and zr below comes out as 0.
        rotation.rotate(p.angle, 0.0f, 0.0f, -1.0f);
        const float* r = rotation.m;
        const float* m = p.matrix;
        const float objectScale = object->getScale();
        const float objectScaleX = object->getScaleX();
        const float objectScaleY = object->getScaleY();
        const std::uint32_t argb = object->getColor();
        // The colour is packed as alpha, red, green, blue from the top byte down; outlines ignore
        // it and are opaque white.
        const float colour[4] = {textured ? channel(argb, 16) : 1.0f, textured ? channel(argb, 8) : 1.0f,
                                 textured ? channel(argb, 0) : 1.0f, textured ? channel(argb, 24) : 1.0f};

        float* out = take(entry.positions, entry.positionsUsed, 3 * n);
        float* colours = take(entry.colors, entry.colorsUsed, 4 * n);
        for (std::size_t i = 0; i < n; ++i) {
            const float x = points[2 * i];
            const float y = points[2 * i + 1];
            // The point is a row vector: (x, y, 0) times the rotation.
            const float xr = x * r[0] + y * r[4];
            const float yr = x * r[1] + y * r[5];
            const float zr = x * r[2] + y * r[6];
            float xs = xr;
            float ys = yr;
            if (textured) {
                // Scaling follows the rotation and so acts along the layer's axes: with unequal x
                // and y scales a turned rectangle is skewed. An xr of 0.5 with scales 2, 3 and 1
                // gives 3. Outlines skip this and keep the size of their points.
                xs = xr * p.scaleX * objectScale * objectScaleX;
                ys = yr * p.scaleY * objectScale * objectScaleY;
            }
            const float X = p.positionX + p.offsetX + xs;
            const float Y = p.positionY + p.offsetY + ys;
            // positionZ counts against z: an offset of 0 and a position of 2 give -2.
            const float Z = p.offsetZ - p.positionZ + zr;
            // The matrix is read by columns and applied to the sum of position, offset and point,
            // so it turns the placement as well as the shape. Elements 12 to 14 are not read, so a
            // translation in it has no effect.
            out[3 * i] = m[0] * X + m[4] * Y + m[8] * Z;
            out[3 * i + 1] = m[1] * X + m[5] * Y + m[9] * Z;
            out[3 * i + 2] = m[2] * X + m[6] * Y + m[10] * Z;
            for (int c = 0; c < 4; ++c)
                colours[4 * i + static_cast<std::size_t>(c)] = colour[c];
        }

        const std::vector<float>& uv = object->getTexCoords();
        const std::size_t pairs = uv.size() / 2;
        const std::uint32_t flags = object->getTextureFlags();
        const float textureScale = object->getTextureScale();
        // The offsets count only together with TEXTURE_TRANSFORM; without that flag the pairs are
        // copied as they are.
        const float offsetU = (flags & VisualizationObject::TEXTURE_OFFSET_U) ? p.textureOffsetU : 0.0f;
        const float offsetV = (flags & VisualizationObject::TEXTURE_OFFSET_V) ? p.textureOffsetV : 0.0f;
        float* texture = take(entry.texCoords, entry.texCoordsUsed, 2 * pairs);
        for (std::size_t i = 0; i < pairs; ++i) {
            float u = uv[2 * i];
            float v = uv[2 * i + 1];
            if (flags & VisualizationObject::TEXTURE_TRANSFORM) {
                // Textured objects divide by the scale and outlines multiply: at scale 2 without
                // an offset, u 0.5 becomes 0.25 for the first and 1 for the second. On the
                // dividing path the scale must not be 0. Both turn v round.
                if (textured) {
                    u = (u + offsetU) / textureScale;
                    v = -(v + offsetV) / textureScale;
                } else {
                    u = (u + offsetU) * textureScale;
                    v = -(v + offsetV) * textureScale;
                }
            }
            texture[2 * i] = u;
            texture[2 * i + 1] = v;
        }

        if (textured) {
            if (n == 4) {
                // A rectangle in strip order: two triangles.
                std::uint16_t* index = take(entry.indices, entry.indicesUsed, 6);
                // Corners 1 and 2 are shared by both triangles; with base 8 the indices are 8, 9,
                // 10, 9, 10, 11.
                const std::uint16_t corners[6] = {0, 1, 2, 1, 2, 3};
                for (int k = 0; k < 6; ++k)
                    index[k] = static_cast<std::uint16_t>(base + corners[k]);
            } else {
                std::uint16_t* index = take(entry.indices, entry.indicesUsed, n);
                // The vertices are taken as ready triangles, three by three. Their number has to
                // be a multiple of 3, as the next object's indices follow directly.
                for (std::size_t j = 0; j < n; ++j)
                    index[j] = static_cast<std::uint16_t>(base + j);
            }
        } else {
            std::uint16_t* index = take(entry.indices, entry.indicesUsed, 2 * n);
            for (std::size_t j = 0; j < n; ++j) {
                index[2 * j] = static_cast<std::uint16_t>(base + j);
                // The modulo closes the outline: three points from base 10 give 10-11, 11-12,
                // 12-10. With no points the loop does not run, so there is no division by zero.
                index[2 * j + 1] = static_cast<std::uint16_t>(base + (j + 1) % n);
            }
        }
    }

    if (isNew)
        records.emplace(key, std::move(made));
    return true;
}

void VisualizationLayer::drawEntry(Entry& entry)
{
    // A record that has not yet received a vertex has no array to point OpenGL at.
    if (entry.positions.empty())
        return;
    const GLDispatch& gl = GLDispatch::get();
    StatesCache* cache = StatesCache::getInstance();
    gl.matrixMode(GL_MODELVIEW);
    // The points were already transformed in add, so the modelview matrix must add nothing.
    gl.loadIdentity();
    // All vertices of an object carry the same colour, so there is nothing to interpolate.
    gl.shadeModel(GL_FLAT);

    // OpenGL keeps this pointer and reads the array at the draw call, so the lists must not grow
    // in between.
    gl.vertexPointer(3, GL_FLOAT, 0, entry.positions.data());
    cache->vertexArray = true;
    gl.enableClientState(GL_VERTEX_ARRAY);
    gl.colorPointer(4, GL_FLOAT, 0, entry.colors.data());
    // Told to the cache too: drawables that trust it would otherwise leave
    // this array on and read these colours after the layer is gone.
    cache->colorArray = true;
    gl.enableClientState(GL_COLOR_ARRAY);

    if (entry.blend) {
        gl.enable(GL_BLEND);
        switch (entry.blendMode) {
        case 1:
            // Adds the source, weighted by its alpha, to what is there: at alpha 0.5 half of its
            // colour is added.
            gl.blendFunc(GL_SRC_ALPHA, GL_ONE);
            break;
        case 2:
            // Expects colours already multiplied by their alpha.
            gl.blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            break;
        case 3:
            gl.blendFunc(GL_ONE_MINUS_SRC_COLOR, GL_ONE_MINUS_SRC_ALPHA);
            break;
        case 4:
            gl.blendFunc(GL_ONE_MINUS_SRC_ALPHA, GL_SRC_COLOR);
            break;
        default:
            gl.blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            break;
        }
        // Pixels at or below the 0.1 set in render are dropped before they write depth, so the
        // clear parts of an image do not hide what is drawn behind them later.
        gl.enable(GL_ALPHA_TEST);
    } else {
        gl.disable(GL_BLEND);
        gl.disable(GL_ALPHA_TEST);
    }

    if (entry.texture != 0 && entry.texCoordsUsed != 0) {
        // Objects with fewer texture pairs than vertices leave the list
        // short; OpenGL reads a pair for every vertex drawn.
        const std::size_t needed = static_cast<std::size_t>(entry.positionsUsed / 3) * 2;
        if (entry.texCoords.size() < needed)
            entry.texCoords.resize(needed);
        cache->texture2D = true;
        gl.enable(GL_TEXTURE_2D);
        gl.bindTexture(GL_TEXTURE_2D, entry.texture);
        gl.texCoordPointer(2, GL_FLOAT, 0, entry.texCoords.data());
        cache->texCoordArray = true;
        gl.enableClientState(GL_TEXTURE_COORD_ARRAY);
        // These settings belong to the bound texture, which is why the bind comes first; the cache
        // is asked so that settings already in place are not sent again.
        if (cache->isWrapSChange(entry.texture, GL_REPEAT))
            gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        if (cache->isWrapTChange(entry.texture, GL_REPEAT))
            gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        if (cache->isMinFilterChange(entry.texture, GL_LINEAR))
            gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        if (cache->isMagFilterChange(entry.texture, GL_LINEAR))
            gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    } else {
        // Without a texture or pairs the record is drawn in its vertex colours alone. The cache is
        // told as well, to stay in step with OpenGL.
        cache->texture2D = false;
        gl.disable(GL_TEXTURE_2D);
        cache->texCoordArray = false;
        gl.disableClientState(GL_TEXTURE_COORD_ARRAY);
    }

    // The used count, not the list's size: after a reset the list can still hold indices from a
    // fuller frame.
    const int count = static_cast<int>(entry.indicesUsed);
    if (entry.lines) {
        gl.enable(GL_LINE_SMOOTH);
        gl.hint(GL_LINE_SMOOTH_HINT, GL_NICEST);
        gl.drawElements(GL_LINES, count, GL_UNSIGNED_SHORT, entry.indices.data());
    } else {
        gl.drawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, entry.indices.data());
    }
    // Left on whatever the record used, so an opaque record does not switch blending off for what
    // is drawn next.
    gl.enable(GL_BLEND);
}

void VisualizationLayer::render()
{
    const int width = Window::getCurrentWidth();
    const int height = Window::getCurrentHeight();
    // Without a window there is nothing to draw into, and its size would
    // divide by zero below.
    if (width <= 0 || height <= 0)
        return;
    const GLDispatch& gl = GLDispatch::get();
    gl.enable(GL_DEPTH_TEST);
    gl.alphaFunc(GL_GREATER, 0.1f);
    gl.matrixMode(GL_PROJECTION);
    gl.loadIdentity();
    if (perspective) {
        // Bottom above top: y grows downwards as in the flat projection.
        gl.frustum(-0.2, 0.2, 0.2, -0.2, 0.1, 10.0);
        // Each call multiplies on the right, so a vertex meets them in reverse: the scales further
        // down first, then the shift by zOffset, then this change of z and last the frustum.
        gl.scalef(1.0f, 1.0f, -zScale);
        gl.translatef(0.0f, 0.0f, zOffset);
    } else {
        gl.scalef(1.0f, -1.0f, 1.0f);
    }
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    // Together the three scales give 100 / w across and 100 / h down, which in the flat projection
    // makes one layer unit 50 pixels both ways: in a window 800 wide, x 1 lands at 0.125 of the
    // half width of 400.
    gl.scalef(2.0f / h, 2.0f / h, 1.0f);
    gl.scalef(h / w, 1.0f, 1.0f);
    gl.scalef(50.0f, 50.0f, 1.0f);
    gl.matrixMode(GL_MODELVIEW);
    for (auto& record : records)
        drawEntry(record.second);

    Window* window = Window::getCurrent();
    // The projection matrix was overwritten above, so the window's canvas, if it has one, sets its
    // mode again.
    if (Canvas* canvas = window->getCanvas())
        canvas->reapplyMode();
    gl.disable(GL_DEPTH_TEST);
    gl.disable(GL_ALPHA_TEST);
}

} // namespace zel

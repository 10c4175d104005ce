/*
 * Holds triangle geometry in flat arrays and draws it through OpenGL client arrays, followed on
 * request by its tree of sub-meshes. Geometry arrives through addVertex, addNormal and
 * addTriangle, from a caller or from a 3DS reader; updateNormals and weldVertices then rework the
 * arrays in place. Both drawing passes share setGeometryArrays, which prepares positions and
 * normals and decides whether the index list can be drawn. The full draw adds blending, colour and
 * texture. States recorded in StatesCache must change together with their flags, because a later
 * draw skips the OpenGL call when the flag already matches.
 */
#include "scene/Mesh.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <GL/gl.h>

#include "foundation/Log.h"
#include "foundation/Math.h"
#include "foundation/Vertex.h"
#include "platform/File.h"
#include "render/Bitmap.h"
#include "render/BitmapAccess.h"
#include "render/Format3DS.h"
#include "render/GLDispatch.h"
#include "render/StatesCache.h"

namespace zel {

namespace {

// Two vertices closer than this on every axis count as one position.
const float samePosition = 1e-5f;

// Shift 16 picks red, 8 green, 0 blue and 24 alpha. For 0xFF336699, shift 16 gives 0x33 = 51, and
// 51 / 255 = 0.2.
float channel(std::uint32_t argb, int shift)
{
    return static_cast<float>((argb >> shift) & 0xFFu) / 255.0f;
}

} // namespace

Mesh::Mesh() = default;

Mesh::Mesh(const String& fileName, int format)
{
    File file(fileName, 0);
    if (format == 0) {
        Format3DS reader(file.getHandle());
        // The reader works on the open file's handle, so loading has to finish before the close.
        // Everything read goes into sub-meshes; this mesh's own arrays stay empty.
        loadFrom3DS(&reader);
    }
    file.close();
}

Mesh::~Mesh() = default;

void Mesh::render()
{
    draw(true);
}

// Without recursive only this mesh changes and the sub-meshes keep their own values; the other
// recursive setters work the same way.
void Mesh::setCastsShadow(bool value, bool recursive)
{
    castsShadow = value;
    if (recursive)
        for (Mesh& child : children)
            child.setCastsShadow(value, true);
}

void Mesh::setReceivesShadow(bool value, bool recursive)
{
    receivesShadow = value;
    if (recursive)
        for (Mesh& child : children)
            child.setReceivesShadow(value, true);
}

void Mesh::setUseNormals(bool value, bool recursive)
{
    useNormals = value;
    if (recursive)
        for (Mesh& child : children)
            child.setUseNormals(value, true);
}

void Mesh::setTexture(Bitmap* bitmap, bool recursive)
{
    texture = bitmap;
    if (recursive)
        for (Mesh& child : children)
            child.setTexture(bitmap, true);
}

void Mesh::setTextureSize(float u, float v, bool recursive)
{
    // Kept as reciprocals because draw scales the texture matrix by them. With u = 4 the factor is
    // 0.25, so texture coordinate 4 lands on 1, one full repeat.
    textureScaleU = 1.0f / u;
    textureScaleV = 1.0f / v;
    if (recursive)
        for (Mesh& child : children)
            child.setTextureSize(u, v, true);
}

void Mesh::setBlendMode(int mode, bool recursive)
{
    blendMode = mode;
    if (recursive)
        for (Mesh& child : children)
            child.setBlendMode(mode, true);
}

void Mesh::setColor(std::uint32_t argb, bool recursive)
{
    color = argb;
    if (recursive)
        for (Mesh& child : children)
            child.setColor(argb, true);
}

void Mesh::setAlpha(int alpha, bool recursive)
{
    // Values outside a byte wrap: 300 is 0x12C, and its low byte 0x2C gives alpha 44.
    color = (color & 0x00FFFFFFu) | ((static_cast<std::uint32_t>(alpha) & 0xFFu) << 24);
    if (recursive)
        for (Mesh& child : children)
            child.setAlpha(alpha, true);
}

void Mesh::setAlpha(float alpha, bool recursive)
{
    // An alpha of 0.5 becomes 127.5 and is cut to 127; the int version does the masking and the
    // recursion.
    setAlpha(static_cast<int>(alpha * 255.0f), recursive);
}

void Mesh::setCullMode(int mode, bool recursive)
{
    cullMode = mode;
    if (recursive)
        for (Mesh& child : children)
            child.setCullMode(mode, true);
}

// Geometry and the shadow and normal switches stay as they are.
void Mesh::resetAttributes()
{
    texture = nullptr;
    textureScaleU = 1.0f;
    textureScaleV = 1.0f;
    blendMode = 1;
    color = 0xFFFFFFFFu;
    cullMode = 0;
}

int Mesh::addVertex(float x, float y, float z, float u, float v)
{
    // Both arrays grow together, so vertex i has its position at 3 * i and its texture coordinates
    // at 2 * i.
    vertices.insert(vertices.end(), {x, y, z});
    texCoords.insert(texCoords.end(), {u, v});
    return vertexCount() - 1;
}

// Normals are counted apart from vertices, and nothing here keeps the two in step;
// setGeometryArrays compares them before use.
int Mesh::addNormal(float x, float y, float z)
{
    normals.insert(normals.end(), {x, y, z});
    return static_cast<int>(normals.size() / 3) - 1;
}

int Mesh::addTriangle(unsigned int a, unsigned int b, unsigned int c)
{
    // Checked before anything is appended, so a refused triangle leaves no partial entry and the
    // index list stays a multiple of three. Vertex 65535 is accepted, 65536 is not.
    const unsigned int highest = std::max({a, b, c});
    if (highest > maxVertexNumber) {
        warnOnce(String("Triangle refused: vertex ") + static_cast<long>(highest) +
                 " cannot be named by a 16-bit index");
        return -1;
    }
    indices.insert(indices.end(), {static_cast<std::uint16_t>(a), static_cast<std::uint16_t>(b),
                                   static_cast<std::uint16_t>(c)});
    // Tracked here so that a draw can check the whole index list with one comparison.
    highestIndex = std::max(highestIndex, static_cast<int>(highest));
    return getTriangleCount() - 1;
}

// One flag serves all warnings of this mesh: after the first message later ones are dropped,
// whatever they are about. Without it, a mesh that cannot be drawn would log on every draw.
void Mesh::warnOnce(const String& message)
{
    if (warned)
        return;
    warned = true;
    Log::log("Mesh", message, 3);
}

// Sums unit face normals for each vertex, then scales the sum to length 1. A face adds 1 to its
// own corners and 10 to every vertex at a corner's position, the corners included, so a corner
// gets 11 and its copy 10. If a vertex lies on a face toward x and its copy on one toward y, the
// sums are (11, 10, 0) and (10, 11, 0), about (0.74, 0.67, 0) and (0.67, 0.74, 0), nearly the same
// shade.
void Mesh::updateNormals(bool recursive)
{
    const int count = vertexCount();
    normals.assign(vertices.size(), 0.0f);
    auto position = [this](int i) { return Vertex(vertices[3 * i], vertices[3 * i + 1], vertices[3 * i + 2]); };
    auto add = [this](int i, const Vertex& n) {
        normals[3 * i] += n.getX();
        normals[3 * i + 1] += n.getY();
        normals[3 * i + 2] += n.getZ();
    };

    // Every vertex near a corner leans toward the face. Comparing each corner
    // with every vertex would cost triangles times vertices; with the
    // vertices ordered by x, two binary searches find the few whose x is
    // near the corner's. A NaN position is near nothing and is left out.
    std::vector<int> byX;
    byX.reserve(static_cast<std::size_t>(count));
    // A NaN would also break the strict ordering that std::sort relies on, so the filter has to
    // come before the sort.
    for (int i = 0; i < count; ++i)
        if (!std::isnan(vertices[3 * i]))
            byX.push_back(i);
    std::sort(byX.begin(), byX.end(), [this](int a, int b) { return vertices[3 * a] < vertices[3 * b]; });
    // The last triangle that leant a vertex, so it leans once per triangle.
    std::vector<std::size_t> leantBy(static_cast<std::size_t>(count), indices.size());

    for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
        const int corners[3] = {indices[t], indices[t + 1], indices[t + 2]};
        // addTriangle accepts numbers the mesh has no vertex for, so they are caught here before
        // position reads past the array.
        if (corners[0] >= count || corners[1] >= count || corners[2] >= count)
            continue;
        const Vertex p[3] = {position(corners[0]), position(corners[1]), position(corners[2])};
        // The edge to the third corner comes first, so a triangle that looks clockwise has its
        // normal toward the viewer. For (0, 0, 0), (1, 0, 0), (0, -1, 0) the product is (0, -1, 0)
        // x (1, 0, 0) = (0, 0, 1).
        const Vertex face = Math::cross(p[2] - p[0], p[1] - p[0]);
        const float length = face.length();
        // A triangle without area has no direction to give.
        if (!(length > 0.0f) || !std::isfinite(length))
            continue;
        // Dividing by the length gives large and small faces equal weight.
        const Vertex n = face / length;
        for (int corner : corners)
            add(corner, n);
        const Vertex lean = n * 10.0f;
        for (const Vertex& corner : p) {
            const float x = corner.getX();
            if (!std::isfinite(x))
                continue;
            // The first search skips vertices whose x is at least 1e-5 below the corner's, the
            // second stops at those at least 1e-5 above it. Only the range between them needs y
            // and z compared.
            const auto first = std::partition_point(byX.begin(), byX.end(), [&](int i) {
                return !(vertices[3 * i] - x > -samePosition);
            });
            const auto last = std::partition_point(first, byX.end(), [&](int i) {
                return vertices[3 * i] - x < samePosition;
            });
            for (auto it = first; it != last; ++it) {
                const int i = *it;
                // A vertex can be within the tolerance of two corners of one tiny triangle. The
                // starting mark, indices.size(), equals no t, so it never hides a first lean.
                if (leantBy[static_cast<std::size_t>(i)] == t)
                    continue;
                if (std::fabs(vertices[3 * i + 1] - corner.getY()) < samePosition &&
                    std::fabs(vertices[3 * i + 2] - corner.getZ()) < samePosition) {
                    leantBy[static_cast<std::size_t>(i)] = t;
                    add(i, lean);
                }
            }
        }
    }

    for (int i = 0; i < count; ++i) {
        const Vertex sum(normals[3 * i], normals[3 * i + 1], normals[3 * i + 2]);
        const float length = sum.length();
        // A vertex no face reached keeps the zero normal rather than NaN.
        if (!(length > 0.0f) || !std::isfinite(length))
            continue;
        const Vertex unit = sum / length;
        normals[3 * i] = unit.getX();
        normals[3 * i + 1] = unit.getY();
        normals[3 * i + 2] = unit.getZ();
    }
    Log::log("Mesh", String("Normals updated: ") + static_cast<long>(normals.size()), 4);
    if (recursive)
        for (Mesh& child : children)
            child.updateNormals(true);
}

// Only the index list changes. If vertex 3 repeats vertex 0, triangle (1, 2, 3) becomes (1, 2, 0).
void Mesh::weldVertices()
{
    // The first vertex at each exact position (0 and -0 are one position; a
    // NaN equals nothing and stays apart).
    struct Less {
        bool operator()(const Vertex& a, const Vertex& b) const
        {
            // Compared exactly, unlike in updateNormals: closeness within a tolerance does not
            // carry over from one pair to the next, and std::map needs an order that is
            // consistent.
            if (a.getX() != b.getX())
                return a.getX() < b.getX();
            if (a.getY() != b.getY())
                return a.getY() < b.getY();
            return a.getZ() < b.getZ();
        }
    };
    const int count = vertexCount();
    std::vector<int> first(static_cast<std::size_t>(count));
    std::map<Vertex, int, Less> firstAt;
    // emplace leaves an existing entry alone, so the lowest number at a position wins. A NaN is
    // kept out of the map because it compares false both ways and would pass for equal to other
    // keys.
    for (int i = 0; i < count; ++i) {
        const Vertex v(vertices[3 * i], vertices[3 * i + 1], vertices[3 * i + 2]);
        if (std::isnan(v.getX()) || std::isnan(v.getY()) || std::isnan(v.getZ()))
            first[static_cast<std::size_t>(i)] = i;
        else
            first[static_cast<std::size_t>(i)] = firstAt.emplace(v, i).first->second;
    }
    // Recomputed from the start, since redirecting can lower the highest number in use. Indices
    // past the vertex count are left as they are and still counted, so the draw goes on refusing
    // them.
    highestIndex = -1;
    for (std::uint16_t& index : indices) {
        if (index < count)
            index = static_cast<std::uint16_t>(first[index]);
        highestIndex = std::max(highestIndex, static_cast<int>(index));
    }
}

void Mesh::loadFrom3DS(Format3DS* reader)
{
    for (int object = 0; object < reader->getMeshCount(); ++object) {
        children.emplace_back();
        Mesh& child = children.back();
        const bool echo = object == 0;

        const int indexCount = reader->getIndexCount(object);
        const std::uint16_t* index = reader->getIndices(object);
        // Triangles go in before the vertices they name, which works because addTriangle does not
        // look at the vertex count. One or two leftover indices at the end are dropped.
        for (int k = 0; index != nullptr && k + 2 < indexCount; k += 3) {
            child.addTriangle(index[k], index[k + 1], index[k + 2]);
            if (echo)
                Log::say(index[k], " ; ", index[k + 1], " ; ", index[k + 2]);
        }

        // The reader's texture coordinate count is in floats, two per vertex, while its normal
        // count is in whole normals. With 4 vertices and 6 texture floats there are 3 pairs, and
        // vertex 3 gets (0, 0).
        const int count = reader->getVertexCount(object);
        const float* v = reader->getVertices(object);
        // Texture coordinates cover the vertices they were given for; a file
        // with fewer than vertices leaves the rest at (0, 0).
        const int texCoordCount = reader->getTexCoordCount(object) / 2;
        const float* uv = reader->getTexCoords(object);
        for (int j = 0; v != nullptr && j < count; ++j) {
            const float x = v[3 * j], y = v[3 * j + 1], z = v[3 * j + 2];
            if (texCoordCount > 0 && uv != nullptr) {
                const bool given = j < texCoordCount;
                child.addVertex(x, y, z, given ? uv[2 * j] : 0.0f, given ? uv[2 * j + 1] : 0.0f);
                if (echo)
                    Log::say(j, ": ", x, " ; ", y, " ; ", z);
            } else {
                child.addVertex(x, y, z, 0.0f, 0.0f);
            }
        }

        const float* n = reader->getNormals(object);
        for (int k = 0; n != nullptr && k < reader->getNormalCount(object); ++k)
            child.addNormal(n[3 * k], n[3 * k + 1], n[3 * k + 2]);
    }
}

// The attributes are copied once, at creation; later changes to this mesh reach the sub-mesh only
// through setters called with recursive true.
Mesh& Mesh::addSubMesh()
{
    children.emplace_back();
    Mesh& child = children.back();
    child.texture = texture;
    child.textureScaleU = textureScaleU;
    child.textureScaleV = textureScaleV;
    child.blendMode = blendMode;
    child.color = color;
    child.cullMode = cullMode;
    child.castsShadow = castsShadow;
    child.receivesShadow = receivesShadow;
    child.useNormals = useNormals;
    return child;
}

void Mesh::applyCulling(int mode) const
{
    const GLDispatch& gl = GLDispatch::get();
    if (mode == 0) {
        gl.enable(GL_CULL_FACE);
        gl.cullFace(GL_BACK);
    } else if (mode == 1) {
        gl.enable(GL_CULL_FACE);
        gl.cullFace(GL_FRONT);
    } else {
        gl.disable(GL_CULL_FACE);
    }
}

// OpenGL is given pointers into this mesh's vectors, so they must not grow before the draw call
// has read them. The normal array is switched on here and off again by both callers.
bool Mesh::setGeometryArrays(bool lighting)
{
    const GLDispatch& gl = GLDispatch::get();
    StatesCache* cache = StatesCache::getInstance();
    if (vertices.empty()) {
        if (cache->vertexArray) {
            cache->vertexArray = false;
            gl.disableClientState(GL_VERTEX_ARRAY);
        }
    } else {
        gl.vertexPointer(3, GL_FLOAT, 0, vertices.data());
        if (!cache->vertexArray) {
            cache->vertexArray = true;
            gl.enableClientState(GL_VERTEX_ARRAY);
        }
    }
    if (!normals.empty() && useNormals) {
        // OpenGL reads one normal for every vertex it draws.
        if (normals.size() < vertices.size()) {
            warnOnce(String("Mesh drawn without normals: ") + static_cast<long>(normals.size() / 3) +
                     " normals for " + static_cast<long>(vertexCount()) + " vertices");
        } else {
            if (lighting)
                gl.enable(GL_LIGHTING);
            gl.normalPointer(GL_FLOAT, 0, normals.data());
            gl.enableClientState(GL_NORMAL_ARRAY);
        }
    }
    if (indices.empty())
        return false;
    // glDrawElements does not compare indices with the array's length, so a number past the end
    // would read foreign memory. With 8 vertices, a highest index of 7 passes and 8 stops the
    // whole list.
    if (highestIndex >= vertexCount()) {
        warnOnce(String("Mesh not drawn: a triangle names vertex ") + static_cast<long>(highestIndex) +
                 " of " + static_cast<long>(vertexCount()));
        return false;
    }
    return true;
}

// Sets up its states, draws, then returns culling, colour, blending and the texture matrix to
// fixed defaults, not to their earlier values. Each sub-mesh repeats the whole sequence after its
// parent.
void Mesh::draw(bool recursive)
{
    const GLDispatch& gl = GLDispatch::get();
    StatesCache* cache = StatesCache::getInstance();
    applyTransform(true, true);
    if (blendMode == 1)
        gl.enable(GL_BLEND);
    else
        gl.disable(GL_BLEND);
    applyCulling(cullMode);
    gl.color4f(channel(color, 16), channel(color, 8), channel(color, 0), channel(color, 24));
    // A false result skips only the draw call; the states are still reset and the sub-meshes still
    // drawn.
    const bool drawable = setGeometryArrays(true);

    if (texture != nullptr && !texCoords.empty()) {
        texture->setLoaded(1, true, false);
        gl.matrixMode(GL_TEXTURE);
        gl.loadIdentity();
        gl.scalef(textureScaleU, textureScaleV, 1.0f);
        gl.matrixMode(GL_MODELVIEW);
        if (!cache->texture2D) {
            cache->texture2D = true;
            gl.enable(GL_TEXTURE_2D);
        }
        const unsigned int name = BitmapAccess::get().textureName(texture);
        // Wrap and filter settings apply to the bound texture, so the binding has to come before
        // them.
        gl.bindTexture(GL_TEXTURE_2D, name);
        gl.texCoordPointer(2, GL_FLOAT, 0, texCoords.data());
        if (!cache->texCoordArray) {
            cache->texCoordArray = true;
            gl.enableClientState(GL_TEXTURE_COORD_ARRAY);
        }
        if (cache->isWrapSChange(name, GL_REPEAT))
            gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        if (cache->isWrapTChange(name, GL_REPEAT))
            gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        // Bitmaps are uploaded without mip levels: a mipmapped filter would
        // leave the texture incomplete, and the mesh would draw untextured.
        if (cache->isMinFilterChange(name, GL_LINEAR))
            gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    } else {
        // Switches off what an earlier textured draw left on, or this mesh would show the texture
        // bound last.
        if (cache->texture2D) {
            cache->texture2D = false;
            gl.disable(GL_TEXTURE_2D);
        }
        if (cache->texCoordArray) {
            cache->texCoordArray = false;
            gl.disableClientState(GL_TEXTURE_COORD_ARRAY);
        }
    }

    if (drawable)
        gl.drawElements(GL_TRIANGLES, static_cast<int>(indices.size()), GL_UNSIGNED_SHORT, indices.data());

    // The cache does not track the normal array. Left on, it would make a following mesh without
    // normals read this mesh's pointer.
    gl.disableClientState(GL_NORMAL_ARRAY);
    gl.disable(GL_CULL_FACE);
    gl.color4f(1.0f, 1.0f, 1.0f, 1.0f);
    gl.enable(GL_BLEND);
    gl.blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Without the reset, the next textured object could inherit this mesh's texture scale.
    gl.matrixMode(GL_TEXTURE);
    gl.loadIdentity();
    gl.matrixMode(GL_MODELVIEW);

    if (recursive)
        for (Mesh& child : children)
            child.draw(true);
}

void Mesh::drawGeometry(bool recursive, bool keepCulling)
{
    const GLDispatch& gl = GLDispatch::get();
    applyTransform(true, true);
    // The shadow map is drawn with the culled faces swapped.
    int mode = cullMode;
    // 1 - mode exchanges 0 and 1; any other mode culls nothing, so there is nothing to swap.
    if (!keepCulling && (mode == 0 || mode == 1))
        mode = 1 - mode;
    applyCulling(mode);
    if (setGeometryArrays(false))
        gl.drawElements(GL_TRIANGLES, static_cast<int>(indices.size()), GL_UNSIGNED_SHORT, indices.data());
    gl.disableClientState(GL_NORMAL_ARRAY);
    if (recursive)
        for (Mesh& child : children)
            child.drawGeometry(true, keepCulling);
}

} // namespace zel

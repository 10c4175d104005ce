#pragma once

#include <cstdint>
#include <vector>

#include "foundation/String.h"
#include "scene/Object3D.h"

namespace zel {

class Bitmap;
class Format3DS;

// A triangle mesh drawn from client arrays with one glDrawElements call, and
// the sub-meshes it holds by value. Attribute setters with a recursive
// argument pass the value on to the whole tree of sub-meshes.
class Mesh : public Object3D {
public:
    // The largest vertex number a 16-bit index can name.
    static constexpr unsigned int maxVertexNumber = 65535;

    Mesh();
    // Format 0 is 3D Studio; any other format, or a file that does not open,
    // gives a mesh without sub-meshes.
    Mesh(const String& fileName, int format);
    ~Mesh() override;

    void render() override;
    void setCastsShadow(bool value, bool recursive) override;
    void setReceivesShadow(bool value, bool recursive) override;
    void setUseNormals(bool value, bool recursive) override;
    void draw(bool recursive) override;
    void drawGeometry(bool recursive, bool keepCulling) override;

    // Not owned.
    void setTexture(Bitmap* bitmap, bool recursive);
    // Texture coordinates are divided by u and v when drawn.
    void setTextureSize(float u, float v, bool recursive);
    // 1: alpha blending; anything else: none.
    void setBlendMode(int mode, bool recursive);
    // ARGB, alpha in the top byte.
    void setColor(std::uint32_t argb, bool recursive);
    // Replaces the alpha byte by the low byte of alpha.
    void setAlpha(int alpha, bool recursive);
    // alpha * 255, truncated.
    void setAlpha(float alpha, bool recursive);
    // 0: back faces culled, 1: front faces, anything else: none.
    void setCullMode(int mode, bool recursive);
    int getCullMode() const { return cullMode; }
    // This mesh only.
    void resetAttributes();

    // Both return the number of what they added.
    int addVertex(float x, float y, float z, float u, float v);
    int addNormal(float x, float y, float z);
    // A number past maxVertexNumber cannot be stored in 16 bits: the triangle
    // is refused with a log line and -1 returned. Numbers are not compared
    // with the vertex count here; the draw refuses an index list that names
    // a vertex the mesh does not have.
    int addTriangle(unsigned int a, unsigned int b, unsigned int c);
    int getVertexFloatCount() const { return static_cast<int>(vertices.size()); }
    int getTriangleCount() const { return static_cast<int>(indices.size() / 3); }
    // One smooth normal per vertex. Besides its own corners, every vertex at
    // a corner's position (a copy made for a texture seam) leans toward the
    // face, so seams do not show in the lighting.
    void updateNormals(bool recursive);
    // Triangles name the first of every group of vertices at exactly the
    // same position; nothing is removed. Sub-meshes are left alone.
    void weldVertices();
    // One sub-mesh per object of the reader.
    void loadFrom3DS(Format3DS* reader);
    // An empty sub-mesh with this mesh's drawing attributes and switches; the
    // reference holds until the next sub-mesh is added.
    Mesh& addSubMesh();

    const std::vector<float>& getVertices() const { return vertices; }
    const std::vector<std::uint16_t>& getIndices() const { return indices; }
    const std::vector<float>& getTexCoords() const { return texCoords; }
    const std::vector<float>& getNormals() const { return normals; }
    const std::vector<Mesh>& getChildren() const { return children; }
    Bitmap* getTexture() const { return texture; }
    float getTextureScaleU() const { return textureScaleU; }
    float getTextureScaleV() const { return textureScaleV; }
    int getBlendMode() const { return blendMode; }
    std::uint32_t getColor() const { return color; }

private:
    void applyCulling(int mode) const;
    // Sets the vertex and normal arrays; false when the index list names a
    // vertex past the array (reported once), so nothing may be drawn.
    bool setGeometryArrays(bool lighting);
    int vertexCount() const { return static_cast<int>(vertices.size() / 3); }
    void warnOnce(const String& message);

    std::vector<float> vertices;
    std::vector<std::uint16_t> indices;
    std::vector<float> texCoords;
    std::vector<float> normals;
    float textureScaleU = 1.0f;
    float textureScaleV = 1.0f;
    Bitmap* texture = nullptr;
    int blendMode = 1;
    std::uint32_t color = 0xFFFFFFFFu;
    int cullMode = 0;
    std::vector<Mesh> children;
    // The highest vertex number the index list names; -1 with no triangle.
    int highestIndex = -1;
    bool warned = false;
};

} // namespace zel

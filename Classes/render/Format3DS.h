#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace zel {

// Reads the meshes of a 3D Studio file: per mesh its vertices, triangles and
// texture coordinates, plus vertex normals computed here. Progress lines go to
// standard error; there is no error state, a damaged file just yields the
// meshes read before the damage. The stream stays open: its owner closes it.
class Format3DS {
public:
    explicit Format3DS(std::FILE* stream);
    virtual ~Format3DS();

    Format3DS(const Format3DS&) = delete;
    Format3DS& operator=(const Format3DS&) = delete;

    bool parse();
    bool processChunk(int id, int length);
    std::string readName();
    void computeNormals();

    int getMeshCount() const;
    // Range-checked: an index past the meshes throws std::out_of_range.
    int getIndexCount(int mesh) const;
    std::uint16_t* getIndices(int mesh) const;
    int getVertexCount(int mesh) const;
    float* getVertices(int mesh) const;
    int getTexCoordCount(int mesh) const;
    float* getTexCoords(int mesh) const;
    // 0 and null past the meshes.
    int getNormalCount(int mesh) const;
    float* getNormals(int mesh) const;

private:
    void dropFacesOutOfRange();

    std::FILE* file;
    std::vector<int> indexCounts;
    std::vector<std::uint16_t*> indices;
    std::vector<int> vertexCounts;
    std::vector<float*> vertices;
    std::vector<int> texCoordCounts;
    std::vector<float*> texCoords;
    std::vector<int> normalCounts;
    std::vector<float*> normals;
    bool ended = false;
};

} // namespace zel

/*
 * Builds small 3DS files in memory, lets zel::Format3DS parse them from a FILE*, and compares the
 * arrays, counts and log text that come out. Most tests go through Parsed, which opens a stream
 * over the bytes, captures stderr while the constructor does the parsing, and keeps reader, stream
 * and output together until the test ends. The cases run from whole meshes, through chunks to be
 * stepped over and damaged or cut files, to a null stream and mesh numbers out of range.
 */
#include "render/Format3DS.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "render/Format3DSFixture.h"
#include "render/ReaderTestSupport.h"
#include "support/LogCapture.h"

namespace {

using rendertest::Bytes;
using rendertest::chunk;
using rendertest::faces;
using rendertest::file;
using rendertest::join;
using rendertest::object;
using rendertest::points;
using rendertest::texCoords;

const std::vector<float> triangle = {0, 0, 0, 1, 0, 0, 0, 1, 0};

// Parses the bytes from a real FILE*, which the test closes itself: a reader
// that closed it too would be caught by the sanitizer here.
struct Parsed {
    // The stream reads straight from the caller's bytes, without a copy. Some tests pass a
    // temporary, which is gone after this constructor, so a test that reads the stream later must
    // keep the bytes in a variable.
    explicit Parsed(const Bytes& bytes)
    {
        stream = ::fmemopen(const_cast<unsigned char*>(bytes.data()), bytes.size(), "rb");
        // Capturing starts before the reader is built because the parse and its logging happen in
        // the constructor.
        testing::internal::CaptureStderr();
        reader = new zel::Format3DS(stream);
        output = testing::internal::GetCapturedStderr();
    }
    ~Parsed()
    {
        // The reader goes first, so its destructor still finds the stream open.
        delete reader;
        std::fclose(stream);
    }
    // Parsed owns both raw pointers and frees them in its destructor; a copy would free them
    // twice.
    std::FILE* stream = nullptr;
    zel::Format3DS* reader = nullptr;
    std::string output;
};

TEST(Format3DS, ReadsOneTriangleMesh)
{
    const Bytes bytes = file(object("Box01", join({points(triangle), faces({0, 1, 2}), texCoords({0, 0, 1, 0, 0, 1})})));
    Parsed parsed(bytes);
    zel::Format3DS& reader = *parsed.reader;
    ASSERT_EQ(reader.getMeshCount(), 1);
    EXPECT_EQ(reader.getVertexCount(0), 3);
    EXPECT_EQ(std::vector<float>(reader.getVertices(0), reader.getVertices(0) + 9), triangle);
    ASSERT_EQ(reader.getIndexCount(0), 3);
    // Stored a, c, b: the winding is reversed.
    EXPECT_EQ(std::vector<int>(reader.getIndices(0), reader.getIndices(0) + 3), (std::vector<int>{0, 2, 1}));
    // This count is in floats, two a vertex, while getVertexCount counts whole vertices: 3 for 9
    // floats.
    EXPECT_EQ(reader.getTexCoordCount(0), 6);
    EXPECT_EQ(reader.getTexCoords(0)[3], 0.0f);
    EXPECT_EQ(reader.getTexCoords(0)[4], 0.0f);
    EXPECT_EQ(reader.getTexCoords(0)[5], 1.0f);
    ASSERT_EQ(reader.getNormalCount(0), 3);
    // The normals follow the order given in the file: edges (1,0,0) and (0,1,0) cross to (0,0,1).
    // Taken from the reversed indices 0, 2, 1 they would point to -1.
    for (int v = 0; v < 3; ++v) {
        EXPECT_EQ(reader.getNormals(0)[v * 3], 0.0f);
        EXPECT_EQ(reader.getNormals(0)[v * 3 + 1], 0.0f);
        EXPECT_EQ(reader.getNormals(0)[v * 3 + 2], 1.0f);
    }
    EXPECT_EQ(parsed.output, "Chunk MAIN\nChunk EDIT\nChunk OBJECT\n   -- Box01\nChunk TRIMESH\nChunk POINTARRAY\n"
                             "Chunk FACEARRAY (0)\nChunk TEXCOORDS\ncalculating\ncalc\n");
    // The stream is still open and where the parse left it.
    EXPECT_EQ(std::ftell(parsed.stream), static_cast<long>(bytes.size()));
}

TEST(Format3DS, SharedVertexNormalsAreUnitLength)
{
    // Two triangles of one square in the plane z = 0 share two vertices,
    // whose summed normal (0, 0, 2) must still come out as (0, 0, 1).
    const Bytes bytes = file(object("Quad", join({points({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}), faces({0, 1, 2, 0, 2, 3})})));
    Parsed parsed(bytes);
    ASSERT_EQ(parsed.reader->getNormalCount(0), 4);
    // Vertices 0 and 2 lie in both faces, 1 and 3 in one each. Exact comparison works because 2 /
    // 2 has no rounding.
    for (int v = 0; v < 4; ++v) {
        const float* n = parsed.reader->getNormals(0) + v * 3;
        EXPECT_EQ(n[0], 0.0f) << v;
        EXPECT_EQ(n[1], 0.0f) << v;
        EXPECT_EQ(n[2], 1.0f) << v;
    }
}

TEST(Format3DS, OtherChunksAreSkippedWhole)
{
    const Bytes material = chunk(0xAFFF, chunk(0xA000, Bytes{'R', 'e', 'd', 0}));
    const Bytes keyframes = chunk(0xB000, Bytes(40, 0x41));
    // The material stands between the two objects, so "Two" is found only if the reader steps over
    // exactly the material's length.
    const Bytes bytes = file(join({object("One", join({points(triangle), faces({0, 1, 2})})), material,
                                   object("Two", join({points(triangle), faces({2, 1, 0})})), keyframes}));
    Parsed parsed(bytes);
    ASSERT_EQ(parsed.reader->getMeshCount(), 2);
    // Face 2, 1, 0 is stored as 2, 0, 1; without the reversal this entry would be 1.
    EXPECT_EQ(parsed.reader->getIndices(1)[1], 0);
    // Without texture coordinates the count stays 0 and the array null.
    EXPECT_EQ(parsed.reader->getTexCoordCount(1), 0);
    EXPECT_EQ(parsed.reader->getTexCoords(1), nullptr);
}

TEST(Format3DS, DamagedFilesEndOrSkipWithoutHarm)
{
    struct Case {
        const char* title;
        Bytes bytes;
        int meshes;
        int indexCount; // of the last mesh, -1 when there is none
        int vertexCount;
    };
    Bytes shortLength = file(object("A", join({points(triangle), faces({0, 1, 2})})));
    // A chunk's length includes its 6-byte header, so stepping by 3 would land inside the header
    // just read. The parse stops there and mesh B is not reached.
    Bytes looping = join({shortLength, Bytes{0x34, 0x12, 3, 0, 0, 0}, file(object("B", points(triangle)))});
    Bytes zeroLength = join({file(object("A", points(triangle))), Bytes{0x34, 0x12, 0, 0, 0, 0}});
    Bytes overlong = points(triangle);
    // Byte 6 is the low byte of the point count, right behind the header.
    overlong[6] = 200; // 200 points claimed in a chunk of three
    Bytes truncated = file(object("A", join({points(triangle), faces({0, 1, 2})})));
    // Only bytes are removed: the lengths in the enclosing chunks still claim the full size.
    truncated.resize(truncated.size() - 5);
    Bytes cutPoints = file(object("A", points(triangle)));
    cutPoints.resize(cutPoints.size() - 5);
    // Counts describe what survives: a cut array is dropped whole, not kept up to the cut, and
    // with 3 vertices only indices 0 to 2 are valid, so faces 0, 1, 3 and 9, 1, 2 go while 0, 1, 2
    // stays.
    const Case cases[] = {
        {"length below the header ends the parse", looping, 1, 3, 3},
        {"length 0 ends the parse", zeroLength, 1, 0, 3},
        {"data before any mesh is skipped", file(join({points(triangle), faces({0, 1, 2}), object("A", points(triangle))})), 1, 0, 3},
        {"faces naming missing vertices are dropped", file(object("A", join({points(triangle), faces({0, 1, 2, 0, 1, 3, 9, 1, 2})}))), 1, 3, 3},
        {"faces without vertices are dropped", file(object("A", faces({0, 1, 2}))), 1, 0, 0},
        {"count larger than the chunk skips the chunk", file(object("A", join({overlong, faces({0, 1, 2})}))), 1, 0, 0},
        {"file ending inside a face array", truncated, 1, 0, 3},
        {"file ending inside a point array keeps no points", cutPoints, 1, 0, 0},
        {"empty file", Bytes(), 0, -1, -1},
        {"half a header", Bytes{0x4D, 0x4D, 0x10}, 0, -1, -1},
    };
    for (const Case& c : cases) {
        Parsed parsed(c.bytes);
        ASSERT_EQ(parsed.reader->getMeshCount(), c.meshes) << c.title;
        // Without a mesh, last would be -1, for which the accessors throw.
        if (c.meshes == 0)
            continue;
        const int last = c.meshes - 1;
        EXPECT_EQ(parsed.reader->getIndexCount(last), c.indexCount) << c.title;
        EXPECT_EQ(parsed.reader->getVertexCount(last), c.vertexCount) << c.title;
        for (int i = 0; i < parsed.reader->getIndexCount(last); ++i)
            EXPECT_LT(parsed.reader->getIndices(last)[i], c.vertexCount) << c.title;
    }
}

TEST(Format3DS, DroppedFacesAreLogged)
{
    // Mesh B is sound and must add no warning; A's two bad faces share one line.
    Parsed parsed(file(join({object("A", join({points(triangle), faces({0, 1, 2, 0, 1, 3, 9, 1, 2})})),
                             object("B", join({points(triangle), faces({0, 1, 2})}))})));
    std::vector<std::string> warnings;
    // The captured text also holds the "Chunk ..." progress lines, which lack the tag.
    for (const std::string& line : testsupport::logLines(parsed.output))
        if (line.find("[Format3DS]") != std::string::npos)
            warnings.push_back(line);
    EXPECT_EQ(warnings, std::vector<std::string>{
                            " w [Format3DS] Mesh 0: dropped 2 faces naming a vertex it does not have (it has 3)"});
}

TEST(Format3DS, FaceWithoutAreaAddsNoDirection)
{
    // The second face is a line: its normal would be 0 / 0.
    const Bytes bytes = file(object("A", join({points({0, 0, 0, 1, 0, 0, 0, 1, 0, 2, 0, 0}), faces({0, 1, 2, 0, 1, 3})})));
    Parsed parsed(bytes);
    ASSERT_EQ(parsed.reader->getNormalCount(0), 4);
    const float* n = parsed.reader->getNormals(0);
    for (int k = 0; k < 12; ++k)
        EXPECT_TRUE(std::isfinite(n[k])) << k;
    EXPECT_EQ(n[2], 1.0f);
    EXPECT_EQ(n[11], 0.0f); // vertex 3 belongs only to the line
}

TEST(Format3DS, NullStreamGivesNothing)
{
    testing::internal::CaptureStderr();
    // Built directly, since Parsed would supply a stream.
    zel::Format3DS reader(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(reader.getMeshCount(), 0);
}

TEST(Format3DS, AccessorsPastTheMeshes)
{
    Parsed parsed(file(object("A", points(triangle))));
    const zel::Format3DS& reader = *parsed.reader;
    // With one mesh only number 0 is valid. These accessors throw outside it, while the normal
    // accessors below return 0 or null, which callers have to check.
    EXPECT_THROW(reader.getIndexCount(1), std::out_of_range);
    EXPECT_THROW(reader.getVertices(-1), std::out_of_range);
    EXPECT_THROW(reader.getTexCoords(1), std::out_of_range);
    EXPECT_EQ(reader.getNormalCount(1), 0);
    EXPECT_EQ(reader.getNormals(-1), nullptr);
}

} // namespace

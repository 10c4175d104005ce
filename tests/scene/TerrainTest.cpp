/*
 * Checks the height map, the single-grid terrain and the tiled terrain with its three levels of
 * detail. The fixture writes a small ground bitmap into a scratch folder that is also the working
 * folder, so terrains built in a test find the bitmap by its relative path. A test fills a height
 * map, builds a terrain from its address, and compares the meshes, levels and textures with
 * numbers worked out by hand. Drawing goes into a shared recording, which a test clears before the
 * render it wants to measure.
 */
#include "scene/Terrain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "foundation/Vertex.h"
#include "platform/TestSupport.h"
#include "render/DrawTestSupport.h"
#include "render/ImageHandler.h"
#include "render/ReaderTestSupport.h"
#include "scene/HeightMap.h"
#include "scene/Mesh.h"
#include "scene/SimpleTerrain.h"
#include "support/BmpWriter.h"
#include "support/LogCapture.h"
#include "support/ScopedWorkingFolder.h"
#include "support/ScratchFolder.h"

namespace {

using drawtest::recording;

// A working folder with the ground bitmap, or without it.
class TerrainTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The image handler is one shared instance, so a bitmap loaded by an earlier test could
        // otherwise stand in for the file written below.
        zel::ImageHandler::getInstance()->unloadAll();
        ::mkdir((folder / "Resources").c_str(), 0755);
        ::mkdir((folder / "Resources/Bitmaps").c_str(), 0755);
        // Green rises by 30 a column, so the eighth column holds 7 * 30 = 210, which still fits a
        // byte.
        testsupport::writeBmp24(folder / "Resources/Bitmaps/Rasen2.bmp", 8, 8,
                                [](int x, int) { return testsupport::Bgr{0, static_cast<unsigned char>(x * 30), 0}; });
    }
    // Runs before the fixture's members are destroyed, so the images go while the scratch folder
    // still exists.
    void TearDown() override { zel::ImageHandler::getInstance()->unloadAll(); }

    // The map's sample at (x, z) is 100 * z + x.
    static void fillNumbered(zel::HeightMap& map)
    {
        // A height names its sample as long as the map is at most 100 samples wide: 203 can then
        // only be x 3, z 2.
        for (int z = 0; z < map.getSizeZ(); ++z)
            for (int x = 0; x < map.getSizeX(); ++x)
                map.setHeight(x, z, static_cast<float>(100 * z + x));
    }

    drawtest::Fakes fakes;
    testsupport::ScratchFolder folder;
    // Needs folder.path, so it must stay declared after folder. Members are destroyed in reverse
    // order, which ends the stay in the folder before the folder object itself goes.
    testsupport::ScopedWorkingFolder here{folder.path};
};

// Fractions drop to the sample below, and a position outside the map, not-a-number and infinity
// read as zero.
TEST_F(TerrainTest, HeightMapReadsTheSampleBelowAndZeroOutside)
{
    zel::HeightMap map(4, 3);
    // A new map starts at height zero, in the first column as in the last.
    for (float x : {0.0f, 3.0f})
        EXPECT_EQ(map.getHeight(x, 2), 0.0f);
    fillNumbered(map);
    struct Case {
        float x, z, height;
    };
    // With rows of four, (4, 0) read without a range check would land on sample (0, 1) and give
    // 100. In the same way NAN turned into column 0 would give 100 on row 1.
    const Case cases[] = {
        {3.9f, 2.5f, 203}, {0, 0, 0},     {1.0f, 1.99f, 101}, {4.0f, 0, 0},   {-0.1f, 0, 0},
        {0, 3.0f, 0},      {0, -0.5f, 0}, {NAN, 1, 0},        {1, INFINITY, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(map.getHeight(c.x, c.z), c.height) << c.x << "," << c.z;
    // Samples lie row by row: 2 * 4 + 3 = 11, the last of the twelve.
    EXPECT_EQ(map.getIndex(3, 2), 11);
    map.clear();
    EXPECT_EQ(map.getHeight(3, 2), 0.0f);
    // A negative size is an empty map.
    zel::HeightMap none(-4, 3);
    EXPECT_EQ(none.getSizeX(), 0);
    EXPECT_EQ(none.getHeight(0, 0), 0.0f);
}

TEST_F(TerrainTest, RandomHeightsStayInRangeAndSmoothingPullsTowardTheNeighbours)
{
    zel::HeightMap map(16, 9);
    // The argument bounds the heights on both sides of zero, here -5 to 5.
    map.randomize(5);
    float lowest = 0, highest = 0;
    for (int z = 0; z < 9; ++z)
        for (int x = 0; x < 16; ++x) {
            const float h = map.getHeight(static_cast<float>(x), static_cast<float>(z));
            EXPECT_GE(h, -5.0f);
            EXPECT_LE(h, 5.0f);
            // Both extremes start at zero, so the checks after the loop need a real sample below
            // -1 and another above 1. Heights that were all zero or of one sign would pass the
            // range checks but fail there.
            lowest = std::min(lowest, h);
            highest = std::max(highest, h);
        }
    EXPECT_LT(lowest, -1.0f);
    EXPECT_GT(highest, 1.0f);

    // Blend 0 changes nothing; blend 1 flattens toward the zero border.
    zel::HeightMap kept(4, 4);
    fillNumbered(kept);
    // The second argument is the blend. Sample (3, 3) must keep its 100 * 3 + 3 = 303.
    kept.smooth(3, 0.0f, 2.0f);
    EXPECT_EQ(kept.getHeight(3, 3), 303.0f);
    // A lone sample has nothing but the outside around it, which reads as zero, so a full blend
    // takes it from 7 to exactly 0.
    zel::HeightMap single(1, 1);
    single.setHeight(0, 0, 7);
    single.smooth(1, 1.0f, 3.0f);
    EXPECT_EQ(single.getHeight(0, 0), 0.0f);
    zel::HeightMap flat(8, 8);
    fillNumbered(flat);
    // The corner starts at 707 and has to lose more than half of it, ending below 353.5.
    flat.smooth(20, 1.0f, 1.0f);
    EXPECT_LT(std::fabs(flat.getHeight(7, 7)), 707.0f * 0.5f);
}

// A map of W x H samples gives (W - 1) * (H - 1) vertices and 2 * (W - 2) * (H - 2) triangles, and
// none of either once a factor would fall to zero or below.
TEST_F(TerrainTest, SimpleTerrainGridCounts)
{
    struct Case {
        int width, height, vertices, triangles;
    };
    // 5 x 4 gives 4 * 3 = 12 vertices and 2 * 3 * 2 = 12 triangles. 2 x 2 leaves one vertex and no
    // cell. For 0 x 0 the bare formulas would give (-1) * (-1) = 1 vertex and 8 triangles, so the
    // size has to be clamped first.
    const Case cases[] = {{3, 3, 4, 2}, {2, 2, 1, 0}, {1, 5, 0, 0}, {5, 4, 12, 12}, {0, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        zel::HeightMap map(c.width, c.height);
        fillNumbered(map);
        // Captured around the constructor, which is where a failed bitmap load would be reported.
        testing::internal::CaptureStderr();
        zel::SimpleTerrain terrain(&map);
        EXPECT_EQ(testing::internal::GetCapturedStderr().find("Couldn't load"), std::string::npos);
        EXPECT_EQ(terrain.getVertexFloatCount(), 3 * c.vertices);
        EXPECT_EQ(terrain.getTriangleCount(), c.triangles);
        EXPECT_EQ(terrain.getNormals().size(), static_cast<std::size_t>(3 * c.vertices));
        EXPECT_FALSE(terrain.getCastsShadow());
        EXPECT_TRUE(terrain.getReceivesShadow());
        ASSERT_NE(terrain.getGroundBitmap(), nullptr);
        EXPECT_EQ(terrain.getTexture(), terrain.getGroundBitmap());
    }

    // Vertex (c, r) is number r * (W - 1) + c, at the sample's height, with
    // the grid coordinates as texture coordinates.
    zel::HeightMap map(5, 4);
    fillNumbered(map);
    zel::SimpleTerrain terrain(&map);
    // Column 3 of row 2, with W - 1 = 4 vertices to a row: vertex 11. Its height is 100 * 2 + 3 =
    // 203.
    const int v = 2 * 4 + 3;
    EXPECT_EQ(std::vector<float>(terrain.getVertices().begin() + 3 * v, terrain.getVertices().begin() + 3 * v + 3),
              (std::vector<float>{3, 203, 2}));
    EXPECT_EQ(terrain.getTexCoords()[2 * v], 3.0f);
    EXPECT_EQ(terrain.getTexCoords()[2 * v + 1], 2.0f);
    // The first cell has corners 0 and 1 above 4 and 5. Both triangles run in the same direction
    // round, so they face the same side.
    EXPECT_EQ(std::vector<int>(terrain.getIndices().begin(), terrain.getIndices().begin() + 6),
              (std::vector<int>{0, 1, 4, 1, 5, 4}));
    // A flat ground's normals point up.
    zel::HeightMap level(4, 4);
    zel::SimpleTerrain ground(&level);
    for (std::size_t i = 0; i < ground.getNormals().size(); i += 3)
        EXPECT_EQ(ground.getNormals()[i + 1], 1.0f) << i;
}

// The normal one mesh gives the grid vertex (c, r) of the map: the mesh of
// the cells around it alone, as the simple terrain lays them.
zel::Vertex normalAsOneMesh(zel::HeightMap& map, int c, int r)
{
    zel::Mesh patch;
    for (int z = r - 1; z <= r + 1; ++z)
        for (int x = c - 1; x <= c + 1; ++x)
            patch.addVertex(static_cast<float>(x), map.getHeight(static_cast<float>(x), static_cast<float>(z)),
                            static_cast<float>(z), 0, 0);
    for (int z = 1; z <= 2; ++z)
        for (int x = 0; x <= 1; ++x) {
            // Vertex numbers in the patch, three to a row. The first cell has above = 0 and here =
            // 3, giving triangles 0, 1, 3 and 1, 4, 3, the winding the simple terrain uses.
            const unsigned int above = static_cast<unsigned int>((z - 1) * 3 + x);
            const unsigned int here = static_cast<unsigned int>(z * 3 + x);
            patch.addTriangle(above, above + 1, here);
            patch.addTriangle(above + 1, here + 1, here);
        }
    patch.updateNormals(false);
    const std::vector<float>& n = patch.getNormals();
    // The middle of the nine vertices is number 4, so its normal starts at float 3 * 4 = 12. It is
    // copied out because the patch ends with the function.
    return zel::Vertex(n[12], n[13], n[14]);
}

TEST_F(TerrainTest, SimpleTerrainPastSixteenBitIndicesIsBuiltInBlocks)
{
    // 299 x 299 vertices; blocks of 256 x 256 that share their edges.
    const int side = 300;
    zel::HeightMap map(side, side);
    // Uneven heights make the slope change from vertex to vertex. On flat ground a block that
    // ignored its neighbour's cells would still get the right edge normals.
    for (int z = 0; z < side; ++z)
        for (int x = 0; x < side; ++x)
            map.setHeight(x, z, static_cast<float>((x * x) % 7 + (z * 3) % 5));
    zel::SimpleTerrain terrain(&map);
    // The parent keeps no vertices of its own; the geometry sits in its children.
    EXPECT_EQ(terrain.getVertexFloatCount(), 0);
    const std::vector<zel::Mesh>& blocks = terrain.getChildren();
    // Along a side the first block takes vertices 0 to 255 and the second 255 to 298, so there are
    // 2 x 2 blocks.
    ASSERT_EQ(blocks.size(), 4u);

    // Every cell of the grid drawn exactly once, by two triangles.
    std::vector<int> trianglesOfCell((side - 2) * (side - 2), 0);
    for (const zel::Mesh& block : blocks) {
        EXPECT_EQ(block.getTexture(), terrain.getGroundBitmap());
        EXPECT_FALSE(block.getCastsShadow());
        EXPECT_TRUE(block.getReceivesShadow());
        // 256 * 256 = 65536 vertices make 65535 the highest index, the largest a 16-bit index can
        // hold.
        EXPECT_LE(block.getVertexFloatCount() / 3, 65536);
        ASSERT_EQ(block.getNormals().size(), block.getVertices().size());
        const std::vector<float>& v = block.getVertices();
        const std::vector<std::uint16_t>& indices = block.getIndices();
        for (std::size_t t = 0; t < indices.size(); t += 3) {
            // The smallest x and z among a triangle's corners are the upper left corner of its
            // cell. This holds for both halves, although the second half does not contain that
            // corner itself.
            float x = 1e9f, z = 1e9f;
            for (std::size_t k = t; k < t + 3; ++k) {
                ASSERT_LT(indices[k], v.size() / 3);
                x = std::min(x, v[3 * indices[k]]);
                z = std::min(z, v[3 * indices[k] + 2]);
                // Each vertex at its sample's height, textured by its grid place.
                EXPECT_EQ(v[3 * indices[k] + 1], map.getHeight(v[3 * indices[k]], v[3 * indices[k] + 2]));
            }
            ++trianglesOfCell[static_cast<std::size_t>(z) * (side - 2) + static_cast<std::size_t>(x)];
        }
        // The block's second vertex has its x as its first texture coordinate, so the texture runs
        // on across blocks instead of starting again.
        EXPECT_EQ(block.getTexCoords()[2], v[3]);
    }
    // A count of 2 in all 298 * 298 cells rules out both gaps and cells that two blocks draw twice
    // along a shared edge.
    EXPECT_EQ(std::count(trianglesOfCell.begin(), trianglesOfCell.end(), 2),
              static_cast<long>(trianglesOfCell.size()));

    // Vertices on the edges blocks share light as one mesh would light them.
    for (const auto& place : {std::pair<int, int>{255, 100}, {100, 255}, {255, 255}, {40, 40}}) {
        const zel::Vertex expected = normalAsOneMesh(map, place.first, place.second);
        int copies = 0;
        for (const zel::Mesh& block : blocks) {
            const std::vector<float>& v = block.getVertices();
            for (std::size_t i = 0; i < v.size(); i += 3)
                if (v[i] == static_cast<float>(place.first) && v[i + 2] == static_cast<float>(place.second)) {
                    ++copies;
                    const std::vector<float>& n = block.getNormals();
                    EXPECT_NEAR(n[i], expected.getX(), 1e-5f) << place.first << "," << place.second;
                    EXPECT_NEAR(n[i + 1], expected.getY(), 1e-5f) << place.first << "," << place.second;
                    EXPECT_NEAR(n[i + 2], expected.getZ(), 1e-5f) << place.first << "," << place.second;
                }
        }
        // Without a match the loops above would compare nothing and the test would pass.
        EXPECT_GE(copies, 1) << place.first << "," << place.second;
    }

    // One draw per block, every cell in one of them.
    recording.draws.clear();
    terrain.render();
    std::size_t drawn = 0;
    for (const auto& draw : recording.draws)
        drawn += draw.indices.size();
    EXPECT_EQ(recording.draws.size(), 4u);
    // Two triangles of three indices make six for a cell.
    EXPECT_EQ(drawn, static_cast<std::size_t>(6 * (side - 2) * (side - 2)));
}

// A tile holds the same ground three times: 16 x 16 cells near, 4 x 4 in the middle level and a
// single cell far away.
TEST_F(TerrainTest, TilesKeepThreeLevelsOfDetail)
{
    zel::HeightMap map(64, 64);
    fillNumbered(map);
    zel::Terrain terrain(&map, 4, false);
    EXPECT_EQ(terrain.getTileSizeX(), 16.0f);
    EXPECT_EQ(terrain.getTileSizeZ(), 16.0f);
    ASSERT_NE(terrain.getGroundBitmap(), nullptr);
    // Holds the mesh list by reference, because a vector of unique_ptr cannot be copied.
    struct Level {
        const std::vector<std::unique_ptr<zel::Mesh>>& meshes;
        int cells;
    };
    // The map is centred on the origin, so tile (1, 2) starts at x = 1 * 16 - 32 = -16 and z = 2 *
    // 16 - 32 = 0.
    const zel::Terrain::Tile& tile = terrain.getTile(1, 2);
    EXPECT_EQ(tile.minX, -16.0f);
    EXPECT_EQ(tile.minZ, 0.0f);
    EXPECT_EQ(tile.maxX, 0.0f);
    EXPECT_EQ(tile.maxZ, 16.0f);
    for (const Level& level : {Level{tile.nearMeshes, 256}, Level{tile.middleMeshes, 16}, Level{tile.farMeshes, 1}}) {
        ASSERT_EQ(level.meshes.size(), 1u);
        const zel::Mesh& mesh = *level.meshes[0];
        // Cells share no vertices: each has four of its own, with three floats to a vertex.
        EXPECT_EQ(mesh.getVertexFloatCount(), 3 * 4 * level.cells);
        EXPECT_EQ(mesh.getTriangleCount(), 2 * level.cells);
        EXPECT_EQ(mesh.getTexture(), terrain.getGroundBitmap());
    }
    // The far mesh's corners: centred coordinates, heights from the map.
    const std::vector<float>& corners = tile.farMeshes[0]->getVertices();
    // Centred (-16, 0) is sample (16, 32), so its height is 100 * 32 + 16 = 3216.
    EXPECT_EQ(corners, (std::vector<float>{-16, 3216, 0, 0, 3232, 0, -16, 4816, 16, 0, 4832, 16}));
    EXPECT_EQ(tile.farMeshes[0]->getTexCoords(), (std::vector<float>{-16, 0, 0, 0, -16, 16, 0, 16}));
    EXPECT_EQ(std::vector<int>(tile.farMeshes[0]->getIndices().begin(), tile.farMeshes[0]->getIndices().end()),
              (std::vector<int>{0, 1, 2, 1, 3, 2}));

    // Rebuilding replaces the tiles.
    terrain.build(&map, 2, false);
    EXPECT_EQ(terrain.getTileSizeX(), 32.0f);
    EXPECT_EQ(terrain.getTile(1, 1).nearMeshes[0]->getTriangleCount(), 2 * 32 * 32);
    // Without a map, or with zero tiles to a side, rendering is still allowed and draws nothing.
    terrain.build(nullptr, 2, false);
    terrain.render();
    terrain.build(&map, 0, false);
    terrain.render();
    EXPECT_TRUE(recording.draws.empty());
}

// The level follows the larger of the column and row distances to the viewer's tile: up to 1 is
// near, 2 is middle, more is far. The third constructor argument also lets the distance run round
// the edge, so 3 of 4 tiles becomes 4 - 3 = 1.
TEST_F(TerrainTest, TheViewersTileChoosesEachTilesLevel)
{
    zel::HeightMap map(64, 64);
    testing::internal::CaptureStderr();
    zel::Terrain plain(&map, 4, false);
    zel::Terrain wrapped(&map, 4, true);
    testing::internal::GetCapturedStderr();
    struct Case {
        float viewerX, viewerZ;
        int tileX, tileZ;
        zel::Terrain::Level plain, wrapped;
    };
    using L = zel::Terrain::Level;
    // With the terrain centred, tile (0, 0) starts at -32.
    const Case cases[] = {
        {-32, -32, 3, 0, L::Far, L::Near},     // distance 3, around the edge 1
        {-32, -32, 0, 0, L::Near, L::Near},    {-32, -32, 1, 1, L::Near, L::Near},
        {-32, -32, 2, 0, L::Middle, L::Middle}, {-32, -32, 2, 3, L::Far, L::Middle},
        {-32, -32, 3, 3, L::Far, L::Near},     {0, 0, 0, 0, L::Middle, L::Middle},
        {0, 0, 3, 3, L::Near, L::Near},        {31.9f, 31.9f, 0, 0, L::Far, L::Near},
        {200, -200, 0, 0, L::Far, L::Far},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.viewerX) + "," + std::to_string(c.viewerZ) + " tile " +
                     std::to_string(c.tileX) + "," + std::to_string(c.tileZ));
        plain.setViewerPosition(c.viewerX, c.viewerZ);
        wrapped.setViewerPosition(c.viewerX, c.viewerZ);
        EXPECT_EQ(plain.getLevel(c.tileX, c.tileZ), c.plain);
        EXPECT_EQ(wrapped.getLevel(c.tileX, c.tileZ), c.wrapped);
    }

    struct ViewerCase {
        float scale, x, z;
        int tileX, tileZ;
    };
    // The tile is floor((position / scale + 32) / 16). At -32.5 that is floor(-0.03) = -1, where
    // cutting off the fraction would give 0. With scale 2, -40 becomes -20 and then 12 / 16, tile
    // 0. NAN counts as tile 0, and huge positions stop at the limits of int.
    const ViewerCase viewers[] = {
        {1, 0, 0, 2, 2},    {1, -32, -32, 0, 0}, {1, -32.5f, 31.9f, -1, 3},
        {2, -40, 10, 0, 2}, {1, NAN, 0, 0, 2},   {1, 1e30f, -1e30f, 2147483647, -2147483647 - 1},
    };
    for (const ViewerCase& v : viewers) {
        plain.setScale(v.scale, 1, v.scale);
        plain.setViewerPosition(v.x, v.z);
        EXPECT_EQ(plain.getViewerTileX(), v.tileX) << v.x;
        EXPECT_EQ(plain.getViewerTileZ(), v.tileZ) << v.z;
    }
    // Far away on either side, every tile is far.
    EXPECT_EQ(plain.getLevel(0, 3), L::Far);
}

TEST_F(TerrainTest, RenderDrawsEachTilesChosenLevel)
{
    zel::HeightMap map(64, 64);
    zel::Terrain terrain(&map, 4, false);
    terrain.setPosition(5, 0, 0);
    terrain.setViewerPosition(0, 0);
    // Viewer in tile (2, 2): nine tiles near, the seven of row or column 0 middle.
    std::map<std::size_t, int> drawsBySize;
    recording.calls.clear();
    recording.draws.clear();
    terrain.render();
    for (const auto& draw : recording.draws)
        ++drawsBySize[draw.indices.size()];
    EXPECT_EQ(drawsBySize, (std::map<std::size_t, int>{{3 * 2 * 256, 9}, {3 * 2 * 16, 7}}));
    // The terrain's own position has to be applied before its tiles are drawn.
    EXPECT_EQ(recording.calls.front(), "translatef 5 0 0");

    drawsBySize.clear();
    recording.draws.clear();
    recording.calls.clear();
    terrain.drawGeometry(false);
    for (const auto& draw : recording.draws)
        ++drawsBySize[draw.indices.size()];
    EXPECT_EQ(drawsBySize, (std::map<std::size_t, int>{{3 * 2 * 256, 9}, {3 * 2 * 16, 7}}));
    // The geometry pass switches to culling front faces once for each of the 16 tiles, and leaves
    // texturing alone.
    EXPECT_EQ(std::count(recording.calls.begin(), recording.calls.end(), "cullFace FRONT"), 16);
    EXPECT_EQ(std::count(recording.calls.begin(), recording.calls.end(), "enable TEXTURE_2D"), 0);

    // The scale is one over the size, 1 / 8 and 1 / 4, and has to reach levels that were not drawn
    // as well.
    terrain.setTextureSize(8, 4);
    EXPECT_EQ(terrain.getTile(3, 0).farMeshes[0]->getTextureScaleU(), 0.125f);
    EXPECT_EQ(terrain.getTile(0, 3).nearMeshes[0]->getTextureScaleV(), 0.25f);
}

TEST_F(TerrainTest, AFinestLevelPastSixteenBitIndicesIsSplit)
{
    // One tile of 129 samples: 129 x 129 cells of four vertices each.
    zel::HeightMap map(129, 2);
    zel::Terrain terrain(&map, 1, false);
    const auto& near = terrain.getTile(0, 0).nearMeshes;
    // 129 * 129 = 16641 cells need 66564 vertices, more than 16-bit indices can address. The first
    // mesh takes 65536 / 4 = 16384 cells and the second the remaining 257.
    ASSERT_EQ(near.size(), 2u);
    EXPECT_EQ(near[0]->getTriangleCount(), 2 * 16384);
    EXPECT_EQ(near[1]->getTriangleCount(), 2 * (129 * 129 - 16384));
    for (const auto& mesh : near) {
        EXPECT_EQ(mesh->getTexture(), terrain.getGroundBitmap());
        EXPECT_EQ(mesh->getNormals().size(), mesh->getVertices().size());
        for (std::uint16_t index : mesh->getIndices())
            ASSERT_LT(index, mesh->getVertexFloatCount() / 3);
    }
}

TEST_F(TerrainTest, WithoutTheGroundBitmapTerrainsSayItOnceAndDrawUntextured)
{
    // Must come before the terrains are built, since they look for the bitmap then. SetUp has
    // already emptied the image handler, so no loaded copy can replace the file.
    std::remove((folder / "Resources/Bitmaps/Rasen2.bmp").c_str());
    zel::HeightMap map(8, 8);
    testing::internal::CaptureStderr();
    zel::Terrain terrain(&map, 2, false);
    zel::SimpleTerrain simple(&map);
    const std::string said = testing::internal::GetCapturedStderr();
    std::size_t lines = 0;
    for (const std::string& line : testsupport::logLines(said))
        lines += line == "Couldn't load bitmap texture Resources/Bitmaps/Rasen2.bmp";
    EXPECT_EQ(lines, 2u);
    EXPECT_EQ(terrain.getGroundBitmap(), nullptr);
    EXPECT_EQ(terrain.getTile(1, 1).nearMeshes[0]->getTexture(), nullptr);
    EXPECT_EQ(simple.getTexture(), nullptr);
    recording.calls.clear();
    simple.render();
    terrain.render();
    EXPECT_EQ(std::count(recording.calls.begin(), recording.calls.end(), "enable TEXTURE_2D"), 0);
}

} // namespace

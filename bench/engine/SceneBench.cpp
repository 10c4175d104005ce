// The 3-D scene under llvmpipe: a world frame of 50 cubes over a terrain,
// with its shadow passes against the lit pass alone; a tiled terrain built
// over a 256 x 256 height map, against the one-mesh terrain of the same map,
// with the memory of its levels of detail; smooth normals of one tile found
// by x order against comparing every vertex with every corner.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <GL/gl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/Log.h"
#include "platform/Platform.h"
#include "platform/Window.h"
#include "render/Camera.h"
#include "render/Canvas.h"
#include "render/ImageHandler.h"
#include "scene/Cube.h"
#include "scene/HeightMap.h"
#include "scene/Light.h"
#include "scene/Mesh.h"
#include "scene/NormalsReference.h"
#include "scene/SimpleTerrain.h"
#include "scene/Terrain.h"
#include "scene/World.h"
#include "support/BmpWriter.h"
#include "support/ScopedWorkingFolder.h"
#include "support/ScratchFolder.h"

#include "BenchDisplay.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A working folder holding the ground bitmap, for the scope.
class GroundFolder {
public:
    GroundFolder()
    {
        if (scratch.path.empty() || !here.entered())
            std::abort();
        scratch.makeFolder("Resources/Bitmaps");
        testsupport::writeBmp24(scratch / "Resources/Bitmaps/Rasen2.bmp", 64, 64, [](int x, int y) {
            return testsupport::Bgr{0, static_cast<unsigned char>(120 + ((x ^ y) & 63)), 0};
        });
    }
    ~GroundFolder() { zel::ImageHandler::getInstance()->unloadAll(); }

private:
    testsupport::ScratchFolder scratch;
    testsupport::ScopedWorkingFolder here{scratch.path};
};

// 50 cubes in a 10 x 5 grid casting shadows on a 64 x 64 terrain, seen
// from above at an angle, in a 1024 x 768 window.
class Scene {
public:
    Scene()
    {
        benchsupport::Display::ensure();
        zel::Log::disable();
        zel::Canvas::install();
        window.reset(new zel::Window(1024, 768, 32, false));
        if (!window->hasVideoMode())
            return;
        camera.reset(new zel::Camera(window.get()));
        camera->setPosition(0, 30, 45);
        camera->setRotation(-35, 0, 0);
        light.setPosition(0, 30, 0);
        light.setRotation(-110, 0, 0);
        terrain.reset(new zel::SimpleTerrain(&ground));
        terrain->setPosition(-32, 0, -32);
        world.setCamera(camera.get());
        world.addObject(terrain.get());
        for (int i = 0; i < 50; ++i) {
            cubes.emplace_back(new zel::Cube());
            cubes.back()->setPosition(static_cast<float>(i % 10) * 6.0f - 27.0f, 3.0f,
                                      static_cast<float>(i / 10) * 8.0f - 16.0f);
            cubes.back()->setRotation(0, static_cast<float>(i * 17), 0);
            world.addObject(cubes.back().get());
        }
        ready = true;
    }
    ~Scene()
    {
        cubes.clear();
        terrain.reset();
        camera.reset();
        window.reset();
        zel::Platform::destroy();
        zel::Log::enable();
    }

    void frame()
    {
        world.render();
        glFinish();
    }

    bool ready = false;
    zel::World world;
    zel::Light light;

private:
    GroundFolder folder;
    zel::HeightMap ground{64, 64};
    std::unique_ptr<zel::Window> window;
    std::unique_ptr<zel::Camera> camera;
    std::unique_ptr<zel::SimpleTerrain> terrain;
    std::vector<std::unique_ptr<zel::Cube>> cubes;
};

// Time is milliseconds per frame with the three passes; "lit_only_ms" is the
// world without a light (the lit pass alone), timed in the same run, and
// "vs_lit_only" the ratio of the two.
void BM_WorldFrameOf50Meshes(benchmark::State& state)
{
    Scene scene;
    if (!scene.ready) {
        state.SkipWithError("no video mode");
        return;
    }
    scene.world.setLight(&scene.light);
    scene.frame();
    const Clock::time_point timed = Clock::now();
    for (auto _ : state)
        scene.frame();
    const double withShadows = secondsSince(timed) / static_cast<double>(state.iterations());

    scene.world.setLight(nullptr);
    scene.frame();
    const int frames = 20;
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < frames; ++i)
        scene.frame();
    const double litOnly = secondsSince(start) / frames;
    state.counters["lit_only_ms"] = litOnly * 1e3;
    state.counters["vs_lit_only"] = withShadows / litOnly;
}
BENCHMARK(BM_WorldFrameOf50Meshes)->UseRealTime()->Unit(benchmark::kMillisecond);

// Bytes of the arrays of one level's meshes over all tiles.
double levelBytes(const zel::Terrain& terrain, zel::Terrain::Level level)
{
    double bytes = 0;
    for (int x = 0; x < terrain.getTilesPerSide(); ++x)
        for (int z = 0; z < terrain.getTilesPerSide(); ++z) {
            const zel::Terrain::Tile& tile = terrain.getTile(x, z);
            const auto& meshes =
                level == zel::Terrain::Near ? tile.nearMeshes
                                            : (level == zel::Terrain::Middle ? tile.middleMeshes : tile.farMeshes);
            for (const auto& mesh : meshes)
                bytes += static_cast<double>(mesh->getVertices().capacity() * sizeof(float) +
                                             mesh->getTexCoords().capacity() * sizeof(float) +
                                             mesh->getNormals().capacity() * sizeof(float) +
                                             mesh->getIndices().capacity() * sizeof(std::uint16_t));
        }
    return bytes;
}

// Time is milliseconds per build of a tiled terrain over a 256 x 256 map,
// the argument giving the tiles per side; "one_mesh_ms" is the one-mesh
// terrain of the same map and "vs_one_mesh" the ratio. The memory counters
// are the levels' array bytes in MiB, and the height map's own size.
void BM_TerrainBuild256(benchmark::State& state)
{
    GroundFolder folder;
    zel::Log::disable();
    zel::HeightMap map(256, 256);
    map.randomize(4);
    map.smooth(2, 0.5f, 1.0f);
    const int tiles = static_cast<int>(state.range(0));
    std::unique_ptr<zel::Terrain> terrain;
    const Clock::time_point timed = Clock::now();
    for (auto _ : state)
        terrain.reset(new zel::Terrain(&map, tiles, false));
    const double build = secondsSince(timed) / static_cast<double>(state.iterations());

    const Clock::time_point start = Clock::now();
    const zel::SimpleTerrain oneMesh(&map);
    const double oneMeshSeconds = secondsSince(start);
    benchmark::DoNotOptimize(oneMesh.getTriangleCount());
    state.counters["one_mesh_ms"] = oneMeshSeconds * 1e3;
    state.counters["vs_one_mesh"] = build / oneMeshSeconds;
    const double mib = 1024.0 * 1024.0;
    state.counters["near_MiB"] = levelBytes(*terrain, zel::Terrain::Near) / mib;
    state.counters["middle_MiB"] = levelBytes(*terrain, zel::Terrain::Middle) / mib;
    state.counters["far_MiB"] = levelBytes(*terrain, zel::Terrain::Far) / mib;
    state.counters["heightmap_MiB"] = 256.0 * 256.0 * sizeof(float) / mib;
    zel::Log::enable();
}
BENCHMARK(BM_TerrainBuild256)->Arg(4)->Arg(8)->Arg(16)->UseRealTime()->Unit(benchmark::kMillisecond);

// Time is milliseconds for the normals of one 32 x 32-cell tile (4,096
// vertices, each cell's corners copies of its neighbours'); "reference_ms"
// compares every vertex with every corner, "vs_reference" is the ratio.
void BM_TileNormals(benchmark::State& state)
{
    zel::Log::disable();
    zel::Mesh tile;
    for (int j = 0; j < 32; ++j)
        for (int i = 0; i < 32; ++i) {
            const float x = static_cast<float>(i);
            const float z = static_cast<float>(j);
            const auto a = static_cast<unsigned int>(tile.addVertex(x, 0.1f * x, z, x, z));
            const auto b = static_cast<unsigned int>(tile.addVertex(x + 1, 0.1f * (x + 1), z, x + 1, z));
            const auto c = static_cast<unsigned int>(tile.addVertex(x, 0.1f * x, z + 1, x, z + 1));
            const auto d = static_cast<unsigned int>(tile.addVertex(x + 1, 0.1f * (x + 1), z + 1, x + 1, z + 1));
            tile.addTriangle(a, b, c);
            tile.addTriangle(b, d, c);
        }
    const Clock::time_point timed = Clock::now();
    for (auto _ : state) {
        tile.updateNormals(false);
        benchmark::DoNotOptimize(tile.getNormals().data());
    }
    const double sorted = secondsSince(timed) / static_cast<double>(state.iterations());
    const Clock::time_point start = Clock::now();
    const std::vector<float> reference = scenetest::referenceNormals(tile.getVertices(), tile.getIndices());
    const double referenceSeconds = secondsSince(start);
    benchmark::DoNotOptimize(reference.data());
    state.counters["reference_ms"] = referenceSeconds * 1e3;
    state.counters["vs_reference"] = sorted / referenceSeconds;
    state.counters["same"] = reference == tile.getNormals() ? 1 : 0;
    zel::Log::enable();
}
BENCHMARK(BM_TileNormals)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

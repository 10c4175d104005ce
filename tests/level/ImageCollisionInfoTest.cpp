/*
 * Checks how collision rectangles and outline polygons are built from an image's opaque pixels and
 * kept in cache files. A test paints a fake bitmap, wraps it in a named Image and asks for the
 * geometry; the first request scans the pixels and writes a file named after the image and frame,
 * and a later image of the same name is served from that file. Image names therefore have to
 * differ wherever a fresh scan is wanted. Other tests plant cache files by hand to see which are
 * accepted and which lead to a new scan.
 */
#include "level/ImageCollisionInfo.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "foundation/Log.h"
#include "platform/RefusedFiles.h"
#include "render/Bitmap.h"
#include "render/CollisionInfo.h"
#include "render/DrawTestSupport.h"
#include "render/Image.h"
#include "render/ImageTestSupport.h"
#include "render/ReaderTestSupport.h"
#include "support/Files.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

namespace {

using drawtest::fakeBitmaps;

// Collision geometry. The tests run in a folder of their own that holds the
// cache folder, since the cache names are relative to the working folder.
class ImageCollisionTest : public testing::Test {
protected:
    void SetUp() override
    {
        // With a null buffer getcwd allocates the string itself, so it has to be given back with
        // free. A failed call leaves previous empty.
        char* here = ::getcwd(nullptr, 0);
        previous = here ? here : "";
        std::free(here);
        ASSERT_EQ(::mkdir((work / "Cache").c_str(), 0755), 0);
        ASSERT_EQ(::mkdir((work / "Cache/CollisionInfo").c_str(), 0755), 0);
        // The folders above are made through the scratch path; from here on the relative cache
        // names lead into them.
        ASSERT_EQ(::chdir(work.path.c_str()), 0);
        // At 5 the informational Image lines that some tests compare are logged.
        zel::Log::setTagMaxLevel("Image", 5);
        zel::Log::setTagMaxLevel("CollisionInfo", 2);
    }
    void TearDown() override
    {
        // Goes back while the scratch folder still exists, since the fixture's members are
        // destroyed after TearDown.
        ASSERT_EQ(::chdir(previous.c_str()), 0);
        zel::Log::setTagMaxLevel("Image", 3);
        zel::Log::setTagMaxLevel("CollisionInfo", 3);
    }

    // A frame at (0, 0) whose scan cells listed in `cells` are opaque: cell
    // (c, r) is pixel (c + 1, r + 1).
    zel::Bitmap* shape(int size, const std::vector<std::pair<int, int>>& cells)
    {
        // The one pixel offset means that a frame of size 4 has scan cells 0 to 2 on each axis,
        // and one of size 10 has cells 0 to 8.
        zel::Bitmap* bitmap = files.make(size, size);
        for (const auto& [c, r] : cells)
            fakeBitmaps[bitmap].pixels[{c + 1, r + 1}] = 0xFF000000u;
        return bitmap;
    }
    zel::Bitmap* opaque(int size)
    {
        zel::Bitmap* bitmap = files.make(size, size);
        fakeBitmaps[bitmap].pixelFunction = [](int, int) -> std::uint32_t { return 0xFF000000u; };
        return bitmap;
    }

    static std::vector<std::vector<float>> linesOf(const zel::CollisionInfo* info)
    {
        std::vector<std::vector<float>> lines;
        // A null info gives no lines, just like an info that is empty, so a test that must tell
        // them apart checks the pointer itself.
        for (unsigned i = 0; info != nullptr && i < info->getLineCount(); ++i) {
            const zel::CollisionInfo::Line& l = info->getLine(i);
            lines.push_back({l.x1, l.y1, l.x2, l.y2});
        }
        return lines;
    }

    drawtest::Fakes fakes;
    imagetest::BitmapFiles files;
    testsupport::ScratchFolder work;
    std::string previous;
};

struct CoverCase {
    const char* name;
    int size;
    std::vector<std::pair<int, int>> cells; // empty: fully opaque
    int passes;
    bool boxOnly;
    // Used for both x and y; it is subtracted from the coordinates of the lines.
    float handle;
    // Each line holds two opposite corners of a rectangle as x1, y1, x2, y2 in cells, both
    // inclusive, so a single cell has equal corners.
    std::vector<std::vector<float>> lines;
};

TEST_F(ImageCollisionTest, RectanglesCoverTheOpaqueCells)
{
    // The L is split into its top row and the rest of its left column, without overlap. The cross
    // gives a full column and a full row that share cell (1, 1).
    const std::vector<std::pair<int, int>> ell = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {0, 2}};
    const std::vector<std::pair<int, int>> cross = {{1, 0}, {0, 1}, {1, 1}, {2, 1}, {1, 2}};
    // An opaque frame of 10 has cells 0 to 8, hence the corners (0, 0) and (8, 8), which a handle
    // of 4 shifts to -4 and 4. As a box, the L becomes its bounding rectangle, empty cells
    // included. An empty list means opaque, so "nothing opaque" names cell (5, 5) instead, whose
    // pixel (6, 6) lies outside the frame of 4.
    const std::vector<CoverCase> cases = {
        {"opaque 10 x 10", 10, {}, 0, false, 0, {{0, 0, 8, 8}}},
        {"handle at 4, 4", 10, {}, 0, false, 4, {{-4, -4, 4, 4}}},
        {"one halving pass", 10, {}, 1, false, 0, {{0, 0, 6, 6}}},
        {"an L", 4, ell, 0, false, 0, {{0, 0, 2, 0}, {0, 1, 0, 2}}},
        {"an L as a box", 4, ell, 0, true, 0, {{0, 0, 2, 2}}},
        {"a cross overlaps", 4, cross, 0, false, 0, {{1, 0, 1, 2}, {0, 1, 2, 1}}},
        {"nothing opaque", 4, {{5, 5}}, 0, false, 0, {}},
        {"too narrow", 1, {}, 0, false, 0, {}},
    };
    int index = 0;
    for (const CoverCase& c : cases) {
        SCOPED_TRACE(c.name);
        zel::Bitmap* bitmap = c.cells.empty() ? opaque(c.size) : shape(c.size, c.cells);
        zel::Image image(bitmap, 0, 0, c.size, c.size);
        // Each case needs a name of its own, or it would read back the cache file of the case
        // before it.
        image.setName(zel::String("cover") + index++);
        image.setHandle(16, c.handle, c.handle);
        zel::CollisionInfo* info = zel::createCollisionInfo(image, c.passes, 128, c.boxOnly, 0.5f, -8);
        // An image without opaque cells still gets an info, one that holds no lines.
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(linesOf(info), c.lines);
        EXPECT_EQ(info->getFlag(), c.boxOnly);
        EXPECT_EQ(info->getMarginX(), 0.5f);
        EXPECT_EQ(info->getMarginY(), -8.0f);
        EXPECT_EQ(image.getFrameRecord(0)->collisionInfo, info);
    }
}

TEST_F(ImageCollisionTest, CachedInfoIsReadBackWhateverTheArguments)
{
    zel::Image first(opaque(10), 0, 0, 10, 10);
    first.setName("hero");
    ASSERT_NE(zel::createCollisionInfo(first, 0, 128, false, 0, 0), nullptr);
    // 66 bytes are 4 + 2 + 40 + 4 before the lines, as the short cache test below builds them,
    // plus four floats of 4 bytes for one line.
    EXPECT_EQ(testsupport::readFile("Cache/CollisionInfo/hero_0.cic").size(), 66u);

    zel::Image second(files.make(10, 10), 0, 0, 10, 10); // no opaque pixel: only the cache can give a line
    second.setName("hero");
    // The arguments differ from those of the first call, yet the flag and margins come back as
    // they were stored.
    const zel::CollisionInfo* info = zel::createCollisionInfo(second, 1, 255, true, 3, 3);
    EXPECT_EQ(linesOf(info), (std::vector<std::vector<float>>{{0, 0, 8, 8}}));
    EXPECT_FALSE(info->getFlag());
    EXPECT_EQ(info->getMarginX(), 0.0f);
}

TEST_F(ImageCollisionTest, ShortCacheLeavesNothingBehindBeforeTheScan)
{
    // The planted values, flags of 1 and floats of 99, differ from the defaults, so a value kept
    // from the half-read file would show in the checks below.
    rendertest::Bytes cut;
    rendertest::put32(cut, 0);
    cut.push_back(1);
    cut.push_back(1);
    for (int i = 0; i < 10; ++i)
        rendertest::putFloat(cut, 99.0f);
    // Announces two lines, which would take 32 bytes, but a single float of 4 bytes follows, so
    // reading breaks off inside the first line.
    rendertest::put32(cut, 2);
    rendertest::putFloat(cut, 99.0f);
    testsupport::writeFile("Cache/CollisionInfo/short_0.cic", cut);

    zel::Image image(shape(4, {{1, 1}}), 0, 0, 4, 4);
    image.setName("short");
    const zel::CollisionInfo* info = zel::createCollisionInfo(image, 0, 128, false, 0, 0);
    EXPECT_EQ(linesOf(info), (std::vector<std::vector<float>>{{1, 1, 1, 1}}));
    EXPECT_FALSE(info->getFlag());
    // Offset 0 and scale 1 are the values of an info that took nothing from the file, while the
    // minimum of 1 comes from the scanned cell (1, 1).
    EXPECT_EQ(info->getOffsetX(), 0.0f);
    EXPECT_EQ(info->getScaleX(), 1.0f);
    EXPECT_EQ(info->getMinX(), 1.0f);
    // The scan replaced the broken cache.
    EXPECT_EQ(testsupport::readFile("Cache/CollisionInfo/short_0.cic").size(), 66u);
}

TEST_F(ImageCollisionTest, CreateCollisionInfoStopsAtTheCurrentFrame)
{
    zel::Bitmap* bitmap = opaque(8);
    zel::Image image(bitmap, 0, 0, 4, 4);
    image.addFrame(nullptr, 0, 0, 4, 4);
    image.addFrame(bitmap, 4, 4, 4, 4);
    image.setName("frames");
    testing::internal::CaptureStderr();
    // Frame 0 is current and its info is returned, but the same call also fills frame 2. Frame 1
    // has no bitmap and stays null.
    zel::CollisionInfo* info = zel::createCollisionInfo(image, 0, 128, false, 0, 0);
    const std::vector<std::string> first = testsupport::logLines(testing::internal::GetCapturedStderr());
    EXPECT_EQ(first, (std::vector<std::string>{"   [Image] Creating collision info for frames"}));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(image.getFrameRecord(1)->collisionInfo, nullptr);
    EXPECT_NE(image.getFrameRecord(2)->collisionInfo, nullptr);
    testing::internal::CaptureStderr();
    // A repeated call hands out the same object and logs nothing, so nothing is built twice.
    EXPECT_EQ(zel::createCollisionInfo(image, 0, 128, false, 0, 0), info);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    image.setFrame(2);
    EXPECT_EQ(image.getCollisionInfo(), image.getFrameRecord(2)->collisionInfo);
}

TEST_F(ImageCollisionTest, CacheNamesStayInsideTheCacheFolder)
{
    // Slashes and backslashes become underscores, and so does each pair of dots, while a single
    // dot stays. Thus "../../" turns into six underscores, and of "..." the third dot remains. The
    // 3 is the frame number passed in.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"hero", "Cache/CollisionInfo/hero_3.cic"},
        {"menu.bg-1", "Cache/CollisionInfo/menu.bg-1_3.cic"},
        {"../../etc/passwd", "Cache/CollisionInfo/______etc_passwd_3.cic"},
        {"a\\b/c", "Cache/CollisionInfo/a_b_c_3.cic"},
        {"...", "Cache/CollisionInfo/__._3.cic"},
    };
    for (const auto& [name, path] : cases) {
        zel::Image image(nullptr);
        image.setName(name);
        EXPECT_EQ(std::string(zel::collisionCacheFileName(image, 3, ".cic").c_str()), path) << name;
    }
}

TEST(ImageOutlineSectorTest, SectorsHoldTheirLowerBoundOnly)
{
    // Sectors are 45 degrees wide and centred on multiples of 45: sector 1 runs from 22.5 up to
    // but not including 67.5. Sector 0 wraps around, taking in 337.5 and above as well as angles
    // below 22.5.
    const std::vector<std::pair<float, int>> cases = {
        {0.0f, 0},   {22.4999f, 0}, {22.5f, 1},  {67.4999f, 1}, {67.5f, 2},   {90.0f, 2}, {180.0f, 4},
        {292.5f, 7}, {337.4999f, 7}, {337.5f, 0}, {359.999f, 0},
    };
    for (const auto& [angle, sector] : cases)
        EXPECT_EQ(zel::outlineSector(angle), sector) << angle;
}

// Reads an outline cache apart from the code under test. The count sits at byte 4 and the floats
// start at byte 8; a file without a full header leaves count at -1.
std::vector<float> outlineFile(const std::string& path, std::int32_t& count)
{
    const std::string bytes = testsupport::readFile(path);
    count = -1;
    if (bytes.size() < 8)
        return {};
    std::memcpy(&count, bytes.data() + 4, 4);
    // Sized by the file and not by the stored count, so the caller can compare the two
    // independently.
    std::vector<float> values((bytes.size() - 8) / 4);
    std::memcpy(values.data(), bytes.data() + 8, values.size() * 4);
    return values;
}

TEST_F(ImageCollisionTest, OpaqueSquareOutlineIsItsFourCorners)
{
    zel::Image image(opaque(10), 0, 0, 10, 10);
    image.setName("square");
    testing::internal::CaptureStdout();
    const std::vector<float>* outline = zel::createOutlinePolygon(image);
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_NE(outline, nullptr);
    // Cells 0 to 8 give the four corners. The count checked below is 8 because it counts floats,
    // two for each corner.
    const std::vector<float> corners = {0, 8, 8, 8, 8, 0, 0, 0};
    EXPECT_EQ(*outline, corners);
    std::int32_t count = 0;
    EXPECT_EQ(outlineFile("Cache/CollisionInfo/square_0.opo", count), corners);
    EXPECT_EQ(count, 8);
    EXPECT_NE(printed.find("GRAPHICAL CENTER IS AT 4 ; 4\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("SECTOR 1 has an angle area from 22.5 TO 67.5\n"), std::string::npos);
    // From the centre (4, 4), the point (8, 3) lies about 14 degrees to the negative side, near
    // 346, which belongs to sector 0. The point (8, 8) lies at exactly 45, in sector 1.
    EXPECT_NE(printed.find("FOUND POINT 8 ; 3 in sector 0 with angle="), std::string::npos);
    EXPECT_NE(printed.find("FOUND POINT 8 ; 8 in sector 1 with angle=45\n"), std::string::npos);
    EXPECT_NE(printed.find("CONVEXHULLOUTPUT SIZE: 5\n"), std::string::npos);
    EXPECT_NE(printed.find("VECTOR=0 IS 0 ; 0\n"), std::string::npos);
}

TEST_F(ImageCollisionTest, OutlineCornersFollowTheHandleAndReverse)
{
    // One opaque row: the points of sectors 0 and 4, an outline of two corners.
    zel::Image line(shape(10, {{1, 4}, {2, 4}, {3, 4}, {4, 4}, {5, 4}}), 0, 0, 10, 10);
    line.setName("line");
    line.setHandle(16, 1, 1);
    testing::internal::CaptureStdout();
    const std::vector<float>* outline = zel::createOutlinePolygon(line);
    testing::internal::GetCapturedStdout();
    ASSERT_NE(outline, nullptr);
    // The row runs from cell 1 to 5 at y 4. Less the handle of 1 its ends are (4, 3) and (0, 3),
    // right end first; the cells between them add no corner.
    EXPECT_EQ(*outline, (std::vector<float>{4, 3, 0, 3}));
    std::int32_t count = 0;
    outlineFile("Cache/CollisionInfo/line_0.opo", count);
    EXPECT_EQ(count, 4);
}

TEST_F(ImageCollisionTest, OutlinePassRunsOncePerImage)
{
    // The left half of the bitmap is painted and the right half is empty. Frame 0 takes the right
    // half and frame 1 the left, so the current frame has no outline while the other one does.
    zel::Bitmap* bitmap = files.make(20, 10);
    for (int c = 0; c < 8; ++c)
        for (int r = 0; r < 8; ++r)
            fakeBitmaps[bitmap].pixels[{c + 1, r + 1}] = 0xFF000000u;
    zel::Image image(bitmap, 10, 0, 10, 10); // empty frame first
    image.addFrame(bitmap, 0, 0, 10, 10);
    image.setName("pass");
    testing::internal::CaptureStdout();
    EXPECT_EQ(zel::createOutlinePolygon(image), nullptr);
    testing::internal::GetCapturedStdout();
    // The one call for frame 0 has worked through the other frame too.
    EXPECT_FALSE(image.getFrameRecord(1)->points.empty());
    // Pixels appear in frame 0, but it is not tried again for this image.
    for (int c = 0; c < 8; ++c)
        fakeBitmaps[bitmap].pixels[{11 + c, 1}] = 0xFF000000u;
    testing::internal::CaptureStdout();
    EXPECT_EQ(zel::createOutlinePolygon(image), nullptr);
    // No output means that no scan ran, even though frame 0 now has an opaque row.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    image.setFrame(1);
    ASSERT_NE(zel::createOutlinePolygon(image), nullptr);
}

struct OutlineCacheCase {
    const char* name;
    rendertest::Bytes bytes;
    std::vector<float> outline;
    std::vector<std::string> log;
    // True when the planted file must turn up unchanged under the .refused name.
    bool keptAside = false;
};

TEST_F(ImageCollisionTest, OutlineCacheCountIsBoundedByTheFileSize)
{
    // Builds a cache whose count need not agree with the number of floats that follow it.
    auto file = [](std::int32_t count, std::vector<float> values) {
        rendertest::Bytes out;
        rendertest::put32(out, 0);
        rendertest::put32(out, static_cast<std::uint32_t>(count));
        for (float v : values)
            rendertest::putFloat(out, v);
        return out;
    };
    const std::vector<float> built = {0, 8, 8, 8, 8, 0, 0, 0};
    // A damaged cache is kept aside, not overwritten, when the outline built
    // anew takes its place; the log names its folder's real path.
    const std::string cache = work.path + "/Cache/CollisionInfo/cached_0.opo";
    const std::vector<std::string> refused = {
        "   [Image] Creating outline polygon for cached", " w [Image] Failed to restore cached_0.opo",
        "!! [File] " + cache + " could not be read, so it is kept as " + cache +
            ".refused before a new one takes its place"};
    // The accepted file holds values a scan of this square would not give, so they can only come
    // from the cache. The huge count is backed by two floats, the short file has three of its
    // four, and the cut header ends after 3 bytes; these three fall back to the scanned outline.
    const std::vector<OutlineCacheCase> cases = {
        {"as written", file(4, {1, 2, 3, 4}), {1, 2, 3, 4}, {"   [Image] Creating outline polygon for cached"}},
        {"huge count", file(0x7FFFFFFF, {1, 2}), built, refused, true},
        {"short", file(4, {1, 2, 3}), built, refused, true},
        {"cut header", rendertest::Bytes{0, 0, 0}, built, refused, true},
    };
    for (const OutlineCacheCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what an earlier case set aside, or the check for a file that should not exist
        // would read it.
        std::filesystem::remove("Cache/CollisionInfo/cached_0.opo.refused");
        testsupport::writeFile("Cache/CollisionInfo/cached_0.opo", c.bytes);
        // Refused before, by a read that failed: a cache read well now is not set aside.
        zel::RefusedFiles::note(zel::String("Cache/CollisionInfo/cached_0.opo"));
        zel::Image image(opaque(10), 0, 0, 10, 10);
        image.setName("cached");
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const std::vector<float>* outline = zel::createOutlinePolygon(image);
        const std::vector<std::string> log = testsupport::logLines(testing::internal::GetCapturedStderr());
        // Both captures end before the ASSERT, because Google Test allows one capture of a stream
        // at a time and an early return would leave it open. The scan's printout is dropped.
        testing::internal::GetCapturedStdout();
        ASSERT_NE(outline, nullptr);
        EXPECT_EQ(*outline, c.outline);
        EXPECT_EQ(log, c.log);
        const std::string aside = testsupport::readFile("Cache/CollisionInfo/cached_0.opo.refused");
        EXPECT_EQ(aside, c.keptAside ? std::string(c.bytes.begin(), c.bytes.end()) : std::string());
        // The note is gone in either case, whether the file was read well or replaced by a new
        // one.
        EXPECT_FALSE(zel::RefusedFiles::isNoted(zel::String("Cache/CollisionInfo/cached_0.opo")));
    }
}

TEST_F(ImageCollisionTest, OutlineOfAMissingFrameIsEmpty)
{
    zel::Image image(opaque(10), 0, 0, 10, 10);
    image.setName("missing");
    testing::internal::CaptureStderr();
    // The image has frame 0 alone, so 1 is just past the end and -1 just before the start. Each
    // gives an empty outline and one warning.
    EXPECT_TRUE(zel::createOutlinePolygon(image, 1).empty());
    EXPECT_TRUE(zel::createOutlinePolygon(image, -1).empty());
    const std::vector<std::string> log = testsupport::logLines(testing::internal::GetCapturedStderr());
    EXPECT_EQ(log, (std::vector<std::string>(2, " w [Image] createOutlinePolygon for non-existing frame")));
}

} // namespace

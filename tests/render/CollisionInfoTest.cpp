/*
 * Checks collision outlines, which are lists of lines with running bounds and a placement of
 * offset, scale and margin, first in memory and then through their cache files. The in-memory
 * tests compare bounds and overlap answers with values worked out by hand. The file tests either
 * store an outline and read it back, or hand-build cache bytes whose line count disagrees with the
 * data, and then look at the answer, the outline's state and the logged lines. Log levels are set
 * per tag through static calls, so a test that raises one puts it back at its end.
 */
#include "render/CollisionInfo.h"

#include <cstdint>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "foundation/Log.h"
#include "level/LevelTestSupport.h"
#include "platform/RefusedFiles.h"
#include "render/ReaderTestSupport.h"
#include "support/Files.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

namespace {

using rendertest::Bytes;
using rendertest::put32;
using rendertest::putFloat;

// Order is min x, min y, max x, max y, the same as a line's x1, y1, x2, y2, so the bounds of a
// single ordered line equal that line.
std::vector<float> boundsOf(const zel::CollisionInfo& info)
{
    return {info.getMinX(), info.getMinY(), info.getMaxX(), info.getMaxY()};
}

// The 50-byte head of a cache file, then the given lines; `count` is what the
// file claims.
Bytes cacheFile(std::int32_t count, const std::vector<std::vector<float>>& lines)
{
    Bytes out;
    // The head adds up as 4 bytes here, 2 single bytes, 10 floats (40 bytes) and the 4-byte count:
    // 50.
    put32(out, 0);
    out.push_back(1);
    out.push_back(0);
    for (float value : {10.0f, 20.0f, 1.0f, 1.0f, 0.5f, 0.5f, 0.0f, 0.0f, 8.0f, 8.0f})
        putFloat(out, value);
    // The cast keeps the bit pattern, so a negative count such as -5 reaches the file unchanged.
    put32(out, static_cast<std::uint32_t>(count));
    // Written whatever `count` says, which lets a test claim more lines than the file holds.
    for (const auto& line : lines)
        for (float value : line)
            putFloat(out, value);
    return out;
}

using testsupport::logged;

// The outline's own lines, without those of the file writer beneath it.
std::vector<std::string> collisionLines(const std::vector<std::string>& lines)
{
    return leveltest::tagged(lines, "CollisionInfo");
}

TEST(CollisionInfoTest, AddLineWidensTheBoundsOnlyFromTheMatchingCorners)
{
    zel::CollisionInfo info;
    EXPECT_FALSE(info.isValid());
    info.addLine(3, 4, 7, 9);
    EXPECT_TRUE(info.isValid());
    EXPECT_EQ(boundsOf(info), (std::vector<float>{3, 4, 7, 9}));
    // Widens two sides: 1 is below min x 3 and 12 above max y 9, while y1 = 5 and x2 = 6 lie
    // inside the old bounds and leave 4 and 7 alone.
    info.addLine(1, 5, 6, 12);
    EXPECT_EQ(boundsOf(info), (std::vector<float>{1, 4, 7, 12}));
    // Lines and bounds move together: min (1, 4) becomes (3, 3), max (7, 12) becomes (9, 11), and
    // the second line's x1 goes from 1 to 3.
    info.translate(2, -1);
    EXPECT_EQ(boundsOf(info), (std::vector<float>{3, 3, 9, 11}));
    EXPECT_EQ(info.getLine(1).x1, 3.0f);
    EXPECT_EQ(info.getLine(1).y2, 11.0f);
    EXPECT_THROW(info.getLine(2), std::out_of_range);

    info.setOffset(4, 5);
    info.setFlag(true);
    // Clearing drops the lines and the validity but keeps offset and flag.
    info.clear();
    EXPECT_FALSE(info.isValid());
    EXPECT_EQ(info.getLineCount(), 0u);
    EXPECT_EQ(info.getOffsetX(), 4.0f);
    EXPECT_TRUE(info.getFlag());
    // Bounds must start afresh here; had the old ones survived, max would still be (9, 11).
    info.addLine(0, 0, 1, 1);
    EXPECT_EQ(boundsOf(info), (std::vector<float>{0, 0, 1, 1}));
}

struct OverlapCase {
    const char* name;
    std::vector<float> a, b;            // x1, y1, x2, y2
    std::vector<float> placeA, placeB;  // offset x, y, scale x, y, margin x, y
    bool overlap;
};

TEST(CollisionInfoTest, RectanglesOverlapOnBothAxes)
{
    // Zero offset, unit scale and no margin: the rectangle stays where its corners say.
    const std::vector<float> plain = {0, 0, 1, 1, 0, 0};
    // Ends are inclusive. Mirroring maps x to 10 - x, so 2 to 5 covers 5 to 8, which touches 8 but
    // not 8.5. A margin of 1 turns the point 0 into -1 to 1; a margin of -6 turns 0 to 10 into 6
    // to 4, which is empty. Corners given as 5 to 2 stay empty even under scale -1, where the
    // plain products -5 and -2 would look ordered.
    const std::vector<OverlapCase> cases = {
        {"touching ends", {0, 0, 5, 5}, {5, 0, 8, 5}, plain, plain, true},
        {"apart on x", {0, 0, 5, 5}, {6, 0, 8, 5}, plain, plain, false},
        {"apart on y", {0, 0, 5, 5}, {0, 6, 5, 8}, plain, plain, false},
        {"mirrored covers 5 to 8", {2, 0, 5, 0}, {8, 0, 9, 0}, {10, 0, -1, 1, 0, 0}, plain, true},
        {"mirrored misses 9", {2, 0, 5, 0}, {8.5f, 0, 9, 0}, {10, 0, -1, 1, 0, 0}, plain, false},
        {"margin widens a point", {0, 0, 0, 0}, {1, 0, 2, 0}, {0, 0, 1, 1, 1, 0}, plain, true},
        {"negative margin empties", {0, 0, 10, 10}, {0, 0, 10, 10}, {0, 0, 1, 1, -6, 0}, plain, false},
        {"corners in the wrong order", {5, 0, 2, 0}, {0, 0, 10, 0}, plain, plain, false},
        {"wrong order under a negative scale", {5, 0, 2, 0}, {-10, 0, 10, 0}, {0, 0, -1, 1, 0, 0}, plain, false},
    };
    for (const OverlapCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto& a = c.a;
        const auto& b = c.b;
        const auto& p = c.placeA;
        const auto& q = c.placeB;
        EXPECT_EQ(zel::CollisionInfo::rectanglesOverlap(a[0], a[1], a[2], a[3], b[0], b[1], b[2], b[3], p[0], p[1],
                                                        p[2], p[3], p[4], p[5], q[0], q[1], q[2], q[3], q[4], q[5]),
                  c.overlap);
    }
}

TEST(CollisionInfoTest, IntersectsTestsBoundsThenLinesByTheBoxFlags)
{
    // An L: two lines whose bounds cover (0, 0)-(10, 10); the corner (8, 8) is empty.
    zel::CollisionInfo shape;
    // Neither line reaches the probe's 7 to 9: this one stops at y = 2, the next at x = 2.
    shape.addLine(0, 0, 10, 2);
    shape.addLine(0, 0, 2, 10);
    zel::CollisionInfo probe;
    probe.addLine(7, 7, 9, 9);
    zel::CollisionInfo empty;

    EXPECT_FALSE(shape.intersects(probe, false));
    EXPECT_FALSE(probe.intersects(shape, false));
    // With true the bounds alone decide, and 7 to 9 lies within 0 to 10.
    EXPECT_TRUE(shape.intersects(probe, true));
    EXPECT_TRUE(probe.intersects(shape, true));
    // An outline without lines meets nothing, not even when bounds are enough.
    EXPECT_FALSE(empty.intersects(empty, true));
    EXPECT_FALSE(shape.intersects(empty, true));

    // The flag on one outline has the same effect as passing true, whichever of the two is asked.
    shape.setFlag(true);
    EXPECT_TRUE(shape.intersects(probe, false));
    EXPECT_TRUE(probe.intersects(shape, false));
    // The offset moves the probe to 27 to 29, beyond the shape's 10, so the bounds already rule it
    // out.
    probe.setOffset(20, 0);
    EXPECT_FALSE(shape.intersects(probe, true));
}

class CollisionInfoFileTest : public testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so each gets its own ScratchFolder
    // object.
    testsupport::ScratchFolder folder;
};

TEST_F(CollisionInfoFileTest, StoreAndRestoreKeepEveryField)
{
    zel::CollisionInfo info;
    info.addLine(1, 2, 3, 4);
    info.addLine(-1, 0, 5, 6);
    info.setFlag(true);
    info.setOffset(7, 8);
    info.setScale(-1, 2);
    info.setMargin(0.5f, -8);
    const std::string path = folder / "a_0.cic";
    ASSERT_TRUE(info.store(zel::String(path)));
    // Two lines of four 4-byte floats after the head: 82 bytes.
    EXPECT_EQ(testsupport::readFile(path).size(), 50u + 16u * 2u);

    zel::CollisionInfo back;
    // Restoring appends to the lines already there but replaces the bounds: this line stays at
    // index 0, yet its 101 does not show in the restored max.
    back.addLine(100, 100, 101, 101);
    // Refused before, by a read that failed: read well now, it is not set aside.
    zel::RefusedFiles::note(zel::String(path));
    ASSERT_TRUE(back.restore(zel::String(path)));
    EXPECT_FALSE(zel::RefusedFiles::isNoted(zel::String(path)));
    EXPECT_TRUE(back.isValid());
    EXPECT_TRUE(back.getFlag());
    EXPECT_EQ(back.getOffsetY(), 8.0f);
    EXPECT_EQ(back.getScaleX(), -1.0f);
    EXPECT_EQ(back.getMarginY(), -8.0f);
    EXPECT_EQ(boundsOf(back), (std::vector<float>{-1, 0, 5, 6}));
    ASSERT_EQ(back.getLineCount(), 3u);
    EXPECT_EQ(back.getLine(0).x1, 100.0f);
    EXPECT_EQ(back.getLine(2).y2, 6.0f);
}

struct BrokenCase {
    const char* name;
    Bytes bytes;
};

TEST_F(CollisionInfoFileTest, CountsAreBoundedByTheFileSize)
{
    zel::Log::setTagMaxLevel("CollisionInfo", 5);
    // The first file has 66 bytes, far too few for its count; the second has 82 where three lines
    // need 98; the third ends 3 bytes into its line's tail, at 63; the last stops before the count
    // is reached.
    const std::vector<BrokenCase> cases = {
        {"huge count", cacheFile(0x7FFFFFFF, {{1, 2, 3, 4}})},
        {"one line short", cacheFile(3, {{1, 2, 3, 4}, {5, 6, 7, 8}})},
        {"cut in a line", [] {
             Bytes b = cacheFile(1, {{1, 2, 3, 4}});
             b.resize(b.size() - 3);
             return b;
         }()},
        {"cut in the head", [] {
             Bytes b = cacheFile(1, {});
             b.resize(20);
             return b;
         }()},
    };
    for (const BrokenCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder / "broken.cic";
        testsupport::writeFile(path, c.bytes);
        // A failed restore leaves the outline exactly as it was.
        zel::CollisionInfo info;
        info.addLine(-3, -3, -1, -1);
        info.setMargin(2, 2);
        // Starts as the opposite of the expected answer, so the check fails if restore is not what
        // set it.
        bool answer = true;
        EXPECT_EQ(logged([&] { answer = info.restore(zel::String(path)); }),
                  (std::vector<std::string>{" w [CollisionInfo] Failed to restore " + path}));
        EXPECT_FALSE(answer);
        ASSERT_EQ(info.getLineCount(), 1u);
        EXPECT_EQ(info.getLine(0).x1, -3.0f);
        EXPECT_EQ(boundsOf(info), (std::vector<float>{-3, -3, -1, -1}));
        // In the first three cases the head is whole, so these checks show that its fields are not
        // taken over before the lines prove complete.
        EXPECT_EQ(info.getMarginX(), 2.0f);
        EXPECT_FALSE(info.getFlag());
        EXPECT_EQ(info.getOffsetX(), 0.0f);
    }
    // A negative count is read as no lines: the restore succeeds although 16 bytes of line data
    // follow.
    const std::string negative = folder / "negative.cic";
    testsupport::writeFile(negative, cacheFile(-5, {{1, 2, 3, 4}}));
    zel::CollisionInfo info;
    EXPECT_TRUE(info.restore(zel::String(negative)));
    EXPECT_EQ(info.getLineCount(), 0u);
    zel::Log::setTagMaxLevel("CollisionInfo", 3);
}

TEST_F(CollisionInfoFileTest, MissingFilesAndFoldersAreLogged)
{
    zel::Log::setTagMaxLevel("CollisionInfo", 5);
    zel::CollisionInfo info;
    info.addLine(0, 0, 1, 1);
    const std::string missing = folder / "none/a.cic";
    bool answer = true;
    // Filtered by tag because the writer beneath may log too; the restore below is compared
    // unfiltered, so its warning must be the sole line.
    EXPECT_EQ(collisionLines(logged([&] { answer = info.store(zel::String(missing)); })),
              (std::vector<std::string>{" w [CollisionInfo] Failed to write " + missing +
                                        " (maybe the direction does not exist?)"}));
    EXPECT_FALSE(answer);
    EXPECT_EQ(logged([&] { answer = info.restore(zel::String(missing)); }),
              (std::vector<std::string>{" w [CollisionInfo] Failed to restore " + missing +
                                        " (file does not exist?)"}));
    EXPECT_FALSE(answer);
    EXPECT_EQ(info.getLineCount(), 1u);
    const std::string written = folder / "b.cic";
    EXPECT_EQ(logged([&] { answer = info.store(zel::String(written)); }),
              (std::vector<std::string>{"   [CollisionInfo] Successfully wrote " + written}));
    EXPECT_TRUE(answer);
    zel::Log::setTagMaxLevel("CollisionInfo", 3);
}

// The cache goes through a temporary file renamed over the target: a write
// that cannot finish leaves the old cache whole and no temporary behind.
TEST_F(CollisionInfoFileTest, StoreReplacesTheCacheWholeOrNotAtAll)
{
    zel::CollisionInfo first;
    first.addLine(0, 0, 1, 1);
    const std::string path = folder / "c_0.cic";
    ASSERT_TRUE(first.store(zel::String(path)));
    zel::CollisionInfo second;
    second.addLine(0, 0, 1, 1);
    second.addLine(2, 2, 3, 3);
    ASSERT_TRUE(second.store(zel::String(path)));
    // 82 bytes means the second outline replaced the first; the first alone would give 66.
    EXPECT_EQ(testsupport::readFile(path).size(), 50u + 16u * 2u);
    EXPECT_FALSE(std::ifstream(path + ".tmp").good());

    // A folder in the cache file's place: the rename fails at the very end.
    const std::string blocked = folder / "d_0.cic";
    ASSERT_EQ(::mkdir(blocked.c_str(), 0777), 0);
    bool answer = true;
    // The wording differs from that for a missing folder, so the log tells at which stage the
    // write failed.
    EXPECT_EQ(collisionLines(logged([&] { answer = second.store(zel::String(blocked)); })),
              (std::vector<std::string>{" w [CollisionInfo] Failed to write " + blocked + " (disk full?)"}));
    EXPECT_FALSE(answer);
    EXPECT_FALSE(std::ifstream(blocked + ".tmp").good());
}

} // namespace

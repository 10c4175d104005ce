/*
 * Drives a loading queue by hand, one update or step at a time, and checks what each turn uploads,
 * logs and leaves busy. Names go in through the static add, which registers their bitmaps with the
 * image handler; the tests look them up there and read their queued mark. Uploads are counted by a
 * GL table that wraps the drawing recorder, so no display is needed. The image handler, the log
 * levels and the upload counter outlive a test, so the fixture resets them around each one.
 */
#include "render/BitmapLoadingQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Log.h"
#include "render/Bitmap.h"
#include "render/DrawTestSupport.h"
#include "render/ImageHandler.h"
#include "render/ReaderTestSupport.h"
#include "support/Files.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

namespace {

using testsupport::logLines;
using rendertest::patternPixels;
using rendertest::pngFile;
using testsupport::ScratchFolder;
using testsupport::writeFile;

// Counts texture uploads on top of the recording table.
int uploads = 0;

// Hands out one table for the whole process, so the address given to install stays valid from test
// to test.
const zel::GLDispatch& countingTable()
{
    static const zel::GLDispatch table = [] {
        zel::GLDispatch t = drawtest::recorder();
        const auto upload = t.texImage2D;
        // A static local can be named in a lambda without being captured. A captureless lambda
        // converts to a plain function pointer, and the recorder's own entry still gets its call.
        static decltype(upload) forward = upload;
        t.texImage2D = [](unsigned int target, int level, int internal, int w, int h, int border, unsigned int format,
                          unsigned int type, const void* pixels) {
            ++uploads;
            forward(target, level, internal, w, h, border, format, type, pixels);
        };
        return t;
    }();
    return table;
}

// The queue is a member and so exists before SetUp runs; a test that wants none resets it first.
class BitmapLoadingQueueTest : public testing::Test {
protected:
    void SetUp() override
    {
        uploads = 0;
        zel::GLDispatch::install(&countingTable());
        zel::ImageHandler::getInstance()->unloadAll();
        // At level 5 the queue's lines about each name reach stderr, where update() collects them;
        // TearDown sets 3 again.
        zel::Log::setTagMaxLevel("BitmapLoadingQueue", 5);
    }
    void TearDown() override
    {
        // The queue goes before the bitmaps, which gives back the queued marks of names still
        // waiting.
        queue.reset();
        zel::ImageHandler::getInstance()->unloadAll();
        zel::Log::setTagMaxLevel("BitmapLoadingQueue", 3);
    }

    std::string picture(const std::string& name)
    {
        const std::string path = folder / name;
        writeFile(path, pngFile(4, 4, 4, patternPixels(4, 4, 4)));
        return path;
    }

    // Null when no bitmap is registered under the path, which the tests use to prove that nothing
    // was added.
    static zel::Bitmap* find(const std::string& path)
    {
        return zel::ImageHandler::getInstance()->findBitmap(zel::String(path));
    }

    // The queue's own log lines of one update.
    std::vector<std::string> update()
    {
        // Bitmaps log to stderr as well, so the lines are filtered by the queue's tag.
        testing::internal::CaptureStderr();
        queue->update();
        std::vector<std::string> lines;
        for (const std::string& line : logLines(testing::internal::GetCapturedStderr()))
            if (line.find("[BitmapLoadingQueue]") != std::string::npos)
                lines.push_back(line);
        return lines;
    }

    drawtest::Fakes fakes;
    ScratchFolder folder;
    std::unique_ptr<zel::BitmapLoadingQueue> queue{new zel::BitmapLoadingQueue()};
};

// The first name is added twice but keeps one place: three updates upload, and a fourth finds
// nothing and ends the busy state.
TEST_F(BitmapLoadingQueueTest, OneUploadPerUpdateAndBusyClearsTheUpdateAfterTheLast)
{
    const std::string a = picture("a.png"), b = picture("b.png"), c = picture("c.png");
    for (const std::string& name : {a, b, c, a})
        zel::BitmapLoadingQueue::add(zel::String(name));
    // Registered at once; drawing does not upload while queued.
    ASSERT_NE(find(a), nullptr);
    // The last argument is the force flag; without it a queued bitmap refuses to load.
    EXPECT_FALSE(find(a)->setLoaded(1, true, false));
    EXPECT_EQ(uploads, 0);

    struct Step {
        std::string logged;
        int uploads;
        bool busyAfter;
    };
    const Step steps[] = {
        {"   [BitmapLoadingQueue] " + a + " is in the queue and exists", 1, true},
        {"   [BitmapLoadingQueue] " + b + " is in the queue and exists", 2, true},
        {"   [BitmapLoadingQueue] " + c + " is in the queue and exists", 3, true},
        {"", 3, false},
    };
    EXPECT_TRUE(queue->isBusy());
    for (const Step& step : steps) {
        const std::vector<std::string> log = update();
        EXPECT_EQ(log, step.logged.empty() ? std::vector<std::string>{} : std::vector<std::string>{step.logged});
        // The count runs on over the steps, so an update that uploaded two bitmaps would show
        // here.
        EXPECT_EQ(uploads, step.uploads) << step.logged;
        EXPECT_EQ(queue->isBusy(), step.busyAfter) << step.logged;
    }
    for (const std::string& name : {a, b, c}) {
        EXPECT_EQ(find(name)->queued, 0) << name;
        EXPECT_TRUE(find(name)->isLoaded(1)) << name;
    }
}

// The missing file uses up a whole update: the first one uploads nothing, and the next name has to
// wait for the second.
TEST_F(BitmapLoadingQueueTest, AMissingFileIsDroppedAndTheNextOneGoesOn)
{
    const std::string missing = folder / "missing.png";
    const std::string there = picture("there.png");
    zel::BitmapLoadingQueue::add(zel::String(missing));
    zel::BitmapLoadingQueue::add(zel::String(there));
    EXPECT_EQ(update(), std::vector<std::string>{"   [BitmapLoadingQueue] " + missing +
                                                 " is in the queue but does not exist"});
    EXPECT_EQ(find(missing)->queued, 0);
    EXPECT_EQ(uploads, 0);
    EXPECT_EQ(update(), std::vector<std::string>{"   [BitmapLoadingQueue] " + there + " is in the queue and exists"});
    EXPECT_EQ(uploads, 1);
}

// The first step uploads, the second finds the queue empty and ends the busy state, the third
// changes nothing.
TEST_F(BitmapLoadingQueueTest, StepRunsOnlyWhileBusy)
{
    zel::BitmapLoadingQueue::add(zel::String(picture("s.png")));
    zel::BitmapLoadingQueue::step();
    EXPECT_EQ(uploads, 1);
    EXPECT_TRUE(queue->isBusy());
    zel::BitmapLoadingQueue::step();
    EXPECT_FALSE(queue->isBusy());
    zel::BitmapLoadingQueue::step();
    EXPECT_EQ(uploads, 1);
}

// Both add and step must cope with there being no instance.
TEST_F(BitmapLoadingQueueTest, WithoutAQueueNothingIsRegistered)
{
    queue.reset();
    const std::string path = picture("none.png");
    zel::BitmapLoadingQueue::add(zel::String(path));
    EXPECT_EQ(find(path), nullptr);
    EXPECT_EQ(zel::BitmapLoadingQueue::getInstance(), nullptr);
    zel::BitmapLoadingQueue::step();
}

TEST_F(BitmapLoadingQueueTest, NamesLeftBehindDoNotKeepTheirBitmapsQueued)
{
    enum Way { CLEAR, DESTROY_QUEUE };
    for (Way way : {CLEAR, DESTROY_QUEUE}) {
        if (!queue)
            queue.reset(new zel::BitmapLoadingQueue());
        const std::string path = picture("left.png");
        zel::BitmapLoadingQueue::add(zel::String(path));
        ASSERT_EQ(find(path)->queued, 1);
        if (way == CLEAR)
            zel::BitmapLoadingQueue::clear();
        else
            queue.reset();
        EXPECT_EQ(find(path)->queued, 0) << way;
        // Loads without force work again.
        EXPECT_TRUE(find(path)->setLoaded(1, true, false)) << way;
        if (queue) {
            EXPECT_FALSE(queue->hasQueuedNames());
        }
        // Both passes use the same path, so the bitmap must go before the next add can register a
        // fresh one.
        zel::ImageHandler::getInstance()->unloadAll();
    }
}

// Entries are names, so an update after the bitmap's end could register it anew; the bitmap has to
// take its name out when it is destroyed.
TEST_F(BitmapLoadingQueueTest, ABitmapDestroyedWhileQueuedLeavesTheQueue)
{
    const std::string path = picture("gone.png");
    zel::BitmapLoadingQueue::add(zel::String(path));
    zel::ImageHandler::getInstance()->unloadAll();
    EXPECT_FALSE(queue->hasQueuedNames());
    // The queue must not bring the bitmap back by its name.
    queue->update();
    EXPECT_EQ(find(path), nullptr);
    EXPECT_EQ(uploads, 0);
}

} // namespace

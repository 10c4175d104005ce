#include "render/Bitmap.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/Log.h"
#include "render/ImageHandler.h"
#include "render/ReaderTestSupport.h"

namespace {

using rendertest::bmpFile;
using rendertest::Bytes;
using rendertest::logLines;
using rendertest::patternPixels;
using rendertest::pngFile;
using rendertest::TempFolder;
using rendertest::writeFile;
using rendertest::zgFile;

class BitmapTest : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char* tag : {"Bitmap", "System", "SysMem", "GfxMem"})
            zel::Log::setTagMaxLevel(tag, 5);
    }
    void TearDown() override
    {
        for (const char* tag : {"Bitmap", "System", "SysMem", "GfxMem"})
            zel::Log::setTagMaxLevel(tag, 3);
    }

    std::string file(const std::string& name, const Bytes& bytes)
    {
        const std::string path = folder / name;
        writeFile(path, bytes);
        return path;
    }

    static int systemTotal() { return zel::ImageHandler::getInstance()->getSystemMemoryUsage(); }

    TempFolder folder;
};

// Runs `step` and returns the log lines it wrote.
template <class Step>
std::vector<std::string> logged(Step step)
{
    testing::internal::CaptureStderr();
    step();
    return logLines(testing::internal::GetCapturedStderr());
}

TEST_F(BitmapTest, MissingFileFailsOnceAndIsNeverOpenedAgain)
{
    const std::string path = folder / "missing.png";
    std::unique_ptr<zel::Bitmap> bitmap;
    EXPECT_EQ(logged([&] { bitmap.reset(new zel::Bitmap(zel::String(path), 1)); }),
              std::vector<std::string>{" w [Bitmap] Cannot open file " + path});
    EXPECT_TRUE(bitmap->hasError());
    EXPECT_EQ(bitmap->getError(), "File " + path + " does not exist");

    // Creating the file now must not revive the bitmap: it stays failed.
    file("missing.png", pngFile(4, 4, 4, patternPixels(4, 4, 4)));
    EXPECT_EQ(logged([&] {
                  EXPECT_EQ(bitmap->getWidth(), -1);
                  EXPECT_EQ(bitmap->getHeight(), -1);
                  EXPECT_EQ(bitmap->getTextureWidth(), -1);
                  EXPECT_EQ(bitmap->getTextureHeight(), -1);
                  EXPECT_FALSE(bitmap->setLoaded(0, true, false));
                  EXPECT_FALSE(bitmap->setLoaded(1, true, false));
              }),
              std::vector<std::string>{});
    EXPECT_TRUE(bitmap->isUsed());
}

TEST_F(BitmapTest, HeaderProbeChoosesTheReaderByFormat)
{
    struct Case {
        const char* title;
        Bytes bytes;
        int format;
        int width, height, textureWidth, textureHeight;
        const char* error;
    };
    const Case cases[] = {
        {"engine bitmap", zgFile(3, 5, 24, Bytes(45, 1)), 0, 3, 5, 4, 8, ""},
        {"engine bitmap for an unknown number", zgFile(3, 5, 24, Bytes(45, 1)), 7, 3, 5, 4, 8, ""},
        {"PNG", pngFile(100, 50, 4, patternPixels(100, 50, 4)), 1, 100, 50, 128, 64, ""},
        {"BMP", bmpFile(2, 1, 24, {Bytes(6, 9)}), 2, 2, 1, 2, 1, ""},
        {"PNG read as engine bitmap", pngFile(4, 4, 4, patternPixels(4, 4, 4)), 0, -1, -1, -1, -1,
         "Illegal ZEL header"},
        {"engine bitmap read as BMP", zgFile(3, 5, 24, Bytes(45, 1)), 2, -1, -1, -1, -1, "Illegal BMP header"},
    };
    int index = 0;
    for (const Case& c : cases) {
        const std::string path = file("image" + std::to_string(index++), c.bytes);
        std::unique_ptr<zel::Bitmap> bitmap;
        const std::vector<std::string> log = logged([&] { bitmap.reset(new zel::Bitmap(zel::String(path), c.format)); });
        const std::string expected = *c.error == 0 ? "d  [Bitmap] Header of " + path + " detected as " +
                                                         std::to_string(c.width) + "x" + std::to_string(c.height)
                                                   : "!! [Bitmap] Error for " + path + ": " + c.error;
        EXPECT_EQ(log, std::vector<std::string>{expected}) << c.title;
        EXPECT_EQ(bitmap->getError(), c.error) << c.title;
        EXPECT_EQ(bitmap->getWidth(), c.width) << c.title;
        EXPECT_EQ(bitmap->getHeight(), c.height) << c.title;
        EXPECT_EQ(bitmap->getTextureWidth(), c.textureWidth) << c.title;
        EXPECT_EQ(bitmap->getTextureHeight(), c.textureHeight) << c.title;
        if (*c.error != 0)
            EXPECT_FALSE(bitmap->setLoaded(0, true, false)) << c.title;
    }
}

TEST_F(BitmapTest, PixelDataIsAccountedWhenLoadedAndReleased)
{
    const std::string path = file("picture.png", pngFile(100, 50, 4, patternPixels(100, 50, 4)));
    zel::Bitmap bitmap(zel::String(path), 1);
    const int before = systemTotal();

    EXPECT_EQ(logged([&] { EXPECT_TRUE(bitmap.setLoaded(0, true, false)); }),
              (std::vector<std::string>{
                  "d  [System] Loaded " + path,
                  "   [SysMem] System memory usage changed by 32768 (Total usage: " + std::to_string(before + 32768) + ")"}));
    EXPECT_TRUE(bitmap.isLoaded(0));
    EXPECT_FALSE(bitmap.isLoaded(1));
    EXPECT_EQ(systemTotal(), before + 32768);

    // Loaded already: nothing is read or accounted again.
    EXPECT_EQ(logged([&] { EXPECT_TRUE(bitmap.setLoaded(0, true, false)); }), std::vector<std::string>{});

    EXPECT_EQ(logged([&] { EXPECT_FALSE(bitmap.setLoaded(0, false, false)); }),
              (std::vector<std::string>{
                  "d  [System] Unloaded " + path,
                  "   [SysMem] System memory usage changed by -32768 (Total usage: " + std::to_string(before) + ")"}));
    EXPECT_EQ(systemTotal(), before);
}

TEST_F(BitmapTest, MemoryKindTwoIsNeitherLoadedNorAccounted)
{
    const std::string path = file("picture.png", pngFile(4, 4, 3, patternPixels(4, 4, 3)));
    zel::Bitmap bitmap(zel::String(path), 1);
    EXPECT_EQ(logged([&] {
                  EXPECT_FALSE(bitmap.setLoaded(2, true, false));
                  EXPECT_FALSE(bitmap.isLoaded(2));
              }),
              std::vector<std::string>{});
    EXPECT_FALSE(bitmap.isLoaded(0));
}

TEST_F(BitmapTest, ReadErrorInAPixelLoadFailsTheBitmap)
{
    Bytes cut = zgFile(3, 5, 24, Bytes(45, 1));
    cut.resize(cut.size() - 3);
    const std::string path = file("cut.zg", cut);
    zel::Bitmap bitmap(zel::String(path), 0);
    ASSERT_FALSE(bitmap.hasError());
    const int before = systemTotal();

    EXPECT_EQ(logged([&] { EXPECT_FALSE(bitmap.setLoaded(0, true, false)); }),
              std::vector<std::string>{"!! [Bitmap] Read error for " + path + ": Unable to read pixel data"});
    EXPECT_EQ(bitmap.getError(), "Unable to read pixel data");
    EXPECT_FALSE(bitmap.isLoaded(0));
    EXPECT_EQ(systemTotal(), before);
    EXPECT_EQ(logged([&] { EXPECT_FALSE(bitmap.setLoaded(0, true, false)); }), std::vector<std::string>{});
}

TEST_F(BitmapTest, TextureRequestKeepsAFailedReaderAsPixelData)
{
    Bytes cut = zgFile(3, 5, 24, Bytes(45, 1));
    cut.resize(cut.size() - 3);
    const std::string path = file("cut.zg", cut);
    zel::Bitmap bitmap(zel::String(path), 0);
    EXPECT_EQ(logged([&] { EXPECT_FALSE(bitmap.setLoaded(1, true, false)); }),
              std::vector<std::string>{"!! [Bitmap] Read error for " + path + ": Unable to read pixel data"});
    EXPECT_TRUE(bitmap.isUsed());
    EXPECT_FALSE(bitmap.isLoaded(1));
    // The failed reader stays until the next release of the pixel data.
    EXPECT_TRUE(bitmap.isLoaded(0));
    EXPECT_FALSE(bitmap.setLoaded(0, false, false));
    EXPECT_FALSE(bitmap.isLoaded(0));
}

TEST_F(BitmapTest, QueuedBitmapTakesOnlyForcedRequests)
{
    const std::string path = file("queued.png", pngFile(4, 4, 4, patternPixels(4, 4, 4)));
    zel::Bitmap bitmap(zel::String(path), 1);
    bitmap.queued = 1;
    EXPECT_FALSE(bitmap.setLoaded(0, true, false));
    EXPECT_FALSE(bitmap.setLoaded(1, true, false));
    EXPECT_FALSE(bitmap.isUsed());
    EXPECT_FALSE(bitmap.isLoaded(0));
    EXPECT_TRUE(bitmap.setLoaded(0, true, true));
    EXPECT_FALSE(bitmap.setLoaded(0, false, false));
    EXPECT_TRUE(bitmap.isLoaded(0));
}

TEST_F(BitmapTest, DestroyingABitmapGivesBackItsShareEvenWhileQueued)
{
    for (bool queued : {false, true}) {
        const std::string path = file("gone.png", pngFile(100, 50, 4, patternPixels(100, 50, 4)));
        const int before = systemTotal();
        auto* bitmap = new zel::Bitmap(zel::String(path), 1);
        ASSERT_TRUE(bitmap->setLoaded(0, true, false));
        ASSERT_EQ(systemTotal(), before + 32768);
        bitmap->queued = queued ? 1 : 0;
        EXPECT_EQ(logged([&] { delete bitmap; }),
                  (std::vector<std::string>{
                      "d  [System] Unloaded " + path,
                      "   [SysMem] System memory usage changed by -32768 (Total usage: " + std::to_string(before) +
                          ")"}))
            << "queued " << queued;
        EXPECT_EQ(systemTotal(), before);
    }
}

} // namespace

/*
 * Checks a bitmap from its header probe through pixel loading, texture upload, copying, export and
 * drawing. Small image files are written to a scratch folder, and the results are read from return
 * values, captured log lines and the image handler's memory totals. Uploads and draws mostly run
 * against a fake GL table that records calls as text; the last tests repeat them with real OpenGL
 * in a window under Xvfb. In setLoaded the first argument picks pixel data (0) or texture (1), the
 * second loads or releases, and the third forces the request on a queued bitmap. Textures are made
 * from pixel data, so a texture request loads that too.
 */
#include "render/Bitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Log.h"
#include "platform/File.h"
#include "platform/Platform.h"
#include "platform/Window.h"
#include "platform/XvfbFixture.h"
#include "render/Canvas.h"
#include "render/DrawTestSupport.h"
#include "render/ImageHandler.h"
#include "render/ReaderTestSupport.h"
#include "render/StatesCache.h"
#include "support/Files.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"

namespace {

using rendertest::bmpFile;
using rendertest::Bytes;
using testsupport::logLines;
using rendertest::patternPixels;
using rendertest::pngFile;
using testsupport::ScratchFolder;
using testsupport::writeFile;
using rendertest::zgFile;

// Raises the four log tags the tests compare line by line, and lowers them again, since the levels
// outlive the test.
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

    // Loops write the same name again for each case and count on the new bytes replacing the old
    // ones.
    std::string file(const std::string& name, const Bytes& bytes)
    {
        const std::string path = folder / name;
        writeFile(path, bytes);
        return path;
    }

    // The total belongs to the process-wide image handler, so tests take it beforehand and compare
    // differences instead of fixed numbers.
    static int systemTotal() { return zel::ImageHandler::getInstance()->getSystemMemoryUsage(); }

    ScratchFolder folder;
};

// Runs `step` and returns the log lines it wrote.
template <class Step>
std::vector<std::string> logged(Step step)
{
    // GoogleTest allows one stderr capture at a time, so a step must not call logged() itself.
    // Failed checks inside a step print to stdout and stay out of the lines.
    testing::internal::CaptureStderr();
    step();
    return logLines(testing::internal::GetCapturedStderr());
}

TEST_F(BitmapTest, MissingFileFailsOnceAndIsNeverOpenedAgain)
{
    const std::string path = folder / "missing.png";
    std::unique_ptr<zel::Bitmap> bitmap;
    // Built through a pointer so that the constructor, which already probes the file, runs inside
    // the capture and the bitmap outlives it.
    EXPECT_EQ(logged([&] { bitmap.reset(new zel::Bitmap(zel::String(path), 1)); }),
              std::vector<std::string>{" w [Bitmap] Cannot open file " + path});
    EXPECT_TRUE(bitmap->hasError());
    EXPECT_EQ(bitmap->getError(), "File " + path + " does not exist");

    // Creating the file now must not revive the bitmap: it stays failed.
    file("missing.png", pngFile(4, 4, 4, patternPixels(4, 4, 4)));
    // The empty log shows that neither the size getters nor the load requests went back to the
    // file, which is readable by now. The sizes stay at -1.
    EXPECT_EQ(logged([&] {
                  EXPECT_EQ(bitmap->getWidth(), -1);
                  EXPECT_EQ(bitmap->getHeight(), -1);
                  EXPECT_EQ(bitmap->getTextureWidth(), -1);
                  EXPECT_EQ(bitmap->getTextureHeight(), -1);
                  EXPECT_FALSE(bitmap->setLoaded(0, true, false));
                  EXPECT_FALSE(bitmap->setLoaded(1, true, false));
              }),
              std::vector<std::string>{});
    // A request marks the bitmap used even when it fails. The refused requests of a queued bitmap
    // do not.
    EXPECT_TRUE(bitmap->isUsed());
}

// The format number picks the reader: 0 the engine's own, 1 the general one, 2 BMP, and an unknown
// number such as 7 falls back to the engine's. A wrong pairing must fail in the constructor, not
// at the first load.
TEST_F(BitmapTest, HeaderProbeChoosesTheReaderByFormat)
{
    struct Case {
        const char* title;
        Bytes bytes;
        int format;
        int width, height, textureWidth, textureHeight;
        const char* error;
    };
    // Texture sides are the picture's sides rounded up to a power of two: 3 x 5 gives 4 x 8, 100 x
    // 50 gives 128 x 64, and 2 x 1 stays as it is. The 45 bytes are 3 * 5 pixels of 3 bytes.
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
        // A name of its own for each case keeps the bitmaps from sharing a path.
        const std::string path = file("image" + std::to_string(index++), c.bytes);
        std::unique_ptr<zel::Bitmap> bitmap;
        const std::vector<std::string> log = logged([&] { bitmap.reset(new zel::Bitmap(zel::String(path), c.format)); });
        // A good header logs one debug line with the picture's size, not the texture's; a bad one
        // logs one error line with the reader's message.
        const std::string expected = *c.error == 0 ? "d  [Bitmap] Header of " + path + " detected as " +
                                                         std::to_string(c.width) + "x" + std::to_string(c.height)
                                                   : "!! [Bitmap] Error for " + path + ": " + c.error;
        EXPECT_EQ(log, std::vector<std::string>{expected}) << c.title;
        EXPECT_EQ(bitmap->getError(), c.error) << c.title;
        EXPECT_EQ(bitmap->getWidth(), c.width) << c.title;
        EXPECT_EQ(bitmap->getHeight(), c.height) << c.title;
        EXPECT_EQ(bitmap->getTextureWidth(), c.textureWidth) << c.title;
        EXPECT_EQ(bitmap->getTextureHeight(), c.textureHeight) << c.title;
        if (*c.error != 0) {
            EXPECT_FALSE(bitmap->setLoaded(0, true, false)) << c.title;
        }
    }
}

// 45 bytes of a TGA whose header claims 4096 x 4112 pixels: the decoder
// would make them up from zeros.
TEST_F(BitmapTest, AnImageClaimingMorePixelsThanItsFileHoldsIsRefusedByName)
{
    // Width and height are little-endian pairs: 0x00 0x10 is 4096 and 0x10 0x10 is 4112. The
    // header takes 18 bytes, so 45 - 18 = 27 are left for pixels.
    Bytes tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x10, 0x10, 0x10, 24, 0};
    tga.resize(45, 0);
    const std::string path = file("tiny.tga", tga);
    std::unique_ptr<zel::Bitmap> bitmap;
    EXPECT_EQ(logged([&] { bitmap.reset(new zel::Bitmap(zel::String(path), 1)); }),
              (std::vector<std::string>{"!! [FormatANY] 4096x4112 pixels cannot come from 27 bytes of pixel data in TGA " +
                                            path,
                                        "!! [Bitmap] Error for " + path + ": Illegal ANY header"}));
    EXPECT_FALSE(bitmap->setLoaded(0, true, false));
    // Null shows that no buffer was made for the claimed size.
    EXPECT_EQ(bitmap->getPixelData(), nullptr);
}

// The padded texture size is what counts: 128 * 64 * 4 = 32768 bytes, not the 100 * 50 * 4 = 20000
// of the picture itself.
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

    // A release answers false. It takes off exactly what the load added, so the total returns to
    // its start.
    EXPECT_EQ(logged([&] { EXPECT_FALSE(bitmap.setLoaded(0, false, false)); }),
              (std::vector<std::string>{
                  "d  [System] Unloaded " + path,
                  "   [SysMem] System memory usage changed by -32768 (Total usage: " + std::to_string(before) + ")"}));
    EXPECT_EQ(systemTotal(), before);
}

// Kind 2 is refused quietly: false, no log line, and no pixel data loaded as a side effect.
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

// With the last 3 bytes cut off, one pixel is missing. The header is whole, so the constructor
// succeeds and the error shows up only when the pixels are read.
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
    // The error sticks: a second request fails without reading or logging again.
    EXPECT_EQ(logged([&] { EXPECT_FALSE(bitmap.setLoaded(0, true, false)); }), std::vector<std::string>{});
}

// The same cut file, asked for as a texture. Unlike a plain pixel load, this leaves the reader in
// place, so isLoaded(0) says true although the read failed; a caller must look at the error as
// well.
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

// While queued, unforced loads and unforced releases are both refused and leave no trace, not even
// the used mark. The forced load goes through, and the unforced release after it leaves the pixels
// where they are.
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

// An unforced release of a queued bitmap is refused, so a destructor relying on one would leak the
// bitmap's share of the total. Both passes must log and account the same release.
TEST_F(BitmapTest, DestroyingABitmapGivesBackItsShareEvenWhileQueued)
{
    for (bool queued : {false, true}) {
        const std::string path = file("gone.png", pngFile(100, 50, 4, patternPixels(100, 50, 4)));
        // Taken anew in each pass, before the bitmap exists, so that the pass must end where it
        // began.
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

// ---- Texture upload through the GL table ----

// The drawing recorder plus the texture entries: names count up from 1, and
// getError answers from a script, one value per call, then 0.
struct TextureFake {
    // The names are static because the table's captureless functions have no object to reach them
    // through. SetUp starts the count at 1 again, which lets the tests expect fixed names.
    static inline unsigned int nextName = 1;
    static inline std::vector<unsigned int> errors;
    static inline std::vector<std::string> deleted;

    // Starts from a copy of the drawing recorder and replaces just the entries an upload needs, so
    // drawing calls are recorded in the same list.
    static const zel::GLDispatch& table()
    {
        static const zel::GLDispatch t = [] {
            zel::GLDispatch t = drawtest::recorder();
            t.genTextures = [](int count, unsigned int* names) {
                for (int i = 0; i < count; ++i)
                    names[i] = nextName++;
                drawtest::note("genTextures", count);
            };
            // Notes the count and the first name, which is enough for releases of one texture at a
            // time.
            t.deleteTextures = [](int count, const unsigned int* names) {
                drawtest::note("deleteTextures", count, names[0]);
            };
            t.texImage2D = [](unsigned int, int level, int internal, int w, int h, int border, unsigned int format,
                              unsigned int type, const void*) {
                // The format is written as "same" when it equals the internal format, so a
                // mismatch between the two shows in the expected text. Unknown values become "?"
                // instead of being dropped.
                drawtest::note("texImage2D", level, internal == GL_RGBA ? "RGBA" : internal == GL_RGB ? "RGB" : "?", w, h,
                               border, format == static_cast<unsigned>(internal) ? "same" : "differs",
                               drawtest::glName(type));
            };
            t.texParameterf = [](unsigned int, unsigned int name, float value) {
                drawtest::note("texParameterf", name == 0x8191 ? "GENERATE_MIPMAP" : "?", value);
            };
            // Values are taken from the front, so the script must follow the order in which the
            // code asks. With the script used up it answers 0, and tests that set none see no
            // errors.
            t.getError = []() -> unsigned int {
                if (errors.empty())
                    return 0;
                const unsigned int value = errors.front();
                errors.erase(errors.begin());
                return value;
            };
            t.pixelStorei = [](unsigned int name, int value) {
                drawtest::note("pixelStorei", name == GL_UNPACK_ALIGNMENT ? "UNPACK_ALIGNMENT" : "?", value);
            };
            return t;
        }();
        return t;
    }
};

// Bitmap tests with the fake GL table in place. The bitmaps are locals of the test bodies and so
// are destroyed before TearDown removes the table; their deleteTextures calls still reach the
// fake.
class BitmapTextureTest : public BitmapTest {
protected:
    void SetUp() override
    {
        BitmapTest::SetUp();
        zel::Log::setTagMaxLevel("Loading", 5);
        TextureFake::nextName = 1;
        // Scripted errors an earlier test left unread would otherwise turn up in this one.
        TextureFake::errors.clear();
        zel::GLDispatch::install(&TextureFake::table());
    }
    void TearDown() override
    {
        zel::GLDispatch::install(nullptr);
        zel::Log::setTagMaxLevel("Loading", 3);
        BitmapTest::TearDown();
    }

    static int graphicsTotal() { return zel::ImageHandler::getInstance()->getGraphicsMemoryUsage(); }

    // Calls made by `step`, as text.
    template <class Step>
    std::vector<std::string> calls(Step step)
    {
        // A fresh recording drops what came before, so the list holds the calls of this step
        // alone. It stays in place afterwards, and tests read its draws and pointers from there.
        drawtest::recording = drawtest::Recording();
        step();
        return drawtest::recording.calls;
    }

    drawtest::Fakes fakes;
};

// The upload time varies; the line is kept up to the number.
std::vector<std::string> withoutSeconds(std::vector<std::string> lines)
{
    // Cuts behind " took ", which is 6 characters long, and puts a mark for the number: "took 0.01
    // secs" becomes "took <s> secs". The ending is kept only if it was there, so a line that lost
    // its unit still fails.
    for (std::string& line : lines) {
        const std::size_t took = line.find(" took ");
        if (took != std::string::npos)
            line = line.substr(0, took + 6) + "<s>" + (line.size() >= 5 && line.compare(line.size() - 5, 5, " secs") == 0 ? " secs" : "");
    }
    return lines;
}

TEST_F(BitmapTextureTest, TextureRequestUploadsOnceAndAccountsBothMemories)
{
    zel::GLDispatch::install(&TextureFake::table());
    const std::string path = file("picture.png", pngFile(100, 50, 4, patternPixels(100, 50, 4)));
    zel::Bitmap bitmap(zel::String(path), 1);
    const int system = systemTotal();
    const int graphics = graphicsTotal();

    std::vector<std::string> made;
    // The log and the GL calls are captured together, since a second request would find the
    // texture present and do nothing.
    const std::vector<std::string> log = logged([&] { made = calls([&] { EXPECT_TRUE(bitmap.setLoaded(1, true, false)); }); });
    // The pixels have to be read before they can be uploaded, yet their two accounting lines
    // follow the upload's timing line. Each memory then grows by 128 * 64 * 4 = 32768.
    EXPECT_EQ(withoutSeconds(log),
              (std::vector<std::string>{
                  "   [Loading] glTexImage2D for " + path + " took <s> secs",
                  "d  [System] Loaded " + path,
                  "   [SysMem] System memory usage changed by 32768 (Total usage: " + std::to_string(system + 32768) + ")",
                  "d  [System] Loaded " + path + " (depth: 32)",
                  "   [GfxMem] Graphics memory usage changed by 32768 (Total usage: " + std::to_string(graphics + 32768) +
                      ")"}));
    // The unpack alignment is set before the upload because rows are stored without padding. The
    // upload takes the texture size 128 x 64, not the picture's 100 x 50.
    EXPECT_EQ(made, (std::vector<std::string>{
                        "genTextures 1", "bindTexture TEXTURE_2D 1", "texParameterf GENERATE_MIPMAP 0",
                        "texParameteri TEXTURE_2D MIN_FILTER LINEAR", "texParameteri TEXTURE_2D MAG_FILTER LINEAR",
                        "pixelStorei UNPACK_ALIGNMENT 1", "texImage2D 0 RGBA 128 64 0 same UNSIGNED_BYTE",
                        "texParameteri TEXTURE_2D MIN_FILTER LINEAR", "texParameteri TEXTURE_2D MAG_FILTER LINEAR",
                        "texParameteri TEXTURE_2D WRAP_S 0x812f", "texParameteri TEXTURE_2D WRAP_T 0x812f"}));
    EXPECT_TRUE(bitmap.isLoaded(0));
    EXPECT_TRUE(bitmap.isLoaded(1));
    EXPECT_EQ(bitmap.getTexture(), 1u);
    // getTexture gives the name that was made; getUploadedTexture gives it only after an upload
    // that reported no error.
    EXPECT_EQ(bitmap.getUploadedTexture(), 1u);

    // Present already: true at once, used again, nothing logged or called.
    bitmap.clearUsed();
    EXPECT_EQ(logged([&] { EXPECT_EQ(calls([&] { EXPECT_TRUE(bitmap.setLoaded(1, true, false)); }),
                                     std::vector<std::string>{}); }),
              std::vector<std::string>{});
    EXPECT_TRUE(bitmap.isUsed());

    // Releasing the texture keeps the pixel data and its share.
    EXPECT_EQ(logged([&] { EXPECT_EQ(calls([&] { EXPECT_FALSE(bitmap.setLoaded(1, false, false)); }),
                                     std::vector<std::string>{"deleteTextures 1 1"}); }),
              (std::vector<std::string>{
                  "d  [System] Unloaded " + path,
                  "   [GfxMem] Graphics memory usage changed by -32768 (Total usage: " + std::to_string(graphics) + ")"}));
    EXPECT_TRUE(bitmap.isLoaded(0));
    EXPECT_EQ(systemTotal(), system + 32768);
    EXPECT_EQ(graphicsTotal(), graphics);
}

// Depth 24 goes up as RGB and 32 as RGBA; other depths are refused.
TEST_F(BitmapTextureTest, UploadLayoutFollowsTheDepth)
{
    struct Case {
        const char* title;
        Bytes bytes;
        int format;
        bool loaded;
        const char* upload;
        int graphics;
        int depth;
    };
    // The graphics figures are texture width * height * bytes per pixel: 4 * 8 * 3 = 96, 4 * 8 * 4
    // = 128 and 1 * 2 * 3 = 6. Refused pictures add 0.
    const Case cases[] = {
        {"RGB", pngFile(3, 5, 3, patternPixels(3, 5, 3)), 1, true, "texImage2D 0 RGB 4 8 0 same UNSIGNED_BYTE", 96, 24},
        {"RGBA", pngFile(3, 5, 4, patternPixels(3, 5, 4)), 1, true, "texImage2D 0 RGBA 4 8 0 same UNSIGNED_BYTE", 128, 32},
        {"engine bitmap 1 wide", zgFile(1, 2, 24, Bytes(6, 7)), 0, true, "texImage2D 0 RGB 1 2 0 same UNSIGNED_BYTE", 6, 24},
        // Grey pictures have a depth the upload refuses: no texture stays behind.
        {"grey", pngFile(3, 5, 1, patternPixels(3, 5, 1)), 1, false, nullptr, 0, 8},
        {"grey with alpha", pngFile(3, 5, 2, patternPixels(3, 5, 2)), 1, false, nullptr, 0, 16},
    };
    for (const Case& c : cases) {
        const std::string path = file("depth.img", c.bytes);
        zel::Bitmap bitmap(zel::String(path), c.format);
        const int graphics = graphicsTotal();
        std::vector<std::string> log;
        const std::vector<std::string> made =
            calls([&] { log = logged([&] { EXPECT_EQ(bitmap.setLoaded(1, true, false), c.loaded) << c.title; }); });
        EXPECT_EQ(bitmap.isLoaded(1), c.loaded) << c.title;
        // A refused upload is not tried again on every later draw.
        if (c.upload == nullptr) {
            // No GL call at all the second time: otherwise a grey picture would make and delete a
            // texture name on every frame.
            EXPECT_EQ(calls([&] { EXPECT_FALSE(bitmap.setLoaded(1, true, false)); }), std::vector<std::string>{})
                << c.title;
        }
        EXPECT_EQ(graphicsTotal(), graphics + c.graphics) << c.title;
        if (c.upload != nullptr) {
            EXPECT_NE(std::find(made.begin(), made.end(), c.upload), made.end()) << c.title;
            EXPECT_EQ(bitmap.getUploadedTexture(), bitmap.getTexture()) << c.title;
        } else {
            EXPECT_EQ(bitmap.getError(), "Bitmap: illegal depth") << c.title;
            EXPECT_EQ(bitmap.getTexture(), 0u) << c.title;
            EXPECT_EQ(bitmap.getUploadedTexture(), 0u) << c.title;
            // The name made for it is given back at once.
            EXPECT_EQ(made.back(), "deleteTextures 1 " + std::to_string(TextureFake::nextName - 1)) << c.title;
            EXPECT_NE(std::find(log.begin(), log.end(),
                                "!! [Bitmap] Illegal depth: " + std::to_string(c.depth)),
                      log.end())
                << c.title;
        }
    }
}

// An error on the way is logged and the load still answers true. What counts for drawing is the
// final check, which leaves getUploadedTexture at 0.
TEST_F(BitmapTextureTest, GlErrorsAreLoggedAndTheLastOneDropsTheUploadedMarker)
{
    const std::string path = file("picture.png", pngFile(4, 4, 4, patternPixels(4, 4, 4)));
    zel::Bitmap bitmap(zel::String(path), 1);
    // Loading the pixels beforehand keeps their lines out of the log compared below.
    ASSERT_TRUE(bitmap.setLoaded(0, true, false));
    // before, after glGenTextures, after glBindTexture, after glTexImage2D, final.
    TextureFake::errors = {1280, 0, 1281, 0, 1282};
    const std::vector<std::string> log = logged([&] { EXPECT_TRUE(bitmap.setLoaded(1, true, false)); });
    // Three of the five answers are errors, and each names the step it was found after; the two
    // zeros log nothing. The texture is accounted in spite of the errors, with 4 * 4 * 4 = 64
    // bytes.
    EXPECT_EQ(withoutSeconds(log),
              (std::vector<std::string>{
                  "!! [Bitmap] glGetError() before glGenTextures: 1280",
                  "!! [Bitmap] glGetError() after glBindTexture: 1281",
                  "   [Loading] glTexImage2D for " + path + " took <s> secs",
                  "!! [Bitmap] glGetError() after initializeGLTexture: 1282",
                  "d  [System] Loaded " + path + " (depth: 32)",
                  "   [GfxMem] Graphics memory usage changed by 64 (Total usage: " + std::to_string(graphicsTotal()) + ")"}));
    EXPECT_EQ(bitmap.getTexture(), 1u);
    EXPECT_EQ(bitmap.getUploadedTexture(), 0u);
    // A texture whose upload reported an error is never drawn.
    EXPECT_EQ(calls([&] { bitmap.draw(0, 0, 4, 4, 0, 0, 1, 1, 0, 0xFFFFFFFF, false, false, 0); }),
              std::vector<std::string>{});
}

// The queued mark must not hold back the texture either: one delete call, and both totals return
// to where they were before the bitmap was made.
TEST_F(BitmapTextureTest, DestroyingAQueuedBitmapReleasesItsTextureToo)
{
    const std::string path = file("gone.png", pngFile(100, 50, 4, patternPixels(100, 50, 4)));
    const int system = systemTotal();
    const int graphics = graphicsTotal();
    auto* bitmap = new zel::Bitmap(zel::String(path), 1);
    ASSERT_TRUE(bitmap->setLoaded(1, true, false));
    bitmap->queued = 1;
    EXPECT_EQ(calls([&] { delete bitmap; }), std::vector<std::string>{"deleteTextures 1 1"});
    EXPECT_EQ(systemTotal(), system);
    EXPECT_EQ(graphicsTotal(), graphics);
}

// ---- Pixel access, copying and export ----

TEST_F(BitmapTest, PixelsReadFromTheTopLeftWithinTheBuffer)
{
    // 2 x 2 at depth 24: bottom row first in the file.
    const std::string rgb = file("rgb.zg", zgFile(2, 2, 24, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    // One pixel stored as red, green, blue, alpha; getPixel answers with alpha in the top byte, so
    // 10 20 30 40 reads as 0x40102030.
    const std::string rgba = file("rgba.zg", zgFile(1, 1, 32, {0x10, 0x20, 0x30, 0x40}));
    const std::string grey = file("grey.png", pngFile(1, 1, 1, {0x55}));
    zel::Bitmap colour(zel::String(rgb), 0);
    zel::Bitmap alpha(zel::String(rgba), 0);
    zel::Bitmap plain(zel::String(grey), 1);
    struct Case {
        zel::Bitmap* bitmap;
        int x, y;
        std::uint32_t expected;
    };
    // Row 0 of getPixel is the top, which comes last in the file: (0, 0) is 7, 8, 9 and (0, 1) is
    // 1, 2, 3. Coordinates outside give 0 instead of reading past the buffer. A grey pixel reads
    // as opaque black whatever its value.
    const Case cases[] = {
        {&colour, 0, 0, 0xFF070809}, {&colour, 1, 0, 0xFF0A0B0C}, {&colour, 0, 1, 0xFF010203},
        {&colour, -1, 0, 0},         {&colour, 2, 0, 0},          {&colour, 0, 2, 0},
        {&colour, 0, -1, 0},         {&alpha, 0, 0, 0x40102030},  {&plain, 0, 0, 0xFF000000},
    };
    const int before = systemTotal();
    // The constructor has read just the header so far.
    EXPECT_FALSE(colour.isLoaded(0));
    for (const Case& c : cases)
        EXPECT_EQ(c.bitmap->getPixel(c.x, c.y), c.expected) << c.x << "," << c.y;
    // The first read loaded the pixel data, and it stays.
    EXPECT_TRUE(colour.isLoaded(0));
    // Several reads of one bitmap count once: 2 * 2 * 3 = 12 bytes for the colour picture, 4 for
    // the one with alpha and 1 for the grey one.
    EXPECT_EQ(systemTotal(), before + 12 + 4 + 1);
}

// With blend set the source is laid over the destination; without it the source goes underneath
// and shows only as far as the destination is transparent. A bitmap without an alpha channel
// counts as opaque on either side.
TEST_F(BitmapTest, CopyRectCompositesPixelByPixel)
{
    struct Case {
        const char* title;
        Bytes source;           // one pixel, 3 or 4 bytes
        Bytes destination;      // one pixel, 3 or 4 bytes
        bool blend;
        std::uint32_t expected; // the destination pixel afterwards
    };
    // In the half case red is 255 * 128 / 255 = 128, or 0x80, and the opaque black below keeps the
    // alpha at 0xFF. The transparent source leaves 1, 2, 3 with alpha 200, which is 0xC8.
    const Case cases[] = {
        {"opaque over anything", {255, 0, 0, 255}, {0, 0, 255, 0}, true, 0xFFFF0000},
        {"transparent source leaves it", {255, 0, 0, 0}, {1, 2, 3, 200}, true, 0xC8010203},
        {"half over opaque black", {255, 0, 0, 128}, {0, 0, 0, 255}, true, 0xFF800000},
        {"opaque RGB source", {9, 8, 7}, {1, 2, 3, 0}, true, 0xFF090807},
        {"under an RGB destination", {255, 0, 0, 255}, {1, 2, 3}, false, 0xFF010203},
        {"under a transparent destination", {200, 100, 50, 255}, {1, 2, 3, 0}, false, 0xFFC86432},
        // The rounding term alone is 127 over an alpha of 1, and red would be
        // 327: clamped instead of wrapping to 71.
        {"tiny alpha clamps", {200, 0, 0, 1}, {0, 0, 0, 0}, true, 0x01FF7F7F},
        {"both alphas 0", {200, 100, 50, 0}, {10, 20, 30, 0}, false, 0x00000000},
    };
    for (const Case& c : cases) {
        // The depth follows from the pixel's length: 3 bytes make 24 bits, 4 bytes make 32.
        const std::string from = file("from.zg", zgFile(1, 1, static_cast<unsigned>(c.source.size() * 8), c.source));
        const std::string to =
            file("to.zg", zgFile(1, 1, static_cast<unsigned>(c.destination.size() * 8), c.destination));
        zel::Bitmap source(zel::String(from), 0);
        zel::Bitmap destination(zel::String(to), 0);
        destination.copyRect(&source, 0, 0, 1, 1, 0, 0, c.blend);
        EXPECT_EQ(destination.getPixel(0, 0), c.expected) << c.title;
        // Writing pins the bitmap whose pixels were changed; the source is just read and stays as
        // it was.
        EXPECT_TRUE(destination.isPinned()) << c.title;
        EXPECT_FALSE(source.isPinned()) << c.title;
    }
}

// The rectangle starts at source column -1 and is 3 x 3, larger than either picture. Source pixels
// outside count as transparent black, and destination pixels outside must not be written.
TEST_F(BitmapTest, CopyRectReachingOutsideChangesOnlyPixelsInsideBoth)
{
    const Bytes red = {255, 0, 0, 255};
    Bytes grey;
    for (int i = 0; i < 4; ++i)
        grey.insert(grey.end(), {50, 50, 50, 100});
    // Both bitmaps are made anew in each pass, because copyRect changes the destination.
    for (bool blend : {true, false}) {
        zel::Bitmap source(zel::String(file("one.zg", zgFile(1, 1, 32, red))), 0);
        zel::Bitmap destination(zel::String(file("four.zg", zgFile(2, 2, 32, grey))), 0);
        destination.copyRect(&source, -1, 0, 3, 3, 0, 0, blend);
        // Source column -1 lies outside; source (0, 0) lands on (1, 0).
        EXPECT_EQ(destination.getPixel(1, 0), blend ? 0xFFFF0000u : 0xFFAF1414u) << blend;
        const std::uint32_t outside = destination.getPixel(0, 0);
        if (blend)
            EXPECT_EQ(outside, 0x64323232u);
        else
            // Over transparent black: alpha kept, colours rounded up by the formula.
            EXPECT_EQ(outside, 0x64333333u);
    }
}

TEST_F(BitmapTest, CopyRectWithoutPixelDataSaysSoAndCopiesNothing)
{
    zel::Bitmap destination(zel::String(file("to.zg", zgFile(1, 1, 32, {1, 2, 3, 4}))), 0);
    zel::Bitmap missing(zel::String(folder / "missing.zg"), 0);
    // These messages go to stdout, not to the log on stderr. Failed checks print there too, so
    // none may stand between the capture and its end.
    testing::internal::CaptureStdout();
    destination.copyRect(nullptr, 0, 0, 1, 1, 0, 0, true);
    destination.copyRect(&missing, 0, 0, 1, 1, 0, 0, true);
    missing.copyRect(&destination, 0, 0, 1, 1, 0, 0, true);
    // The messages carry no line ends and run together in the order of the three calls: no source,
    // a source without pixels, a destination without pixels.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "copyRect: Source does not existcopyRect: Source has no bitmap datacopyRect: Destination has no bitmap data");
    // A refused copy must not pin the destination or touch its pixel.
    EXPECT_FALSE(destination.isPinned());
    EXPECT_EQ(destination.getPixel(0, 0), 0x04010203u);
}

// Reads four bytes, lowest first, by starting at the highest: 36 00 00 00 in hex gives 54. The
// cast to unsigned char matters, since a negative char would fill the upper bits with ones. The
// caller must make sure that offset + 4 bytes exist.
std::uint32_t le32(const std::string& bytes, std::size_t offset)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[offset + static_cast<std::size_t>(i)]);
    return value;
}

// The saved picture has the texture's size, and each row is padded to a multiple of 4 bytes as BMP
// demands.
TEST_F(BitmapTest, SaveBMPWritesPaddedRowsThatReadBack)
{
    struct Case {
        const char* title;
        unsigned width, height, depth;
        std::size_t fileSize;
        std::uint32_t imageSize;
    };
    // The headers take 14 + 40 = 54 bytes. A row of 2 pixels at 24 bits has 6 bytes and is stored
    // as 8, so two rows make 16. The 1 x 3 picture has a texture 4 high and so writes 4 rows of 4
    // bytes, also 16.
    const Case cases[] = {
        {"4 x 2 at 32", 4, 2, 32, 54 + 32, 32},
        {"4 x 2 at 24", 4, 2, 24, 54 + 24, 24},
        // 3 bytes a row, stored as 4.
        {"1 x 3 at 24", 1, 3, 24, 54 + 16, 16},
        {"3 x 1 at 24, texture 4 wide", 3, 1, 24, 54 + 12, 12},
        {"2 x 2 at 24", 2, 2, 24, 54 + 16, 16},
    };
    for (const Case& c : cases) {
        Bytes bytes;
        // The largest value is 31 * 7 + 1 = 218, so no byte repeats within a picture, and swapped
        // channels, columns or rows would show.
        for (unsigned i = 0; i < c.width * c.height * c.depth / 8; ++i)
            bytes.push_back(static_cast<unsigned char>(i * 7 + 1));
        zel::Bitmap bitmap(zel::String(file("source.zg", zgFile(c.width, c.height, c.depth, bytes))), 0);
        const std::string out = folder / "out.bmp";
        ASSERT_TRUE(bitmap.saveBMP(zel::String(out))) << c.title;
        const std::string written = testsupport::readFile(out);
        // Stops the test on a wrong size, because le32 and the index below read at fixed offsets.
        ASSERT_EQ(written.size(), c.fileSize) << c.title;
        // The offsets are those of the BMP headers: 2 file size, 10 start of the pixels, 18 width,
        // 22 height, 28 bits per pixel, 34 size of the pixel data.
        EXPECT_EQ(le32(written, 2), c.fileSize) << c.title;
        EXPECT_EQ(le32(written, 10), 54u) << c.title;
        EXPECT_EQ(le32(written, 18), static_cast<std::uint32_t>(bitmap.getTextureWidth())) << c.title;
        EXPECT_EQ(le32(written, 22), static_cast<std::uint32_t>(bitmap.getTextureHeight())) << c.title;
        EXPECT_EQ(static_cast<unsigned char>(written[28]), c.depth) << c.title;
        EXPECT_EQ(le32(written, 34), c.imageSize) << c.title;

        // The BMP reader sees the same pixels.
        zel::Bitmap back(zel::String(out), 2);
        // Runs over the texture size, so the padding columns and rows are compared as well.
        for (int y = 0; y < bitmap.getTextureHeight(); ++y)
            for (int x = 0; x < bitmap.getTextureWidth(); ++x)
                EXPECT_EQ(back.getPixel(x, y), bitmap.getPixel(x, y)) << c.title << " at " << x << "," << y;
    }
}

// Three reasons to refuse: no pixel data, a depth of 8, and a target folder that does not exist.
TEST_F(BitmapTest, SaveBMPRefusesWhatItCannotWrite)
{
    zel::Bitmap missing(zel::String(folder / "missing.zg"), 0);
    EXPECT_FALSE(missing.saveBMP(zel::String(folder / "a.bmp")));
    zel::Bitmap grey(zel::String(file("grey.png", pngFile(2, 2, 1, {1, 2, 3, 4}))), 1);
    EXPECT_FALSE(grey.saveBMP(zel::String(folder / "b.bmp")));
    zel::Bitmap colour(zel::String(file("rgb.zg", zgFile(1, 1, 24, {1, 2, 3}))), 0);
    EXPECT_FALSE(colour.saveBMP(zel::String(folder / "no-such-folder/c.bmp")));
    // The first two are turned down without leaving an empty file behind.
    for (const char* name : {"a.bmp", "b.bmp"})
        EXPECT_FALSE(zel::File::exists(zel::String(folder / name))) << name;
}

// ---- Direct drawing ----

TEST_F(BitmapTextureTest, DrawWrapsOffsetsAndMapsTheQuadInsideTheTexture)
{
    struct Case {
        float offsetX;
        float expectedOffset;
    };
    // Offsets wrap into the texture's width of 256: 300 - 256 = 44, -10 + 256 = 246, and 256
    // itself becomes 0.
    const Case cases[] = {{300.0f, 44.0f}, {-10.0f, 246.0f}, {0.0f, 0.0f}, {256.0f, 0.0f}};
    // Both sides are powers of two already, so the texture has no padding that would shift the
    // coordinates.
    zel::Bitmap bitmap(zel::String(file("wide.zg", zgFile(256, 2, 24, Bytes(256 * 2 * 3, 5)))), 0);
    for (const Case& c : cases) {
        calls([&] { bitmap.draw(10, 20, 16, 2, c.offsetX, 0.0f, 1.0f, 1.0f, 0x20, 0xFF112233, true, false, 0.0f); });
        ASSERT_EQ(drawtest::recording.draws.size(), 1u) << c.offsetX;
        const drawtest::Recording::Draw& draw = drawtest::recording.draws[0];
        ASSERT_EQ(draw.texCoords.size(), 8u);
        // The divisors are the texture's sides plus one, 256 + 1 and 2 + 1. The quad's edges are
        // drawn in by one texel: at offset 44 it runs from 45 / 257 to 59 / 257.
        const float w = 257.0f;
        const float h = 3.0f;
        EXPECT_FLOAT_EQ(draw.texCoords[0], (c.expectedOffset + 1.0f) / w) << c.offsetX;
        EXPECT_FLOAT_EQ(draw.texCoords[2], (c.expectedOffset + 16.0f - 1.0f) / w) << c.offsetX;
        // Vertical coordinates count down from 1. With a quad 2 high, the top and bottom edges,
        // each one texel in, meet at the same 2 / 3.
        EXPECT_FLOAT_EQ(draw.texCoords[1], 1.0f - 1.0f / h) << c.offsetX;
        EXPECT_FLOAT_EQ(draw.texCoords[5], 1.0f - (2.0f - 1.0f) / h) << c.offsetX;
        // The corners are relative to the quad's own origin and in strip order; the position 10,
        // 20 is not part of them.
        EXPECT_EQ(draw.vertices, (std::vector<float>{0, 0, 16, 0, 0, 2, 16, 2})) << c.offsetX;
    }
}

TEST_F(BitmapTextureTest, DrawSetsTheStateItsFlagsAsk)
{
    zel::Bitmap bitmap(zel::String(file("pic.zg", zgFile(2, 2, 32, Bytes(16, 9)))), 0);
    // The texture is uploaded first, so the calls recorded below belong to the draw alone.
    ASSERT_TRUE(bitmap.setLoaded(1, true, false));
    const std::vector<std::string> first =
        calls([&] { bitmap.draw(5, 6, 2, 2, 0, 0, 1, 1, 0x1 | 0x2 | 0x40, 0x80102030, false, true, 0.5f); });
    // The position and the last argument, 0.5 as depth, arrive in translatef. The two booleans
    // choose repeating across and down: false clamps WRAP_S, true repeats WRAP_T.
    EXPECT_EQ(first, (std::vector<std::string>{
                         "enable BLEND", "blendFunc SRC_ALPHA ONE_MINUS_SRC_ALPHA", "loadIdentity",
                         "translatef 5 6 0.5", "shadeModel SMOOTH", "vertexPointer 2 FLOAT 0",
                         "enableClientState VERTEX_ARRAY", "colorPointer 4 UNSIGNED_BYTE 0",
                         "enableClientState COLOR_ARRAY", "enable TEXTURE_2D", "bindTexture TEXTURE_2D 1",
                         "texCoordPointer 2 FLOAT 0", "enableClientState TEXTURE_COORD_ARRAY",
                         "texParameteri TEXTURE_2D WRAP_S 0x812f", "texParameteri TEXTURE_2D WRAP_T REPEAT",
                         "texParameteri TEXTURE_2D MIN_FILTER NEAREST", "texParameteri TEXTURE_2D MAG_FILTER NEAREST",
                         "drawArrays TRIANGLE_STRIP 0 4", "disable ALPHA_TEST", "enable BLEND"}));
    ASSERT_EQ(drawtest::recording.draws.size(), 1u);
    // The colour 0x80102030 has alpha in its top byte and is spread as red, green, blue, alpha
    // over the four corners.
    EXPECT_EQ(drawtest::recording.draws[0].colors,
              (std::vector<int>{0x10, 0x20, 0x30, 0x80, 0x10, 0x20, 0x30, 0x80, 0x10, 0x20, 0x30, 0x80, 0x10, 0x20,
                                0x30, 0x80}));

    // Second draw, same parameters: the arrays are reused as they are, and
    // the switched-on states are not switched again.
    const float* arrays = static_cast<const float*>(drawtest::recording.vertexPointer);
    const std::vector<std::string> second =
        calls([&] { bitmap.draw(5, 6, 2, 2, 0, 0, 1, 1, 0, 0x80102030, false, false, 0.0f); });
    EXPECT_EQ(drawtest::recording.vertexPointer, arrays);
    // The vertex array was left on by the first draw and is not enabled again. With flags 0,
    // blending and the colour array are switched off instead.
    EXPECT_EQ(std::count(second.begin(), second.end(), "enableClientState VERTEX_ARRAY"), 0);
    EXPECT_EQ(std::count(second.begin(), second.end(), "disableClientState COLOR_ARRAY"), 1);
    EXPECT_EQ(second.front(), "disable BLEND");
}

// ---- Real uploads under Xvfb ----

class BitmapScreenTest : public platformtest::XvfbTest {
protected:
    void SetUp() override
    {
        XvfbTest::SetUp();
        zel::Canvas::install();
        // A new window brings a context in its default state, so states remembered from earlier
        // tests must be forgotten before the first draw and after the last.
        zel::StatesCache::resetAll();
    }
    void TearDown() override
    {
        zel::StatesCache::resetAll();
        // Runs after the test body has ended, when its window and bitmaps are gone already.
        zel::Platform::destroy();
    }

    // The texture as OpenGL holds it: RGBA rows in buffer order.
    static std::vector<unsigned char> textureContent(unsigned int texture, int width, int height)
    {
        // The filler 0xCD makes texels that OpenGL did not write stand out. A context must be
        // current, and the texture stays bound afterwards.
        std::vector<unsigned char> texels(static_cast<std::size_t>(width * height * 4), 0xCD);
        glBindTexture(GL_TEXTURE_2D, texture);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        return texels;
    }

    ScratchFolder folder;
};

TEST_F(BitmapScreenTest, UploadedTexturesHoldThePixelDataTexelForTexel)
{
    // The window comes first because uploads need its context, and each bitmap ends with its loop
    // pass, while that context still exists.
    zel::Window window(320, 240, 32, false);
    ASSERT_TRUE(window.hasVideoMode());
    struct Case {
        const char* title;
        Bytes file;
        int format;
    };
    const Case cases[] = {
        // Rows of 3 and 9 bytes: OpenGL's default 4-byte row alignment would
        // shear these and read past the buffer.
        {"RGB 1 wide", zgFile(1, 5, 24, patternPixels(1, 5, 3)), 0},
        {"RGB 3 x 5", zgFile(3, 5, 24, patternPixels(3, 5, 3)), 0},
        {"RGBA 5 x 3 PNG", pngFile(5, 3, 4, patternPixels(5, 3, 4)), 1},
    };
    for (const Case& c : cases) {
        const std::string path = folder / "upload.img";
        writeFile(path, c.file);
        zel::Bitmap bitmap(zel::String(path), c.format);
        ASSERT_TRUE(bitmap.setLoaded(1, true, false)) << c.title;
        ASSERT_EQ(bitmap.getUploadedTexture(), bitmap.getTexture()) << c.title;
        // The whole texture is compared, padding included: a 3 x 5 picture is checked over 4 x 8
        // texels.
        const int w = bitmap.getTextureWidth();
        const int h = bitmap.getTextureHeight();
        const std::vector<unsigned char> texels = textureContent(bitmap.getTexture(), w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The buffer starts with the bottom row while getPixel counts from the top, so y
                // is turned round: with a height of 8, row 0 is found at row 7.
                const std::size_t at = (static_cast<std::size_t>(h - 1 - y) * static_cast<std::size_t>(w) +
                                        static_cast<std::size_t>(x)) * 4;
                // Packs the RGBA bytes the way getPixel answers, with alpha on top. For an RGB
                // texture OpenGL returns alpha 255, which matches getPixel's 0xFF.
                const std::uint32_t texel = static_cast<std::uint32_t>(texels[at + 3]) << 24 |
                                            static_cast<std::uint32_t>(texels[at]) << 16 |
                                            static_cast<std::uint32_t>(texels[at + 1]) << 8 | texels[at + 2];
                ASSERT_EQ(texel, bitmap.getPixel(x, y)) << c.title << " at " << x << "," << y;
            }
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << c.title;
        // Released for real: the name is free again.
        const unsigned int name = bitmap.getTexture();
        bitmap.setLoaded(1, false, false);
        // Deleting the texture frees its name, so OpenGL must no longer know it. The name is noted
        // before the release for this check.
        EXPECT_FALSE(glIsTexture(name)) << c.title;
    }
    window.swapBuffers();
}

TEST_F(BitmapScreenTest, DirectDrawShowsTheTextureWhereAsked)
{
    zel::Window window(320, 240, 32, false);
    ASSERT_TRUE(window.hasVideoMode());
    zel::Canvas* canvas = window.getCanvas();
    ASSERT_NE(canvas, nullptr);
    canvas->set2DMode(true);
    // Black all round, so that a pixel drawn outside the quad would show.
    glClearColor(0, 0, 0, 1);
    canvas->clear();

    Bytes pixels;
    for (int i = 0; i < 16 * 16; ++i)
        pixels.insert(pixels.end(), {0x20, 0xA0, 0x60});
    const std::string path = folder / "solid.zg";
    writeFile(path, zgFile(16, 16, 24, pixels));
    zel::Bitmap bitmap(zel::String(path), 0);
    // The quad covers x 40 to 55 and y 30 to 45. Opaque white as the colour lets the texture's own
    // colour come through unchanged.
    bitmap.draw(40, 30, 16, 16, 0.0f, 0.0f, 1.0f, 1.0f, 0, 0xFFFFFFFF, false, false, 0.0f);

    // Read before the buffers are swapped, since OpenGL leaves the back buffer undefined after a
    // swap.
    const testsupport::ScreenReader screen(320, 240);
    using Pixel = testsupport::ScreenReader::Pixel;
    // Two points inside, the middle and one pixel in from the top-left corner, then one to the
    // left of the quad and one to its right.
    EXPECT_EQ(screen.at(48, 38), (Pixel{0x20, 0xA0, 0x60}));
    EXPECT_EQ(screen.at(41, 31), (Pixel{0x20, 0xA0, 0x60}));
    EXPECT_EQ(screen.at(38, 38), (Pixel{0, 0, 0}));
    EXPECT_EQ(screen.at(60, 38), (Pixel{0, 0, 0}));
    window.swapBuffers();
}

} // namespace

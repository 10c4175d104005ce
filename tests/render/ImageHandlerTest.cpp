/*
 * Checks the registry that reads index files, hands out images and groups, and decides which
 * bitmaps keep their pixels and textures. Most tests write a 4 x 4 picture and an index into a
 * scratch folder, load the picture through the registry and inspect the entries or the objects it
 * makes. The registry is one shared instance, so the fixture empties it before and after each
 * test. A derived fixture adds a recording GL table and three bitmaps, one per lifetime, for the
 * tests that sweep, release and restore textures.
 */
#include "render/ImageHandler.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/Log.h"
#include "render/Bitmap.h"
#include "render/DrawTestSupport.h"
#include "render/Image.h"
#include "render/ImageGroup.h"
#include "render/ReaderTestSupport.h"
#include "support/Files.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

namespace {

using rendertest::Bytes;
using testsupport::logLines;
using rendertest::patternPixels;
using rendertest::pngFile;
using testsupport::ScratchFolder;
using testsupport::writeFile;
using Frames = std::vector<std::tuple<int, int, int, int>>;

// Returns the lines that the step writes to stderr. Captures cannot be nested, so the step must
// not start one itself.
template <class Step>
std::vector<std::string> logged(Step step)
{
    testing::internal::CaptureStderr();
    step();
    return logLines(testing::internal::GetCapturedStderr());
}

class ImageHandlerTest : public testing::Test {
protected:
    // The instance lives as long as the program, so it is emptied first. Level 5 lets the "Loaded
    // bitmap" lines through that some tests read; TearDown goes back to 3.
    void SetUp() override
    {
        registry()->unloadAll();
        zel::Log::setTagMaxLevel("ImageHandler", 5);
    }
    void TearDown() override
    {
        registry()->unloadAll();
        zel::Log::setTagMaxLevel("ImageHandler", 3);
    }

    static zel::ImageHandler* registry() { return zel::ImageHandler::getInstance(); }

    // A 4 x 4 picture "<name>.png" with the index "<name>.idx" (none for
    // null), registered with the given lifetime.
    zel::Bitmap* load(const std::string& name, const char* index, int lifetime = 0, std::size_t indexSize = 0)
    {
        const std::string path = folder / (name + ".png");
        writeFile(path, pngFile(4, 4, 4, patternPixels(4, 4, 4)));
        if (index != nullptr) {
            // An indexSize of 0 means "measure the text", which stops at the first NUL. An index
            // with NUL bytes inside must come with its size.
            const std::size_t size = indexSize ? indexSize : std::char_traits<char>::length(index);
            writeFile(folder / (name + ".idx"), Bytes(index, index + size));
        }
        // The bitmap stays with the registry, and callers do not delete it.
        return registry()->loadBitmap(zel::String(path), 1, lifetime, 1.0f);
    }

    std::string path(const std::string& name) { return folder / (name + ".png"); }

    // An empty result means that the image is registered without frames. An unregistered image
    // answers one frame of -9, a value apart from the -1 that real entries use for the whole
    // bitmap.
    static Frames frames(const std::string& image)
    {
        const auto& images = registry()->getImages();
        const auto found = images.find(zel::String(image));
        if (found == images.end())
            return {{-9, -9, -9, -9}};
        Frames out;
        for (const auto& f : found->second.frames)
            out.emplace_back(f.x, f.y, f.width, f.height);
        return out;
    }

    static bool declared(const std::string& image)
    {
        return registry()->getImages().count(zel::String(image)) != 0;
    }

    ScratchFolder folder;
};

TEST_F(ImageHandlerTest, IndexLinesMakeFrames)
{
    struct Case {
        const char* title;
        const char* index;
        const char* image; // "@" is the bitmap's own file-named image
        Frames expected;
    };
    // Mirroring moves the origin to the far edge and negates the size: x 10, width 30 becomes 40,
    // -30, and a second mirrorx turns it back. For rdims the raster gives the steps: "raster=16"
    // with "2 1 0 0" gives 32, 16, and a count of 0 means one step, so 16 x 16. With "2 3 0 0" the
    // size steps fall back to 2 and 3. The resolution scale comes last: a count of 0 becomes 1 and
    // then 2 at scale 2, while 3 at 0.5 is cut to 1.
    const Case cases[] = {
        {"LF", "image=a\ndims=1 2 3 4\n", "a", {{1, 2, 3, 4}}},
        {"CR LF", "image=a\r\ndims=1 2 3 4\r\n", "a", {{1, 2, 3, 4}}},
        {"CR", "image=a\rdims=1 2 3 4\r", "a", {{1, 2, 3, 4}}},
        {"no line end at all", "image=a\ndims=1 2 3 4", "a", {{1, 2, 3, 4}}},
        {"capital keyword", "IMAGE=a\nDiMs=1 2 3 4\n", "a", {{1, 2, 3, 4}}},
        {"blank before = is no keyword", "image=a\ndims =1 2 3 4\n", "a", {}},
        {"blank after the last number", "image=a\ndims=1 2 3 4 \n", "a", {{1, 2, 3, 4}}},
        {"two blanks make an empty number", "image=a\ndims=1  3 4\n", "a", {{1, 0, 3, 4}}},
        {"TAB belongs to the number", "image=a\ndims=1\t2 3 4 5\n", "a", {{1, 3, 4, 5}}},
        {"mirrorx", "image=a\ndims=10 20 30 40 mirrorx\n", "a", {{40, 20, -30, 40}}},
        {"mirrory in capitals", "image=a\ndims=10 20 30 40 MIRRORY\n", "a", {{10, 60, 30, -40}}},
        {"both mirrors", "image=a\ndims=10 20 30 40 mirrorx mirrory\n", "a", {{40, 60, -30, -40}}},
        {"mirrorx twice", "image=a\ndims=10 20 30 40 mirrorx mirrorx\n", "a", {{10, 20, 30, 40}}},
        {"a seventh word is not read", "image=a\ndims=10 20 30 40 x mirrory mirrorx\n", "a", {{10, 60, 30, -40}}},
        {"half resolution truncates", "resolutionscale=0.5\nimage=a\ndims=0 0 3 3\n", "a", {{0, 0, 1, 1}}},
        {"raster of one value", "raster=16\nimage=a\nrdims=2 1 0 0\n", "a", {{32, 16, 16, 16}}},
        {"raster of four values", "raster=2 3 4 5\nimage=a\nrdims=1 1 2 2\n", "a", {{2, 3, 8, 10}}},
        {"raster height follows the y step", "raster=2 3 0 0\nimage=a\nrdims=1 1 1 1\n", "a", {{2, 3, 2, 3}}},
        {"rdims scaled after the zero counts", "resolutionscale=2\nimage=a\nrdims=1 1 0 0\n", "a", {{2, 2, 2, 2}}},
        {"first of two images without dims", "image=a\nimage=b\n", "a", {{-1, -1, -1, -1}}},
        {"last image without dims keeps none", "image=a\nimage=b\n", "b", {}},
        {"file-named image before the first image line", "image=a\n", "@", {{-1, -1, -1, -1}}},
        {"file-named image with frames of its own", "dims=1 1 2 2\nimage=a\n", "@", {{1, 1, 2, 2}}},
        {"only a line end", "\n", "@", {}},
        {"frames in line order", "image=a\ndims=1 1 1 1\nrdims=2 0 0 0\ndims=3 3 3 3\n", "a",
         {{1, 1, 1, 1}, {2, 0, 1, 1}, {3, 3, 3, 3}}},
        {"prefix names later images", "prefix=p_\nimage=a\ndims=1 1 1 1\n", "p_a", {{1, 1, 1, 1}}},
        {"an empty image name is the prefix", "prefix=p_\nimage=\ndims=1 1 1 1\n", "p_", {{1, 1, 1, 1}}},
        {"blanks stay in the name", "image= a b\ndims=1 1 1 1\n", " a b", {{1, 1, 1, 1}}},
        {"NUL bytes start nothing", "image=a\n\0\0dims=1 1 1 1\n", "a", {{1, 1, 1, 1}}},
        {"unknown keywords are comments", "# note\nimage=a\nwidth=9\ndims=1 1 1 1\n", "a", {{1, 1, 1, 1}}},
        {"numbers that do not parse are 0", "image=a\ndims=x 2y 3 4\n", "a", {{0, 2, 3, 4}}},
    };
    int index = 0;
    for (const Case& c : cases) {
        // The cases reuse image names such as "a", so an entry left from the case before would be
        // read as the result of this one.
        registry()->unloadAll();
        const std::string name = "pic" + std::to_string(index++);
        std::size_t size = std::char_traits<char>::length(c.index);
        // Measuring would stop after the 8 bytes of the first line. 22 counts those, the two NULs
        // and the 12 characters of the dims line, without its line end.
        if (std::string(c.title) == "NUL bytes start nothing")
            size = 22;
        load(name, c.index, 0, size);
        const std::string image = std::string(c.image) == "@" ? path(name) : c.image;
        EXPECT_EQ(frames(image), c.expected) << c.title;
    }
}

TEST_F(ImageHandlerTest, IndexFileNameIsCutAtTheFirstPoint)
{
    // The cut is made at the first point of the whole path, not of its last part, so
    // "dir.v2/pic.png" leads to "dir.idx" outside that folder. A name without a point just gets
    // the ending added.
    const std::pair<const char*, const char*> cases[] = {
        {"pic.png", "pic.idx"},
        {"pic", "pic.idx"},
        {"layouts/main.menu.png", "layouts/main.idx"},
        {"dir.v2/pic.png", "dir.idx"},
        {"", ".idx"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zel::ImageHandler::indexFileName(zel::String(c.first)), c.second) << c.first;
}

TEST_F(ImageHandlerTest, EmptyIndexRegistersNoImageAndMissingIndexTheFileNamedOne)
{
    std::vector<std::string> log = logged([&] { load("empty", ""); });
    // An index that exists but is empty registers nothing, not even the file-named image.
    EXPECT_FALSE(declared(path("empty")));
    EXPECT_EQ(log.back(), "   [ImageHandler] Loaded bitmap " + path("empty"));
    log = logged([&] { load("plain", nullptr); });
    // Empty here means registered without frames; an unregistered name would answer the -9 frame.
    EXPECT_EQ(frames(path("plain")), Frames{});
    EXPECT_EQ(log.back(), "   [ImageHandler] Loaded bitmap " + path("plain") + " (no .idx file)");
}

TEST_F(ImageHandlerTest, ABitmapIsMadeOnceAndItsIndexReadOnce)
{
    zel::Bitmap* first = load("once", "image=a\ndims=1 1 1 1\n");
    // The index is changed on disk between the two loads. If it were read again, an image "z"
    // would appear.
    writeFile(folder / "once.idx", Bytes{'i', 'm', 'a', 'g', 'e', '=', 'z'});
    // The kind, lifetime and scale differ from the first call on purpose. For a path that is
    // already known they are ignored, so the lifetime checked below is still 0.
    zel::Bitmap* again = registry()->loadBitmap(zel::String(path("once")), 0, 2, 0.5f);
    EXPECT_EQ(again, first);
    EXPECT_FALSE(declared("z"));
    EXPECT_EQ(registry()->getBitmaps().at(zel::String(path("once"))).lifetime, 0);
    EXPECT_EQ(registry()->findBitmap(zel::String(path("other"))), nullptr);
    // A missing picture is registered all the same, with its own error.
    zel::Bitmap* missing = registry()->loadBitmap(zel::String(folder / "missing.png"), 1, 0, 1.0f);
    ASSERT_NE(missing, nullptr);
    EXPECT_TRUE(missing->hasError());
}

// Stored lifetimes are 0 for short, 1 for long and 2 for persistent. A line that matches no word
// exactly leaves the lifetime given to loadBitmap in place.
TEST_F(ImageHandlerTest, LifetimeLinesAreExactWords)
{
    struct Case {
        const char* line;
        int given;
        int expected;
    };
    // Refused words are paired with a given value that differs from what the word would set.
    // "lifetime=Short" starts at 2 and stays 2, where an accepted word would make it 0.
    const Case cases[] = {
        {"lifetime=short", 2, 0},   {"lifetime=long", 0, 1},    {"lifetime=persistent", 0, 2},
        {"lifetime=Short", 2, 2},   {"lifetime=LONG", 0, 0},    {"lifetime=persistent ", 1, 1},
        {"LIFETIME=long", 0, 1},    {"lifetime =long", 0, 0},   {"lifetime=", 1, 1},
    };
    int index = 0;
    for (const Case& c : cases) {
        const std::string name = "life" + std::to_string(index++);
        load(name, c.line, c.given);
        EXPECT_EQ(registry()->getBitmaps().at(zel::String(path(name))).lifetime, c.expected) << c.line;
    }
}

TEST_F(ImageHandlerTest, PlacementLinesFillTheCurrentImage)
{
    // Covers values left out or followed by text: one scale value counts for both axes, a position
    // without y leaves y at 0, and "45 degrees" reads as 45.
    load("place", "image=a\nposition=10 20\nscale=2\nrotation=45 degrees\nhandle=1.5 -2\n"
                  "image=b\nposition=7\nscale=2 3\nresolutionscale=0.5\nimage=c\n");
    const auto& images = registry()->getImages();
    const auto& a = images.at(zel::String("a"));
    EXPECT_EQ(std::make_tuple(a.positionX, a.positionY, a.scaleX, a.scaleY, a.rotation, a.handleX, a.handleY),
              std::make_tuple(10.0f, 20.0f, 2.0f, 2.0f, 45.0f, 1.5f, -2.0f));
    const auto& b = images.at(zel::String("b"));
    // The resolution scale was changed after image b began, so b keeps 1 and the next image, c,
    // takes 0.5.
    EXPECT_EQ(std::make_tuple(b.positionX, b.positionY, b.scaleX, b.scaleY, b.resolutionScale),
              std::make_tuple(7.0f, 0.0f, 2.0f, 3.0f, 1.0f));
    EXPECT_EQ(images.at(zel::String("c")).resolutionScale, 0.5f);
}

TEST_F(ImageHandlerTest, AnimframeGrowsTheTransformListWithinBounds)
{
    struct Case {
        const char* title;
        const char* index;
        std::size_t count;
        int at;
        zel::ImageHandler::FrameTransform expected;
    };
    // Frame n makes the list at least n + 1 long, and 4095 is the last frame accepted. Entries
    // added on the way take the values of the same line, which is why entry 0 is checked after
    // "animframe=3". Values not named stay at the identity, a = 1 and d = 1, and a key with an
    // empty value does not mark the entry as having a transform.
    const Case cases[] = {
        {"frame 3 on an empty list", "image=a\nanimframe=3 tx=1 ty=2 a=3 b=4 c=5 d=6\n", 4, 0,
         {true, 1, 2, 3, 4, 5, 6}},
        {"frame 0 without keys", "image=a\nanimframe=0\n", 1, 0, {false, 0, 0, 1, 0, 0, 1}},
        {"a later frame leaves earlier ones", "image=a\nanimframe=1 d=2\nanimframe=0 tx=5\n", 2, 1,
         {true, 0, 0, 1, 0, 0, 2}},
        {"negative frame is ignored", "image=a\nanimframe=-1 tx=9\n", 0, 0, {}},
        {"frame past the bound is ignored", "image=a\nanimframe=99999999 tx=9\n", 0, 0, {}},
        {"last frame inside the bound", "image=a\nanimframe=4095 c=1\n", 4096, 4095, {true, 0, 0, 1, 0, 1, 1}},
        {"empty value after a key", "image=a\nanimframe=0 tx=\n", 1, 0, {false, 0, 0, 1, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        registry()->unloadAll();
        load("anim", c.index);
        const auto& list = registry()->getImages().at(zel::String("a")).frameTransforms;
        ASSERT_EQ(list.size(), c.count) << c.title;
        // A refused frame leaves the list empty, so there is no element to look at.
        if (c.count == 0)
            continue;
        const auto& t = list[static_cast<std::size_t>(c.at)];
        EXPECT_EQ(std::make_tuple(t.hasTransform, t.tx, t.ty, t.a, t.b, t.c, t.d),
                  std::make_tuple(c.expected.hasTransform, c.expected.tx, c.expected.ty, c.expected.a, c.expected.b,
                                  c.expected.c, c.expected.d))
            << c.title;
    }
}

TEST_F(ImageHandlerTest, GroupsTakeTheirLinesUntilTheNextGroup)
{
    // The animation before the first group belongs to nothing and is dropped. An image line in
    // between redirects "animframe" to that image, but "animation" still goes to the open group,
    // so "late" lands in g1.
    load("groups", "animation=lost 1 2 3\nimagegroup=g1 a \"b c\"\nanimation=spin 1 8 0.25\nanimframe=1 tx=4\n"
                   "image=a\nanimation=late 2 3 4\nanimframe=0 ty=7\nimagegroup=\nanimframe=0 tx=1\n"
                   "imagegroup=g2\n");
    const auto& groups = registry()->getImageGroups();
    const auto& g1 = groups.at(zel::String("g1"));
    // Quotes keep a name with a blank together, so the line yields two names and not three.
    EXPECT_EQ(g1.imageNames, (std::vector<zel::String>{zel::String("a"), zel::String("b c")}));
    ASSERT_EQ(g1.animations.size(), 2u);
    EXPECT_EQ(g1.animations[0].name, "spin");
    EXPECT_EQ(std::make_tuple(g1.animations[0].first, g1.animations[0].second, g1.animations[0].value),
              std::make_tuple(1, 8, 0.25f));
    EXPECT_EQ(g1.animations[1].name, "late");
    // "animframe=1" makes entries 0 and 1.
    ASSERT_EQ(g1.frameTransforms.size(), 2u);
    EXPECT_EQ(g1.frameTransforms[1].tx, 4.0f);
    // After "image" the frame transforms go to the image again.
    ASSERT_EQ(registry()->getImages().at(zel::String("a")).frameTransforms.size(), 1u);
    // The animframe line under the unnamed group did not replace this entry.
    EXPECT_EQ(registry()->getImages().at(zel::String("a")).frameTransforms[0].ty, 7.0f);
    // The unnamed group was never stored; g2 was, empty.
    EXPECT_EQ(groups.count(zel::String("")), 0u);
    EXPECT_TRUE(groups.at(zel::String("g2")).imageNames.empty());
}

TEST_F(ImageHandlerTest, GetImageMakesIndependentImagesFromTheEntry)
{
    // This setting is static and unloadAll is not known to reset it, so the test puts 0 back at
    // its end.
    zel::ImageHandler::setDefaultImageFlags(0x21);
    zel::Bitmap* bitmap = load("img", "image=two\ndims=0 0 2 2\ndims=2 2 2 2\nposition=3 4\nscale=2 3\n"
                                      "rotation=90\nhandle=1 1\nanimframe=1 tx=5\n");
    // Each call makes a new image that the caller owns, here through unique_ptr. Two images of one
    // entry share the bitmap and nothing else that this test looks at.
    std::unique_ptr<zel::Image> one(registry()->getImage(zel::String("two")));
    std::unique_ptr<zel::Image> other(registry()->getImage(zel::String("two")));
    EXPECT_NE(one.get(), other.get());
    EXPECT_EQ(one->getBitmap(), bitmap);
    EXPECT_EQ(other->getBitmap(), bitmap);
    EXPECT_EQ(one->getFrameCount(), 2);
    ASSERT_NE(one->getFrameRecord(1), nullptr);
    // Frame 1 is the second dims line, "2 2 2 2".
    EXPECT_EQ(one->getFrameRecord(1)->x, 2);
    EXPECT_EQ(std::make_tuple(one->getX(), one->getY(), one->getDefaultX(), one->getDefaultY()),
              std::make_tuple(3.0f, 4.0f, 3.0f, 4.0f));
    EXPECT_EQ(std::make_tuple(one->getScaleX(), one->getScaleY(), one->getRotation()),
              std::make_tuple(2.0f, 3.0f, 90.0f));
    EXPECT_EQ(one->getHandleX(1), 1.0f);
    EXPECT_EQ(one->getFlags(), 0x21u);
    EXPECT_EQ(one->getName(), "two");
    // The single line "animframe=1" produced two transforms, and both were copied into the image.
    EXPECT_EQ(one->getTransformCount(), 2);

    // The file-named image of a bitmap without index covers the whole bitmap.
    zel::Bitmap* whole = load("whole", nullptr);
    std::unique_ptr<zel::Image> all(registry()->getImage(zel::String(path("whole"))));
    EXPECT_EQ(all->getBitmap(), whole);
    ASSERT_EQ(all->getFrameCount(), 1);
    const zel::Image::Frame* frame = all->getFrameRecord(0);
    // The entry has no frames, so the image gets one with the size of the 4 x 4 picture.
    EXPECT_EQ(std::make_tuple(frame->x, frame->y, frame->width, frame->height), std::make_tuple(0, 0, 4, 4));
    zel::ImageHandler::setDefaultImageFlags(0);
}

TEST_F(ImageHandlerTest, UnknownNamesAreLoggedAndAnswerEmptyResults)
{
    // The two lookups answer differently: an unknown image is still an object, without bitmap,
    // while an unknown group is a null pointer that the caller must test for.
    std::unique_ptr<zel::Image> image;
    EXPECT_EQ(logged([&] { image.reset(registry()->getImage(zel::String("nowhere"))); }),
              std::vector<std::string>{" w [ImageHandler] Did not find image nowhere"});
    ASSERT_NE(image, nullptr);
    EXPECT_FALSE(image->hasBitmap());
    EXPECT_EQ(logged([&] { EXPECT_EQ(registry()->getImageGroup(zel::String("nogroup")), nullptr); }),
              std::vector<std::string>{" w [ImageHandler] Map did not find imagegroup nogroup"});
}

TEST_F(ImageHandlerTest, GroupsAreMadeOfRegistryImagesAndOutliveUnloadAll)
{
    load("members", "image=m1\ndims=0 0 2 2\nimage=m2\ndims=2 2 2 2\nimagegroup=pair m1 m2 ghost\nanimframe=2 tx=1\n");
    std::unique_ptr<zel::ImageGroup> group;
    // Member names are resolved when the group is made and not when its line is read, so the
    // warning about "ghost" appears here.
    const std::vector<std::string> log = logged([&] { group.reset(registry()->getImageGroup(zel::String("pair"))); });
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(log, std::vector<std::string>{" w [ImageHandler] Did not find image ghost"});
    // The unknown member keeps its place in the group, just without a bitmap.
    EXPECT_EQ(group->getImageCount(), 3);
    EXPECT_EQ(group->getImage(1)->getName(), "m2");
    // "animframe=2" in the group's lines makes transforms 0 to 2.
    EXPECT_EQ(group->getTransformCount(), 3);
    EXPECT_EQ(group->getName(), "pair");

    registry()->unloadAll();
    EXPECT_EQ(registry()->getSystemMemoryUsage(), 0);
    EXPECT_EQ(registry()->getGraphicsMemoryUsage(), 0);
    EXPECT_TRUE(registry()->getBitmaps().empty());
    EXPECT_FALSE(declared("m1"));
    // Bitmaps and images are gone after unloadAll, but the group's definition stays and can still
    // be made into an object. Group names therefore carry over from test to test.
    std::unique_ptr<zel::ImageGroup> again(registry()->getImageGroup(zel::String("pair")));
    EXPECT_NE(again, nullptr);
}

TEST_F(ImageHandlerTest, ASecondRegistryGoingAwayLeavesTheSharedOneAlone)
{
    zel::Bitmap* kept = load("kept", "image=k\ndims=0 0 1 1\n");
    {
        // Parsing text directly puts "local" into this registry alone. The block destroys it
        // before the shared one is examined.
        zel::ImageHandler parser;
        const std::string text = "image=local\ndims=1 1 1 1\n";
        parser.parseIndexText(text.data(), text.size());
        EXPECT_EQ(parser.getImages().count(zel::String("local")), 1u);
    }
    EXPECT_EQ(registry()->findBitmap(zel::String(path("kept"))), kept);
    EXPECT_TRUE(declared("k"));
    // The destructor of a second registry must not clear the shared instance pointer.
    EXPECT_EQ(zel::ImageHandler::peekInstance(), registry());
}

// Selectors 0 and 1 pick just short or just long, and 3 picks both. 2, 4 and -1 pick all three
// lifetimes, so 2 does not mean persistent alone.
TEST_F(ImageHandlerTest, SelectorTable)
{
    // selector, then whether short, long and persistent are selected.
    const std::tuple<int, bool, bool, bool> cases[] = {
        {0, true, false, false}, {1, false, true, false}, {2, true, true, true},
        {3, true, true, false},  {4, true, true, true},   {-1, true, true, true},
    };
    for (const auto& c : cases)
        for (int lifetime = 0; lifetime < 3; ++lifetime)
            EXPECT_EQ(zel::ImageHandler::selects(std::get<0>(c), lifetime),
                      lifetime == 0 ? std::get<1>(c) : lifetime == 1 ? std::get<2>(c) : std::get<3>(c))
                << "selector " << std::get<0>(c) << " lifetime " << lifetime;
}

// Texture lifetimes, with textures made by the recording GL table.
class ImageHandlerTextureTest : public ImageHandlerTest {
protected:
    // Constructed before SetUp and destroyed after TearDown, so textures are made and released
    // while the recording table is in place.
    drawtest::Fakes fakes;

    // Borrowed from the registry. After unloadAll it no longer knows these bitmaps, so they must
    // not be used from then on.
    zel::Bitmap* shortOne = nullptr;
    zel::Bitmap* longOne = nullptr;
    zel::Bitmap* persistent = nullptr;

    void SetUp() override
    {
        // The base has to run first, since it empties the registry and would otherwise drop the
        // three bitmaps loaded below.
        ImageHandlerTest::SetUp();
        // The group line in the index gives the bitmap the group name that setBitmapsLoaded
        // filters by. The last argument is the lifetime, one of each.
        shortOne = load("s", "group=menu", 0);
        longOne = load("l", "group=other", 1);
        persistent = load("p", "group=menu", 2);
    }

    std::vector<bool> textures() const
    {
        // Kind 1 is the texture and kind 0 the pixel data. Both helpers answer in the order short,
        // long, persistent, which the expected lists follow.
        return {shortOne->isLoaded(1), longOne->isLoaded(1), persistent->isLoaded(1)};
    }
    std::vector<bool> pixelData() const
    {
        return {shortOne->isLoaded(0), longOne->isLoaded(0), persistent->isLoaded(0)};
    }
    void drawAll()
    {
        // Asking for the texture also sets the bitmap's used flag, on which the sweep and the
        // restore depend.
        for (zel::Bitmap* b : {shortOne, longOne, persistent})
            b->setLoaded(1, true, false);
    }
};

TEST_F(ImageHandlerTextureTest, UnusedTexturesGoAtTheSecondSweepUnlessPersistent)
{
    drawAll();
    // A sweep releases textures not used since the sweep before and clears the flags of the
    // others. drawAll has just set them all, so this first one releases nothing.
    registry()->unloadUnusedTextures();
    EXPECT_EQ(textures(), (std::vector<bool>{true, true, true}));
    // Sets the flag of the short bitmap again, so the next sweep takes only the long one; the
    // short one follows a sweep later.
    shortOne->setLoaded(1, true, false);
    registry()->unloadUnusedTextures();
    EXPECT_EQ(textures(), (std::vector<bool>{true, false, true}));
    registry()->unloadUnusedTextures();
    EXPECT_EQ(textures(), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(pixelData(), (std::vector<bool>{true, true, true}));
    // One 4 x 4 texture of 4 bytes per pixel is left, the persistent one: 64 bytes.
    EXPECT_EQ(registry()->getGraphicsMemoryUsage(), 64);
}

TEST_F(ImageHandlerTextureTest, SetBitmapsLoadedSelectsByGroupAndLifetime)
{
    struct Case {
        const char* group;
        int selector;
        std::vector<bool> released;
    };
    // An empty group name matches each bitmap, otherwise the name must be equal, case included.
    // The lifetime has to fit as well: "menu" with selector 1 releases nothing, because the two
    // menu bitmaps are short and persistent.
    const Case cases[] = {
        {"", 0, {true, false, false}},      {"", 1, {false, true, false}},  {"", 3, {true, true, false}},
        {"", 4, {true, true, true}},        {"", 2, {true, true, true}},    {"menu", 4, {true, false, true}},
        {"menu", 1, {false, false, false}}, {"nobody", 4, {false, false, false}}, {"MENU", 4, {false, false, false}},
    };
    for (const Case& c : cases) {
        // Brings back the textures that the case before released, so each case starts with all
        // three.
        drawAll();
        registry()->setBitmapsLoaded(1, false, zel::String(c.group), c.selector);
        const std::vector<bool> now = textures();
        EXPECT_EQ((std::vector<bool>{!now[0], !now[1], !now[2]}), c.released) << c.group << " " << c.selector;
    }
}

// Gives the three bitmaps different states before the pause. The short one has its texture but no
// used flag, the long one has lost texture and pixels but keeps its flag, and the persistent one
// is pinned.
TEST_F(ImageHandlerTextureTest, PauseAndContinueRestoreWhatWasThere)
{
    drawAll();
    longOne->setLoaded(1, false, false);
    longOne->setLoaded(0, false, false);
    shortOne->clearUsed();
    persistent->clearUsed();
    // Pinning is what keeps this texture and its pixels through unloadAllBitmaps; the lifetime is
    // not what protects them there.
    persistent->setPinned(true);
    registry()->unloadAllBitmaps();
    EXPECT_EQ(textures(), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(pixelData(), (std::vector<bool>{false, false, true}));
    registry()->restoreBitmaps();
    // Pixels come back where they were, textures where the used flag was set,
    // and a texture brings its pixels along.
    EXPECT_EQ(pixelData(), (std::vector<bool>{true, true, true}));
    // The short bitmap gets only its pixels back, as its flag was cleared. The long one gets a
    // texture because its flag was still set, and with it the pixels it did not have before the
    // pause.
    EXPECT_EQ(textures(), (std::vector<bool>{false, true, true}));
}

TEST_F(ImageHandlerTextureTest, UnloadAllReleasesEverythingAndForgetsTheBitmaps)
{
    drawAll();
    // Three pictures of 4 x 4 pixels at 4 bytes each, counted once as pixel data and once as
    // textures.
    EXPECT_EQ(registry()->getSystemMemoryUsage(), 3 * 64);
    EXPECT_EQ(registry()->getGraphicsMemoryUsage(), 3 * 64);
    registry()->unloadAll();
    EXPECT_EQ(registry()->getSystemMemoryUsage(), 0);
    EXPECT_EQ(registry()->getGraphicsMemoryUsage(), 0);
    EXPECT_EQ(registry()->findBitmap(zel::String(path("p"))), nullptr);
    // A new load makes a new bitmap and reads the index again.
    EXPECT_NE(load("p", "image=fresh"), nullptr);
    // The path was loaded before with another index. Since unloadAll forgot the bitmap, the
    // rewritten index is read now, unlike on a repeated load of a known path.
    EXPECT_TRUE(declared("fresh"));
}

} // namespace

/*
 * Checks that an image group passes drawing, setters and transforms on to its members, and that it
 * owns them. A test source replaces the registry: it makes traced images from bitmaps whose
 * textures are numbered 1 to 3 and notes each image made and destroyed. Drawing goes to a
 * recording table, from which the tests read the order of bound textures. The three lists are
 * globals, because the source is a plain function pointer and cannot carry state, so SetUp empties
 * them before each test.
 */
#include "render/ImageGroup.h"

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/Log.h"
#include "render/Bitmap.h"
#include "render/DrawTestSupport.h"
#include "render/Image.h"
#include "render/ImageHandler.h"
#include "render/ReaderTestSupport.h"
#include "support/Files.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

namespace {

using drawtest::fakeBitmaps;
using drawtest::recording;

// Names the test bitmaps by texture: "t1" is texture 1. Members made from
// unknown names come back without bitmap, as the registry answers them.
std::map<std::string, zel::Bitmap*> known;
// Raw pointers, kept for comparison. Once a group is gone its entries dangle and must not be
// followed.
std::vector<zel::Image*> made;
std::vector<zel::Image*> destroyed;

// Notes its own address on destruction, which lets a test compare what was destroyed with what was
// made.
class TracedImage : public zel::Image {
public:
    using zel::Image::Image;
    ~TracedImage() override { destroyed.push_back(this); }
};

// Always returns a new image, with a null bitmap for an unknown name. The group that asked for it
// deletes it.
zel::Image* fromTestRegistry(const zel::String& name)
{
    const auto found = known.find(name.c_str());
    zel::Image* image = new TracedImage(found == known.end() ? nullptr : found->second);
    made.push_back(image);
    return image;
}

class ImageGroupTest : public testing::Test {
protected:
    void SetUp() override
    {
        known.clear();
        made.clear();
        destroyed.clear();
        for (unsigned int texture : {1u, 2u, 3u}) {
            const std::string path = folder / ("t" + std::to_string(texture) + ".zg");
            testsupport::writeFile(path, rendertest::zgFile(8, 8, 32, rendertest::Bytes(8 * 8 * 4, 0xFF)));
            bitmaps.emplace_back(new zel::Bitmap(zel::String(path), 0));
            // Ties the bitmap to its texture number, so that the number in a recorded bind call
            // tells which member was drawn.
            fakeBitmaps[bitmaps.back().get()] = {texture, texture, {}, nullptr};
            known["t" + std::to_string(texture)] = bitmaps.back().get();
        }
        // The registry installs itself as the source when it is made: make it first.
        zel::ImageHandler::getInstance();
        zel::ImageGroup::setImageSource(&fromTestRegistry);
    }
    // A null source selects the registry again, so later tests do not call into this file's
    // function.
    void TearDown() override { zel::ImageGroup::setImageSource(nullptr); }

    static std::vector<std::string> boundTextures()
    {
        std::vector<std::string> bound;
        // The rfind with position 0 tests whether the call starts with "bindTexture". The texture
        // is the last word, taken from behind the final blank.
        for (const std::string& call : recording.calls)
            if (call.rfind("bindTexture", 0) == 0)
                bound.push_back(call.substr(call.rfind(' ') + 1));
        return bound;
    }

    // Members are destroyed in reverse order: the bitmaps first, then the folder, and the fakes
    // last, so they still stand in while the bitmaps go away.
    drawtest::Fakes fakes;
    testsupport::ScratchFolder folder;
    std::vector<std::unique_ptr<zel::Bitmap>> bitmaps;
};

TEST_F(ImageGroupTest, RenderDrawsMembersInOrderOrReversed)
{
    zel::ImageGroup group;
    EXPECT_EQ(group.addImage("t1"), 0);
    EXPECT_EQ(group.addImage("t2"), 1);
    // An unknown name still takes index 2, so the indices of later members do not depend on
    // whether a picture exists.
    EXPECT_EQ(group.addImage("unknown"), 2);
    EXPECT_EQ(group.addImage("t3"), 3);
    EXPECT_FALSE(group.getImage(2)->hasBitmap());
    group.render();
    // The member without bitmap binds nothing and does not stop the ones after it.
    EXPECT_EQ(boundTextures(), (std::vector<std::string>{"1", "2", "3"}));
    // The recording accumulates, so without this the second list would begin with the first three
    // binds.
    recording.calls.clear();
    group.setReverseOrder(true);
    group.render();
    EXPECT_EQ(boundTextures(), (std::vector<std::string>{"3", "2", "1"}));
}

TEST_F(ImageGroupTest, SettersReachEveryMemberAndKeepTheirHandles)
{
    zel::ImageGroup group;
    for (const char* name : {"t1", "t2", "t3"})
        group.addImage(name);
    // Set on one member before the group's setters run, to show that setPosition leaves it alone.
    group.getImage(1)->setHandle(1, 4, 4);
    group.setPosition(10, 20);
    // Set under 7, the colour is read back below under 8, while 1 still answers opaque white.
    group.setColorARGB(0x80112233u, 7);
    // Adding 0x3 and then removing 0x1 leaves 0x2, so the removal takes away only the named bit.
    group.setFlags(0x3);
    group.removeFlags(0x1);
    for (int i = 0; i < 3; ++i) {
        zel::Image* member = group.getImage(i);
        EXPECT_EQ(member->getX(), 10.0f);
        EXPECT_EQ(member->getY(), 20.0f);
        EXPECT_EQ(member->getColor(8), 0x80112233u);
        EXPECT_EQ(member->getColor(1), 0xFFFFFFFFu);
        EXPECT_EQ(member->getFlags(), 0x2u);
    }
    EXPECT_EQ(group.getImage(1)->getHandleX(1), 4.0f);
    EXPECT_EQ(group.getImage(0)->getHandleX(1), 0.0f);
}

TEST_F(ImageGroupTest, TransformCountsAreTheLargestOfTheMembers)
{
    zel::ImageGroup group;
    EXPECT_EQ(group.getTransformCount(), 0);
    EXPECT_EQ(group.getSecondTransformCount(), 0);
    for (const char* name : {"t1", "t2", "t3"})
        group.addImage(name);
    const int counts[3] = {2, 5, 0};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < counts[i]; ++k)
            group.getImage(i)->addTransform(static_cast<float>(k), 0, 1, 0, 0, 1);
    // The largest of 2, 5 and 0, neither their sum nor the first member's count.
    EXPECT_EQ(group.getTransformCount(), 5);
    group.addSecondTransform(1, 2, 1, 0, 0, 1);
    EXPECT_EQ(group.getSecondTransformCount(), 1);
    // Index 4 is the last of the five transforms of member 1. Member 0 has two, so the index is
    // past its end and its frame transform stays disabled.
    group.selectTransform(4);
    EXPECT_TRUE(group.getImage(1)->getFrameTransform().enabled);
    EXPECT_FALSE(group.getImage(0)->getFrameTransform().enabled);
}

TEST_F(ImageGroupTest, BadIndicesThrowAndDeletingTheGroupDeletesItsMembers)
{
    {
        // The inner block ends the group's life before the final check.
        zel::ImageGroup group;
        group.addImage("t1");
        group.addImage("t2");
        // 2 is the first index past the end, and -1 must be refused too instead of wrapping.
        for (int index : {2, -1, 1000})
            EXPECT_THROW(group.getImage(index), std::out_of_range) << index;
        EXPECT_TRUE(destroyed.empty());
    }
    // Equal lists mean that each member was destroyed exactly once, in the order it was added.
    EXPECT_EQ(destroyed, made);
}

TEST_F(ImageGroupTest, DefaultSourceIsTheRegistry)
{
    // Undoes the source set by SetUp, so names are looked up in the real registry.
    zel::ImageGroup::setImageSource(nullptr);
    zel::ImageGroup group;
    EXPECT_EQ(std::string(group.getName().c_str()), "");
    group.setName("squad");
    EXPECT_EQ(std::string(group.getName().c_str()), "squad");
    testing::internal::CaptureStderr();
    EXPECT_EQ(group.addImage("nothing"), 0);
    const std::vector<std::string> log = testsupport::logLines(testing::internal::GetCapturedStderr());
    EXPECT_EQ(log, (std::vector<std::string>{" w [ImageHandler] Did not find image nothing"}));
    EXPECT_FALSE(group.getImage(0)->hasBitmap());
    group.render();
    EXPECT_TRUE(recording.calls.empty());
}

} // namespace

/*
 * Runs the image check over small data folders made on disk and looks at what it reports. Each
 * test writes pictures and index texts through the fixture's helpers, runs the check and examines
 * the problem lines it returns. Expected faults are mostly sought as substrings of the joined
 * report, so the wording around them may vary, while sound data must give an exactly empty list.
 * The fixture owns the temporary folder, and the names given to its helpers are relative to that
 * folder.
 */
#include "ImageCheck.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// gtest builds a new fixture object for each test, so no test sees files or members left by
// another.
class ImageCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the unique name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/imagecheckXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        fs::create_directories(folder + "/Images");
    }
    void TearDown() override { fs::remove_all(folder); }

    // Gives each channel of each pixel the same value, in rows without padding. A failed ASSERT
    // leaves only this helper: the test is marked failed but goes on.
    void writePng(const std::string& name, int width, int height, int channels, unsigned char value = 200)
    {
        std::vector<unsigned char> pixels(static_cast<size_t>(width * height * channels), value);
        ASSERT_NE(stbi_write_png((folder + "/" + name).c_str(), width, height, channels, pixels.data(),
                                 width * channels),
                  0);
    }
    void writeText(const std::string& name, const std::string& text)
    {
        // Binary mode keeps the line ends as given, and the temporary stream closes at the end of
        // the statement, so the file is complete before a check reads it.
        std::ofstream(folder + "/" + name, std::ios::binary) << text;
    }
    std::vector<std::string> check()
    {
        imagecheck::ImageCheck checker(folder);
        return checker.run();
    }

    std::string folder;
};

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// The dims line before the first image line frames the image named after the file. Left and Right
// then cut the 64 pixel width into 0 to 32 and 32 to 64. Plain.png has no index and must pass too.
TEST_F(ImageCheckTest, ASoundSheetWithMirroredFramesAndAGroupPasses)
{
    writePng("Images/Sheet.png", 64, 32, 4);
    writeText("Images/Sheet.idx", "# a comment\r\ndims=0 0 64 32\r\nimage=Left\r\ndims=0 0 32 32\r\n"
                                  "image=Right\r\ndims=32 0 32 32 mirrorx\r\nimage=Flag\r\n"
                                  "rdims=1 0 1 1\r\nimagegroup=SoundGroup Left Right\r\nlifetime=long\r\n");
    writePng("Images/Plain.png", 16, 16, 3);
    EXPECT_EQ(check(), std::vector<std::string>{});
}

TEST_F(ImageCheckTest, EachFaultOfAnIndexIsReportedWithItsPlace)
{
    struct Case {
        const char* index;
        const char* expected;
    };
    // The picture is 64 x 32, so a width of 65 and rows 30 + 3 = 33 both run over the edge. A
    // mirrored frame is reported from its far side with a negative width: x 60 and width 8 become
    // 68 and -8.
    const Case cases[] = {
        {"image=Wide\ndims=0 0 65 32\n", "Images/S.idx: image \"Wide\" frame (0, 0, 65, 32) is empty or outside"},
        {"image=Low\ndims=0 30 8 3\n", "image \"Low\" frame (0, 30, 8, 3) is empty or outside"},
        {"image=Neg\ndims=-1 0 8 8\n", "image \"Neg\" frame (-1, 0, 8, 8)"},
        {"image=Flat\ndims=0 0 8 0\n", "image \"Flat\" frame (0, 0, 8, 0)"},
        {"image=Flip\ndims=60 0 8 8 mirrorx\n", "image \"Flip\" frame (68, 0, -8, 8)"},
        {"image=First\nimage=Second\ndims=0 0 8 8\n", "image \"First\" has no dims or rdims line"},
        {"image=Only\ndims=0 0 8 8\n", "Images/S.idx: the image named after the file gets the empty frame"},
        {"image=Typo\ndim=0 0 8 8\n", "Images/S.idx:2: unknown keyword \"dim\""},
        {"image=Blank\ndims =0 0 8 8\n", "Images/S.idx:2: unknown keyword \"dims \""},
        {"image=Bare\ndims\n", "Images/S.idx:2: \"dims\" without \"=\""},
        {"dims=0 0 8 8\nlifetime=Short\n", "Images/S.idx:2: lifetime \"Short\" is none of"},
        {"dims=0 0 8 8\nimagegroup=LostGroup Missing\n", "image group \"LostGroup\": engine log:"},
    };
    writePng("Images/S.png", 64, 32, 4);
    // Each round overwrites S.idx beside the same picture. Only the listed phrase is sought, so a
    // row may cause further problems without failing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        writeText("Images/S.idx", c.index);
        const std::string report = joined(check());
        EXPECT_NE(report.find(c.expected), std::string::npos) << report;
    }
}

// The index is found as MIXED.IDX but reported under the picture's own name, as Mixed.idx. The Cut
// frame ends at 8 + 16 = 24, beyond the 16 pixel picture.
TEST_F(ImageCheckTest, ReadsTheIndexTheEngineFindsWhateverItsLetterCase)
{
    writePng("Images/Mixed.png", 16, 16, 4);
    writeText("Images/MIXED.IDX", "dims=0 0 16 16\nimage=Cut\ndims=8 8 16 16\nimgae=Typo\n");
    const std::string report = joined(check());
    EXPECT_NE(report.find("image \"Cut\" frame (8, 8, 16, 16)"), std::string::npos) << report;
    EXPECT_NE(report.find("Images/Mixed.idx:4: unknown keyword \"imgae\""), std::string::npos) << report;
}

TEST_F(ImageCheckTest, PicturesTheProgramCannotShowAreReported)
{
    writePng("Images/Grey.png", 8, 8, 1);
    writeText("Images/Broken.png", "not a picture");
    writePng("Images/Fine.png", 8, 8, 4);
    // Opening a pipe for reading waits until somebody opens it for writing, so a check that simply
    // opened this one would hang.
    ASSERT_EQ(::mkfifo((folder + "/Images/Pipe.png").c_str(), 0600), 0);
    const std::string report = joined(check());
    EXPECT_NE(report.find("Images/Grey.png: 8 bits per pixel"), std::string::npos) << report;
    EXPECT_NE(report.find("Images/Pipe.png: cannot be read"), std::string::npos) << report;
    EXPECT_NE(report.find("Images/Broken.png: cannot be read: Illegal ANY header"), std::string::npos) << report;
    EXPECT_NE(report.find("Images/Broken.png: engine log:"), std::string::npos) << report;
    // Guards against false alarms: the good picture must not be named anywhere in the report.
    EXPECT_EQ(report.find("Fine.png"), std::string::npos) << report;
}

TEST_F(ImageCheckTest, LayoutIndexesAreCheckedAsLayouts)
{
    fs::create_directories(folder + "/Layouts");
    const int width = 32, height = 16;
    std::vector<unsigned char> pixels(width * height * 4, 0);
    // Paints an opaque red block of 8 x 4 pixels on a transparent ground. The index asks for red,
    // which is there, and for green, which is nowhere, so only the second element may be reported.
    for (int y = 2; y < 6; ++y)
        for (int x = 2; x < 10; ++x) {
            unsigned char* p = &pixels[(y * width + x) * 4];
            p[0] = 255;
            p[3] = 255;
        }
    ASSERT_NE(stbi_write_png((folder + "/Layouts/menu.png").c_str(), width, height, 4, pixels.data(), width * 4), 0);
    writeText("Layouts/menu.idx", "widget=painted\npickcolor=#ff0000\ntextarea=unpainted\npickcolor=#00ff00\n");
    const std::string report = joined(check());
    EXPECT_NE(report.find("Layouts/menu.idx: engine log:"), std::string::npos) << report;
    EXPECT_NE(report.find("element=unpainted defined, but not found"), std::string::npos) << report;
    EXPECT_EQ(report.find("element=painted"), std::string::npos) << report;
    // Layout keys are not image index keywords.
    EXPECT_EQ(report.find("unknown keyword"), std::string::npos) << report;
}

TEST_F(ImageCheckTest, RunsInTheDataFolderAndReturnsToTheCallersFolder)
{
    writePng("Images/Here.png", 8, 8, 3);
    writeText("Images/Here.idx", "dims=0 0 8 8\nimage=Here\ndims=0 0 8 8\n");
    // Taken before the checker exists, so a folder change left by its constructor or by run would
    // both show.
    const fs::path before = fs::current_path();
    imagecheck::ImageCheck checker(folder);
    EXPECT_EQ(checker.run(), std::vector<std::string>{});
    EXPECT_EQ(checker.getFilesChecked(), 1);
    EXPECT_EQ(fs::current_path(), before);
    // A second run reads the files again and sees a change.
    writeText("Images/Here.idx", "dims=0 0 8 8\nimage=Here\ndims=0 0 9 8\n");
    // The frame is now 9 pixels wide in an 8 pixel picture, which must give exactly one problem.
    EXPECT_EQ(checker.run().size(), 1u);
}

TEST_F(ImageCheckTest, FindsImagesInSubfoldersByExtensionSorted)
{
    writePng("Images/b.png", 2, 2, 3);
    writePng("Images/A.PNG", 2, 2, 3);
    fs::create_directories(folder + "/Fonts");
    writePng("Fonts/page_0.png", 2, 2, 4);
    writeText("Images/notes.txt", "x");
    writeText("Images/b.idx", "");
    std::vector<std::string> unlisted;
    // Paths come back relative to the data folder. The upper-case extension counts as a picture,
    // while the text and index files are left out.
    EXPECT_EQ(imagecheck::ImageCheck::findImages(folder, unlisted),
              (std::vector<std::string>{"Fonts/page_0.png", "Images/A.PNG", "Images/b.png"}));
    EXPECT_EQ(unlisted, std::vector<std::string>{});
}

// A folder the check cannot read is said, and the rest of the data folder is
// checked still: whichever the listing gives first, neither the picture
// that cannot load nor the folder passes unsaid.
TEST_F(ImageCheckTest, AFolderThatCannotBeReadIsSaidAndTheRestIsChecked)
{
    writeText("Images/Broken.png", "not a picture");
    fs::create_directories(folder + "/Locked");
    writePng("Locked/hidden.png", 2, 2, 3);
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    ASSERT_EQ(::chmod((folder + "/Images").c_str(), 0755), 0);
    ASSERT_EQ(::chmod((folder + "/Images/Broken.png").c_str(), 0644), 0);
    // Mode 0 forbids listing the folder. The mode is put back after the check, so that TearDown
    // can delete what is inside.
    ASSERT_EQ(::chmod((folder + "/Locked").c_str(), 0), 0);
    // Groups are dropped before the user, because a process that has given up root may no longer
    // change them. If any step fails, the returned text names neither path and the expectations
    // below print it.
    const std::string problems = platformtest::inChild([&] {
        // Root reads every folder: the check runs as nobody then.
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            return std::string("cannot become nobody");
        return joined(check());
    });
    ::chmod((folder + "/Locked").c_str(), 0755);
    EXPECT_NE(problems.find("Images/Broken.png"), std::string::npos) << problems;
    EXPECT_NE(problems.find("Locked"), std::string::npos) << problems;
}

} // namespace

/*
 * Runs the builder on small files in a scratch folder and compares the header it writes, and what
 * it says on stderr, character by character. The constructor does the whole job, so stderr capture
 * starts before it and the output is read straight after it.
 */
#include "render/ZipStorageBuilder.h"

#include <gtest/gtest.h>

#include <string>

#include "render/ReaderTestSupport.h"
#include "support/Files.h"
#include "support/ScratchFolder.h"

namespace {

using rendertest::Bytes;
using testsupport::readFile;
using testsupport::ScratchFolder;
using testsupport::writeFile;

TEST(ZipStorageBuilder, WritesTheBytesAsArraySource)
{
    struct Case {
        const char* title;
        Bytes input;
        std::string source;
    };
    // Eight values fill a line. A ninth opens a new line and leaves a comma and a space at the end
    // of the one before; exactly eight leave no empty line behind.
    const Case cases[] = {
        {"empty input", Bytes(),
         "static const unsigned char cData[0] = {};\n\nstatic const int cDataSize = 0;\n"},
        {"one byte", Bytes{255},
         "static const unsigned char cData[1] = {\n        255};\n\nstatic const int cDataSize = 1;\n"},
        {"nine bytes", Bytes{0, 1, 2, 3, 4, 5, 6, 7, 200},
         "static const unsigned char cData[9] = {\n"
         "        0, 1, 2, 3, 4, 5, 6, 7, \n"
         "        200};\n\n"
         "static const int cDataSize = 9;\n"},
        {"exactly eight", Bytes{9, 8, 7, 6, 5, 4, 3, 128},
         "static const unsigned char cData[8] = {\n        9, 8, 7, 6, 5, 4, 3, 128};\n\nstatic const int cDataSize = 8;\n"},
    };
    for (const Case& c : cases) {
        ScratchFolder folder;
        writeFile(folder / "in.zip", c.input);
        testing::internal::CaptureStderr();
        zel::ZipStorageBuilder builder(folder / "in.zip", folder / "out.h");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "ZipStorageBuilder done!\n") << c.title;
        EXPECT_EQ(readFile(folder / "out.h"), c.source) << c.title;
    }
}

TEST(ZipStorageBuilder, MissingInputFailsAndEmptiesTheOutput)
{
    ScratchFolder folder;
    // The old content tells an emptied output file from one that was never touched.
    writeFile(folder / "out.h", Bytes{'o', 'l', 'd'});
    testing::internal::CaptureStderr();
    zel::ZipStorageBuilder builder(folder / "missing.zip", folder / "out.h");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ZipStorageBuilder file error! " + (folder / "missing.zip") + "\n");
    EXPECT_EQ(readFile(folder / "out.h"), "");
}

} // namespace

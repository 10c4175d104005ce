/*
 * Drives the BMP, ZEL and ANY readers over streams that fail and checks what they log and what
 * state they are left in. A table supplies a factory for each reader, so one test body covers the
 * three. Stderr is captured around the construction, because the readers do their loading and
 * their logging in the constructor. A second test gives the ANY reader a stream whose reported
 * size exceeds its content.
 */
#include "render/Format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/File.h"
#include "render/FormatANY.h"
#include "render/FormatBMP.h"
#include "render/FormatZEL.h"
#include "render/ReaderTestSupport.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

namespace {

using rendertest::Bytes;
using rendertest::NamedMemoryStream;

using MakeReader = std::function<zel::Format*(zel::DataStream*)>;

struct ReaderCase {
    const char* reader;
    MakeReader make;
    // How the refusal of a failed stream shows among the lines.
    std::string refusal;
};

const std::vector<ReaderCase>& readers()
{
    static const std::vector<ReaderCase> cases = {
        {"BMP", [](zel::DataStream* s) -> zel::Format* { return new zel::FormatBMP(s, true, false); },
         "Cannot load file "},
        {"ZEL", [](zel::DataStream* s) -> zel::Format* { return new zel::FormatZEL(s, true, false); },
         "Cannot load file "},
        {"ANY", [](zel::DataStream* s) -> zel::Format* { return new zel::FormatANY(s, true, false); },
         " w [FormatANY] Cannot load file "},
    };
    return cases;
}

// A file that did not open reaches every reader the same way: refused before
// anything is read, said once with the file's name, the error text bare.
TEST(Format, AFileThatDidNotOpenIsRefusedByName)
{
    testsupport::ScratchFolder folder;
    const std::string path = folder / "missing.img";
    for (const ReaderCase& c : readers()) {
        zel::File file(zel::String(path), 0);
        // If the file did open, the checks below would prove nothing, so the loop stops here.
        ASSERT_TRUE(file.hasError()) << c.reader;
        // Capture starts after the file was opened, so that only lines written while the reader is
        // constructed are compared.
        testing::internal::CaptureStderr();
        const std::unique_ptr<zel::Format> reader(c.make(&file));
        const std::vector<std::string> lines = testsupport::logLines(testing::internal::GetCapturedStderr());
        // The complete list is compared, so a second line about the same failure would break this
        // as much as a missing one.
        EXPECT_EQ(lines, std::vector<std::string>{c.refusal + path}) << c.reader;
        EXPECT_EQ(reader->getError(), "Cannot load file") << c.reader;
        EXPECT_EQ(reader->getWidth(), 0) << c.reader;
        EXPECT_EQ(reader->getPixels(), nullptr) << c.reader;
    }
}

// A stream that claims more bytes than it gives.
class ShortNamedStream : public NamedMemoryStream {
public:
    using NamedMemoryStream::NamedMemoryStream;
    // A reader that asks for getSize() bytes gets 100 fewer than it asked for.
    int getSize() override { return NamedMemoryStream::getSize() + 100; }
};

TEST(Format, AShortReadOfTheWholeFileNamesTheFile)
{
    ShortNamedStream stream(rendertest::pngFile(2, 2, 3, rendertest::patternPixels(2, 2, 3)), "Bitmaps/cut.png");
    testing::internal::CaptureStderr();
    zel::FormatANY reader(&stream, true, false);
    const std::vector<std::string> lines = testsupport::logLines(testing::internal::GetCapturedStderr());
    // Searched for instead of compared as a whole, so further lines beside this one do no harm.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Can't read data Bitmaps/cut.png"), lines.end());
    EXPECT_TRUE(reader.hasError());
}

} // namespace

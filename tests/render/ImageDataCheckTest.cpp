// Checks the program's images and image index files. The index reader skips
// what it does not understand without a word, so a misspelt keyword, a blank
// before "=", a lifetime in the wrong case or a name declared twice would
// only show as a wrong or missing picture on screen; this check names them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "foundation/Log.h"
#include "render/Bitmap.h"
#include "render/ImageHandler.h"
#include "render/ReaderTestSupport.h"
#include "support/Files.h"
#include "support/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;

// Written in lower case because checkIndex lowers a keyword before looking it up. A keyword that
// the registry's parser learns must be added here too, or valid index files are reported.
const std::set<std::string> keywords = {"dims",     "rdims",  "animframe", "image",           "imagegroup",
                                        "animation", "position", "scale",   "rotation",        "handle",
                                        "group",    "lifetime", "resolutionscale", "prefix", "raster"};
// Entries carry the leading point, as path::extension() returns it, and are in lower case because
// checkFolder lowers the extension first.
const std::set<std::string> imageExtensions = {".png", ".jpg", ".jpeg", ".bmp", ".tga", ".gif", ".zg"};

std::string lower(std::string text)
{
    // The parameter is unsigned char because std::tolower is undefined for negative values, which
    // a plain char above 127 can be.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string readAll(const fs::path& path)
{
    // Binary mode keeps CR bytes as they are on each platform; checkIndex needs them to find lone
    // ones. A file that cannot be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Declared names across every file checked so far: image name -> "file:line".
struct Declarations {
    // Images are keyed with their prefix applied. Groups have a map of their own, so an image and
    // a group may share a name.
    std::map<std::string, std::string> images;
    std::map<std::string, std::string> groups;
};

// One problem per line: "file:line: what".
std::vector<std::string> checkIndex(const std::string& file, const std::string& text, Declarations& declared)
{
    std::vector<std::string> problems;
    std::string prefix;
    int number = 0;
    std::size_t start = 0;
    // The test is <= so that text without a final line end still gets its last line. Because start
    // becomes end + 1, it reaches size + 1 after that line and the loop ends. For "a\n" the second
    // round sees an empty line, which is skipped.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++number;
        // Takes off the CR of a CR LF ending, so that a CR found afterwards stands inside the
        // line.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The registry's parser ends a line at a lone CR, while this loop splits at LF only. This
        // runs before comments are skipped, so it reports CRs in comments too, and the line is
        // still checked further.
        if (line.find('\r') != std::string::npos)
            problems.push_back(file + ":" + std::to_string(number) + ": a lone CR inside the line");
        if (line.empty() || line[0] == '#')
            continue;
        const std::string where = file + ":" + std::to_string(number) + ": ";
        const std::size_t equals = line.find('=');
        // Without "=" equals is npos, so the whole line becomes the keyword and the value is
        // empty.
        const std::string keyword = line.substr(0, equals);
        const std::string value = equals == std::string::npos ? "" : line.substr(equals + 1);
        // Must come before the lookup: "image " is not in the set and would be reported as an
        // unknown keyword, which hides the real mistake.
        if (!keyword.empty() && (keyword.back() == ' ' || keyword.back() == '\t')) {
            problems.push_back(where + "blank before \"=\" in \"" + line + "\"");
            continue;
        }
        const std::string key = lower(keyword);
        if (keywords.count(key) == 0) {
            problems.push_back(where + "unknown keyword \"" + keyword + "\"");
            continue;
        }
        // The value is compared as written, because the registry takes lifetimes in lower case
        // only. The keyword was lowered above, so its case does not matter.
        if (key == "lifetime" && value != "short" && value != "long" && value != "persistent") {
            const std::string word = lower(value);
            if (word == "short" || word == "long" || word == "persistent")
                problems.push_back(where + "lifetime \"" + value + "\" must be written \"" + word + "\"");
            else
                problems.push_back(where + "unknown lifetime \"" + value + "\"");
        } else if (key == "prefix") {
            // Holds for the later image lines of this file. The variable is local to the call, so
            // the next file starts without a prefix.
            prefix = value;
        } else if (key == "image" || key == "imagegroup") {
            const bool group = key == "imagegroup";
            // A group's name ends at the first blank or tab, where its members begin; an image's
            // name is the entire value behind the prefix. "imagegroup=all ok" declares "all", and
            // "image=ok" after "prefix=p_" declares "p_ok".
            std::string name = group ? value.substr(0, value.find_first_of(" \t")) : prefix + value;
            std::map<std::string, std::string>& names = group ? declared.groups : declared.images;
            // The first place stays in the map, so a third declaration is reported against the
            // first and not the second.
            const auto found = names.find(name);
            if (found != names.end())
                problems.push_back(where + (group ? "image group \"" : "image \"") + name +
                                   "\" was declared before at " + found->second);
            else
                names[name] = file + ":" + std::to_string(number);
        }
    }
    return problems;
}

// Every image must load; every index must pass the check above and go
// through the registry's own parser.
std::vector<std::string> checkFolder(const fs::path& folder, int& images, int& indexes)
{
    std::vector<std::string> problems;
    // Both counts are set before the early return, so the caller reads 0 when the folder does not
    // exist.
    images = 0;
    indexes = 0;
    if (!fs::is_directory(folder))
        return problems;
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    // Directory iteration has no fixed order. Sorting makes the problem list repeatable and
    // settles which of two declarations counts as the earlier one.
    std::sort(files.begin(), files.end());
    // Shared by the index files of this run, so a name declared in two different files is found as
    // well.
    Declarations declared;
    for (const fs::path& path : files) {
        const std::string extension = lower(path.extension().string());
        if (extension == ".idx") {
            ++indexes;
            const std::string text = readAll(path);
            const std::vector<std::string> found = checkIndex(path.string(), text, declared);
            problems.insert(problems.end(), found.begin(), found.end());
            // A registry of its own for each index keeps these names out of the shared one.
            zel::ImageHandler parser;
            parser.parseIndexText(text.data(), text.size());
        } else if (imageExtensions.count(extension) != 0) {
            ++images;
            zel::Bitmap bitmap(zel::String(path.string()), extension == ".zg" ? 0 : 1);
            // Kind 0 asks for the pixel data and not for a texture, so no drawing context is
            // needed here.
            if (!bitmap.setLoaded(0, true, false) || bitmap.hasError())
                problems.push_back(path.string() + ": does not load: " + bitmap.getError().getText());
        }
    }
    return problems;
}

// Lowers the log level of the three tags to 0 while a test runs, because images are made to fail
// on purpose. TearDown sets the levels to 3, whatever they were before.
class ImageDataCheckTest : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char* tag : {"Bitmap", "ImageHandler", "FormatANY"})
            zel::Log::setTagMaxLevel(tag, 0);
    }
    void TearDown() override
    {
        for (const char* tag : {"Bitmap", "ImageHandler", "FormatANY"})
            zel::Log::setTagMaxLevel(tag, 3);
    }
};

TEST_F(ImageDataCheckTest, CheckerNamesEveryKindOfMistake)
{
    testsupport::ScratchFolder folder;
    fs::create_directories(folder / "menus");
    const auto write = [&](const std::string& name, const std::string& text) {
        testsupport::writeFile(folder / name, rendertest::Bytes(text.begin(), text.end()));
    };
    testsupport::writeFile(folder / "menus/good.png",
                           rendertest::pngFile(4, 4, 4, rendertest::patternPixels(4, 4, 4)));
    // CR LF endings, a comment and the capital in "Image" are all accepted. The only problems in
    // this file come from the two names that bad.idx has already taken.
    write("menus/good.idx", "# buttons\r\nlifetime=long\r\nImage=ok\r\ndims=0 0 2 2\r\nimagegroup=all ok\r\n");
    write("menus/broken.png", "not a picture");
    write("menus/bad.idx", "image=ok\nimage =two\nwidht=3\nlifetime=Short\nlifetime=forever\nprefix=p_\nimage=ok\n"
                           "imagegroup=all\nimage=b\rdims=1 1 1 1\n");

    int images = 0, indexes = 0;
    const std::vector<std::string> problems = checkFolder(folder.path, images, indexes);
    const std::string bad = folder / "menus/bad.idx";
    const std::string good = folder / "menus/good.idx";
    // An image is counted before it is loaded, so broken.png is one of the two.
    EXPECT_EQ(images, 2);
    EXPECT_EQ(indexes, 2);
    ASSERT_FALSE(problems.empty());
    const std::vector<std::string> expected = {
        bad + ":2: blank before \"=\" in \"image =two\"",
        bad + ":3: unknown keyword \"widht\"",
        bad + ":4: lifetime \"Short\" must be written \"short\"",
        bad + ":5: unknown lifetime \"forever\"",
        bad + ":9: a lone CR inside the line",
        folder / "menus/broken.png" + ": does not load: Illegal ANY header",
        good + ":3: image \"ok\" was declared before at " + bad + ":1",
        good + ":5: image group \"all\" was declared before at " + bad + ":8",
    };
    EXPECT_EQ(problems, expected);
}

TEST_F(ImageDataCheckTest, ProgramDataHasNoMistakes)
{
    int images = 0, indexes = 0;
    const std::vector<std::string> problems =
        checkFolder(fs::path(ZEL_SOURCE_DIR) / "data", images, indexes);
    // The problems are joined into one message, so that a single failing run names them all.
    std::string all;
    for (const std::string& problem : problems)
        all += problem + "\n";
    EXPECT_TRUE(problems.empty()) << all;
    // The counts go into the test report and show how many files the run looked at.
    RecordProperty("images", images);
    RecordProperty("indexes", indexes);
}

} // namespace

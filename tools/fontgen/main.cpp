// Font generator: renders a TrueType face into a BMFont binary version 3 file with its
// power-of-two PNG pages and ".cfg" description file, or writes a set of deliberately
// malformed fonts for the font reader's tests.

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FontBuilder.h"
#include "FontFiles.h"
#include "GlyphRenderer.h"
#include "MalformedFonts.h"
#include "foundation/Log.h"
#include "toolrun/OutputFiles.h"
#include "toolrun/ToolRun.h"

namespace {

// The defaults named here repeat the initial values of maxPage and spacing in generate, so the two
// have to change together.
const char* const usage =
    "usage: fontgen --font FILE.ttf --size PIXELS --out FOLDER/NAME [--max-page PIXELS] [--spacing PIXELS]\n"
    "       fontgen --font FILE.ttf --size PIXELS --malformed FOLDER\n"
    "  --out        writes NAME.fnt, NAME.cfg and NAME_<page>.png into FOLDER\n"
    "  --malformed  writes good.fnt (with its pages and .cfg) and one broken variant\n"
    "               of it per fault, <kind>.fnt, into FOLDER\n"
    "  --max-page   largest page side, a power of two (default 512)\n"
    "  --spacing    empty pixels around every glyph (default 1)\n";

// Accepts the text only if all of it is one decimal number that fits an int: "12" passes, "12px"
// and "" do not. On failure value keeps what it held.
bool parseInt(const std::string& text, int& value) {
    if (text.empty())
        return false;
    // strtol sets errno when the number overflows but never clears it, so a leftover from an
    // earlier call would look like an overflow.
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    // Where long is wider than int, strtol accepts numbers that the cast below would change, hence
    // the explicit limits.
    if (errno != 0 || *end != '\0' || v < INT_MIN || v > INT_MAX)
        return false;
    value = static_cast<int>(v);
    return true;
}

// A reason may carry a face's own bytes (its name, FreeType's text) or an
// argument's (a path, an option).
int fail(const std::string& message) {
    // Returns 1 so that callers can end with "return fail(...)". Errors in how the options are
    // written return 2 instead; both forms go through generate's result.
    zel::Log::say("fontgen: ", message);
    return 1;
}

// The folder keeps its slash: "a/b/font" gives "a/b/" and "font", while "font" alone gives an
// empty folder. "a/" gives an empty base name, which generate refuses.
void splitOutPath(const std::string& out, std::string& folder, std::string& baseName) {
    size_t slash = out.find_last_of('/');
    folder = slash == std::string::npos ? std::string() : out.substr(0, slash + 1);
    baseName = slash == std::string::npos ? out : out.substr(slash + 1);
}


// Runs the whole job: read the options, render the face, pack the pages, collect the files, write
// them. Files are only gathered in out until commit, so each earlier return leaves the disk as it
// was. The result is 0 for success or help, 1 for a failed run, 2 for a wrong command line.
int generate(int argc, char** argv) {
    std::string fontPath, outPath, malformedFolder;
    int size = 0, maxPage = 512, spacing = 1;
    bool sizeGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Tested before the check for a value, as these are the only options that take none.
        if (arg == "--help" || arg == "-h") {
            std::fputs(usage, stdout);
            return 0;
        }
        if (i + 1 >= argc) {
            zel::Log::say("fontgen: ", arg, " needs a value");
            std::fputs(usage, stderr);
            return 2;
        }
        // Steps over the value as well, so the loop moves two arguments per option. An option
        // given twice keeps its last value.
        std::string value = argv[++i];
        bool ok = true;
        if (arg == "--font")
            fontPath = value;
        else if (arg == "--out")
            outPath = value;
        else if (arg == "--malformed")
            malformedFolder = value;
        else if (arg == "--size")
            ok = sizeGiven = parseInt(value, size);
        else if (arg == "--max-page")
            ok = parseInt(value, maxPage);
        else if (arg == "--spacing")
            ok = parseInt(value, spacing);
        else {
            zel::Log::say("fontgen: unknown option ", arg);
            std::fputs(usage, stderr);
            return 2;
        }
        if (!ok) {
            zel::Log::say("fontgen: ", arg, " expects a whole number, found \"", value, "\"");
            return 2;
        }
    }
    // The two emptiness tests are equal when both targets are given or neither is, so exactly one
    // of --out and --malformed gets through. The size has its own flag because 0 is a number the
    // user may have typed; renderFace then refuses it with a message about the range.
    if (fontPath.empty() || !sizeGiven || outPath.empty() == malformedFolder.empty()) {
        std::fputs(usage, stderr);
        return 2;
    }
    std::string folder, baseName;
    if (!malformedFolder.empty()) {
        // The intact font is generated in this mode too: the variants are derived from it and use
        // its page images.
        folder = malformedFolder;
        baseName = "good";
    } else {
        splitOutPath(outPath, folder, baseName);
    }
    if (baseName.empty())
        return fail("--out must end in a file name, found \"" + outPath + "\"");
    std::string error;
    fontgen::RenderedFace face;
    if (!fontgen::renderFace(fontPath, size, fontgen::programCharacterCodes(), face, error))
        return fail(error);
    fontgen::BuiltFont built;
    if (!fontgen::buildFont(face, baseName, spacing, maxPage, built, error))
        return fail(error);
    // Every file of the run is written, or none: a half set would be committed as a font.
    OutputFiles out;
    if (!fontgen::addFontFiles(built, folder, baseName, out, error))
        return fail(error);
    // Joins by the same rule as addFontFiles, so the variants land beside the good font: "out"
    // becomes "out/", "out/" and an empty folder stay as they are.
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    // Held back until commit has succeeded, so a failed run does not list files it never wrote.
    std::vector<std::string> written;
    // Holds only numbers and fixed words, which fit. The family name has no such bound and is
    // joined as a string below.
    char summary[256];
    std::snprintf(summary, sizeof summary, " %d px, line height %d, %zu chars, %zu kerning pairs, %d page(s) of %d x %d",
                  size, face.lineHeight, built.font.chars.size(), built.font.kernings.size(),
                  static_cast<int>(built.pages.size()), built.pageWidth, built.pageHeight);
    written.push_back(zel::Log::shown(prefix + baseName) + ".fnt: " + zel::Log::shown(face.familyName) + summary);
    if (!malformedFolder.empty()) {
        // Starts from the packed font, not the rendered face, because the variants need its page
        // names and glyph positions.
        std::vector<fontgen::MalformedFont> broken = fontgen::makeMalformedFonts(built.font, error);
        if (broken.empty())
            return fail(error);
        for (const fontgen::MalformedFont& m : broken) {
            const std::string path = prefix + m.kind + ".fnt";
            out.add(path, std::string(m.bytes.begin(), m.bytes.end()));
            written.push_back(zel::Log::shown(path) + ": " + m.description);
        }
    }
    if (!out.commit(error))
        return fail(error);
    for (const std::string& line : written)
        std::printf("%s\n", line.c_str());
    return 0;
}
}  // namespace

int main(int argc, char** argv) { return ToolRun::run("fontgen", [&] { return generate(argc, argv); }); }

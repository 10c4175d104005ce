// Fuzz target: the mission template, read and rewritten into the simulator's
// mission file for a career made from the program's data. A mission that is
// written reads back as the lines the generator made, empty lines aside, and
// starts with no byte-order mark, however many the template had.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzCareer.h"
#include "FuzzFiles.h"
#include "career/EntireFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static fuzzcareer::CareerScene scene;
    const std::string templatePath = scene.scratch / "template.Mission";
    fuzzfiles::write(templatePath, fuzzfiles::bytesOf(data, size));
    fuzzfiles::Inside inside(fuzzcareer::dataFolder());
    Database::instance = scene.career.get();
    if (!scene.generator->generateMission(templatePath.c_str()))
        return 0;

    std::vector<std::string> made;
    EntireFile& lines = scene.generator->lines;
    for (int i = 0; i < lines.getLineCount(); ++i)
        if (!lines.getLine(i).isEmpty())
            made.push_back(lines.getLine(i).getText());
    EntireFile written;
    written.loadFile(scene.missionPath().c_str(), std::size_t(64) << 20);
    std::vector<std::string> read;
    for (int i = 0; i < written.getLineCount(); ++i)
        read.push_back(written.getLine(i).getText());
    if (read != made || (!read.empty() && read.front().rfind("\xEF\xBB\xBF", 0) == 0))
        __builtin_trap();
    return 0;
}

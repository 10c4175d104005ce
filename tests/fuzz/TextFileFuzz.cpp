// Fuzz target: the text files read as lines, the name lists among them, and
// the simulator's "startup.cfg" as the title reads it. Every line is a
// non-empty run of the file without line ends or zero bytes, in the file's
// order; the pilot names drawn from the lists are made of their lines.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzFiles.h"
#include "career/Configuration.h"
#include "career/Country.h"
#include "career/Database.h"
#include "career/EntireFile.h"
#include "foundation/Log.h"
#include "screens/MenuMain.h"

namespace {

bool linesAreThoseOfTheFile(EntireFile& file, std::string_view bytes)
{
    std::size_t at = 0;
    for (int i = 0; i < file.getLineCount(); ++i) {
        const std::string& line = file.getLine(i).getText();
        if (line.empty() || line.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
            return false;
        at = bytes.find(line, at);
        if (at == std::string_view::npos)
            return false;
        at += line.size();
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static fuzzfiles::ScratchFolder scratch("textfilefuzz");
    static const bool prepared = [] {
        zel::Log::disable();
        const std::string rof = scratch / "rof";
        fuzzfiles::write(rof + "/bin_game/release/ROF.exe", "");
        fuzzfiles::write(scratch / "vornsettings.ini", "rof.directory = " + rof + "\n");
        Configuration::reset();
        Configuration::load((scratch / "vornsettings.ini").c_str());
        // Each list holds one name but the French family names, which are the input.
        for (const char* list : {"France_1st", "England_1st", "Germany_1st", "USA_1st", "England_2nd",
                                 "Germany_2nd", "USA_2nd"})
            fuzzfiles::write(scratch / (std::string("Data/Names/") + list + ".txt"), "Name\r\n");
        return true;
    }();
    (void)prepared;
    const std::string_view bytes = fuzzfiles::bytesOf(data, size);
    fuzzfiles::write(scratch / "Data/Names/France_2nd.txt", bytes);
    fuzzfiles::write(scratch / "rof/data/startup.cfg", bytes);
    fuzzfiles::Inside inside(scratch.path);

    EntireFile list("Data/Names/France_2nd.txt");
    if (!linesAreThoseOfTheFile(list, bytes))
        __builtin_trap();
    Database db;
    for (int i = 0; i < 4; ++i) {
        const std::string name = db.randomPilotName(Country::french).getText();
        if (list.getLineCount() > 0 && name.rfind("Name ", 0) != 0)
            __builtin_trap();
    }

    MenuMain title(nullptr);
    title.onEnter();
    return 0;
}

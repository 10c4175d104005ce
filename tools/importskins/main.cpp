#include "foundation/Log.h"
#include "importskins/ImportSkinCSV.h"
#include "toolrun/ToolRun.h"

// importskins TABLE.csv: run in the working folder; appends to the files of
// "Data/Historical/Pilots" and "Data/Historical/Squadrons", which must exist.
// Exit status 0 when every file took its lines, 1 when none did, 2 on a usage
// error.
int main(int argc, char** argv)
{
    return ToolRun::run("importskins", [&] {
        if (argc != 2) {
            ToolRun::sayUsage(argc, argv, "importskins", "TABLE.csv");
            return 2;
        }
        zel::Log::setDefaultMaxLevel(5);
        const ImportSkinCSV import{zel::String(argv[1])};
        if (!import.getError().empty()) {
            zel::Log::say("importskins: ", import.getError());
            return 1;
        }
        return 0;
    });
}

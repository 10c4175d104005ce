#include <iostream>

#include "foundation/Log.h"
#include "importskins/ImportSkinCSV.h"

// importskins TABLE.csv: run in the working folder; appends to the files of
// "Data/Historical/Pilots" and "Data/Historical/Squadrons", which must exist.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: importskins TABLE.csv\n";
        return 2;
    }
    zel::Log::setDefaultMaxLevel(5);
    ImportSkinCSV import{zel::String(argv[1])};
    return 0;
}

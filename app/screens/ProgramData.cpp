#include "screens/ProgramData.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "foundation/Log.h"
#include "platform/File.h"

const char* const ProgramData::menuList = "Menus/init.lst";

bool ProgramData::isInWorkingFolder()
{
    // The pages, and the texts every other language falls back to.
    const char* const required[] = {menuList, "Language/en.txt"};
    zel::String missing;
    for (const char* file : required)
        if (!zel::File::exists(file))
            missing = missing.isEmpty() ? zel::String(file) : missing + " and " + file;
    if (missing.isEmpty())
        return true;
    std::error_code error;
    const std::string folder = std::filesystem::current_path(error).string();
    const zel::String where = error ? zel::String("the working folder, whose path cannot be read (") +
                                          error.message() + ")"
                                    : zel::String("the working folder ") + folder;
    zel::Log::log("ProgramData",
                  zel::String("The program data is not in ") + where + ": " + missing +
                      " cannot be read there. Start Vorn from the data folder of its checkout, as "
                      "\"./build.sh run\" does: cd data && ../build/release/app/vorn",
                  1);
    return false;
}

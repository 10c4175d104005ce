// imagecheck DATA_FOLDER: loads every image of the folder with its index file
// through the engine and lists what is wrong; exit status 1 when anything is,
// 2 on a usage error or when the check cannot run.
#include <cstdio>
#include <string>

#include "ImageCheck.h"
#include "foundation/Log.h"
#include "toolrun/ToolRun.h"

int main(int argc, char** argv)
{
    return ToolRun::run("imagecheck", [&] {
        if (argc != 2) {
            ToolRun::sayUsage(argc, argv, "imagecheck", "DATA_FOLDER");
            return 2;
        }
        imagecheck::ImageCheck check(argv[1]);
        const auto problems = check.run();
        for (const std::string& problem : problems)
            zel::Log::say(problem);
        std::printf("%d image files checked, %zu problems\n", check.getFilesChecked(), problems.size());
        return problems.empty() ? 0 : 1;
    });
}

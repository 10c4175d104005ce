// scriptcheck [--data DIR] [--widgets TABLE]
// Runs the menu scripts of DIR (default: the working folder) with the
// program's interpreter and prints every problem; exit status 0 when there
// is none, 1 otherwise, 2 on a usage error or when the check cannot run.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ScriptCheck.h"
#include "foundation/Log.h"
#include "toolrun/ScratchFolder.h"
#include "toolrun/ToolRun.h"

int main(int argc, char** argv)
{
    return ToolRun::run("scriptcheck", [&] {
        std::string data = ".";
        std::string widgets;
        for (int i = 1; i < argc; ++i) {
            if (std::strcmp(argv[i], "--data") == 0 && i + 1 < argc)
                data = argv[++i];
            else if (std::strcmp(argv[i], "--widgets") == 0 && i + 1 < argc)
                widgets = argv[++i];
            else {
                ToolRun::sayUsage(argc, argv, "scriptcheck", "[--data DIR] [--widgets TABLE]");
                return 2;
            }
        }

        std::vector<std::string> problems;
        {
            // A script may store flags in the preferences or open a web
            // address: neither may reach the user's files or browser from a
            // check.
            const ScratchFolder preferences("scriptcheck");
            ::setenv("APPDATA", preferences.path().c_str(), 1);
            ::setenv("ZEL_URL_LAUNCHER", "true", 1);
            // The engine's warnings (images not loaded without a window and
            // so on) say nothing about the scripts.
            zel::Log::setDefaultMaxLevel(2);

            ScriptCheck check;
            if (!widgets.empty())
                check.loadWidgetTable(widgets);
            check.run(data);
            problems = check.getProblems();
        }
        // Printed once the scratch folder is gone: a reader that stops
        // reading ends the tool, and nothing is then left behind.
        for (const std::string& problem : problems)
            std::printf("%s\n", zel::Log::shown(problem).c_str());
        return problems.empty() ? 0 : 1;
    });
}

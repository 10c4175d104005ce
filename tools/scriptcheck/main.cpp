// scriptcheck [--data DIR] [--widgets TABLE]
// Runs the menu scripts of DIR (default: the working folder) with the
// program's interpreter and prints every problem; exit status 0 when there
// is none, 1 otherwise, 2 on a usage error.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "ScriptCheck.h"
#include "foundation/Log.h"

int main(int argc, char** argv)
{
    std::string data = ".";
    std::string widgets;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--data") == 0 && i + 1 < argc)
            data = argv[++i];
        else if (std::strcmp(argv[i], "--widgets") == 0 && i + 1 < argc)
            widgets = argv[++i];
        else {
            std::fprintf(stderr, "usage: %s [--data DIR] [--widgets TABLE]\n", argv[0]);
            return 2;
        }
    }

    // A script may store flags in the preferences or open a web address:
    // neither may reach the user's files or browser from a check.
    char preferences[] = "/tmp/scriptcheck-XXXXXX";
    if (::mkdtemp(preferences) == nullptr) {
        std::perror("scriptcheck: mkdtemp");
        return 2;
    }
    ::setenv("APPDATA", preferences, 1);
    ::setenv("ZEL_URL_LAUNCHER", "true", 1);
    // The engine's warnings (images not loaded without a window and so on)
    // say nothing about the scripts.
    zel::Log::setDefaultMaxLevel(2);

    ScriptCheck check;
    if (!widgets.empty())
        check.loadWidgetTable(widgets);
    check.run(data);
    for (const std::string& problem : check.getProblems())
        std::printf("%s\n", zel::Log::shown(problem).c_str());
    std::error_code ignored;
    std::filesystem::remove_all(preferences, ignored);
    return check.getProblems().empty() ? 0 : 1;
}

#pragma once

#include <functional>
#include <string>

// How every tool ends: with a message on standard error and a status that is
// not 0 whatever fails, an exception that would escape main included, and
// never killed half-way through a file by a file-size limit (SIGXFSZ is
// ignored, so the write fails and is said). What the tool prints of names
// and texts goes through the log's escaping (Log::say, Log::shown).
class ToolRun {
public:
    // The status of body, or 2 with "<name>: <what>" where it throws; 1 at
    // least where standard output could not take what the tool printed.
    static int run(const char* name, const std::function<int()>& body);

    // "<name>: " for a line said on behalf of the tool that run runs; empty
    // outside run.
    static std::string prefix();

    // "usage: <the name the tool was started under> <arguments>", escaped;
    // the tool's own name where it was started without one (an empty one,
    // as the system gives a program started with no arguments at all).
    static void sayUsage(int argc, char** argv, const char* name, const char* arguments);
};

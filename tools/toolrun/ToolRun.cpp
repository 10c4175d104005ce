/*
 * Runs a tool's body under its name and turns whatever comes of it, a returned status, an
 * exception or output that could not be written, into one exit status and a logged message.
 */
#include "toolrun/ToolRun.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>

#include "foundation/Log.h"

namespace {

std::string& runName()
{
    static std::string name;
    return name;
}

} // namespace

std::string ToolRun::prefix()
{
    return runName().empty() ? std::string() : runName() + ": ";
}

int ToolRun::run(const char* name, const std::function<int()>& body)
{
    runName() = name;
    std::signal(SIGXFSZ, SIG_IGN);
    int status = 2;
    try {
        status = body();
    } catch (const std::exception& error) {
        // A file system error's text names the paths it was given as they are.
        zel::Log::say(name, ": ", error.what());
    } catch (...) {
        zel::Log::say(name, ": stopped by an error of no known kind");
    }
    // The stream flushes the C library's buffer, which sets errno.
    errno = 0;
    std::cout.flush();
    // An earlier failed write leaves its mark on the stream though this flush succeeds; errno may
    // then be 0, and the message gives no reason.
    const bool unwritten = std::fflush(stdout) != 0 || std::ferror(stdout) || std::cout.fail();
    if (unwritten) {
        const int reason = errno;
        zel::Log::say(name, ": what it printed could not all be written",
                      reason != 0 ? std::string(": ") + std::strerror(reason) : std::string());
        // Only success is lowered to 1: a body's 3, or the 2 of an exception, stays.
        if (status == 0)
            status = 1;
    }
    return status;
}

void ToolRun::sayUsage(int argc, char** argv, const char* name, const char* arguments)
{
    zel::Log::say("usage: ", argc > 0 && argv[0] != nullptr && argv[0][0] != '\0' ? argv[0] : name, " ", arguments);
}

#pragma once

#include <iostream>
#include <sstream>
#include <streambuf>

#include <fcntl.h>
#include <unistd.h>

#include "BenchStatistics.h"

namespace benchsupport {

// What the code writes to std::cerr while the object lives goes nowhere, so
// diagnostic lines stay out of the figures.
class QuietConsole {
public:
    QuietConsole() : previous(std::cerr.rdbuf(sink.rdbuf())) {}
    ~QuietConsole() { std::cerr.rdbuf(previous); }
    QuietConsole(const QuietConsole&) = delete;
    QuietConsole& operator=(const QuietConsole&) = delete;

private:
    std::ostringstream sink;
    std::streambuf* previous;
};

// Standard error itself, the file, goes to /dev/null while the object lives:
// for reports written with the C library, such as a mission log's analysis.
class QuietStandardError {
public:
    QuietStandardError() : saved(::dup(2))
    {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 2);
        ::close(null);
    }
    ~QuietStandardError()
    {
        ::dup2(saved, 2);
        ::close(saved);
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
    int saved;
};

} // namespace benchsupport

#pragma once

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace benchsupport {

// The analysis of a mission log writes its report to standard error; kept
// off the terminal while the object lives.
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

// A new folder under /tmp named after the benchmark; without it the run cannot go on.
inline std::string newTempFolder(const std::string& name)
{
    std::string pattern = "/tmp/" + name + "-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        std::abort();
    return pattern;
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

} // namespace benchsupport

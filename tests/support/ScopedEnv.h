/*
 * Remembers a variable's state before changing it and puts that state back on destruction, so two
 * objects for the same name must end in reverse order.
 */
#pragma once

#include <cstdlib>
#include <string>

namespace testsupport {

// Sets or (with a null value) removes an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name(name)
    {
        const char* old = std::getenv(name);
        hadOld = old != nullptr;
        // Copied before setenv runs, which may overwrite the text getenv points to; an empty old
        // value still counts as set.
        if (hadOld)
            oldValue = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ScopedEnv(const char* name, const std::string& value) : ScopedEnv(name, value.c_str()) {}
    ~ScopedEnv()
    {
        if (hadOld)
            ::setenv(name.c_str(), oldValue.c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name;
    std::string oldValue;
    bool hadOld = false;
};

} // namespace testsupport

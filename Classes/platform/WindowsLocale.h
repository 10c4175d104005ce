#pragma once

#include <string>

namespace zel {

// The Windows locale number (LCID language identifier) that stands for a POSIX
// locale, so that "Language/langcodes.dat", written for Windows, works as it is.
class WindowsLocale {
public:
    // "de_DE.UTF-8@euro" gives 1031. A territory the table lacks falls back to
    // the language alone; "C", "POSIX", "" and unknown languages give 1033.
    static unsigned fromPosixName(const std::string& name);

    // The first non-empty of LC_ALL, LC_MESSAGES and LANG, through the table.
    static unsigned current();
};

} // namespace zel

#include "platform/HomeFolder.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace zel {
namespace {

HomeFolder::AccountHome& accountHome()
{
    static HomeFolder::AccountHome lookup = nullptr;
    return lookup;
}

} // namespace

std::string HomeFolder::fromUserDatabase()
{
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::size_t size = suggested > 0 ? static_cast<std::size_t>(suggested) : 4096;
    // An entry that does not fit a megabyte is no entry a home can come from.
    for (; size <= (std::size_t(1) << 20); size *= 2) {
        std::vector<char> buffer(size);
        struct passwd entry {};
        struct passwd* found = nullptr;
        const int error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE)
            continue;
        if (error != 0 || found == nullptr || found->pw_dir == nullptr)
            return std::string();
        return std::string(found->pw_dir);
    }
    return std::string();
}

std::string HomeFolder::get()
{
    // A relative home (a "~" no shell expanded, say) would put the files
    // wherever the program happens to run: it names no home.
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home == '/')
        return std::string(home);
    const std::string account = accountHome() != nullptr ? accountHome()() : fromUserDatabase();
    return !account.empty() && account[0] == '/' ? account : std::string();
}

void HomeFolder::setAccountHome(AccountHome lookup)
{
    accountHome() = lookup;
}

} // namespace zel

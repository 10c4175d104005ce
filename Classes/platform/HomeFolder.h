#pragma once

#include <string>

namespace zel {

// The user's home folder: $HOME, else the home the system's user database
// gives the account the program runs as (its real user id). A session
// started without HOME (a service, "env -i", some launchers) still belongs
// to that account, and its settings and careers belong in its home, not in
// whatever folder the program runs from.
class HomeFolder {
public:
    // "" when HOME is not an absolute path (unset, empty, relative) and the
    // user database gives the account no home (no entry, or a home that is
    // not an absolute path).
    static std::string get();

    // Where the account's home is asked when HOME is unset; null asks the
    // system's user database again.
    using AccountHome = std::string (*)();
    static void setAccountHome(AccountHome lookup);
    // The account's home as the system's user database gives it, "" when it
    // has no entry for the account.
    static std::string fromUserDatabase();
};

} // namespace zel

#pragma once

#include <string>
#include <utility>

#include "platform/HomeFolder.h"

namespace platformtest {

// The home the user database gives the account, as HomeFolder sees it, for
// one scope: "" for an account without one.
class ScopedAccountHome {
public:
    explicit ScopedAccountHome(std::string home)
    {
        given() = std::move(home);
        zel::HomeFolder::setAccountHome([] { return given(); });
    }
    ~ScopedAccountHome() { zel::HomeFolder::setAccountHome(nullptr); }
    ScopedAccountHome(const ScopedAccountHome&) = delete;
    ScopedAccountHome& operator=(const ScopedAccountHome&) = delete;

private:
    static std::string& given()
    {
        static std::string home;
        return home;
    }
};

} // namespace platformtest

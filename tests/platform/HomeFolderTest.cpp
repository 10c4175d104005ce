#include "platform/HomeFolder.h"

#include <gtest/gtest.h>

#include <string>

#include <pwd.h>
#include <unistd.h>

#include "AccountHome.h"
#include "platform/WinePrefix.h"
#include "support/ScopedEnv.h"

namespace {

using platformtest::ScopedAccountHome;
using testsupport::ScopedEnv;

// The home HomeFolder and the Wine prefix both read: HOME first, the
// account's home where HOME gives no absolute folder, and nothing where
// neither does.
TEST(HomeFolder, HomeComesFromHomeElseFromTheAccount)
{
    struct HomeCase {
        const char* home; // null: unset
        const char* account;
        const char* expected;
    };
    const HomeCase cases[] = {
        {"/home/set", "/home/account", "/home/set"},
        {nullptr, "/home/account", "/home/account"},
        {"", "/home/account", "/home/account"},
        {nullptr, "", ""},
        {nullptr, "relative/home", ""},
        // A relative HOME (a "~" no shell expanded, say) names no home: it
        // would put the files wherever the program runs from.
        {"relative/home", "/home/account", "/home/account"},
        {"~", "", ""},
    };
    ScopedEnv wine("WINEPREFIX", nullptr);
    for (const HomeCase& c : cases) {
        ScopedEnv home("HOME", c.home);
        ScopedAccountHome account(c.account);
        const std::string expected(c.expected);
        EXPECT_EQ(zel::HomeFolder::get(), expected) << (c.home ? c.home : "(unset)") << ", " << c.account;
        EXPECT_EQ(zel::WinePrefix::getPath(), expected.empty() ? "" : expected + "/.wine")
            << (c.home ? c.home : "(unset)") << ", " << c.account;
    }
}

// Without HOME the real user database is asked, for the real user id.
TEST(HomeFolder, WithoutHomeTheUserDatabaseGivesTheAccountsHome)
{
    const passwd* entry = ::getpwuid(::getuid());
    const std::string expected = entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/'
                                     ? std::string(entry->pw_dir)
                                     : std::string();
    ScopedEnv home("HOME", nullptr);
    EXPECT_EQ(zel::HomeFolder::get(), expected);
    EXPECT_EQ(zel::HomeFolder::fromUserDatabase(), entry != nullptr ? std::string(entry->pw_dir) : std::string());
}

} // namespace

// The folders the program makes for the user, by every way it makes one.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include "AccountHome.h"
#include "TestSupport.h"
#include "platform/Directory.h"
#include "platform/FolderLock.h"
#include "platform/Path.h"
#include "platform/System.h"
#include "support/FolderModes.h"
#include "support/ScopedEnv.h"
#include "support/ScratchFolder.h"

namespace {

using platformtest::ScopedAccountHome;
using testsupport::permissionsOf;
using testsupport::ScopedEnv;
using testsupport::ScopedUmask;
using testsupport::ScratchFolder;

// The user data root from the home, as the program asks it, and the saves'
// folder in it, as a save makes it.
void makeUserFoldersInHome()
{
    ScopedEnv appData("APPDATA", nullptr);
    ScopedEnv dataHome("XDG_DATA_HOME", nullptr);
    zel::FolderLock::createFolders(zel::Path::toNative(zel::System::getDataFolder() + "Saves"));
}

// Every folder made is the user's alone, also where the umask would let the
// group and others in, and a folder that is there is left as it is: the
// folder everything is made in has a mode no maker gives, and each made
// folder is given it before the maker runs again.
TEST(UserFolders, MadeForTheUserAloneWhateverTheUmask)
{
    struct Maker {
        const char* name;
        std::function<void(const std::string& in)> make;
        std::vector<std::string> made;
    };
    const Maker makers[] = {
        {"Path::createFolders", [](const std::string& in) { zel::Path::createFolders(in + "/new/deeper"); },
         {"new", "new/deeper"}},
        {"FolderLock::createFolders",
         [](const std::string& in) { zel::FolderLock::createFolders(in + "/Vorn/Saves"); },
         {"Vorn", "Vorn/Saves"}},
        {"Directory::create", [](const std::string& in) { zel::Directory::create(zel::String(in + "/Vorn")); },
         {"Vorn"}},
        {"APPDATA",
         [](const std::string& in) {
             ScopedEnv appData("APPDATA", in + "/AppData/Roaming");
             zel::System::getDataFolder();
         },
         {"AppData", "AppData/Roaming"}},
        {"XDG_DATA_HOME",
         [](const std::string& in) {
             ScopedEnv appData("APPDATA", nullptr);
             ScopedEnv dataHome("XDG_DATA_HOME", in + "/data");
             zel::System::getDataFolder();
         },
         {"data"}},
        {"HOME",
         [](const std::string& in) {
             ScopedEnv home("HOME", in);
             makeUserFoldersInHome();
         },
         {".local", ".local/share", ".local/share/Vorn", ".local/share/Vorn/Saves"}},
        {"the account's home",
         [](const std::string& in) {
             ScopedEnv home("HOME", nullptr);
             ScopedAccountHome account(in);
             makeUserFoldersInHome();
         },
         {".local", ".local/share", ".local/share/Vorn", ".local/share/Vorn/Saves"}},
    };
    const int existing = 0751;
    // The last takes the user's own rights too: a folder made so could not
    // take the next one in it, nor the files written there.
    for (const mode_t mask : {mode_t(0), mode_t(002), mode_t(022), mode_t(0277)}) {
        for (const Maker& maker : makers) {
            char shownMask[8];
            std::snprintf(shownMask, sizeof shownMask, "%03o", static_cast<unsigned>(mask));
            SCOPED_TRACE(std::string(maker.name) + ", umask " + shownMask);
            ScratchFolder scratch;
            const std::string in = scratch / "in";
            ASSERT_EQ(::mkdir(in.c_str(), 0700), 0);
            ASSERT_EQ(::chmod(in.c_str(), existing), 0);
            {
                ScopedUmask umask(mask);
                maker.make(in);
            }
            EXPECT_EQ(permissionsOf(in), existing);
            for (const std::string& made : maker.made) {
                EXPECT_EQ(permissionsOf(in + "/" + made), 0700) << made;
                ::chmod((in + "/" + made).c_str(), existing);
            }
            {
                ScopedUmask umask(mask);
                maker.make(in);
            }
            for (const std::string& made : maker.made)
                EXPECT_EQ(permissionsOf(in + "/" + made), existing) << made << " was there";
            zel::FolderLock::releaseAll();
        }
    }
}

// What the mode is for: another local user, in a home others may enter,
// cannot open any folder made there, so cannot take its lock either. Only
// root can become another user: elsewhere the case is skipped.
TEST(UserFolders, AnotherUserCannotOpenThemToHoldTheirLock)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can try as another user";
    ScratchFolder scratch;
    ASSERT_EQ(::chmod(scratch.path.c_str(), 0755), 0);
    const std::string home = scratch / "home";
    ASSERT_EQ(::mkdir(home.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(home.c_str(), 0755), 0);
    {
        ScopedUmask permissive(0);
        ScopedEnv homeVariable("HOME", home);
        makeUserFoldersInHome();
    }
    const std::string said = platformtest::inChild([&]() -> std::string {
        const uid_t nobody = 65534;
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)
            return "skip";
        if (::access(home.c_str(), R_OK | X_OK) != 0)
            return "another user cannot enter the home itself";
        std::string opened;
        for (const char* made : {"/.local", "/.local/share", "/.local/share/Vorn", "/.local/share/Vorn/Saves"}) {
            const int descriptor = ::open((home + made).c_str(), O_RDONLY | O_DIRECTORY);
            if (descriptor >= 0) {
                opened += std::string(made) + " ";
                ::close(descriptor);
            }
        }
        return opened;
    });
    if (said == "skip")
        GTEST_SKIP() << "the child cannot become another user";
    EXPECT_EQ(said, "") << "opened by another user";
}

} // namespace

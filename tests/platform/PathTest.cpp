/*
 * Checks how zel::Path matches a given path to the names really on a case-sensitive disk, and how
 * it creates folders. Each test builds its own tree in a ScratchFolder, calls the function and
 * compares the returned path, or the success flag, with that tree. The lookup depends on what is
 * on the disk, so the folders and files have to be there before toNative is called.
 */
#include "platform/Path.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "TestSupport.h"
#include "support/Files.h"
#include "support/ScopedWorkingFolder.h"
#include "support/ScratchFolder.h"

namespace {

using testsupport::ScratchFolder;

TEST(Path, ResolvesMissingComponentsIgnoringCase)
{
    ScratchFolder folder;
    ::mkdir((folder / "Data").c_str(), 0777);
    ::mkdir((folder / "Data/Historical").c_str(), 0777);
    testsupport::writeFile(folder / "Data/Historical/Jasta11.txt", "x");
    // Two entries equal but for case: the first in byte order is taken.
    ::mkdir((folder / "Data/SAVES").c_str(), 0777);
    ::mkdir((folder / "Data/saves").c_str(), 0777);

    struct PathCase {
        std::string given;
        std::string expected;
    };
    // An exact name wins over byte order: "Data/saves" stays as it is although SAVES sorts first,
    // while "Saves", which equals neither entry, becomes SAVES.
    const PathCase cases[] = {
        {folder.path + "\\Data\\Historical\\Jasta11.txt", folder / "Data/Historical/Jasta11.txt"},
        {folder.path + "/DATA/historical/JASTA11.TXT", folder / "Data/Historical/Jasta11.txt"},
        {folder.path + "/data/historical/", folder / "Data/Historical/"},
        // From the first component that matches nothing the rest stays as given.
        {folder.path + "/data/Custom/Pilots/x.txt", folder / "Data/Custom/Pilots/x.txt"},
        {folder.path + "/data/historical/New.txt", folder / "Data/Historical/New.txt"},
        {folder.path + "/data/Saves/x", folder / "Data/SAVES/x"},
        {folder.path + "/Data/saves", folder / "Data/saves"},
        {folder.path + "/data/./historical/../Historical", folder / "Data/./Historical/../Historical"},
        {"", ""},
    };
    for (const PathCase& c : cases)
        EXPECT_EQ(zel::Path::toNative(c.given), c.expected) << c.given;
}

TEST(Path, RelativePathsResolveFromTheWorkingFolder)
{
    ScratchFolder folder;
    ::mkdir((folder / "Menus").c_str(), 0777);
    testsupport::writeFile(folder / "Menus/init.lst", "MenuMain\n");
    testsupport::ScopedWorkingFolder inside(folder.path);
    // The result stays relative: nothing of the scratch folder's path is put in front of it.
    EXPECT_EQ(zel::Path::toNative(std::string("menus\\INIT.LST")), "Menus/init.lst");
    EXPECT_EQ(zel::Path::toNative(std::string("Menus/missing.ini")), "Menus/missing.ini");
}

TEST(Path, CreateFoldersMakesEveryMissingLevel)
{
    ScratchFolder folder;
    EXPECT_TRUE(zel::Path::createFolders(folder / "a/b/c/"));
    EXPECT_TRUE(testsupport::pathExists(folder / "a/b/c"));
    EXPECT_TRUE(zel::Path::createFolders(folder / "a/b/c")) << "an existing folder is fine";
    testsupport::writeFile(folder / "file", "x");
    EXPECT_FALSE(zel::Path::createFolders(folder / "file")) << "a file is not a folder";
    // Here the file stands in the middle of the path, not at its end, and that has to fail as
    // well.
    EXPECT_FALSE(zel::Path::createFolders(folder / "file/below"));
}

} // namespace

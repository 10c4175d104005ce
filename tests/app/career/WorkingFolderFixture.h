#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "career/Database.h"
#include "foundation/Log.h"

// A fresh working folder for each test, entered for its duration, where the
// program data (name lists, historical and custom files) is written as needed.
class WorkingFolderFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/vorn-history-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        char* current = getcwd(nullptr, 0);
        ASSERT_NE(current, nullptr);
        previous = current;
        std::free(current);
        ASSERT_EQ(chdir(folder.c_str()), 0);
    }

    void TearDown() override
    {
        EXPECT_EQ(chdir(previous.c_str()), 0);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        zel::Log::setTagMaxLevel("Database", 3);
    }

    // Writes the bytes as they are: line ends are the test's business.
    void write(const std::string& relative, const std::string& bytes) const
    {
        const std::filesystem::path path = std::filesystem::path(folder) / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }

    void makeFolder(const std::string& relative) const
    {
        std::filesystem::create_directories(std::filesystem::path(folder) / relative);
    }

    // Two short lists per nation; the names say which list and line they are.
    void writeNameLists() const
    {
        for (const char* nation : {"France", "England", "Germany", "USA"}) {
            write(std::string("Data/Names/") + nation + "_1st.txt",
                  std::string(nation) + "First0\r\n" + nation + "First1\r\n" + nation + "First2\r\n");
            write(std::string("Data/Names/") + nation + "_2nd.txt",
                  std::string(nation) + "Last0\r\n" + nation + "Last1\r\n");
        }
    }

    std::string folder;
    std::string previous;
};

template <std::size_t N>
inline void setField(char (&field)[N], const std::string& text)
{
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

inline std::string textOf(const char* field)
{
    return std::string(field);
}

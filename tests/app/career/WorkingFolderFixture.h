#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CareerRecords.h"
#include "career/Database.h"
#include "foundation/Log.h"
#include "support/WorkingFolderTest.h"

// A fresh working folder for each test, entered for its duration, where the
// program data (name lists, historical and custom files) is written as needed.
class WorkingFolderFixture : public testsupport::WorkingFolderTest<> {
protected:
    void TearDown() override
    {
        zel::Log::setTagMaxLevel("Database", 3);
        WorkingFolderTest::TearDown();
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
};

// The working folder with a career database, made once the folder is entered
// (it reads its name lists there) and gone before the folder is left.
class DatabaseFixture : public WorkingFolderFixture {
protected:
    void SetUp() override
    {
        WorkingFolderFixture::SetUp();
        db.reset(new Database);
    }

    void TearDown() override
    {
        db.reset();
        WorkingFolderFixture::TearDown();
    }

    std::unique_ptr<Database> db;
};

inline std::string textOf(const char* field)
{
    return std::string(field);
}

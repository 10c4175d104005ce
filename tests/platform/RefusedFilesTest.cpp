/*
 * Checks how a refused save file is treated at its next write. A table of cases runs through one
 * loop: a file holding "BAD!" is noted as refused, a small function then changes the file or the
 * note, and AtomicFile::replace writes "new" over it. The note is queried before and after that
 * write, and the folder and the captured log show whether the old bytes were kept beside the new
 * ones. The order note, change, query, write is what each expectation rests on.
 */
#include "platform/RefusedFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/AtomicFile.h"
#include "support/Files.h"
#include "support/ScratchFolder.h"

namespace {

using testsupport::pathExists;
using testsupport::readFile;
using testsupport::ScratchFolder;
using testsupport::writeFile;

// The same bytes in place, and the modification time put back: all a clock
// of coarse ticks shows of a file written again within one tick.
void rewriteInPlace(const std::string& path, const std::string& bytes)
{
    // Taken before the write, which would move the modification time.
    struct stat before {};
    ::stat(path.c_str(), &before);
    // Without O_TRUNC or O_CREAT the file keeps its identity and, for equally long bytes, its
    // size.
    const int descriptor = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(::pwrite(descriptor, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    // Must follow pwrite, or the write would stamp the file anew.
    ASSERT_EQ(::futimens(descriptor, times), 0);
    ::close(descriptor);
}

// The note belongs to the bytes refused, not to the name or the times: what
// stands at the name at the next write decides whether it is set aside.
TEST(RefusedFiles, ANoteHoldsForTheBytesRefusedOnly)
{
    struct Case {
        const char* title;
        void (*meanwhile)(const std::string& path);
        bool setAside;
    };
    // The note holds where the noted fingerprint still matches the bytes at the name, however they
    // got there. It fails for other bytes, a missing file or a forgotten note.
    const Case cases[] = {
        {"left as it was", [](const std::string&) {}, true},
        {"permissions taken and given back",
         [](const std::string& path) {
             ::chmod(path.c_str(), 0);
             ::chmod(path.c_str(), 0644);
         },
         true},
        {"touched", [](const std::string& path) { testsupport::touch(path); }, true},
        {"the same bytes made anew at the name",
         [](const std::string& path) {
             ::unlink(path.c_str());
             writeFile(path, "BAD!");
         },
         true},
        {"moved away and back",
         [](const std::string& path) {
             std::rename(path.c_str(), (path + ".away").c_str());
             std::rename((path + ".away").c_str(), path.c_str());
         },
         true},
        {"noted with the bytes its reader read",
         [](const std::string& path) { zel::RefusedFiles::note(zel::String(path), zel::Fingerprint("BAD!", 4)); },
         true},
        {"its reader read other bytes than stand there now",
         [](const std::string& path) { zel::RefusedFiles::note(zel::String(path), zel::Fingerprint("OLD!", 4)); },
         false},
        {"read well", [](const std::string& path) { zel::RefusedFiles::forget(zel::String(path)); }, false},
        {"read well, then refused again",
         [](const std::string& path) {
             zel::RefusedFiles::forget(zel::String(path));
             zel::RefusedFiles::note(zel::String(path));
         },
         true},
        {"gone", [](const std::string& path) { ::unlink(path.c_str()); }, false},
        {"gone, and another of its size made at the name",
         [](const std::string& path) {
             ::unlink(path.c_str());
             // Four bytes like "BAD!", so the size cannot tell them apart.
             writeFile(path, "GOOD");
         },
         false},
        {"another renamed over it",
         [](const std::string& path) {
             writeFile(path + ".new", "good file");
             std::rename((path + ".new").c_str(), path.c_str());
         },
         false},
        {"written again in place within one tick", [](const std::string& path) { rewriteInPlace(path, "GOOD"); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        ScratchFolder folder;
        const std::string path = folder / "save.vorn";
        writeFile(path, "BAD!");
        zel::RefusedFiles::note(zel::String(path));
        // Without this, the cases expecting false could pass because no note was ever made.
        ASSERT_TRUE(zel::RefusedFiles::isNoted(zel::String(path)));
        c.meanwhile(path);
        EXPECT_EQ(zel::RefusedFiles::isNoted(zel::String(path)), c.setAside);
        // Read before the write, after which the name holds "new". The cases that leave no file
        // expect no copy, so the empty string is not compared.
        const std::string before = pathExists(path) ? readFile(path) : std::string();

        // Started here so that the log holds what the write says and nothing from the steps before
        // it.
        testing::internal::CaptureStderr();
        EXPECT_TRUE(zel::AtomicFile::replace(zel::String(path), "new", 3));
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(readFile(path), "new");
        EXPECT_EQ(pathExists(path + ".refused"), c.setAside);
        EXPECT_EQ(log.find("could not be read") != std::string::npos, c.setAside) << log;
        if (c.setAside) {
            EXPECT_EQ(readFile(path + ".refused"), before);
        }
        // Holds in both outcomes, so a further write would not set the good bytes aside.
        EXPECT_FALSE(zel::RefusedFiles::isNoted(zel::String(path))) << "the note ends with the write";
    }
}

} // namespace

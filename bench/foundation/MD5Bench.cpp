/*
 * Measures how fast the program's MD5 hashes a 256 MiB file, against the md5sum tool hashing the
 * same file. The first benchmark to ask for the file's path creates and fills it, before its own
 * timing loop starts. One side then reads and hashes within the process, while the other starts a
 * child process for each pass and waits for it, so its times include the process start. Both
 * report bytes processed, which gives rates that compare directly.
 */
#include "foundation/MD5.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// Must stay a multiple of chunkSize, since the file is written in whole chunks: 256 writes of 1
// MiB.
constexpr std::size_t fileSize = 256u << 20;
constexpr std::size_t chunkSize = 1u << 20;
constexpr std::size_t readSize = 32u << 10;

// One 256 MiB file of pseudo-random bytes shared by both benchmarks, removed
// at exit. Both read it from the page cache after the first pass, so the
// comparison is of hashing, not of the disk.
class LargeFile {
public:
    static const std::string& path()
    {
        static LargeFile file;
        return file.name;
    }

private:
    LargeFile()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/md5bench-XXXXXX";
        // mkstemp replaces the XXXXXX in place, so it gets a writable, null-terminated copy of the
        // pattern.
        std::vector<char> nameBuffer(pattern.begin(), pattern.end());
        nameBuffer.push_back('\0');
        int fd = mkstemp(nameBuffer.data());
        if (fd < 0) {
            std::perror("mkstemp");
            std::exit(1);
        }
        name = nameBuffer.data();
        std::vector<unsigned char> chunk(chunkSize);
        // The fixed seed gives the same bytes in every run. It must not be zero, because the
        // shifts and xors below would then yield zero for ever.
        std::uint64_t x = 0x9e3779b97f4a7c15ull;
        for (std::size_t written = 0; written < fileSize; written += chunkSize) {
            for (unsigned char& byte : chunk) {
                x ^= x << 13;
                x ^= x >> 7;
                x ^= x << 17;
                byte = static_cast<unsigned char>(x >> 32);
            }
            if (write(fd, chunk.data(), chunk.size()) != static_cast<ssize_t>(chunk.size())) {
                std::perror("write");
                std::exit(1);
            }
        }
        close(fd);
    }

    ~LargeFile() { std::remove(name.c_str()); }

    std::string name;
};

void MD5File(benchmark::State& state)
{
    const std::string& path = LargeFile::path();
    // Small reads keep the block being hashed in the first-level caches.
    std::vector<unsigned char> chunk(readSize);
    for (auto _ : state) {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        if (!file) {
            state.SkipWithError("cannot open the test file");
            return;
        }
        zel::MD5 md5;
        std::size_t got;
        // fread returns 0 at the end of the file, after 8192 reads of 32 KiB, and that ends the
        // pass.
        while ((got = std::fread(chunk.data(), 1, chunk.size(), file)) > 0)
            md5.update(chunk.data(), static_cast<std::uint32_t>(got));
        std::fclose(file);
        std::string digest = md5.finalize().hexDigest();
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fileSize));
}

void Md5sumFile(benchmark::State& state)
{
    const std::string& path = LargeFile::path();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::string program = "md5sum";
    // posix_spawnp takes pointers to non-const char, and the list must end with a null pointer.
    std::vector<char*> argv = {&program[0], const_cast<char*>(path.c_str()), nullptr};
    for (auto _ : state) {
        pid_t child;
        if (posix_spawnp(&child, "md5sum", &actions, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("cannot start md5sum");
            break;
        }
        int status = 0;
        // A child that was killed or returned a non-zero status did not hash the whole file, so
        // its time must not count.
        if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("md5sum failed");
            // Leaves the loop rather than the function, so that the file actions are still
            // destroyed below.
            break;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fileSize));
}

} // namespace

// Wall time is needed for the comparison: md5sum works in a child, whose processor time is not in
// this process's own.
BENCHMARK(MD5File)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(Md5sumFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

#pragma once

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// A disk image of a file system that keeps no modes, mounted for a test:
// NTFS through ntfs-3g with its defaults shows every file 0777 and root's.
// Every mount it made is gone when it is, and none outlives its test even
// where the test is killed: the test's mounts stand in a namespace of its own,
// served by drivers that die with it.
namespace toolruntest {

class ModelessDisk {
public:
    // In a scratch folder of the test's, which outlives the disk.
    // owner: the user every file shows as its owner's, the mount's own;
    // shown: the mode every folder shows (0777, ntfs-3g's own, or closed to
    // all but that owner, 0755, as desktop mounts give with umask=022).
    explicit ModelessDisk(const std::filesystem::path& scratch, uid_t owner = 0, mode_t shown = 0777)
        : scratch(scratch), owner(owner), shown(shown)
    {
    }
    ~ModelessDisk()
    {
        for (auto mount = mounted.rbegin(); mount != mounted.rend(); ++mount) {
            if (!run("umount '" + mount->first.string() + "'")) {
                run("umount -l '" + mount->first.string() + "'");
                ::kill(mount->second, SIGKILL);
            }
            int status = 0;
            ::waitpid(mount->second, &status, 0);
        }
    }
    ModelessDisk(const ModelessDisk&) = delete;
    ModelessDisk& operator=(const ModelessDisk&) = delete;

    // Made and mounted at root(); false, with why, where this machine cannot
    // (no root, no ntfs-3g, no FUSE): a test then skips.
    bool mount(std::string& why)
    {
        if (::geteuid() != 0) {
            why = "only root mounts a disk image";
            return false;
        }
        if (!run("{ command -v mkntfs && command -v ntfs-3g; }")) {
            why = "ntfs-3g is not installed";
            return false;
        }
        if (!ownNamespace()) {
            why = "the test cannot have mounts of its own";
            return false;
        }
        if (!makeImage(scratch / "disk.img") || !mountAt(scratch / "disk.img", root())) {
            why = "ntfs-3g cannot mount a disk image here";
            return false;
        }
        return true;
    }
    // Unmounted and mounted again, as a disk that comes back on another
    // device: another disk takes the device number it had first. Mounts
    // elsewhere on the machine take and give back numbers meanwhile, so each
    // time it comes back on the number it had, one more disk is mounted
    // before it comes back again. False, with why, where it cannot be.
    bool comeBackElsewhere(std::string& why)
    {
        const dev_t before = deviceOf(root());
        for (int spare = 0; spare < 8; ++spare) {
            const std::string other = "other" + std::to_string(spare);
            if (!unmount(root()) || !makeImage(scratch / (other + ".img")) ||
                !mountAt(scratch / (other + ".img"), scratch / other) || !mountAt(scratch / "disk.img", root())) {
                why = "the disk image cannot be mounted again";
                return false;
            }
            if (deviceOf(root()) != before)
                return true;
        }
        why = "the disk came back on the device it had";
        return false;
    }
    std::filesystem::path root() const { return scratch / "disk"; }

private:
    static bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }
    // Mounts made from here on are seen by this process and its children
    // alone, and go with the last of them.
    static bool ownNamespace()
    {
        static const bool own =
            ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        return own;
    }
    static dev_t deviceOf(const std::filesystem::path& path)
    {
        struct stat info;
        return ::stat(path.c_str(), &info) == 0 ? info.st_dev : 0;
    }
    static bool makeImage(const std::filesystem::path& image)
    {
        return run("truncate -s 16M '" + image.string() + "' && mkntfs -F -q -f '" + image.string() + "'");
    }
    // The driver stays in the foreground as a child that a kill of the test
    // takes with it; mounted once the folder shows another device.
    bool mountAt(const std::filesystem::path& image, const std::filesystem::path& at)
    {
        std::filesystem::create_directories(at);
        const dev_t unmounted = deviceOf(at);
        char mask[8];
        std::snprintf(mask, sizeof mask, "%03o", static_cast<unsigned>(0777 & ~shown));
        const std::string options = "uid=" + std::to_string(owner) + ",umask=" + mask + ",no_detach";
        const pid_t driver = ::fork();
        if (driver < 0)
            return false;
        if (driver == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, 1);
            ::dup2(quiet, 2);
            ::execlp("ntfs-3g", "ntfs-3g", "-o", options.c_str(), image.c_str(), at.c_str(), nullptr);
            ::_exit(127);
        }
        while (deviceOf(at) == unmounted) {
            int status = 0;
            if (::waitpid(driver, &status, WNOHANG) != 0)
                return false;
            ::usleep(10000);
        }
        mounted.emplace_back(at, driver);
        return true;
    }
    bool unmount(const std::filesystem::path& at)
    {
        for (auto mount = mounted.begin(); mount != mounted.end(); ++mount)
            if (mount->first == at) {
                if (!run("umount '" + at.string() + "'"))
                    return false;
                int status = 0;
                ::waitpid(mount->second, &status, 0);
                mounted.erase(mount);
                return true;
            }
        return false;
    }

    std::filesystem::path scratch;
    uid_t owner;
    mode_t shown;
    // Each mount, and the driver that serves it.
    std::vector<std::pair<std::filesystem::path, pid_t>> mounted;
};

} // namespace toolruntest

#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

// A disk image of a file system that keeps no modes, mounted for a test:
// NTFS through ntfs-3g with its defaults shows every file 0777 and root's.
// Every mount it made is gone when it is: none outlives its test.
namespace toolruntest {

class ModelessDisk {
public:
    // In a scratch folder of the test's, which outlives the disk.
    // owner: the user every file shows as its owner's, the mount's own.
    explicit ModelessDisk(const std::filesystem::path& scratch, uid_t owner = 0) : scratch(scratch), owner(owner) {}
    ~ModelessDisk()
    {
        for (auto mount = mounted.rbegin(); mount != mounted.rend(); ++mount)
            run("umount '" + mount->string() + "'");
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
        if (!makeImage(scratch / "disk.img") || !mountAt(scratch / "disk.img", root())) {
            why = "ntfs-3g cannot mount a disk image here";
            return false;
        }
        return true;
    }
    // Unmounted and mounted again, as a disk that comes back on another
    // device: another disk takes the device number it had first. False, with
    // why, where the number stays the same.
    bool comeBackElsewhere(std::string& why)
    {
        const dev_t before = deviceOf(root());
        if (!unmount(root()) || !makeImage(scratch / "other.img") ||
            !mountAt(scratch / "other.img", scratch / "other") || !mountAt(scratch / "disk.img", root())) {
            why = "the disk image cannot be mounted again";
            return false;
        }
        if (deviceOf(root()) == before) {
            why = "the disk came back on the device it had";
            return false;
        }
        return true;
    }
    std::filesystem::path root() const { return scratch / "disk"; }

private:
    static bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }
    static dev_t deviceOf(const std::filesystem::path& path)
    {
        struct stat info;
        return ::stat(path.c_str(), &info) == 0 ? info.st_dev : 0;
    }
    static bool makeImage(const std::filesystem::path& image)
    {
        return run("truncate -s 16M '" + image.string() + "' && mkntfs -F -q -f '" + image.string() + "'");
    }
    bool mountAt(const std::filesystem::path& image, const std::filesystem::path& at)
    {
        std::filesystem::create_directories(at);
        if (!run("ntfs-3g -o uid=" + std::to_string(owner) + " '" + image.string() + "' '" + at.string() + "'"))
            return false;
        mounted.push_back(at);
        return true;
    }
    bool unmount(const std::filesystem::path& at)
    {
        if (!run("umount '" + at.string() + "'"))
            return false;
        for (auto mount = mounted.begin(); mount != mounted.end(); ++mount)
            if (*mount == at) {
                mounted.erase(mount);
                break;
            }
        return true;
    }

    std::filesystem::path scratch;
    uid_t owner;
    std::vector<std::filesystem::path> mounted;
};

} // namespace toolruntest

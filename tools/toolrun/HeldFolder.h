#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

// An output folder, opened once by the path that named it and held with the
// system's advisory lock (flock) while the object lives, as the program
// holds the folders it writes: two runs of the tools never write one folder
// at once, and a run that holds it knows that what another run left there
// belongs to a run that has ended. Every file call is made relative to the
// descriptor, so a folder moved or replaced meanwhile is not written through
// its old name.
class HeldFolder {
public:
    HeldFolder() = default;
    ~HeldFolder();
    HeldFolder(HeldFolder&& other) noexcept;
    HeldFolder& operator=(HeldFolder&& other) noexcept;
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;

    // Opened for reading, as its listing and its lock need; closed, with
    // errno set, where it cannot be. shown names it in what the run says.
    static HeldFolder open(const std::string& path, const std::string& shown);

    // Takes the lock, waiting while another process holds it (said once, so
    // that a wait is never taken for a hang). False, with the reason in
    // error, where the lock fails; a file system that keeps no locks leaves
    // the folder open but unlocked.
    bool hold(int& error);

    bool isOpen() const { return descriptor >= 0; }
    bool isLocked() const { return locked; }
    int get() const { return descriptor; }
    dev_t device() const { return folderDevice; }
    ino_t inode() const { return folderInode; }
    bool isSame(const HeldFolder& other) const
    {
        return folderDevice == other.folderDevice && folderInode == other.folderInode;
    }
    const std::string& shown() const { return shownName; }
    // The folder's real path now, links resolved: how a record finds it again.
    std::string real() const;
    // Lists the names in it ("." and ".." aside); false, with the reason in
    // error, where they cannot all be read.
    bool list(int& error);
    // The names the last listing found.
    const std::vector<std::string>& names() const { return listing; }

private:
    int descriptor = -1;
    bool locked = false;
    dev_t folderDevice = 0;
    ino_t folderInode = 0;
    std::string shownName;
    std::vector<std::string> listing;
};

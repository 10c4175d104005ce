#pragma once

#include <string>

#include <sys/stat.h>

// Whether a folder's owner and mode tell whose it is and who may write in
// it. A file system that keeps no modes (FAT, exFAT, NTFS through ntfs-3g,
// SMB) shows every folder as the mount's owner's, with the mount's modes
// (all may write, with umask=0; only that owner, with umask=022, as desktop
// mounts give), whatever it was made with and by whom: there any user who
// may write the folder that holds one may write every file in it, so neither
// its owner nor its mode tells anything a run could rely on, and the records
// in it are all there is to go by.
class FolderModes {
public:
    // Whether others than its owner may write in the folder described, which
    // stands in parent: its mode says so, and parent's file system keeps the
    // modes it is given.
    // Where the probe below cannot be made, false, with the system's reason
    // in failure: neither can a run write there.
    static bool othersMayWrite(const struct stat& folder, int parent, int& failure);
    // Whether a folder this user made 0700 shows as made: this user's, with
    // none of the group's or others' write bits. Where it does not, the file
    // system keeps neither owners nor modes.
    static bool isKept(const struct stat& madeClosed);
    // Makes a folder of the name in parent 0700, looks at it and removes it:
    // whether parent's file system keeps owners and modes. Where no folder can be made
    // (a disk mounted read-only), true, with the system's reason in failure:
    // what the modes say is all there is to go by.
    static bool keptIn(int parent, const std::string& probeName, int& failure);
};

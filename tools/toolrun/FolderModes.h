#pragma once

#include <string>

#include <sys/stat.h>

// Whether a folder's mode tells who may write in it. A file system that keeps
// no modes (FAT, exFAT, NTFS through ntfs-3g, SMB mounted with umask=0) shows
// every folder as all may write in it, whatever it was made with: there any
// user who may write the folder that holds one may write every file in it,
// its mode or not, so its mode tells nothing a run could rely on, and a
// folder's owner and the records in it are all there is to go by.
class FolderModes {
public:
    // Whether others than its owner may write in the folder described, which
    // stands in parent: its mode says so, and parent's file system keeps the
    // modes it is given.
    // Where the probe below cannot be made, false, with the system's reason
    // in failure: neither can a run write there.
    static bool othersMayWrite(const struct stat& folder, int parent, int& failure);
    // Whether a folder made 0700 shows none of the group's or others' write
    // bits: where it shows them, the file system keeps no modes.
    static bool isKept(const struct stat& madeClosed);
    // Makes a folder of the name in parent 0700, looks at it and removes it:
    // whether parent's file system keeps modes. Where no folder can be made
    // (a disk mounted read-only), true, with the system's reason in failure:
    // what the modes say is all there is to go by.
    static bool keptIn(int parent, const std::string& probeName, int& failure);
};

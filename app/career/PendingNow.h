#pragma once

#include <cstddef>
#include <string>

#include "career/CareerIdentity.h"
#include "career/PendingHeld.h"
#include "career/PendingMissionText.h"

// The kept mission's file as it is now: whether it holds the mission the
// window holds, with whatever other windows or machines added behind it
// since. Compared with what the window holds before it is parsed: a file at
// its bound takes seconds to parse.
struct PendingNow {
    bool read = false;
    bool parsed = false;
    bool mine = false;
    std::string bytes;
    // Where its mission as written ends.
    std::size_t written = 0;
    // Parsed only where it is not the window's own bytes.
    PendingMissionText text;

    // The file at the native path, within the bound, against what the
    // window holds.
    static PendingNow readAt(const std::string& path, std::size_t largest, const PendingHeld& held);

    // Whether bytes whose mission as written ends at written hold the very
    // mission the window holds, whatever lines stand behind it.
    static bool sameMission(const PendingHeld& held, const std::string& bytes, std::size_t written)
    {
        return written == held.written && bytes.compare(0, written, held.bytes, 0, held.written) == 0;
    }

    // The lines naming the logs the window knows as booked into saves of
    // the career given (those its own file names, and those a save holds
    // that no file names yet) that this file does not name, where it is of
    // the same career.
    std::string windowLines(const PendingHeld& held, bool sameCareer, const CareerIdentity& career) const;

private:
    // Whether the window holds a file at this path.
    bool held = false;
};

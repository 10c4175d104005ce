#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "career/CareerIdentity.h"
#include "career/FlightEntry.h"

// What a window holds of the kept mission's file (PendingMission), and the
// logs it booked that its saves are to name there. Not part of the save.
struct PendingHeld {
    // The file (native path) and its bytes as this window last wrote them
    // there, or read them there unless as a mission written after the save it
    // continues; empty when none. Other bytes found there are none of this
    // window's to replace, but the same mission with what other windows or
    // machines added behind it is.
    std::string path;
    std::string bytes;
    // Of those bytes, read once when they were written or read: where the
    // mission as written ends, its day, its career and its flight.
    std::size_t written = 0;
    std::int32_t date[3] = {};
    CareerIdentity career;
    std::vector<FlightEntry> flights;

    // The log booked here for that mission's flight while no save holds it:
    // until one does, no later mission takes its place in the file, where
    // the flight comes back if Vorn closes first.
    std::string keptBooked;
    // Every log booked here since the last save, whichever mission's.
    std::vector<std::string> unsaved;
    // Logs a save of this career holds that the window's own file does not
    // name yet (its write failed, or they stand behind another's mission),
    // and that career.
    std::vector<std::string> unnamed;
    CareerIdentity unnamedCareer;

    // A career continued from a save, or begun anew, holds no booking made
    // here since the last save; the logs a save holds stay to be named while
    // the career goes on.
    void forgetBookings(const CareerIdentity& careerNow)
    {
        keptBooked.clear();
        unsaved.clear();
        if (!unnamedCareer.sameCareer(careerNow))
            unnamed.clear();
    }
};

#pragma once

#include <cstdint>
#include <vector>

#include "foundation/Random.h"
#include "foundation/String.h"

// The simulator's plane types and which type a side or nation flies at a date.
// The table order is fixed: the settings screens show positions 0-11 and 12-23,
// and each identifier is the preference key of that type's switch.
class Aircraft {
public:
    static void initNameTable();
    // The identifier itself when it is not listed.
    static zel::String getDisplayName(const zel::String& typeId);
    static zel::String getPayloadId(const zel::String& typeId);
    // True when the identifier is listed as a type of that side.
    static bool isTypeOfSide(const zel::String& typeId, bool entente);
    // Draws from the generator given (MissionGenerator::aircraftDraws says
    // which one the program draws from). The day is not consulted.
    static zel::String randomTypeForSide(bool entente, int year, int month, int day, zel::Random& draws);
    static zel::String randomTypeForCountry(std::int16_t country, int year, int month, int day, zel::Random& draws);

    // Drawn from while no mission generator exists.
    static zel::Random random;
    static std::vector<zel::String> displayNames;
    static std::vector<zel::String> typeIds;
    static std::vector<bool> ententeFlags;
};

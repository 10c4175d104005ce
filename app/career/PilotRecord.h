/*
 * Fixes a pilot's entry in a save as a block of 88 bytes. Named pad bytes take the places where
 * alignment would leave gaps, and the assertions stop the build when a checked field moves or the
 * size changes.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

// One career pilot, alive or dead, saved byte for byte.
struct PilotRecord {
    char name[64];
    std::int32_t squadron;
    std::uint8_t alive;       // 1 alive, 0 dead
    std::uint8_t pad69;
    std::uint16_t country;
    std::uint8_t skill;
    std::uint8_t pad73;
    // Sixteen bits without a sign, so neither count can hold more than 65535.
    std::uint16_t kills;
    std::uint16_t missions;
    std::uint8_t fromHistory;
    std::uint8_t pad79;
    std::int32_t historicalPilot;  // -1 for a generated pilot
    std::uint8_t reserved84;
    // Bytes 85 to 87 round the size up to 88, a multiple of the four-byte alignment the 32-bit
    // fields need.
    std::uint8_t pad85[3];
};

// Copying raw bytes is defined only for trivially copyable types, and offsetof below relies on
// standard layout.
static_assert(std::is_standard_layout<PilotRecord>::value && std::is_trivially_copyable<PilotRecord>::value,
              "saved as raw bytes");
static_assert(sizeof(PilotRecord) == 88, "save format");
static_assert(offsetof(PilotRecord, name) == 0, "save format");
static_assert(offsetof(PilotRecord, squadron) == 64, "save format");
static_assert(offsetof(PilotRecord, alive) == 68, "save format");
static_assert(offsetof(PilotRecord, country) == 70, "save format");
static_assert(offsetof(PilotRecord, skill) == 72, "save format");
static_assert(offsetof(PilotRecord, kills) == 74, "save format");
static_assert(offsetof(PilotRecord, missions) == 76, "save format");
static_assert(offsetof(PilotRecord, fromHistory) == 78, "save format");
static_assert(offsetof(PilotRecord, historicalPilot) == 80, "save format");
static_assert(offsetof(PilotRecord, reserved84) == 84, "save format");

/*
 * Lays out one ace's saved record at fixed offsets, with checks that stop the build when its size
 * or a checked field's place changes.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

// One historical or custom pilot (ace) file, saved byte for byte.
struct HistoricalPilotRecord {
    char name[64];
    std::int32_t careerPilot;  // -1 until the ace joins
    std::uint16_t reserved68;
    std::uint8_t joined;
    char reservedText71[12];
    char reservedText83[12];
    // Fills the odd byte after the text, 83 + 12 = 95, so that the four-byte indices start at 96
    // without unnamed padding of unset value.
    std::uint8_t pad95;
    std::int32_t eventLines[256];  // indices of the file's lines, -1 unused
};

static_assert(std::is_standard_layout<HistoricalPilotRecord>::value &&
                  std::is_trivially_copyable<HistoricalPilotRecord>::value,
              "saved as raw bytes");
// The 96 bytes before the indices plus 256 * 4 make 1120.
static_assert(sizeof(HistoricalPilotRecord) == 1120, "save format");
static_assert(offsetof(HistoricalPilotRecord, name) == 0, "save format");
static_assert(offsetof(HistoricalPilotRecord, careerPilot) == 64, "save format");
static_assert(offsetof(HistoricalPilotRecord, reserved68) == 68, "save format");
static_assert(offsetof(HistoricalPilotRecord, joined) == 70, "save format");
static_assert(offsetof(HistoricalPilotRecord, reservedText71) == 71, "save format");
static_assert(offsetof(HistoricalPilotRecord, reservedText83) == 83, "save format");
static_assert(offsetof(HistoricalPilotRecord, eventLines) == 96, "save format");

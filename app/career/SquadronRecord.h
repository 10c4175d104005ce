#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

// The pilots each squadron starts with when a new career makes it.
constexpr int pilotsOfANewSquadron = 12;

// One career squadron, saved byte for byte: the layout is the save format.
// Padding is spelled out so that a zero-filled record writes no stray bytes.
struct SquadronRecord {
    char reserved[64];
    char idText[12];          // first three characters: the country code
    std::uint8_t unused76[52];
    char baseTown[64];
    std::uint8_t channelMap;  // 1 Channel map, 0 Western Front
    std::uint8_t pad193[3];
    float baseX;
    float baseY;
    float baseZ;
    std::uint16_t country;
    char startDate[12];       // YYYYMMDD of the earliest historical line
    std::uint8_t reserved222[3];
    std::uint8_t active;
    std::uint8_t reserved226;
    std::uint8_t rosterCount;
    std::int16_t historicalSquadron;
    std::uint8_t pad230[2];
    std::int32_t roster[32];  // pilot indices, -1 free
};

static_assert(std::is_standard_layout<SquadronRecord>::value && std::is_trivially_copyable<SquadronRecord>::value,
              "saved as raw bytes");
static_assert(sizeof(SquadronRecord) == 360, "save format");
static_assert(offsetof(SquadronRecord, reserved) == 0, "save format");
static_assert(offsetof(SquadronRecord, idText) == 64, "save format");
static_assert(offsetof(SquadronRecord, unused76) == 76, "save format");
static_assert(offsetof(SquadronRecord, baseTown) == 128, "save format");
static_assert(offsetof(SquadronRecord, channelMap) == 192, "save format");
static_assert(offsetof(SquadronRecord, baseX) == 196, "save format");
static_assert(offsetof(SquadronRecord, baseY) == 200, "save format");
static_assert(offsetof(SquadronRecord, baseZ) == 204, "save format");
static_assert(offsetof(SquadronRecord, country) == 208, "save format");
static_assert(offsetof(SquadronRecord, startDate) == 210, "save format");
static_assert(offsetof(SquadronRecord, reserved222) == 222, "save format");
static_assert(offsetof(SquadronRecord, active) == 225, "save format");
static_assert(offsetof(SquadronRecord, reserved226) == 226, "save format");
static_assert(offsetof(SquadronRecord, rosterCount) == 227, "save format");
static_assert(offsetof(SquadronRecord, historicalSquadron) == 228, "save format");
static_assert(offsetof(SquadronRecord, roster) == 232, "save format");

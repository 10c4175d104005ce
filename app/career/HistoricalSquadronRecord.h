#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

// One historical or custom squadron file, saved byte for byte.
struct HistoricalSquadronRecord {
    char name[64];
    char idText[64];          // first three characters: the country code
    std::uint16_t reserved128;
    std::uint8_t reserved130;
    char scratchDate[12];
    std::uint8_t pad143;
    std::int32_t eventLines[256];  // indices of the file's lines, -1 unused
};

static_assert(std::is_standard_layout<HistoricalSquadronRecord>::value &&
                  std::is_trivially_copyable<HistoricalSquadronRecord>::value,
              "saved as raw bytes");
static_assert(sizeof(HistoricalSquadronRecord) == 1168, "save format");
static_assert(offsetof(HistoricalSquadronRecord, name) == 0, "save format");
static_assert(offsetof(HistoricalSquadronRecord, idText) == 64, "save format");
static_assert(offsetof(HistoricalSquadronRecord, reserved128) == 128, "save format");
static_assert(offsetof(HistoricalSquadronRecord, reserved130) == 130, "save format");
static_assert(offsetof(HistoricalSquadronRecord, scratchDate) == 131, "save format");
static_assert(offsetof(HistoricalSquadronRecord, eventLines) == 144, "save format");

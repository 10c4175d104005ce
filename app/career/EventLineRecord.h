#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

// One line of a historical or custom file. Only byte members, so no alignment
// gap: the array stride in the save is 269 bytes.
struct EventLineRecord {
    std::uint8_t applied;
    std::uint8_t unused1[12];
    char text[256];
};

static_assert(std::is_standard_layout<EventLineRecord>::value && std::is_trivially_copyable<EventLineRecord>::value,
              "saved as raw bytes");
static_assert(sizeof(EventLineRecord) == 269, "save format");
static_assert(alignof(EventLineRecord) == 1, "save format");
static_assert(offsetof(EventLineRecord, applied) == 0, "save format");
static_assert(offsetof(EventLineRecord, unused1) == 1, "save format");
static_assert(offsetof(EventLineRecord, text) == 13, "save format");

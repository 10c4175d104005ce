#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "career/CareerIdentity.h"
#include "career/PilotRecord.h"
#include "foundation/String.h"

// The save's layout as far as its career tells from it, and that career read
// from the fewest of a save's bytes: its signature, version and header, the
// number of its squadrons and the pilots they were made with. What follows
// them (the war since, the history) is never read, so a look costs the same
// however large the file.
class SaveIdentity {
public:
    static constexpr char signature[4] = {'V', 'O', 'R', 'N'};
    static constexpr std::uint32_t version = 2;
    // The header words after the signature and version.
    static constexpr std::size_t headerWords = 7;

    // Of a save's bytes in memory; none where they end before the pilots
    // the career was made with or are no save of this version.
    static CareerIdentity ofBytes(const void* bytes, std::size_t size);
    // What a career is told by: the number of its squadrons and the pilots
    // they were made with.
    struct Born {
        std::size_t squadrons = 0;
        std::vector<PilotRecord> pilots;
    };
    // Of the regular file at the path, opened without following a link:
    // false where it is no save, or where its squadrons are of another
    // number than those given, told from its first bytes alone.
    static bool bornOfFile(const std::string& path, const std::vector<std::size_t>& squadronCounts, Born& born);
    // Whether the regular file at the path, opened without following a
    // link, is no save of this version, told from its signature, its
    // version and the counts of its records against its length, never its
    // records: a save is read whole to be judged, and a file grown far past
    // its career would be too. Where it is, the refusal is logged with the
    // name given; false where these agree or it cannot tell, and the file
    // is to be read.
    static bool toldNoSave(const std::string& path, const zel::String& name);
};

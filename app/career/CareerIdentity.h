#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "career/PilotRecord.h"
#include "career/SquadronRecord.h"

// What a career was born as, the same in every save of it however far each
// went on. A new career makes all its squadrons, each with its first pilots,
// and nothing makes one later; every pilot the war brings in afterwards is
// appended past those, drawn anew by each continuation, so two continuations
// of one save differ from there on. A pilot keeps for good the name, nation,
// skill and history he was made with, so those of the pilots the career was
// made with, and the number of its squadrons, are the career.
class CareerIdentity {
public:
    // How many names of its first pilots a pending mission of an earlier
    // version kept to tell its career.
    static constexpr std::size_t keptNames = 12;

    // No career: never the same as any.
    CareerIdentity() = default;
    // Of a career's records. A career without a pilot is no career that can
    // be told; one with fewer pilots than its squadrons were made with is
    // told by those it has.
    CareerIdentity(const std::vector<SquadronRecord>& squadrons, const std::vector<PilotRecord>& pilots);
    // The same of the number of its squadrons and its first pilots, those
    // past the ones its squadrons were made with left out.
    CareerIdentity(std::size_t squadrons, const std::vector<PilotRecord>& pilots);
    // As a pending mission keeps it: the digest's text, empty in a file of an
    // earlier version, and the names of the first pilots.
    CareerIdentity(std::string digest, std::vector<std::string> firstNames);

    // 32 lower-case hex digits; empty for no career, or where only names
    // were kept.
    const std::string& getDigest() const { return digest; }
    const std::vector<std::string>& getFirstNames() const { return firstNames; }
    bool isKnown() const { return !firstNames.empty(); }

    // The one rule every judge of a file's career asks: both are careers,
    // and their digests agree; where one of them kept names only, the names
    // of their first pilots agree.
    bool sameCareer(const CareerIdentity& other) const;
    // The number of squadrons it was made with; 0 for no career, or where
    // only names were kept.
    std::size_t getSquadrons() const { return squadrons; }

private:
    std::size_t squadrons = 0;
    std::string digest;
    std::vector<std::string> firstNames;
};

#include "render/DeflateRun.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "render/DeflateCode.h"

namespace zel {

namespace {

using Entry = DeflateCode::Entry;
using Lane = DeflateRun::Lane;
using Stop = DeflateRun::Stop;
using Bounds = DeflateRun::Bounds;

// Once this many bytes are inflated no copy reaches before the first (the
// farthest distance is 32768), so a copy's distance needs no look but for
// codes 30 and 31.
const std::uint64_t farthest = 32768;
// How far a lane goes ahead: too near and meeting it costs more than it
// saves, too far and it has walked into the next block.
const std::size_t leastAhead = 1024;
const std::size_t mostAhead = 8192;
// Lanes of a phase through blocks of plain entries.
const int plainLanes = 4;
// The codes a lane ahead notes where it starts them, one at a time.
const int noted = 64;

enum class Step { on, stop };

struct Walked {
    Step step;
    Stop stop;
};

const Walked on{Step::on, Stop::bounds};

Walked stopped(Stop stop)
{
    return {Step::stop, stop};
}

// Every step below is inlined into the loops of a lane held in locals, so
// that its bits stay in registers, never written back between table loads.
[[gnu::always_inline]] inline void refill(Lane& lane)
{
    std::uint64_t word;
    std::memcpy(&word, lane.at, sizeof word);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    word = __builtin_bswap64(word);
#endif
    lane.bits |= word << lane.held;
    lane.at += (63 - lane.held) >> 3;
    lane.held |= 56;
}

[[gnu::always_inline]] inline void consume(Lane& lane, unsigned bits)
{
    lane.bits >>= bits;
    lane.held -= bits;
}

// Where the lane's next code starts, in bits of the address space: lanes
// over the same bytes compare.
[[gnu::always_inline]] inline std::uint64_t startOf(const Lane& lane)
{
    return 8 * static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(lane.at)) - lane.held;
}

struct Tables {
    const DeflateCode& lengths;
    const DeflateCode& distances;
    std::uint64_t shown;
};

// A copy or the block's end, from the entry of its length code (with 48
// bits in hand at least), or a literal the table's bits did not hold.
// `far`: past the farthest distance. Unchecked, for a lane ahead: it stops
// before any code whose outcome hangs on what came before it, reading it not.
template <bool far, bool checked>
[[gnu::always_inline]] inline Walked copyOrEnd(Lane& lane, Entry found, const Tables& tables, unsigned& copied)
{
    if (far && (found & DeflateCode::more) == 0) {
        lane.inflated += DeflateCode::valueOf(found, lane.bits);
        consume(lane, DeflateCode::spanOf(found));
        return on;
    }
    if (found == DeflateCode::unresolved) {
        found = tables.lengths.slowly(lane.bits);
        if (found == 0)
            return stopped(Stop::badCode);
        if (DeflateCode::isLiteral(found)) {
            consume(lane, DeflateCode::spanOf(found));
            ++lane.inflated;
            return on;
        }
    }
    found = DeflateCode::firstOf(found);
    if (DeflateCode::endsBlock(found)) {
        if (checked)
            consume(lane, DeflateCode::spanOf(found));
        return stopped(Stop::blockEnd);
    }
    const unsigned length = DeflateCode::valueOf(found, lane.bits);
    const Lane before = lane;
    consume(lane, DeflateCode::spanOf(found));
    Entry away = tables.distances.fast[lane.bits & tables.distances.fastMask];
    if (away == DeflateCode::unresolved) {
        away = tables.distances.slowly(lane.bits);
        if (away == 0) {
            if (!checked)
                lane = before;
            return stopped(Stop::badCode);
        }
    }
    if (far && (away & DeflateCode::fromNothing) == 0) {
        consume(lane, DeflateCode::spanOf(away));
        lane.inflated += length;
        return on;
    }
    if (!checked) {
        lane = before;
        return stopped(Stop::fromNothing);
    }
    const unsigned distance = DeflateCode::valueOf(away, lane.bits);
    consume(lane, DeflateCode::spanOf(away));
    if (lane.inflated < distance)
        return stopped(Stop::badDistance);
    if (distance == 0 && length != 0 && lane.inflated < tables.shown) {
        copied = length;
        return stopped(Stop::fromNothing);
    }
    lane.inflated += length;
    return on;
}

// Where copies are read about as often as literals, past the farthest
// distance: two entries after a refill that need no more than themselves
// (literals, or copies joined to their distances, each of up to 25 bits),
// taken alike without a guess to miss. Else up to three entries of
// literals. Then a copy's codes and extra bits after a refill (48 bits at
// most).
template <bool far, bool mixed, bool checked>
[[gnu::always_inline]] inline Walked step(Lane& lane, const Tables& tables, unsigned& copied)
{
    const Entry* const table = tables.lengths.fast;
    const std::uint64_t mask = tables.lengths.fastMask;
    refill(lane);
    Entry found = table[lane.bits & mask];
    if (far && mixed) {
        if ((found & DeflateCode::more) == 0) {
            lane.inflated += DeflateCode::literalsIn(found) + DeflateCode::valueOf(found, lane.bits);
            consume(lane, DeflateCode::spanOf(found));
            found = table[lane.bits & mask];
            if ((found & DeflateCode::more) == 0) {
                lane.inflated += DeflateCode::literalsIn(found) + DeflateCode::valueOf(found, lane.bits);
                consume(lane, DeflateCode::spanOf(found));
                return on;
            }
            refill(lane);
        }
    } else if (DeflateCode::isLiteral(found)) {
        consume(lane, DeflateCode::spanOf(found));
        lane.inflated += DeflateCode::literalsIn(found);
        found = table[lane.bits & mask];
        if (DeflateCode::isLiteral(found)) {
            consume(lane, DeflateCode::spanOf(found));
            lane.inflated += DeflateCode::literalsIn(found);
            found = table[lane.bits & mask];
            if (DeflateCode::isLiteral(found)) {
                consume(lane, DeflateCode::spanOf(found));
                lane.inflated += DeflateCode::literalsIn(found);
                return on;
            }
        }
        refill(lane);
    }
    return copyOrEnd<far, checked>(lane, found, tables, copied);
}

// One code, never two literals in one: every code's start is seen.
template <bool checked>
[[gnu::always_inline]] inline Walked stepOne(Lane& lane, const Tables& tables, unsigned& copied)
{
    refill(lane);
    const Entry found = DeflateCode::firstOf(tables.lengths.fast[lane.bits & tables.lengths.fastMask]);
    if (DeflateCode::isLiteral(found)) {
        consume(lane, DeflateCode::spanOf(found));
        ++lane.inflated;
        return on;
    }
    return copyOrEnd<true, checked>(lane, found, tables, copied);
}

[[gnu::always_inline]] inline bool roomy(const Lane& lane, const Bounds& bounds)
{
    return lane.at < bounds.roomyEnd && lane.inflated < bounds.inflatedUpTo;
}

template <bool far, bool mixed>
Walked alone(Lane& held, const Tables& tables, const Bounds& bounds, unsigned& copied)
{
    Lane lane = held;
    Walked walked = on;
    while (roomy(lane, bounds) && (far || lane.inflated < farthest)) {
        walked = step<far, mixed, true>(lane, tables, copied);
        if (walked.step == Step::stop)
            break;
    }
    held = lane;
    return walked;
}

// The codes a lane ahead starts at first, and the bytes it had inflated there.
struct Notes {
    int count = 0;
    std::uint64_t starts[noted];
    std::uint64_t inflated[noted];
};

// A lane ahead from `at`, noting its first codes one at a time; whether it
// goes on.
[[gnu::always_inline]] inline bool startAhead(Lane& ahead, Notes& notes, const unsigned char* at,
                                             const Tables& tables, const Bounds& bounds, unsigned& copied)
{
    ahead = Lane{at, 0, 0, 0};
    notes.count = 0;
    bool going = true;
    while (notes.count < noted && going) {
        notes.starts[notes.count] = startOf(ahead);
        notes.inflated[notes.count] = ahead.inflated;
        ++notes.count;
        going = ahead.at < bounds.roomyEnd && stepOne<false>(ahead, tables, copied).step == Step::on;
    }
    return going;
}

// `lane` walks a code at a time until it starts one that `next` noted, and
// takes the way `next` went on from there, with the bytes inflated on the
// way; where it starts none it stays. Unchecked for a lane ahead.
template <bool checked>
[[gnu::always_inline]] inline Walked meet(Lane& lane, const Lane& next, const Notes& notes, const Tables& tables,
                                          const Bounds& bounds, unsigned& copied)
{
    for (int i = 0;;) {
        const std::uint64_t start = startOf(lane);
        while (i < notes.count && notes.starts[i] < start)
            ++i;
        if (i == notes.count)
            return on;
        if (notes.starts[i] == start) {
            const std::uint64_t inflated = lane.inflated + (next.inflated - notes.inflated[i]);
            // Past what the decoder may inflate, some copy on the way may
            // have failed: the first lane walks that way itself.
            if (!checked || inflated < bounds.inflatedUpTo) {
                lane = next;
                lane.inflated = inflated;
            }
            return on;
        }
        if (!roomy(lane, bounds))
            return stopped(Stop::bounds);
        const Walked walked = stepOne<checked>(lane, tables, copied);
        if (walked.step == Step::stop)
            return walked;
    }
}

// With a lane ahead, phase by phase: the lane ahead notes its first codes,
// both lanes walk until the first reaches where the other started, then
// the first walks a code at a time until it starts one the other noted,
// and takes the other's place. Where it starts none, it goes on alone.
template <bool mixed>
[[gnu::always_inline]] inline Stop lanesOn(Lane& lane, const Tables& tables, const Bounds& bounds, unsigned& copied)
{
    const unsigned char* const from = lane.at;
    for (;;) {
        if (!roomy(lane, bounds))
            return Stop::bounds;
        std::size_t gap = static_cast<std::size_t>(bounds.roomyEnd - lane.at) / 2;
        if (bounds.expected != 0) {
            const std::size_t walked = static_cast<std::size_t>(lane.at - from);
            const std::size_t left = bounds.expected > walked ? bounds.expected - walked : 0;
            gap = gap < left / 2 ? gap : left / 2;
        }
        gap = gap < mostAhead ? gap : mostAhead;
        if (gap < leastAhead) {
            const Walked walked = alone<true, mixed>(lane, tables, bounds, copied);
            return walked.step == Step::stop ? walked.stop : Stop::bounds;
        }
        Lane ahead;
        Notes notes;
        bool aheadOn = startAhead(ahead, notes, lane.at + gap, tables, bounds, copied);
        const std::uint64_t meeting = notes.starts[0];
        while (startOf(lane) < meeting) {
            if (lane.inflated >= bounds.inflatedUpTo)
                return Stop::bounds;
            const Walked walked = step<true, mixed, true>(lane, tables, copied);
            if (walked.step == Step::stop)
                return walked.stop;
            if (aheadOn)
                aheadOn =
                    ahead.at < bounds.roomyEnd && step<true, mixed, false>(ahead, tables, copied).step == Step::on;
        }
        const Walked met = meet<true>(lane, ahead, notes, tables, bounds, copied);
        if (met.step == Step::stop)
            return met.stop;
    }
}

template <bool mixed> Stop withLaneAhead(Lane& held, const Tables& tables, const Bounds& bounds, unsigned& copied)
{
    Lane lane = held;
    const Stop stop = lanesOn<mixed>(lane, tables, bounds, copied);
    held = lane;
    return stop;
}

// Four lanes, for blocks whose entries are nearly all plain (literals and
// copies joined to their distances): three lanes ahead, each lane held as
// the sum of the entries it took, the plain table's entries read without a
// test of their kind.

// A lane's place in bits from `base`, and the lane at a place: the bits it
// holds are those of the bytes before its next load, all from `base` on.
[[gnu::always_inline]] inline std::uint64_t placeOf(const Lane& lane, const unsigned char* base)
{
    return 8 * static_cast<std::uint64_t>(lane.at - base) - lane.held;
}

[[gnu::always_inline]] inline Lane laneAt(const unsigned char* base, std::uint64_t place, std::uint64_t inflated)
{
    const unsigned char* const at = base + (place >> 3) + 1;
    return Lane{at, static_cast<std::uint64_t>(at[-1] >> (place & 7)), 8 - static_cast<unsigned>(place & 7),
                inflated};
}

// An entry the plain table does not give, read as the other steps read it.
template <bool checked> [[gnu::noinline]] Walked unplain(Lane& lane, const Tables& tables, unsigned& copied)
{
    refill(lane);
    return copyOrEnd<true, checked>(lane, tables.lengths.fast[lane.bits & tables.lengths.fastMask], tables, copied);
}

const std::uint64_t plainMask = (std::uint64_t(1) << DeflateCode::blockFastBits) - 1;
const int entriesPerRound = 4;
// Rounds of one call: their bits stay below 2^20 (at most 128 a round), as
// a sum of plain entries needs.
const std::size_t mostRounds = 4096;

// Where a lane stood when the plain rounds began; in them it is held as the
// sum of the plain entries it took since (`taken`, of the bits and bytes of
// any entry read aside too).
struct PlainLane {
    std::uint64_t place;
    std::uint64_t inflated;
};

[[gnu::always_inline]] inline PlainLane plainLane(const Lane& lane, const unsigned char* base)
{
    return {placeOf(lane, base), lane.inflated};
}

[[gnu::always_inline]] inline Lane laneOf(const PlainLane& lane, std::uint64_t taken, const unsigned char* base)
{
    return laneAt(base, lane.place + DeflateCode::plainSpanOf(taken), lane.inflated + DeflateCode::plainBytesOf(taken));
}

// The entries of a lane from one load at its place: two, and two more while
// the bits loaded still hold another plain entry (of up to 25 bits); an
// entry that is not plain is read aside, and ends the load. False where the
// lane stops, in `read`.
template <bool checked>
[[gnu::always_inline]] inline bool plainPair(std::uint64_t& taken, const PlainLane& lane, const unsigned char* base,
                                             const Tables& tables, unsigned& copied, Walked& read)
{
    const std::uint64_t place = lane.place + DeflateCode::plainSpanOf(taken);
    std::uint64_t bits;
    std::memcpy(&bits, base + (place >> 3), sizeof bits);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    bits = __builtin_bswap64(bits);
#endif
    bits >>= place & 7;
    const std::uint64_t loaded = taken;
    for (int e = 0; e < entriesPerRound; ++e) {
        if (e >= 2 && DeflateCode::plainSpanOf(taken - loaded) > 57 - 25)
            break;
        const std::uint32_t found = tables.lengths.plain[bits & plainMask];
        if (__builtin_expect(found == 0, 0)) {
            Lane aside = laneOf(lane, taken, base);
            read = unplain<checked>(aside, tables, copied);
            taken = DeflateCode::plainEntry(placeOf(aside, base) - lane.place, aside.inflated - lane.inflated);
            return read.step == Step::on;
        }
        taken += found;
        bits >>= found & 63;
    }
    return true;
}

// Up to `rounds` rounds of plainPair for each lane: the first lane checked,
// the others ahead. Where a lane stops the rounds end: the first's stop is
// returned, a lane ahead is no longer `going`.
template <int lanes, std::size_t... each>
[[gnu::noinline]] Walked plainRounds(Lane (&held)[lanes], bool (&going)[lanes], const unsigned char* base,
                                     const Tables& tables, std::size_t rounds, unsigned& copied,
                                     std::index_sequence<each...>)
{
    const PlainLane from[lanes] = {plainLane(held[each], base)...};
    std::uint64_t taken[lanes] = {};
    Walked walked = on;
    Walked read = on;
    int stop = -1;
    for (rounds = std::min(rounds, mostRounds); rounds != 0 && stop < 0; --rounds)
        (void) ((plainPair<each == 0>(taken[each], from[each], base, tables, copied, each == 0 ? walked : read) ||
                 (stop = each, false)) &&
                ...);
    if (stop > 0)
        going[stop] = false;
    ((held[each] = laneOf(from[each], taken[each], base)), ...);
    return walked;
}

// Rounds that take no lane's next code past `to`, in bits of the address
// space: a round takes at most 57 bits, or 32 and a copy's 48.
[[gnu::always_inline]] inline std::size_t roundsWithin(std::uint64_t from, std::uint64_t to)
{
    return from < to ? static_cast<std::size_t>((to - from) / 128) : 0;
}

// One phase: the lanes ahead start `gap` apart; all walk until each
// reaches where the next started (the last as far as the room lets it);
// each meets the next, from the last. `base`: the bytes from which the
// first lane's bits were loaded, at least 8 before it, as the plain rounds
// need.
template <int lanes>
Walked phase(Lane& first, std::size_t gap, const unsigned char* base, const Tables& tables, const Bounds& bounds,
             unsigned& copied, bool& met)
{
    Lane lane[lanes];
    Notes notes[lanes];
    bool going[lanes];
    std::uint64_t starts[lanes + 1];
    lane[0] = first;
    going[0] = true;
    for (int i = 1; i < lanes; ++i) {
        going[i] = startAhead(lane[i], notes[i], first.at + i * gap, tables, bounds, copied);
        starts[i] = notes[i].starts[0];
    }
    starts[lanes] = UINT64_MAX;
    const Walked walked = [&]() -> Walked {
        const std::uint64_t roomyEnd =
            8 * static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(bounds.roomyEnd));
        while (startOf(lane[0]) < starts[1]) {
            if (lane[0].inflated >= bounds.inflatedUpTo)
                return stopped(Stop::bounds);
            bool all = lane[0].at >= base + 8;
            for (int i = 1; i < lanes; ++i)
                all = all && going[i];
            if (all) {
                // The bytes a lane has loaded lie less than 8 past its next code.
                std::size_t rounds = roundsWithin(startOf(lane[lanes - 1]) + 64, roomyEnd);
                for (int i = 0; i + 1 < lanes; ++i)
                    rounds = std::min(rounds, roundsWithin(startOf(lane[i]), starts[i + 1]));
                rounds = std::min<std::size_t>(rounds,
                                               (bounds.inflatedUpTo - lane[0].inflated) / (entriesPerRound * 258));
                if (rounds > 8) {
                    const Walked walked = plainRounds<lanes>(lane, going, base, tables, rounds, copied,
                                                             std::make_index_sequence<lanes>());
                    if (walked.step == Step::stop)
                        return walked;
                    continue;
                }
            }
            const Walked walked = step<true, false, true>(lane[0], tables, copied);
            if (walked.step == Step::stop)
                return walked;
            for (int i = 1; i < lanes; ++i)
                if (going[i] && startOf(lane[i]) < starts[i + 1])
                    going[i] = lane[i].at < bounds.roomyEnd &&
                               step<true, false, false>(lane[i], tables, copied).step == Step::on;
        }
        for (int i = lanes - 2; i >= 1; --i) {
            while (going[i] && startOf(lane[i]) < starts[i + 1])
                going[i] = lane[i].at < bounds.roomyEnd &&
                           step<true, false, false>(lane[i], tables, copied).step == Step::on;
            if (going[i])
                meet<false>(lane[i], lane[i + 1], notes[i + 1], tables, bounds, copied);
        }
        const Walked walked = meet<true>(lane[0], lane[1], notes[1], tables, bounds, copied);
        met = startOf(lane[0]) == startOf(lane[1]);
        return walked;
    }();
    first = lane[0];
    return walked;
}

// Phases of four lanes while the block is long enough, then of two. Where
// the first lane meets none of the others, their walk was lost (codes that
// read alike from any bit can keep lanes ahead off the codes' starts, three
// lanes' walk lost in every phase): the rest of the block is walked by one
// lane. (The fixed codes, whose lanes ahead miss more often, take two lanes.)
Stop withPlainLanes(Lane& held, const Tables& tables, const Bounds& bounds, unsigned& copied)
{
    Lane lane = held;
    const unsigned char* const from = lane.at;
    Bounds left = bounds;
    Stop stop = Stop::bounds;
    for (;;) {
        if (!roomy(lane, bounds))
            break;
        std::size_t span = static_cast<std::size_t>(bounds.roomyEnd - lane.at);
        if (bounds.expected != 0) {
            const std::size_t walked = static_cast<std::size_t>(lane.at - from);
            left.expected = bounds.expected > walked ? bounds.expected - walked : 1;
            span = std::min(span, left.expected);
        }
        if (span / plainLanes < leastAhead) {
            stop = lanesOn<false>(lane, tables, left, copied);
            break;
        }
        bool met = false;
        Walked walked =
            phase<plainLanes>(lane, std::min(span / plainLanes, mostAhead), from, tables, bounds, copied, met);
        if (walked.step == Step::on && !met)
            walked = alone<true, false>(lane, tables, bounds, copied);
        if (walked.step == Step::stop) {
            stop = walked.stop;
            break;
        }
    }
    held = lane;
    return stop;
}

} // namespace

DeflateRun::Stop DeflateRun::run(Lane& lane, const DeflateCode& lengths, const DeflateCode& distances,
                                 const Bounds& bounds, bool ahead, unsigned& copied)
{
    const Tables tables{lengths, distances, bounds.shown};
    Walked walked = alone<false, false>(lane, tables, bounds, copied);
    if (walked.step == Step::stop)
        return walked.stop;
    if (!roomy(lane, bounds))
        return Stop::bounds;
    const bool mixed = !lengths.mostlyLiterals();
    if (ahead && !mixed && lengths.hasPlain())
        return withPlainLanes(lane, tables, bounds, copied);
    if (ahead)
        return mixed ? withLaneAhead<true>(lane, tables, bounds, copied)
                     : withLaneAhead<false>(lane, tables, bounds, copied);
    walked = mixed ? alone<true, true>(lane, tables, bounds, copied) : alone<true, false>(lane, tables, bounds, copied);
    return walked.step == Step::stop ? walked.stop : Stop::bounds;
}

} // namespace zel

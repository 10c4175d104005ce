#include "foundation/Random.h"

#include <atomic>
#include <cassert>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <exception>
#include <random>

#include "foundation/TickSource.h"

namespace zel {
namespace {

constexpr std::uint32_t stateSize = 624;
constexpr std::uint32_t middleDistance = 397;
constexpr std::uint32_t matrixA = 0x9908b0dfu;
constexpr std::uint32_t upperMask = 0x80000000u;
constexpr std::uint32_t lowerMask = 0x7fffffffu;

// The clock's nanoseconds and where the system placed this program and its
// stack (which differ between starts where addresses are randomised), folded
// into 32 bits, every digit reaching every bit.
std::uint32_t startDigits()
{
    const int onTheStack = 0;
    std::uint64_t x = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) ^
                      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    x ^= static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&startDigits)) * 0x9e3779b97f4a7c15ull;
    x ^= static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&onTheStack)) << 17;
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdull;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ull;
    x ^= x >> 33;
    return static_cast<std::uint32_t>(x);
}

// Not 0 nor any fixed number: the tick count is much the same in every start
// (a start makes its generators in its first hundred milliseconds), so with a
// fixed first value two starts drew alike whenever their ticks met, and a
// new career was born as another start's. The system's source where it
// answers, the clock and the addresses always, so a failing source still
// leaves starts apart.
std::uint32_t firstMixingValue()
{
    const std::uint64_t value = Random::freshValue();
    return static_cast<std::uint32_t>(value ^ (value >> 32));
}

// Added to the tick count of every time seeding, so generators made in the
// same millisecond still differ. A function-local static, because a generator
// may be built by another file's static initialiser.
std::uint32_t& mixingValue()
{
    static std::uint32_t value = firstMixingValue();
    return value;
}

} // namespace

// std::random_device throws where the system gives it no source (no random
// instruction, no getrandom, no /dev/urandom in a confined process): every
// caller that asks it goes through here.
std::uint64_t Random::freshValue()
{
    static std::atomic<std::uint64_t> calls{0};
    std::uint64_t value = (static_cast<std::uint64_t>(startDigits()) << 32) ^ (++calls * 0x9e3779b97f4a7c15ull);
    value ^= value >> 31;
    value *= 0xbf58476d1ce4e5b9ull;
    value ^= value >> 29;
    try {
        std::random_device source;
        value ^= (static_cast<std::uint64_t>(source()) << 32) ^ source();
    } catch (const std::exception&) {
    }
    return value;
}

namespace {

inline std::uint32_t twist(std::uint32_t current, std::uint32_t following, std::uint32_t distant)
{
    std::uint32_t y = (current & upperMask) | (following & lowerMask);
    return distant ^ (y >> 1) ^ ((y & 1u) ? matrixA : 0u);
}

// The next 624 outputs, tempered into `tempered`. Both loops vectorise; the
// war's battles spend a good part of their time here.
inline __attribute__((always_inline)) void twistAndTemper(std::uint32_t* state, std::uint32_t* tempered)
{
    // Split at the wrap points so the hot loops need no modulo.
    std::uint32_t k = 0;
    for (; k < stateSize - middleDistance; ++k)
        state[k] = twist(state[k], state[k + 1], state[k + middleDistance]);
    for (; k < stateSize - 1; ++k)
        state[k] = twist(state[k], state[k + 1], state[k + middleDistance - stateSize]);
    state[stateSize - 1] = twist(state[stateSize - 1], state[0], state[middleDistance - 1]);

    for (k = 0; k < stateSize; ++k) {
        std::uint32_t y = state[k];
        y ^= y >> 11;
        y ^= (y << 7) & 0x9d2c5680u;
        y ^= (y << 15) & 0xefc60000u;
        y ^= y >> 18;
        tempered[k] = y;
    }
}

void nextBlock(std::uint32_t* state, std::uint32_t* tempered)
{
    twistAndTemper(state, tempered);
}

#if defined(__x86_64__) && (defined(__clang__) || defined(__GNUC__))
// The same integer steps eight words at a time where the processor has them.
__attribute__((target("avx2"))) void nextBlockWide(std::uint32_t* state, std::uint32_t* tempered)
{
    twistAndTemper(state, tempered);
}

using BlockFunction = void (*)(std::uint32_t*, std::uint32_t*);

BlockFunction chooseBlockFunction()
{
    // Generators are made by static initialisers, maybe before the run-time
    // has looked at the processor.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? nextBlockWide : nextBlock;
}
#endif

} // namespace

Random::Random()
    : Random(0u)
{
}

Random::Random(unsigned int seedValue)
    : index(0), end(0)
{
    // Time seeding draws the next mixing value from this generator before the
    // seed is applied; give that draw a defined state derived from the current
    // mixing value instead of reading uninitialised words.
    if (seedValue == 0)
        initState(mixingValue());
    seed(seedValue);
}

Random::~Random() = default;

void Random::seed(std::uint32_t seedValue)
{
    if (seedValue == 0) {
        std::uint32_t& mix = mixingValue();
        seedValue = TickSource::get() + mix;
        mix = next();
    }
    initState(seedValue);
}

void Random::initState(std::uint32_t seedValue)
{
    state[0] = seedValue;
    for (std::uint32_t i = 1; i < stateSize; ++i)
        state[i] = 1812433253u * (state[i - 1] ^ (state[i - 1] >> 30)) + i;
    index = 0;
    end = 0;
}

void Random::refill(std::uint32_t count)
{
    assert(count <= lookahead);
    (void)count;
    const std::uint32_t pending = end - index;
    std::memmove(output, output + index, pending * sizeof output[0]);

#if defined(__x86_64__) && (defined(__clang__) || defined(__GNUC__))
    static const BlockFunction block = chooseBlockFunction();
    block(state, output + pending);
#else
    nextBlock(state, output + pending);
#endif
    index = 0;
    end = pending + stateSize;
}

int Random::getInt(int low, int high)
{
    if (low > high) {
        int swap = low;
        low = high;
        high = swap;
    }
    std::uint32_t count = static_cast<std::uint32_t>(high) - static_cast<std::uint32_t>(low) + 1u;
    std::uint32_t output = next();
    // A range over all 2^32 values wraps the count to 0: every output is in range.
    std::uint32_t offset = count == 0 ? output : output % count;
    return static_cast<int>(static_cast<std::uint32_t>(low) + offset);
}

bool Random::getBool()
{
    return getInt(0, 1) == 1;
}

float Random::getFloat(float low, float high)
{
    double unit = static_cast<double>(next()) * (1.0 / 4294967296.0);
    double lowD = low;
    return static_cast<float>(lowD + unit * (static_cast<double>(high) - lowD));
}

double Random::getDouble(double low, double high)
{
    const double toClosedUnit = 1.0 / 4294967295.0;
    return low + (static_cast<double>(next()) * toClosedUnit) * (high - low);
}

unsigned int Random::getUInt(unsigned int low, unsigned int high)
{
    std::uint32_t count = high - low + 1u;
    std::uint32_t output = next();
    std::uint32_t offset = count == 0 ? output : output % count;
    return low + offset;
}

double Random::getUnit()
{
    return static_cast<double>(next()) * (1.0 / 4294967296.0);
}

} // namespace zel

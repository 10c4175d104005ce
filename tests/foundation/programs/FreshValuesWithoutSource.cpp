// Prints two fresh values and a time-seeded draw on a system whose random
// source answers nothing: std::random_device then throws, as libstdc++ does
// where it finds no random instruction, no getrandom and no /dev/urandom.
#include <cstdio>
#include <random>
#include <stdexcept>
#include <string>

#include "foundation/Random.h"

namespace std {
void random_device::_M_init(const std::string&)
{
    throw std::runtime_error("random_device: no source");
}
unsigned int random_device::_M_getval()
{
    throw std::runtime_error("random_device: no source");
}
void random_device::_M_fini() {}
} // namespace std

int main()
{
    const unsigned long long first = zel::Random::freshValue();
    const unsigned long long second = zel::Random::freshValue();
    zel::Random timeSeeded;
    std::printf("%llx %llx %u\n", first, second, timeSeeded.next());
    return 0;
}

#pragma once

#include <cstdint>

// The simulator's country codes that a career knows, and where the codes
// divide into sides. The lines differ on purpose: a fight, the war's base
// moves and the combat report put every code above 199 with the Central
// Powers; the aircraft tables, the name lists and a new squadron's base give
// Entente types, names and towns to every code up to 499; a flight's German
// squadron needs a code of 500 or more. No service has a code from 200 to 499.
class Country {
public:
    static constexpr std::uint16_t french = 101;
    static constexpr std::uint16_t british = 102;
    static constexpr std::uint16_t american = 103;
    static constexpr std::uint16_t german = 501;

    // The services a career can be made for, in the order the new-career
    // screen numbers them; the generated squadrons take turns in this order.
    static constexpr std::uint16_t services[3] = {french, british, german};

    static constexpr bool isKnown(int country)
    {
        return country == french || country == british || country == american || country == german;
    }

    // The sides of a fight: 199 and below, and everything above.
    static constexpr bool isEntente(int country) { return country <= 199; }
    static constexpr bool isCentralPowers(int country) { return !isEntente(country); }

    // 500 and above.
    static constexpr bool isGerman(int country) { return country >= 500; }
    // 499 and below: Entente aircraft, names and base towns.
    static constexpr bool isBelowGerman(int country) { return !isGerman(country); }
};

#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "foundation/String.h"

namespace zel {

// A named virtual-currency account: items of a kind (0 spent, 1 earned, 2 and
// 3 neither) whose values are integer fields of the sync handler, so they
// live in the preference store and travel with every sync. Accounts are found
// by name; an account owns only its item list.
//
// Arithmetic is 64-bit and saturates at the 32-bit range.
class VirtualCurrency {
public:
    struct Item {
        std::int32_t kind = 0;
        String identifier;
        String fieldId;
        std::int32_t writeFactor = 1;
        std::int32_t readFactor = 1;
        std::int32_t sign = 0;
    };

    explicit VirtualCurrency(const String& name);
    virtual ~VirtualCurrency();

    VirtualCurrency(const VirtualCurrency&) = delete;
    VirtualCurrency& operator=(const VirtualCurrency&) = delete;

    static VirtualCurrency* getInstance(const String& name);
    const String& getName() const { return name; }
    // "O", "I", "U", "A" for kinds 0 to 3, "" for any other.
    static String kindLetter(std::int32_t kind);

    // A pair registered before (by any user of the sync handler) is left alone.
    void registerItem(const String& identifier, std::int32_t kind, std::int32_t writeFactor,
                      std::int32_t readFactor);
    // Valid until the next registration.
    Item* findItem(String identifier, std::int32_t kind);
    std::int32_t getWriteFactor(const String& identifier, std::int32_t kind);
    std::int32_t getItemAmount(const Item* item);
    // 0 without a word for a pair not registered.
    std::int32_t lookupAmount(const String& identifier, std::int32_t kind);
    std::int32_t getAmount(const String& identifier, std::int32_t kind);
    std::int32_t getBalance(const String& identifier);
    std::int32_t getTotalBalance();
    void addAmount(const String& identifier, std::int32_t kind, std::int32_t count);
    void setAmount(const String& identifier, std::int32_t kind, std::int32_t count);

    static std::int32_t saturate(std::int64_t value);

private:
    Item* findOrWarn(const String& identifier, std::int32_t kind);

    String name;
    String prefix;
    std::vector<Item> items;
    std::map<String, int> index;
};

} // namespace zel

/*
 * Keeps named accounts of earned and spent amounts as fields of the sync handler. Registration
 * ties an identifier and kind to a field and records its factors; after that, reads and writes
 * find the item through the index and go to the handler for the stored number. An item holds no
 * amount itself, so accounts have nothing to flush. Writes multiply by the write factor and reads
 * by the read factor: with factors 2 and 5, setting 3 stores 6 and reads back 30.
 */
#include "online/VirtualCurrency.h"

#include <limits>

#include "foundation/Log.h"
#include "online/SyncHandler.h"

namespace zel {

namespace {

std::map<String, VirtualCurrency*>& instances()
{
    // Built on the first call, so an account constructed during static initialisation already
    // finds the table ready.
    static std::map<String, VirtualCurrency*> table;
    return table;
}

void warnMissing(const String& identifier)
{
    Log::log("VirtualCurrency", String("Identifier ") + identifier + " not found in map", 3);
}

} // namespace

VirtualCurrency::VirtualCurrency(const String& accountName)
    : name(accountName), prefix(String("vc_") + accountName + "_")
{
    // A later account of the same name takes over the entry.
    instances()[name] = this;
}

VirtualCurrency::~VirtualCurrency()
{
    // A newer account of the same name keeps its entry.
    const auto found = instances().find(name);
    // The entry stays with a null pointer, so getInstance answers null for a deleted account as
    // for an unknown name.
    if (found != instances().end() && found->second == this)
        found->second = nullptr;
}

VirtualCurrency* VirtualCurrency::getInstance(const String& accountName)
{
    const auto found = instances().find(accountName);
    return found == instances().end() ? nullptr : found->second;
}

String VirtualCurrency::kindLetter(std::int32_t kind)
{
    static const char* const letters[] = {"O", "I", "U", "A"};
    return String(kind >= 0 && kind <= 3 ? letters[kind] : "");
}

std::int32_t VirtualCurrency::saturate(std::int64_t value)
{
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

void VirtualCurrency::registerItem(const String& identifier, std::int32_t kind, std::int32_t writeFactor,
                                   std::int32_t readFactor)
{
    // Account "gold", kind 1 and identifier "coins" give "vc_gold_I__coins".
    const String fieldId = prefix + kindLetter(kind) + "__" + identifier;
    if (!SyncHandler::registerField(fieldId, 2, 1))
        return;
    Item item;
    item.kind = kind;
    item.identifier = identifier;
    item.fieldId = fieldId;
    item.writeFactor = writeFactor;
    item.readFactor = readFactor;
    // Earned items add to the total balance, spent ones subtract, and other kinds carry 0.
    item.sign = kind == 1 ? 1 : (kind == 0 ? -1 : 0);
    items.push_back(item);
    // Positions count from 1, taken after the push, so that 0 can mean "not found"; findItem
    // subtracts the 1 again.
    index[kindLetter(kind) + identifier] = static_cast<int>(items.size());
    Log::log("VirtualCurrency", String("registerItem: ") + fieldId, 5);
}

VirtualCurrency::Item* VirtualCurrency::findItem(String identifier, std::int32_t kind)
{
    const auto found = index.find(kindLetter(kind) + identifier);
    const int position = (found == index.end() ? 0 : found->second) - 1;
    if (position < 0 || position >= static_cast<int>(items.size()))
        return nullptr;
    return &items[static_cast<std::size_t>(position)];
}

VirtualCurrency::Item* VirtualCurrency::findOrWarn(const String& identifier, std::int32_t kind)
{
    Item* item = findItem(identifier, kind);
    if (item == nullptr)
        warnMissing(identifier);
    return item;
}

std::int32_t VirtualCurrency::getWriteFactor(const String& identifier, std::int32_t kind)
{
    const Item* item = findOrWarn(identifier, kind);
    return item ? item->writeFactor : 0;
}

std::int32_t VirtualCurrency::getItemAmount(const Item* item)
{
    if (item == nullptr)
        return 0;
    // Held in 64 bits so that the product with the read factor is formed before it is clamped.
    const std::int64_t stored = SyncHandler::getField(item->fieldId).toInt();
    return saturate(stored * item->readFactor);
}

std::int32_t VirtualCurrency::lookupAmount(const String& identifier, std::int32_t kind)
{
    return getItemAmount(findItem(identifier, kind));
}

std::int32_t VirtualCurrency::getAmount(const String& identifier, std::int32_t kind)
{
    return getItemAmount(findOrWarn(identifier, kind));
}

std::int32_t VirtualCurrency::getBalance(const String& identifier)
{
    // Both kinds are looked up with a warning: an identifier registered only as earned logs one
    // for the spent side, which then counts as 0.
    const std::int64_t earned = getAmount(identifier, 1);
    const std::int64_t spent = getAmount(identifier, 0);
    return saturate(earned - spent);
}

std::int32_t VirtualCurrency::getTotalBalance()
{
    // The amount holds the read factor already: it counts once.
    std::int64_t total = 0;
    // Each amount is clamped on its own, but the sum is clamped only at the end, so the order of
    // the items doesn't matter.
    for (const Item& item : items)
        if (item.kind == 0 || item.kind == 1)
            total += static_cast<std::int64_t>(item.sign) * getItemAmount(&item);
    return saturate(total);
}

void VirtualCurrency::addAmount(const String& identifier, std::int32_t kind, std::int32_t count)
{
    const Item* item = findOrWarn(identifier, kind);
    if (item == nullptr)
        return;
    const std::int64_t stored = SyncHandler::getField(item->fieldId).toInt();
    // Only the count is scaled; the stored number already includes the factor. A negative count
    // lowers it.
    const std::int64_t added = static_cast<std::int64_t>(count) * item->writeFactor;
    SyncHandler::setField(item->fieldId, String(saturate(stored + added)));
}

void VirtualCurrency::setAmount(const String& identifier, std::int32_t kind, std::int32_t count)
{
    const Item* item = findOrWarn(identifier, kind);
    if (item == nullptr)
        return;
    SyncHandler::setField(item->fieldId, String(saturate(static_cast<std::int64_t>(count) * item->writeFactor)));
}

} // namespace zel

/*
 * Answers which plane types a side or nation flies at a date, and turns type identifiers into
 * display names, payload identifiers and sides. Name and side lookups read three parallel vectors
 * that initNameTable fills from the constant table, so it has to run before them; the draws by
 * date read the service rows instead and work without it. A draw for a country picks its side,
 * draws from that side's row for the month, and repeats with a filter for French and American
 * pilots, moving to earlier months when the filter keeps refusing.
 */
#include "career/Aircraft.h"

#include <algorithm>

#include "career/Country.h"

// Built in this order before main, destroyed in reverse after it.
zel::Random Aircraft::random;
// These three vectors share one index and must grow together. Until initNameTable has run they are
// empty: getDisplayName then echoes the identifier and isTypeOfSide answers false for both sides.
std::vector<zel::String> Aircraft::displayNames;
std::vector<zel::String> Aircraft::typeIds;
std::vector<bool> Aircraft::ententeFlags;

namespace {

struct TableEntry {
    const char* typeId;
    const char* displayName;
    bool entente;
};

// The size is written out, so removing a row without lowering it leaves an entry of null pointers
// that initNameTable would pass to String.
const TableEntry table[24] = {
    {"dh2", "Airco DH2", true},
    {"nieuport11", "Nieuport 11", true},
    {"nieuport17", "Nieuport 17", true},
    {"spad7early", "SPAD VII Early", true},
    {"soppup", "Sopwith Pup", true},
    {"soptriplane", "Sopwith Triplane", true},
    {"se5a", "SE5a", true},
    {"spad7", "SPAD VII Late", true},
    {"sopcamel", "Sopwith Camel", true},
    {"spad13", "SPAD XIII", true},
    {"nieuport28", "Nieuport 28", true},
    {"sopdolphin", "Sopwith Dolphin", true},
    {"fokkere3", "Fokker E. III", false},
    {"halberstadtd2", "Halberstadt D. II", false},
    {"albatrosd2", "Albatros D. II", false},
    {"albatrosd2late", "Albatros D. II Late", false},
    {"albatrosd3", "Albatros D. III", false},
    {"albatrosd5", "Albatros D. Va", false},
    {"pfalzd3a", "Pfalz D. IIIa", false},
    {"fokkerdr1", "Fokker Dr. I", false},
    {"fokkerd7", "Fokker D. VII", false},
    {"pfalzd12", "Pfalz D. XII", false},
    {"fokkerd7f", "Fokker D. VIIf", false},
    {"fokkerd8", "Fokker D. VIII", false},
};

// One row of the service tables: the types indexed by the drawn value, so a
// type named for "2-3" appears twice. A row of one type draws nothing.
struct Row {
    int year;  // 1915 stands for 1915 and earlier, 1919 for 1919 and later
    int firstMonth;
    // Both month bounds are inclusive, so a row for one month repeats the same number.
    int lastMonth;
    std::vector<const char*> types;
};

// The rows of a year must cover months 1 to 12 without a gap, because a month that no row covers
// yields an empty type. Repeats act as weights: in June 1917 se5a holds three of the ten places,
// so three of the drawn values 0 to 9 give it.
const std::vector<Row> ententeRows = {
    {1915, 1, 12, {"nieuport11", "dh2"}},
    {1916, 1, 2, {"nieuport11", "dh2"}},
    {1916, 3, 5, {"nieuport11", "dh2", "nieuport17"}},
    {1916, 6, 7, {"dh2", "nieuport17"}},
    {1916, 8, 9, {"nieuport17", "spad7early"}},
    {1916, 10, 11, {"soppup", "spad7early"}},
    {1916, 12, 12, {"soppup", "soptriplane"}},
    {1917, 1, 2, {"soppup", "soptriplane"}},
    {1917, 3, 3, {"soppup", "soptriplane", "se5a", "se5a"}},
    {1917, 4, 5, {"soppup", "soptriplane", "se5a", "se5a", "spad7"}},
    {1917, 6, 7, {"sopcamel", "sopcamel", "spad13", "spad13", "soppup", "soptriplane", "se5a", "se5a", "se5a", "spad7"}},
    {1917, 8, 12, {"nieuport28", "sopcamel", "se5a", "spad13"}},
    {1918, 1, 1, {"nieuport28", "sopcamel", "se5a", "spad13"}},
    {1918, 2, 12, {"nieuport28", "sopcamel", "sopcamel", "spad13", "se5a", "sopdolphin"}},
    {1919, 1, 12, {"nieuport28", "sopcamel", "sopcamel", "spad13", "se5a", "sopdolphin"}},
};

// Same rules as the Entente rows. From October 1917 the drawn values 0 and 1 give pfalzd3a, 2
// gives albatrosd5 and 3 to 9 give fokkerdr1.
const std::vector<Row> germanRows = {
    {1915, 1, 12, {"fokkere3"}},
    {1916, 1, 4, {"fokkere3"}},
    {1916, 5, 6, {"fokkere3", "fokkere3", "halberstadtd2"}},
    {1916, 7, 9, {"fokkere3", "halberstadtd2", "halberstadtd2"}},
    {1916, 10, 10, {"halberstadtd2", "albatrosd2"}},
    {1916, 11, 12, {"albatrosd2"}},
    {1917, 1, 1, {"albatrosd2late", "albatrosd2"}},
    {1917, 2, 2, {"albatrosd2late"}},
    {1917, 3, 3, {"albatrosd2late", "albatrosd3"}},
    {1917, 4, 6, {"albatrosd3"}},
    {1917, 7, 7, {"albatrosd5"}},
    {1917, 8, 8, {"pfalzd3a", "albatrosd5"}},
    {1917, 9, 9, {"pfalzd3a", "albatrosd5", "fokkerdr1"}},
    {1917, 10, 12, {"pfalzd3a", "pfalzd3a", "albatrosd5", "fokkerdr1", "fokkerdr1", "fokkerdr1", "fokkerdr1",
                    "fokkerdr1", "fokkerdr1", "fokkerdr1"}},
    {1918, 1, 4, {"fokkerdr1"}},
    {1918, 5, 6, {"fokkerd7"}},
    {1918, 7, 8, {"fokkerd7", "fokkerd7f", "pfalzd12"}},
    {1918, 9, 12, {"fokkerd8", "fokkerd7f", "pfalzd12"}},
    {1919, 1, 12, {"fokkerd8"}},
};

bool isOneOf(const zel::String& type, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (type == name)
            return true;
    return false;
}

// Names the tries at which the search by country moves one month back: every 25 tries from 800,
// then every 10 from 900 to 950. That makes ten steps, so the search never goes further back than
// ten months.
bool isStepBackTry(int counter)
{
    switch (counter) {
    case 800: case 825: case 850: case 875: case 900: case 910: case 920: case 930: case 940: case 950:
        return true;
    default:
        return false;
    }
}

} // namespace

void Aircraft::initNameTable()
{
    // Clearing first lets a second call rebuild the lists instead of doubling them.
    typeIds.clear();
    displayNames.clear();
    ententeFlags.clear();
    for (const TableEntry& entry : table) {
        typeIds.push_back(zel::String(entry.typeId));
        displayNames.push_back(zel::String(entry.displayName));
        ententeFlags.push_back(entry.entente);
    }
}

zel::String Aircraft::getDisplayName(const zel::String& typeId)
{
    for (std::size_t i = 0; i < typeIds.size() && i < displayNames.size(); ++i)
        if (typeIds[i] == typeId)
            return displayNames[i];
    return typeId;
}

zel::String Aircraft::getPayloadId(const zel::String& typeId)
{
    // Every other identifier, including one that is not listed, gets "0".
    if (isOneOf(typeId, {"sopdolphin", "spad13", "sopcamel", "se5a"}))
        return zel::String("2");
    return zel::String("0");
}

bool Aircraft::isTypeOfSide(const zel::String& typeId, bool entente)
{
    for (std::size_t i = 0; i < typeIds.size() && i < ententeFlags.size(); ++i)
        if (typeIds[i] == typeId)
            return ententeFlags[i] == entente;
    // An unlisted type belongs to neither side, so false does not prove that it flies for the
    // other one.
    return false;
}

zel::String Aircraft::randomTypeForSide(bool entente, int year, int month, int day, zel::Random& draws)
{
    (void)day;

    // Years outside the tables use the nearest end: 1912 reads the 1915 row and 1925 the 1919 row.
    // Both rows span the whole year, so the month makes no difference there.
    const int rowYear = std::min(std::max(year, 1915), 1919);
    // Callers keep the month in 1..12; an outside value takes the nearest row
    // rather than finding none.
    const int rowMonth = std::min(std::max(month, 1), 12);
    for (const Row& row : entente ? ententeRows : germanRows) {
        if (row.year != rowYear || rowMonth < row.firstMonth || rowMonth > row.lastMonth)
            continue;
        if (row.types.size() == 1)
            return zel::String(row.types[0]);
        // Both bounds can be drawn, hence the size less one; passing the size itself would index
        // past the end of the row.
        const int drawn = draws.getInt(0, static_cast<int>(row.types.size()) - 1);
        return zel::String(row.types[static_cast<std::size_t>(drawn)]);
    }
    return zel::String("");
}

zel::String Aircraft::randomTypeForCountry(std::int16_t country, int year, int month, int day,
                                           zel::Random& draws)
{
    // Every country for which isBelowGerman is false draws from the German rows.
    const bool entente = Country::isBelowGerman(country);
    int workingYear = year;
    int workingMonth = month;
    zel::String result;
    // At most 400 tries. The first 200, 600 to 799, stay at the date asked for. A French pilot in
    // March 1917 finds only soppup, soptriplane and se5a there, all refused; the steps at 800,
    // 825, 850 and 875 lead to November 1916, where spad7early is accepted.
    for (int counter = 600; counter <= 999; ++counter) {
        if (isStepBackTry(counter)) {
            --workingMonth;
            if (workingMonth <= 0) {
                --workingYear;
                workingMonth = 12;
            }
        }
        // The last five tries return to the date asked for, so a search that fails everywhere
        // still ends with a type of that date and not of an earlier month.
        if (counter == 995) {
            workingYear = year;
            workingMonth = month;
        }
        // A refused type has still used up a draw wherever the row holds more than one, so the
        // number of draws taken from the generator varies with the date and the country.
        result = randomTypeForSide(entente, workingYear, workingMonth, day, draws);
        if (country == Country::french) {
            // French pilots are filtered by exclusion, American ones by a list of accepted types.
            // A new Entente type is therefore open to the French and closed to the Americans until
            // these lists change.
            if (!isOneOf(result, {"soppup", "soptriplane", "sopcamel", "sopdolphin", "se5a", "dh2", "nieuport28"}))
                return result;
        } else if (country == Country::american) {
            if (isOneOf(result, {"sopcamel", "nieuport28", "spad13"}))
                return result;
        } else {
            return result;
        }
    }
    // Reached when no try passed the filter, as for an American pilot in January 1917, before any
    // accepted type is in service. The last draw is returned although the filter refused it.
    return result;
}

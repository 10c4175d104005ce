#include "career/SquadronSimulator.h"

#include <vector>

#include "career/Database.h"

SquadronSimulator::~SquadronSimulator() = default;

int SquadronSimulator::aiLevel(int skill, int kills, int missions)
{
    struct Row {
        int killDivisor;
        int missionDivisor;
        int threshold;
    };
    static const Row rows[11] = {{3, 15, 7}, {3, 12, 5}, {3, 11, 3}, {3, 10, 2}, {3, 9, 2}, {3, 8, 1},
                                 {3, 7, 1},  {2, 6, 0},  {2, 5, 0},  {1, 5, 0},  {1, 4, 0}};
    const int skillClass = skill < 0 ? 0 : (skill > 10 ? 10 : skill);
    const Row& row = rows[skillClass];
    const int value = kills / row.killDivisor + missions / row.missionDivisor;

    if (value >= 5)
        return 4;
    if (value >= 3)
        return 3;
    if (value == 2)
        return kills >= 1 ? 3 : 2;
    if (kills <= 0)
        return missions > row.threshold ? 2 : 1;
    if (kills == 1)
        return 2;
    return missions > row.threshold ? 3 : 2;
}

float SquadronSimulator::squadronRating(int squadron)
{
    const Database* db = Database::instance;
    if (db == nullptr || squadron < 0 || static_cast<std::size_t>(squadron) >= db->squadrons.size())
        return 0.0f;
    const std::vector<int> roster = db->getSortedRoster(squadron);
    int sum = 0;
    for (std::size_t position = 0; position < roster.size() && position < 5; ++position) {
        const int pilot = roster[position];
        if (pilot >= 0 && static_cast<std::size_t>(pilot) < db->pilots.size())
            sum += db->pilots[static_cast<std::size_t>(pilot)].kills * (5 - static_cast<int>(position));
    }
    // 14, not the 15 the weights add up to: the ratings of every squadron
    // compare the same way, and the invitations are tuned to these numbers.
    return static_cast<float>(sum) / 14.0f;
}

int SquadronSimulator::getSquadronId(int historicalSquadron)
{
    const Database* db = Database::instance;
    if (db == nullptr || historicalSquadron < 0 ||
        static_cast<std::size_t>(historicalSquadron) >= db->historicalSquadrons.size())
        return -1;
    const auto& field = db->historicalSquadrons[static_cast<std::size_t>(historicalSquadron)].idText;
    std::size_t length = 0;
    while (length < sizeof field && field[length] != '\0')
        ++length;
    return zel::String(std::string(field, length)).toInt();
}

zel::String SquadronSimulator::makeSquadronName(int squadronId)
{
    auto in = [squadronId](int base, int first, int last) {
        const long n = static_cast<long>(squadronId) - base;
        return n >= first && n <= last;
    };
    auto n = [squadronId](int base) { return zel::String(squadronId - base); };

    if (in(101000, 1, 227))
        return zel::String("Esc ") + n(101000);
    if (squadronId == 101903)
        return zel::String("3eme Esc Observation");
    if (in(101900, 1, 99))
        return n(101900) + "eme Esc de Chasse";
    if (in(102000, 1, 100))
        return zel::String("No ") + n(102000) + " Squadron RFC";
    if (in(102100, 1, 100))
        return zel::String("No ") + n(102100) + " Squadron AFC";
    if (in(102200, 1, 99))
        return zel::String("No ") + n(102200) + " Squadron RNAS";
    if (in(103000, 1, 999)) {
        const int number = squadronId - 103000;
        const char* suffix = "th";
        if ((number / 10) % 10 != 1) {
            switch (number % 10) {
            case 1: suffix = "st"; break;
            case 2: suffix = "nd"; break;
            case 3: suffix = "rd"; break;
            default: break;
            }
        }
        return zel::String(number) + suffix + " Aero";
    }
    if (in(501000, 1, 100))
        return zel::String("Jasta ") + n(501000);
    if (in(501100, 1, 100))
        return zel::String("Schlasta ") + n(501100);
    if (in(501200, 1, 100))
        return zel::String("FA ") + n(501200);
    if (in(501300, 1, 99))
        return zel::String("Marine-Feldjagdstaffel ") + n(501300);
    if (in(501200, 200, 300))
        return zel::String("FA ") + n(501200);
    if (in(501600, 1, 100))
        return zel::String("SFL ") + n(501600);
    return zel::String("(") + squadronId + ")";
}

bool SquadronSimulator::hasProperName(int squadronId)
{
    const zel::String name = makeSquadronName(squadronId);
    return name.length() >= 2 && name[0] != '(';
}

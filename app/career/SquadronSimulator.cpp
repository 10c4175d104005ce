#include "career/SquadronSimulator.h"

#include <algorithm>
#include <vector>

#include "career/Aircraft.h"
#include "career/Calendar.h"
#include "career/Country.h"
#include "career/Database.h"
#include "career/EventLineWords.h"
#include "career/HistoricalData.h"
#include "career/MissionGenerator.h"
#include "career/MissionSimulator.h"
#include "career/RecordText.h"
#include "foundation/Log.h"
#include "platform/Preferences.h"

zel::Random SquadronSimulator::random;

namespace {

struct Town {
    const char* name;
    float x;
    float y;
    float z;
};

// In the order of the draw that picks them.
const Town ententeWestern[5] = {{"Arras", 213678.73f, 0.0f, 59607.41f},
                                {"Amiens", 165563.03f, 1276.629f, 29702.082f},
                                {"Reims", 94987.945f, 0.0f, 152875.84f},
                                {"Verdun", 85641.22f, 0.0f, 246236.73f},
                                {"Toul", 33006.234f, 0.0f, 288295.9f}};
const Town ententeChannel[3] = {{"Dunkerque", 78614.35f, 1050.249f, 173931.61f},
                                {"Ypres", 60611.08f, 1000.0f, 206677.56f},
                                {"St. Omer", 50427.863f, 1000.0f, 172919.0f}};
const Town germanWestern[4] = {{"Lille", 253890.89f, 0.0f, 78627.336f},
                               {"Cambrai", 200518.5f, 0.0f, 92959.45f},
                               {"Cappy", 170749.75f, 1062.995f, 59543.51f},
                               {"Metz", 85856.48f, 0.0f, 306784.62f}};
const Town germanChannel[3] = {{"Zeebrugge", 106839.086f, 1000.0f, 229430.17f},
                               {"Ostende", 105220.32f, 41.838f, 225402.8f},
                               {"Roulers", 69558.71f, 62.597f, 234522.44f}};

constexpr std::size_t warPilots = 1u << 17;

bool switchedOn(const char* key)
{
    return zel::Preferences::get(zel::String(key), zel::String("1")).toInt() != 0;
}

// Diagnostic lines of the invitations go to the console whatever the log levels say.
void say(const zel::String& line)
{
    zel::Log::say(line.getText());
}

bool validPilot(const Database& db, int pilot)
{
    return pilot >= 0 && static_cast<std::size_t>(pilot) < db.pilots.size();
}

bool validSquadron(const Database& db, int squadron)
{
    return squadron >= 0 && static_cast<std::size_t>(squadron) < db.squadrons.size();
}

} // namespace

SquadronSimulator::~SquadronSimulator() = default;

void SquadronSimulator::simulateSquadrons(const Calendar* latestDay)
{
    Database* db = Database::instance;
    if (db == nullptr)
        return;
    // Every pilot killed is replaced by a new record, some 60,000 by the end of
    // 1918. Letting the vector double copies them all and touches megabytes of
    // fresh pages inside one step, far past a frame; the room is reserved at
    // once instead, address space whose pages are touched only as pilots come.
    if (db->pilots.capacity() < warPilots)
        db->pilots.reserve(warPilots);

    Calendar calendar(db->year, db->month, db->day);
    // The upper bound is drawn before the lower one.
    int upper = 0;
    int lower = 0;
    bool advance = true;
    switch (db->year) {
    case 1915:
        upper = random.getInt(16, 28);
        lower = random.getInt(1, 16);
        break;
    case 1916:
        upper = random.getInt(16, 24);
        lower = random.getInt(1, 16);
        break;
    case 1917:
        upper = random.getInt(16, 22);
        lower = random.getInt(1, 14);
        break;
    case 1918:
        upper = random.getInt(14, 18);
        lower = random.getInt(1, 12);
        break;
    default:
        advance = false;
        break;
    }
    if (advance)
        calendar.addDays(random.getInt(lower, upper));
    if (latestDay != nullptr && calendar.toNumber() > latestDay->toNumber())
        calendar = *latestDay;
    db->year = calendar.getYear();
    db->month = calendar.getMonth();
    db->day = calendar.getDay();

    db->updateActiveSquadrons(db->year, db->month, db->day);

    MissionGenerator* generator = MissionGenerator::instance;
    if (generator != nullptr) {
        int missions = random.getInt(400, 750);
        if (db->year == 1915)
            missions /= 2;
        MissionSimulator simulator;
        for (int i = 0; i < missions; ++i) {
            generator->chooseFlight(false);
            simulator.clear();
            simulator.setupParticipants(generator->flights);
            const int most = random.getInt(10, 30000);
            const int middle = random.getInt(10, most);
            simulator.run(random.getInt(10, middle));
            simulator.applyResults();
        }
    }

    for (std::size_t i = 0; i < db->squadrons.size(); ++i)
        if (random.getInt(0, 29) == 0)
            assignBase(static_cast<int>(i), Country::isEntente(db->squadrons[i].country), true);

    db->advanceHistory();
}

void SquadronSimulator::assignBase(int squadron, bool entente, bool chooseMap)
{
    Database* db = Database::instance;
    if (db == nullptr || !validSquadron(*db, squadron)) {
        zel::Log::log("Database", zel::String("No base for squadron ") + squadron + ": it is not in the career", 3);
        return;
    }
    SquadronRecord& record = db->squadrons[static_cast<std::size_t>(squadron)];
    record.channelMap = 0;
    if (chooseMap && db->random.getInt(0, 4) == 0)
        record.channelMap = 1;

    if (validPilot(*db, db->playerPilot) &&
        db->pilots[static_cast<std::size_t>(db->playerPilot)].squadron == squadron) {
        const bool western = switchedOn("mapWestern");
        const bool channel = switchedOn("mapChannel");
        if (!channel)
            record.channelMap = 0;
        else if (!western)
            record.channelMap = 1;
    }

    const Town* towns = nullptr;
    int count = 0;
    if (entente) {
        towns = record.channelMap == 1 ? ententeChannel : ententeWestern;
        count = record.channelMap == 1 ? 3 : 5;
    } else {
        towns = record.channelMap == 1 ? germanChannel : germanWestern;
        count = record.channelMap == 1 ? 3 : 4;
    }
    const Town& town = towns[db->random.getInt(0, count - 1)];
    zel::String(town.name).copyTo(record.baseTown, sizeof record.baseTown);
    record.baseX = town.x;
    record.baseY = town.y;
    record.baseZ = town.z;
}

void SquadronSimulator::progressInvitationDate(int months)
{
    Database* db = Database::instance;
    if (db == nullptr)
        return;
    db->nextInvitationYear = db->year;
    db->nextInvitationMonth = db->month + months;
    db->invitingSquadron = -2;
    while (db->nextInvitationMonth > 12) {
        db->nextInvitationMonth -= 12;
        ++db->nextInvitationYear;
    }
    say(zel::String("PROGRESS INVITATION DATE TO ") + db->nextInvitationYear + "/" + db->nextInvitationMonth);
}

bool SquadronSimulator::checkInvitation()
{
    Database* db = Database::instance;
    if (db == nullptr)
        return false;
    // Without a pilot of his own squadron the player can be invited nowhere.
    if (!validPilot(*db, db->playerPilot) ||
        !validSquadron(*db, db->pilots[static_cast<std::size_t>(db->playerPilot)].squadron)) {
        zel::Log::log("Database", zel::String("No invitation: the player's pilot ") + db->playerPilot +
                                      " has no squadron in the career",
                      3);
        return false;
    }
    say(zel::String("NEXT INVITATION: ") + db->nextInvitationYear + "/" + db->nextInvitationMonth);
    if (db->year < db->nextInvitationYear ||
        (db->year == db->nextInvitationYear && db->month < db->nextInvitationMonth))
        return false;
    say(zel::String("CURRENT DATE: ") + db->year + "/" + db->month);
    if (db->invitingSquadron >= 0)
        return true;

    const int chosen = chooseInvitation();
    if (chosen >= 0) {
        db->invitingSquadron = chosen;
        return true;
    }
    progressInvitationDate(random.getInt(1, random.getInt(2, 4)));
    return false;
}

int SquadronSimulator::chooseInvitation()
{
    Database* db = Database::instance;
    if (db == nullptr || !validPilot(*db, db->playerPilot))
        return -1;
    const PilotRecord& player = db->pilots[static_cast<std::size_t>(db->playerPilot)];
    if (!validSquadron(*db, player.squadron))
        return -1;

    const int squadronCount = static_cast<int>(db->squadrons.size());
    const float limit = 5.0f + static_cast<float>(player.kills) + static_cast<float>(std::min<int>(player.kills, 5));
    int best = -1;
    float bestScore = -1.0f;
    const zel::String today = EventLineWords::date(db->year, db->month, db->day);
    for (int attempt = 0; attempt < 600; ++attempt) {
        int squadron = random.getInt(0, squadronCount - 1);
        // The player's own squadron is judged first: it is the mark to beat.
        if (attempt == 0)
            squadron = player.squadron;
        const SquadronRecord& record = db->squadrons[static_cast<std::size_t>(squadron)];
        // A unit not yet formed, or one that has ended, invites nobody; an ended
        // squadron of the player's own is then no mark to beat.
        if (record.country != player.country || squadron == db->lastInvitingSquadron ||
            !HistoricalData::squadronServes(*db, record.historicalSquadron, today))
            continue;
        const float rating = squadronRating(squadron);
        if (rating > limit)
            continue;
        const zel::String type = Aircraft::randomTypeForCountry(static_cast<std::int16_t>(player.country), db->year,
                                                                db->month, db->day, MissionGenerator::aircraftDraws());
        float score = rating;
        if (hasProperName(getSquadronId(record.historicalSquadron)))
            score = score + 100000.0f;
        if (HistoricalData::squadronHasAircraft(*db, RecordText::of(record.idText), type, today))
            score = score + 10000.0f;
        if (score > bestScore) {
            bestScore = score;
            best = squadron;
        }
    }
    if (best == player.squadron)
        return -1;
    return best;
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
    return RecordText::of(db->historicalSquadrons[static_cast<std::size_t>(historicalSquadron)].idText).toInt();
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

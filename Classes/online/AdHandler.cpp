/*
 * Chooses the current ad banner by a weighted draw over chances kept in Preferences, and records
 * which banner is to be shown. connect stores default chances and starts a configuration request;
 * update steps that request, lets parseAnswer store the answered chances, and then rotates. A
 * rotation goes through chooseAdvertiser, assignRanges and drawn to setAdvertiser, which sets the
 * current banner, and then through setAd, which makes it the shown one. The static methods work on
 * one shared record, and no draw is made while a request is pending.
 */
#include "online/AdHandler.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string_view>

#include "foundation/Log.h"
#include "foundation/PeerText.h"
#include "loop/State.h"
#include "loop/StatesMachine.h"
#include "online/HTTPRequest.h"
#include "online/ServerSetting.h"
#include "platform/Preferences.h"
#include "platform/System.h"
#include "platform/Window.h"

namespace zel {

// Held apart from the handler object, so the flags and banner records can be used while no
// instance exists.
AdHandler::Shared AdHandler::shared;

namespace {

ServerSetting& server()
{
    static ServerSetting setting;
    return setting;
}

void log(const String& message, int level)
{
    Log::log("AdHandler", message, level);
}

int preferenceInt(const String& key)
{
    // A key that was never stored reads as 0, so an unknown network has no chance and no mark.
    return Preferences::get(key, String("0")).toInt();
}

bool between(int value, int low, int high)
{
    return value >= low && value <= high;
}

bool isPhoneSized(int width, int height)
{
    // Both sides are tested against the same range, so 320x480 and 480x320 both pass, while
    // 640x960 is neither phone nor tablet sized.
    return between(width, 320, 576) && between(height, 320, 576);
}

bool isTabletSized(int width, int height)
{
    return between(width, 768, 1024) && between(height, 768, 1024);
}

// A plain network name and the two sized banner names setAdvertiser can put in its place: one for
// tablet-sized windows, the other for every other size.
struct Network {
    const char* name;
    const char* tabletBanner;
    const char* otherBanner;
};

const Network networks[] = {
    {"admob", "admob_728x90", "admob_320x50"},     {"iad", "iad_728x90", "iad_320x50"},
    {"tapjoy", "tapjoy_768x90", "tapjoy_320x50"},  {"mobfox", "mobfox_728x90", "mobfox_320x50"},
    {"mobclix", "mobclix_728x90", "mobclix_320x50"},
};

// Networks the program names itself beside those of the table: connect
// gives them a chance.
const char* const otherNetworks[] = {"chartboost"};

// The only banner names setAdvertiser takes. A banner added to the table above must be listed here
// too, or choosing its network is refused.
const char* const acceptedBanners[] = {
    "admob_320x50",  "admob_468x60",   "admob_728x90",  "iad_320x50",    "iad_728x90",
    "iad_480x32",    "iad_768x66",     "iad_1024x66",   "tapjoy_320x50", "tapjoy_640x100",
    "tapjoy_768x90", "mobfox_320x50",  "mobfox_728x90", "mobclix_728x90", "mobclix_320x50",
};

// The texts one weighted choice and its answer records read and write.
struct ChoiceKeys {
    const char* chance;
    const char* broken;
    const char* chanceLog;
    const char* answerLog;
    const char* setLog;
};

// Banner and fullscreen choices run through the same functions; the differing prefixes keep their
// chances apart in the store, as in "__advertiser_admob" and "__fullscreenadvertiser_admob".
const ChoiceKeys bannerKeys = {"__advertiser_", "__advertiserbroken_", "Advertiser ", "Advertiser ",
                               "setAdvertiserChance "};
const ChoiceKeys fullscreenKeys = {"__fullscreenadvertiser_", "__fullscreenadvertiserbroken_",
                                   "Fullscreenadvertiser ", "Fullscreen-Advertiser ",
                                   "setFullscreenAdvertiserChance "};

// Stores a chance; its line shows it in the form the caller's lines gave it.
void storeChance(const ChoiceKeys& keys, const String& network, const String& shownNetwork, int chance,
                 const String& shownChance)
{
    log(String(keys.setLog) + shownNetwork + " to " + shownChance, 5);
    Preferences::set(String(keys.chance) + network, String(chance));
}

// One network's record of a configuration answer.
void takeChance(const ChoiceKeys& keys, const String& network, const String& shownNetwork, std::string_view text)
{
    const String shown = PeerText::number(text);
    log(String(keys.answerLog) + shownNetwork + " receives a chance of " + shown, 5);
    // The number read from a text shown as its size is one more form of
    // its bytes: that size stands for it too.
    const int chance = String(std::string(text)).toInt();
    storeChance(keys, network, shownNetwork, chance, PeerText::showsWhole(text) ? PeerText::number(chance) : shown);
    // Only the exact text "0" marks the network as broken, which keeps it out of the equal-chance
    // fallback of assignRanges; any other text clears the mark.
    const bool off = text == "0";
    Preferences::set(String(keys.broken) + network, String(off ? "1" : "0"));
    if (off)
        log(String(keys.chanceLog) + shownNetwork + " is deactived", 5);
}

// Chances come from answers: summed in 64 bits and the ranges kept inside int.
int clampedRange(std::int64_t value)
{
    return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

// Gives every entry its range of draw values and answers the top of the draw;
// -1 when no entry is usable. Chances of 0 or less all round fall back to
// equal chances for the entries not marked broken.
int assignRanges(std::vector<AdHandler::AdvertiserEntry>& entries, const ChoiceKeys& keys)
{
    std::int64_t total = 0;
    for (AdHandler::AdvertiserEntry& entry : entries) {
        entry.chance = preferenceInt(String(keys.chance) + entry.name);
        // The store holds what answers gave.
        log(String(keys.chanceLog) + entry.name + " with chance " + PeerText::number(entry.chance), 5);
        // With a chance of 0 the flag keeps its earlier value, but the entry gets an empty range,
        // such as 5 to 4, that no draw value fits.
        if (entry.chance > 0)
            entry.available = true;
        // Ranges follow one another without gaps: chances of 5, 1 and 1 give 0 to 4, 5 to 5 and 6
        // to 6, and the top of the draw is 6.
        entry.rangeLow = clampedRange(total);
        total += entry.chance;
        entry.rangeHigh = clampedRange(total - 1);
    }
    // A total of 0 gives -1 here and leads into the fallback below.
    int top = clampedRange(total - 1);
    if (!entries.empty() && top >= 0)
        return top;
    top = -1;
    if (entries.empty())
        return top;
    // Groups the writes of the loop, which would otherwise each go to the store separately.
    Preferences::Batch batch;
    for (AdHandler::AdvertiserEntry& entry : entries) {
        if (preferenceInt(String(keys.broken) + entry.name) == 1) {
            entry.available = false;
            entry.chance = 0;
            entry.rangeLow = -1;
            entry.rangeHigh = -1;
            continue;
        }
        // Stored as well as used, so the next draw finds a positive total, and rotate, which reads
        // the same banner keys, does not take the chosen network for one that ran out.
        Preferences::set(String(keys.chance) + entry.name, String("1"));
        ++top;
        entry.available = true;
        entry.chance = 1;
        // Each usable entry gets a single draw value: with the second of three marked broken, the
        // first has 0, the third has 1 and the top is 1.
        entry.rangeLow = top;
        entry.rangeHigh = top;
    }
    batch.finish();
    return top;
}

// Finds the entry whose range holds the value, or null when none does. The pointer leads into the
// list and holds only until the list changes.
const AdHandler::AdvertiserEntry* drawn(const std::vector<AdHandler::AdvertiserEntry>& entries, int value)
{
    for (const AdHandler::AdvertiserEntry& entry : entries)
        if (entry.available && entry.rangeLow <= value && value <= entry.rangeHigh)
            return &entry;
    return nullptr;
}

void addEntry(std::vector<AdHandler::AdvertiserEntry>& entries, const String& name)
{
    // Names stay unique, since a second entry would bring the same stored chance into the draw
    // twice.
    for (const AdHandler::AdvertiserEntry& entry : entries)
        if (entry.name == name)
            return;
    AdHandler::AdvertiserEntry entry;
    entry.name = name;
    entries.push_back(entry);
}

// Names become preference keys and addresses values: an answer may not make
// either as long as it likes.
constexpr std::size_t maxNetworkName = 64;
constexpr std::size_t maxAddress = 2048;

// A network name or a count the configuration request carries from the store.
// Nothing here writes them, so whatever left them may have left any size: one
// longer than a name an answer may give is dropped, not sent.
String carried(const char* key, const char* fallback)
{
    const String name(key);
    // The limit is the size of the record with an empty value plus 64, so a longer value is
    // removed and the fallback is sent in its place.
    Preferences::dropIfLarger(name, Preferences::recordSize(name, String("")) + maxNetworkName);
    return Preferences::get(name, String(fallback));
}

bool queryAllows(State* state)
{
    // Having no state at all counts as consent, so a caller that needs a state must test for one
    // itself.
    return state == nullptr || state->query();
}

// A view that shows and hides: 0 none yet, 1 made and hidden, 2 shown.
void initView(int& state, const char* name)
{
    if (state == 2)
        return;
    if (state == 0) {
        log(String(name) + " creates view", 5);
        // Only the first making of a view restarts the rotation timer; showing a hidden one again
        // lets it run on.
        AdHandler::restartRotationTimer();
    } else {
        log(String(name) + " show", 5);
    }
    state = 2;
}

void deinitView(int& state, const char* name)
{
    // A view that was not made stays at 0, so its next init still counts as the first. A null name
    // ends the view without a log line.
    if (state != 2)
        return;
    if (name)
        log(name, 5);
    state = 1;
}

} // namespace

AdHandler::AdHandler()
{
    // The static methods reach the advertiser lists, the timers and the pending request through
    // this pointer.
    shared.instance = this;
}

AdHandler::~AdHandler()
{
    shared.instance = nullptr;
    // Only at exit can a configuration request still run.
    delete request;
    request = nullptr;
}

void AdHandler::addAdvertiser(const String& name)
{
    // Clears the mark that update looks up after 15 seconds; without this, a "1" left in the store
    // would set the network's chance to 0.
    Preferences::set(String("__advertiser_appstart_disabled_") + name, String("0"));
    addEntry(advertisers, name);
}

void AdHandler::addFullscreenAdvertiser(const String& name)
{
    Preferences::set(String("__fullscreenadvertiser_appstart_disabled_") + name, String("0"));
    addEntry(fullscreenAdvertisers, name);
}

void AdHandler::setServer(const String& host, int port)
{
    server().set(host, port);
}

bool AdHandler::isFrameHeldBack()
{
    return shared.fullscreenCovering || shared.bannerMoving;
}

bool AdHandler::setAdvertiser(const String& name, int x, int y)
{
    const int width = Window::getCurrentWidth();
    const int height = Window::getCurrentHeight();
    const bool phone = isPhoneSized(width, height);
    String banner = name;
    // Values below -32767 ask for a computed position. In a 480x320 window x becomes 240 - 160 =
    // 80 and y becomes 320 - 50 = 270; in a 1024x768 window they become 512 - 364 = 148 and 768 -
    // 90 = 678.
    if (x < -32767)
        x = width / 2 - (phone ? 160 : 364);
    if (y < -32767)
        y = height - (phone ? 50 : 90);
    // A name missing from the table is kept as it is, so a caller can also pass a full banner name
    // such as "iad_1024x66".
    for (const Network& network : networks)
        if (name == network.name)
            banner = String(isTabletSized(width, height) ? network.tabletBanner : network.otherBanner);
    bool success = false;
    for (const char* accepted : acceptedBanners)
        success = success || banner == accepted;
    // Position, banner and advertiser change together or not at all; a refused name leaves the
    // earlier choice in place.
    if (success) {
        shared.currentBannerX = x;
        shared.currentBannerY = y;
        shared.currentBanner = banner;
        shared.currentAdvertiser = name;
    }
    log(String("setAdvertiser (success=") + success + ")", 5);
    return success;
}

void AdHandler::chooseAdvertiser()
{
    if (shared.instance == nullptr) {
        log("chooseAdvertiser has no AdHandler instance", 3);
        return;
    }
    // While the configuration request is pending the stored chances may be about to change, so the
    // draw waits; update calls rotate once the request is gone.
    if (!shared.bannersEnabled || shared.instance->request)
        return;
    std::vector<AdvertiserEntry>& entries = shared.instance->advertisers;
    const int top = assignRanges(entries, bannerKeys);
    if (top == -1)
        setAdvertiser(String(""), defaultPosition, defaultPosition);
    // Any draw that gets this far satisfies an outstanding rotation request, whoever made it.
    shared.rotationRequested = false;
    const int value = shared.instance->random.getInt(0, top);
    // With the ranges 0 to 4, 5 to 5 and 6 to 6, a value of 5 picks the second entry.
    if (const AdvertiserEntry* winner = drawn(entries, value)) {
        log(String("Choose advertiser ") + winner->name + " with random " + PeerText::number(value), 5);
        setAdvertiser(winner->name, defaultPosition, defaultPosition);
        return;
    }
    setAdvertiser(String(""), defaultPosition, defaultPosition);
}

// Draws in the same way as chooseAdvertiser but only returns the name and leaves the current
// banner alone; the result is empty when there is no instance, a request is pending or no entry is
// usable.
String AdHandler::chooseFullscreenAdvertiser()
{
    if (shared.instance == nullptr) {
        log("chooseFullscreenAdvertiser has no AdHandler instance", 3);
        return String("");
    }
    if (shared.instance->request)
        return String("");
    std::vector<AdvertiserEntry>& entries = shared.instance->fullscreenAdvertisers;
    const int top = assignRanges(entries, fullscreenKeys);
    if (top == -1)
        return String("");
    const int value = shared.instance->random.getInt(0, top);
    const AdvertiserEntry* winner = drawn(entries, value);
    if (winner == nullptr)
        return String("");
    log(String("choose fullscreenadvertiser ") + winner->name + " with random " + PeerText::number(value), 5);
    return winner->name;
}

bool AdHandler::setAd(String banner, int x, int y)
{
    // While banners are off an empty name is recorded whatever the caller passed, so a rotation or
    // reapplied banner cannot bring one back.
    if (!shared.bannersEnabled)
        banner = String("");
    log(String("setAd ") + banner + " (" + x + "," + y + ")", 5);
    shared.shownBanner = banner;
    shared.shownBannerX = x;
    shared.shownBannerY = y;
    // The same result in every case; showAds hands it on to its caller.
    return false;
}

void AdHandler::rotate()
{
    if (shared.instance == nullptr || shared.instance->request || !shared.bannersEnabled)
        return;
    // A new choice is due at once when there is no current advertiser or its stored chance has
    // dropped to 0 or less.
    if (shared.currentAdvertiser.isEmpty() || preferenceInt(String("__advertiser_") + shared.currentAdvertiser) <= 0) {
        if (!shared.currentAdvertiser.isEmpty())
            log(String("Detected that ") + shared.currentAdvertiser + " ran out of banners", 5);
        chooseAdvertiser();
        setAd(shared.currentBanner, shared.currentBannerX, shared.currentBannerY);
    }
    // The interval is in seconds, and a value below 1 turns timed rotation off; that is the case
    // with the "0" connect stores.
    const float interval = Preferences::get(String("__advertiserautorotation"), String("0")).toFloat();
    if (interval >= 1.0f && shared.instance->rotationTimer.getSeconds() > interval)
        shared.rotationRequested = true;
    // A choice made above has already cleared an earlier request, so only the expired timer can
    // bring a second draw in the same call.
    if (shared.rotationRequested) {
        shared.instance->rotationTimer.reset();
        shared.rotationRequested = false;
        log("Forcing advertiser rotation", 5);
        chooseAdvertiser();
        setAd(shared.currentBanner, shared.currentBannerX, shared.currentBannerY);
    }
}

bool AdHandler::showAds()
{
    // Must come first, because rotate, chooseAdvertiser and setAd all treat banners as absent
    // while this is false.
    shared.bannersEnabled = true;
    rotate();
    if (shared.currentBanner.isEmpty())
        chooseAdvertiser();
    return setAd(shared.currentBanner, shared.currentBannerX, shared.currentBannerY);
}

void AdHandler::hideAds()
{
    shared.bannersEnabled = false;
    // Only the shown banner is blanked; the current one and its position stay for the next
    // showAds.
    setAd(String(""), shared.currentBannerX, shared.currentBannerY);
}

void AdHandler::requestFullscreenBanner()
{
    // Besides recording the wish, this keeps update working while banners are off; the attempt
    // itself is made there, once the states agree.
    shared.fullscreenEnabled = true;
    shared.fullscreenPending = true;
}

bool AdHandler::showFullscreenBanner(const String& network)
{
    shared.fullscreenEnabled = true;
    if (shared.instance == nullptr || shared.instance->request)
        return false;
    if (shared.instance->fullscreenTimer.getSeconds() < 75.0f)
        return true;
    if (!queryAllows(StatesMachine::getCurrentState()))
        return false;
    // A network given by the caller is used without a draw; an empty name asks for the weighted
    // choice.
    const String chosen = network.isEmpty() ? chooseFullscreenAdvertiser() : network;
    // Read as the banner's address; this platform shows nothing and opens nothing.
    (void)Preferences::get(String("__fullscreenadvertiserurl_") + chosen, String(""));
    log(String("showFullscreenBanner ") + chosen, 5);
    return false;
}

// The server names networks with any bytes, a secret's too: a line shows a
// name only when the program knows it, from its own tables or a script.
String AdHandler::shownNetwork(const String& network)
{
    for (const Network& known : networks)
        if (network == known.name)
            return network;
    for (const char* known : otherNetworks)
        if (network == known)
            return network;
    // Without an instance only the two fixed tables decide which names are known.
    if (shared.instance)
        for (const std::vector<AdvertiserEntry>* added :
             {&shared.instance->advertisers, &shared.instance->fullscreenAdvertisers})
            for (const AdvertiserEntry& entry : *added)
                if (entry.name == network)
                    return network;
    return PeerText::size(network.getText());
}

// Changes the chance alone. The broken mark that takeChance also writes stays as it was, so a
// network set to 0 here can still join the equal-chance fallback.
void AdHandler::setAdvertiserChance(const String& network, int chance)
{
    storeChance(bannerKeys, network, shownNetwork(network), chance, PeerText::number(chance));
}

void AdHandler::setFullscreenAdvertiserChance(const String& network, int chance)
{
    storeChance(fullscreenKeys, network, shownNetwork(network), chance, PeerText::number(chance));
}

void AdHandler::restartRotationTimer()
{
    if (shared.instance)
        shared.instance->rotationTimer.reset();
}

// Copies the shown banner into the remembered one, from where reapplyAd takes it; what is shown
// does not change here.
void AdHandler::restoreRememberedAd()
{
    shared.rememberedBanner = shared.shownBanner;
    shared.rememberedBannerX = shared.shownBannerX;
    shared.rememberedBannerY = shared.shownBannerY;
}

void AdHandler::reapplyAd()
{
    // Both timers start over, so the banner brought back gets a full period before a timed check
    // or rotation.
    if (shared.instance)
        shared.instance->advertiserTimer.reset();
    restartRotationTimer();
    setAd(shared.rememberedBanner, shared.rememberedBannerX, shared.rememberedBannerY);
}

void AdHandler::onPause()
{
}

void AdHandler::onContinue()
{
}

void AdHandler::connect()
{
    setAd(String(""), 0, 0);
    {
        // Twenty defaults, one write of the store.
        Preferences::Batch batch;
        // Written at every connect, over the chances of an earlier answer, and valid until a new
        // answer arrives. With all five banner networks added, iad holds 5 of the 9 draw values.
        // The broken marks are not touched.
        const char* const banners[][2] = {
            {"__advertiser_iad", "5"},    {"__advertiser_admob", "1"},   {"__advertiser_tapjoy", "1"},
            {"__advertiser_mobfox", "1"}, {"__advertiser_mobclix", "1"}, {"__advertiserautorotation", "0"},
            {"__fullscreenadvertiser_tapjoy", "1"},  {"__fullscreenadvertiser_iad", "1"},
            {"__fullscreenadvertiser_mobclix", "1"}, {"__fullscreenadvertiser_chartboost", "1"},
        };
        for (const auto& entry : banners)
            Preferences::set(String(entry[0]), String(entry[1]));
        for (int i = 0; i <= 9; ++i)
            Preferences::set(String("__fullscreenadvertiser_url") + i, String("0"));
        batch.finish();
    }
    // The defaults above are stored even without a handler, but the request needs one to own it.
    if (shared.instance == nullptr)
        return;
    shared.instance->advertiserTimer.reset();
    if (server().isOff("AdHandler", "advertising"))
        return;
    // A request still running from an earlier connect is dropped, so there is one at most. Once
    // the new pointer is set, draws are held back until update deletes the request.
    delete shared.instance->request;
    HTTPRequest* request = new HTTPRequest();
    shared.instance->request = request;
    request->reset();
    request->setServer(server().getHost(), server().getPort());
    request->setPath("/getadv.php");
    const int width = Window::getCurrentWidth();
    const int height = Window::getCurrentHeight();
    request->addParameter("ouid", makeDeviceId());
    request->addParameter("iphone", isPhoneSized(width, height) ? "1" : "0");
    request->addParameter("ipad", isTabletSized(width, height) ? "1" : "0");
    request->addParameter("coc", System::getCountry());
    // The application identifier is the display name in lower case: "vorn".
    request->addParameter("app", System::getAppName().toLowerCase());
    request->addParameter("ver", System::getAppVersion());
    request->addParameter("lad", carried("__last_advertiser", "-"));
    request->addParameter("cci", carried("__count_iad_clicks", "0"));
    request->addParameter("cca", carried("__count_admob_clicks", "0"));
    request->addParameter("ccmf", carried("__count_mobfox_clicks", "0"));
    request->addParameter("ccmc", carried("__count_mobclix_clicks", "0"));
    request->setMaxTries(4);
    request->setTotalTimeout(60000);
    request->setConnectionTimeout(30000);
    request->start();
}

void AdHandler::parseAnswer(HTTPRequest* request)
{
    // update asks this too, but the method also has to hold for other callers, including one that
    // passes null.
    if (request == nullptr || !request->isFinished())
        return;
    const int status = request->getResponse().getStatus();
    // A failing status keeps what the store holds, which after connect means the default chances.
    if (!request->getResponse().isSuccess()) {
        log(String("An answer with the status ") + status + " changes nothing", 3);
        return;
    }
    parseAnswerText(request->getAnswer());
}

namespace {

// The values of one configuration answer, read in one pass over its tokens.
struct AdAnswer {
    // Keys "adv" or "fsa", a digit, then "id", "ch" or "url".
    std::string_view banner[10][2];
    // The first index is the digit of the key; the second is 0 for "id", 1 for "ch" and 2 for
    // "url". The views point into the answer text, which must outlive this record.
    std::string_view fullscreen[10][3];
    std::vector<std::string_view> rotations;
    bool marked = false;

    static constexpr std::size_t maxRotations = 16;

    void take(std::string_view token)
    {
        // The marker has to be a whole token of its own; a longer token that merely contains it
        // does not count.
        marked = marked || token == "advanswer";
        const std::size_t equals = token.find('=');
        // A token without "=" carries no value and sets nothing.
        if (equals == std::string_view::npos)
            return;
        const std::string_view key = token.substr(0, equals);
        std::string_view value = token.substr(equals + 1);
        // The value ends at a second "=", so "adv0id=admob=x" gives "admob".
        value = value.substr(0, value.find('='));
        if (key == "rot") {
            // Each one is stored in turn, so the last one is what stays; a
            // flood of them is not logged one by one.
            if (rotations.size() == maxRotations)
                rotations.back() = value;
            else
                rotations.push_back(value);
            return;
        }
        // The length test guards the reads of key[3] and key.substr(4), and the digit test keeps
        // the row within 0 to 9. As an example, "fsa2ch=3" puts "3" into fullscreen[2][1]; a
        // repeated key overwrites the earlier value.
        if (key.size() < 5 || key[3] < '0' || key[3] > '9')
            return;
        const int k = key[3] - '0';
        const std::string_view kind = key.substr(0, 3);
        const std::string_view field = key.substr(4);
        if (kind == "adv" && field == "id")
            banner[k][0] = value;
        else if (kind == "adv" && field == "ch")
            banner[k][1] = value;
        else if (kind == "fsa" && field == "id")
            fullscreen[k][0] = value;
        else if (kind == "fsa" && field == "ch")
            fullscreen[k][1] = value;
        else if (kind == "fsa" && field == "url")
            fullscreen[k][2] = value;
    }
};

bool usableName(std::string_view network)
{
    if (network.size() > maxNetworkName) {
        log(String("An advertiser name of ") + static_cast<unsigned long long>(network.size()) +
                " bytes is ignored",
            3);
        return false;
    }
    return true;
}

} // namespace

// Collects the tokens first and writes to the store afterwards. For example, "advanswer adv0id=iad
// adv0ch=3 rot=30" stores 3 as the banner chance of iad, clears its broken mark and sets the
// rotation interval to 30.
void AdHandler::parseAnswerText(const String& answer)
{
    AdAnswer read;
    const std::string_view text(answer.getText());
    std::size_t from = 0;
    for (;;) {
        const std::size_t blank = text.find(' ', from);
        // Two blanks in a row give an empty token, which take ignores; the last token runs to the
        // end of the text.
        read.take(text.substr(from, blank == std::string_view::npos ? blank : blank - from));
        if (blank == std::string_view::npos)
            break;
        from = blank + 1;
    }
    // Nothing has been stored up to here, so an answer without the marker leaves the store
    // untouched even if it holds complete records.
    if (!read.marked) {
        log("Server answer did not contain 'advanswer'", 3);
        return;
    }
    // One write of the store for the whole answer.
    Preferences::Batch batch;
    for (const auto& record : read.banner) {
        // A record counts only with both a name and a chance; a half-filled one leaves the stored
        // chance of that network as it is.
        if (record[0].empty() || record[1].empty() || !usableName(record[0]))
            continue;
        const String network{std::string(record[0])};
        takeChance(bannerKeys, network, shownNetwork(network), record[1]);
    }
    for (const auto& record : read.fullscreen) {
        if (record[0].empty() || record[1].empty() || !usableName(record[0]))
            continue;
        const String network{std::string(record[0])};
        takeChance(fullscreenKeys, network, shownNetwork(network), record[1]);
        // Stored only: this platform never opens it.
        if (record[2].size() > maxAddress)
            log(String("The address of ") + shownNetwork(network) + " is longer than " +
                    static_cast<unsigned long long>(maxAddress) + " bytes: none is stored",
                3);
        // A missing or overlong address is stored as empty text, which also replaces an address
        // from an earlier answer.
        Preferences::set(String("__fullscreenadvertiserurl_") + network,
                         String(std::string(record[2].size() > maxAddress ? std::string_view() : record[2])));
    }
    for (const std::string_view seconds : read.rotations) {
        const String interval{std::string(seconds)};
        log(String("Auto advertiser rotation set to ") + PeerText::number(seconds), 5);
        // Kept as the text that came; rotate reads it as a number and decides there whether it
        // turns rotation on.
        Preferences::set(String("__advertiserautorotation"), interval);
    }
    batch.finish();
}

void AdHandler::update()
{
    // Until one kind of ad has been enabled nothing moves, not even a request that connect has
    // already started.
    if (!shared.bannersEnabled && !shared.fullscreenEnabled)
        return;
    State* current = StatesMachine::getCurrentState();
    // The first pass goes through even if the state refuses, so a pending request gets at least
    // one step; later passes need the state's consent.
    if (!queryAllows(current) && shared.updatedOnce)
        return;
    shared.updatedOnce = true;
    if (request) {
        if (!request->isDone()) {
            UpdateObject* step = request;
            step->update();
            return;
        }
        // A request can be done without being finished; it is then dropped unread and the stored
        // chances stay.
        if (request->isFinished()) {
            parseAnswer(request);
            // Forces a new draw, so the answered chances take effect even if the current network
            // still has one.
            shared.rotationRequested = true;
        }
        // Has to go before the rotation, since rotate and chooseAdvertiser return at once while a
        // request is set.
        delete request;
        request = nullptr;
        rotate();
    }
    // Asked again because the first pass can get here without the state's consent.
    if (!queryAllows(current))
        return;
    if (advertiserTimer.getSeconds() > 15.0f &&
        preferenceInt(String("__advertiser_appstart_disabled_") + shared.currentAdvertiser) == 1) {
        log(shared.currentAdvertiser + " was previously disabled", 5);
        // With its chance at 0 the network counts as run out, so the rotate call that follows
        // makes a new choice. Resetting the timer then keeps the 45-second check below from firing
        // in the same pass.
        setAdvertiserChance(shared.currentAdvertiser, 0);
        rotate();
        advertiserTimer.reset();
    }
    // Timed rotation is noticed only when rotate runs, so on this path an interval of 30 takes
    // effect after more than 45 seconds.
    if (advertiserTimer.getSeconds() > 45.0f) {
        rotate();
        advertiserTimer.reset();
    }
    // Needs a current state that agrees; the previous state must agree as well, though having none
    // counts as consent.
    if (shared.fullscreenPending && current && current->query() && queryAllows(StatesMachine::getPreviousState())) {
        log("Show fullscreen banner", 4);
        shared.fullscreenPending = !showFullscreenBanner(String(""));
    }
}

void AdHandler::initAdMob()
{
    initView(shared.adMobState, "initAdMob");
}

void AdHandler::deinitAdMob()
{
    deinitView(shared.adMobState, "deinitAdMob");
}

void AdHandler::initiAd()
{
    // There is just an on and off flag here, so every init after a deinit counts as a new view and
    // restarts the rotation timer, unlike in initView.
    if (shared.iAdActive)
        return;
    shared.iAdActive = true;
    log("initiAd creates view", 5);
    restartRotationTimer();
}

void AdHandler::deinitiAd()
{
    if (!shared.iAdActive)
        return;
    log("deinitiAd", 5);
    shared.iAdActive = false;
}

void AdHandler::initMobclix()
{
    initView(shared.mobclixState, "initMobclix");
}

void AdHandler::deinitMobclix()
{
    deinitView(shared.mobclixState, "deinitMobclix");
}

void AdHandler::initMobFox()
{
    initView(shared.mobFoxState, "initMobFox");
}

void AdHandler::deinitMobFox()
{
    deinitView(shared.mobFoxState, "deinitMobFox");
}

void AdHandler::initTapjoy()
{
    if (shared.tapjoyState == 2)
        return;
    if (shared.tapjoyState == 0)
        log("initTapjoy", 5);
    // Restarted at every showing, not only the first, which is why this does not go through
    // initView.
    restartRotationTimer();
    shared.tapjoyState = 2;
}

void AdHandler::deinitTapjoy()
{
    deinitView(shared.tapjoyState, nullptr);
}

void AdHandler::deinitAll()
{
    // Each of these calls does nothing for a view that is not shown, so this can run whichever
    // views are active, and their order does not matter.
    deinitAdMob();
    deinitiAd();
    deinitTapjoy();
    deinitMobFox();
    deinitMobclix();
}

} // namespace zel

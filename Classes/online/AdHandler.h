#pragma once

#include <vector>

#include "foundation/Random.h"
#include "foundation/String.h"
#include "platform/Timer.h"
#include "render/UpdateObject.h"

namespace zel {

class HTTPRequest;

// The advertising handler: which banner network and which full-screen network
// an application shows, their chances, switches and addresses in the
// preference store, the configuration from the advertising server, the
// weighted choice and the rotation between networks.
//
// No advertising network exists on this platform: every operation keeps its
// bookkeeping and logs (tag "AdHandler"); nothing is displayed, and a web
// address from an answer is only stored, never opened. The configuration
// request goes only to the server set with setServer (none by default).
// Its lines show a network the answer names only when the program knows it,
// a chance or interval only when it is a number too short to hold an
// identifier, and the size of anything else the server sent.
//
// Preference keys: "__advertiser_" + network (banner chance),
// "__fullscreenadvertiser_" + network, "__advertiserbroken_" + network,
// "__fullscreenadvertiserbroken_" + network, "__fullscreenadvertiserurl_" +
// network, "__advertiserautorotation", "__advertiser_appstart_disabled_" +
// network, "__fullscreenadvertiser_appstart_disabled_" + network.
class AdHandler : public UpdateObject {
public:
    struct AdvertiserEntry {
        String name;
        bool available = true;
        int chance = 0;
        int rangeLow = 0;
        int rangeHigh = 0;
    };

    // A coordinate below this stands for the default position.
    static constexpr int defaultPosition = -32768;

    AdHandler();
    ~AdHandler() override;
    AdHandler(const AdHandler&) = delete;
    AdHandler& operator=(const AdHandler&) = delete;

    void update() override;
    void addAdvertiser(const String& name);
    void addFullscreenAdvertiser(const String& name);

    static AdHandler* getInstance() { return shared.instance; }

    // True when the name (a network or one of its banners) fits the window.
    static bool setAdvertiser(const String& name, int x, int y);
    static void chooseAdvertiser();
    static String chooseFullscreenAdvertiser();
    static bool setAd(String banner, int x, int y);
    static void rotate();
    static bool showAds();
    static void hideAds();
    static void requestFullscreenBanner();
    static bool showFullscreenBanner(const String& network);
    static void setAdvertiserChance(const String& network, int chance);
    static void setFullscreenAdvertiserChance(const String& network, int chance);
    static void restartRotationTimer();
    static void restoreRememberedAd();
    static void reapplyAd();
    static void onPause();
    static void onContinue();

    static void connect();
    static void parseAnswer(HTTPRequest* request);
    // The answer text of a finished request.
    static void parseAnswerText(const String& answer);

    static void initAdMob();
    static void deinitAdMob();
    static void initiAd();
    static void deinitiAd();
    static void initMobclix();
    static void deinitMobclix();
    static void initMobFox();
    static void deinitMobFox();
    static void initTapjoy();
    static void deinitTapjoy();
    static void deinitAll();

    // The advertising server, a setting of the program; with no host
    // connect sends nothing.
    static void setServer(const String& host, int port);
    // A host platform holds single frames back while a full-screen ad covers
    // the window or a banner view moves; nothing does on this one.
    static bool isFrameHeldBack();

    const std::vector<AdvertiserEntry>& getAdvertisers() const { return advertisers; }
    HTTPRequest* getRequest() const { return request; }
    const Timer& getAdvertiserTimer() const { return advertiserTimer; }
    const Timer& getRotationTimer() const { return rotationTimer; }

private:
    friend struct AdHandlerTestAccess;

    // What the static calls work on: one state for the process, which
    // outlives every handler object. A view's state is 0 before it is made,
    // 1 made and hidden, 2 shown.
    struct Shared {
        AdHandler* instance = nullptr;
        bool updatedOnce = false;
        bool bannersEnabled = false;
        bool rotationRequested = false;
        bool fullscreenEnabled = false;
        bool fullscreenPending = false;
        // The choice of setAdvertiser, what setAd shows, and what a pause keeps.
        String currentAdvertiser{""};
        String currentBanner{""};
        int currentBannerX = 0;
        int currentBannerY = 0;
        String shownBanner{""};
        int shownBannerX = 0;
        int shownBannerY = 0;
        String rememberedBanner{""};
        int rememberedBannerX = 0;
        int rememberedBannerY = 0;
        int adMobState = 0;
        int mobclixState = 0;
        int mobFoxState = 0;
        int tapjoyState = 0;
        bool iAdActive = false;
        bool fullscreenCovering = false;
        bool bannerMoving = false;
    };

    static Shared shared;

    static String shownNetwork(const String& network);

    Timer advertiserTimer;
    Timer rotationTimer;
    Timer fullscreenTimer;
    std::vector<AdvertiserEntry> advertisers;
    std::vector<AdvertiserEntry> fullscreenAdvertisers;
    Random random;
    HTTPRequest* request = nullptr;
};

} // namespace zel

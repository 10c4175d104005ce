#pragma once

#include "foundation/String.h"

namespace zel {

// Facts about the machine and the user, asked anew at every call, and the
// opening of web links in the user's browser.
class System {
public:
    // The application's display name, the name of its user data folder. The
    // application start-up passes its own; until then it is "Vorn".
    static void setAppName(const String& name);
    static String getAppName();

    // Switching to a state named in a link ("address***state") belongs to the
    // state machine, which installs this hook; without it the name is ignored.
    using StateSwitch = void (*)(const String& stateName);
    static void setStateSwitch(StateSwitch stateSwitch);

    // APPDATA when set, else $XDG_DATA_HOME, else .local/share in the home
    // (HomeFolder), else the working folder; with "/". A root below the
    // working folder (that one, or a relative APPDATA) is said. Missing
    // folders of it are created, each for the user alone (0700).
    static String getUserDataRoot();
    // The user data root, the display name and "/". Not created here.
    static String getDataFolder();

    // The language code that "Language/langcodes.dat" gives for the user's
    // locale number, else the locale number itself.
    static String getLanguage();
    static String getDeviceModel();
    static String getDeviceName();
    static String getPlatformName();
    static String getDeviceType();
    static String getCountry();
    static String getAppVersion();
    // The Windows product id from the Wine registry, else /etc/machine-id, else "".
    static String getMachineId();
    static String getMachineIdHash();

    // Opens an http:// or https:// address with xdg-open (the launcher named by
    // ZEL_URL_LAUNCHER instead, when set), the address as its one argument,
    // never through a shell. "address***state" first switches to the state.
    // The flag has no effect on this platform.
    static void openURL(String link, bool flag);
    // True when the text starts with "http://" or "https://" in any case: a
    // transition to the web rather than to a state of the program.
    static bool hasWebScheme(const String& text);

    static bool shouldSkipFrame();
    static void onContinue(int value);
};

// "win-" followed by the MD5 digest of the product id.
String makeDeviceId();

} // namespace zel

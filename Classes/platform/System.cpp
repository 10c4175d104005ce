#include "platform/System.h"

#include <climits>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "foundation/Log.h"
#include "foundation/MD5.h"
#include "platform/File.h"
#include "platform/HomeFolder.h"
#include "platform/Path.h"
#include "platform/Registry.h"
#include "platform/WholeFile.h"
#include "platform/WindowsLocale.h"

extern char** environ;

namespace zel {
namespace {

String& appName()
{
    static String name("Vorn");
    return name;
}

System::StateSwitch& stateSwitch()
{
    static System::StateSwitch current = nullptr;
    return current;
}

// Launchers still running; reaped without waiting on the next call, since a
// browser started in the foreground must not freeze the program.
std::vector<pid_t>& launchers()
{
    static std::vector<pid_t> pending;
    return pending;
}

void reapLaunchers()
{
    std::vector<pid_t>& pending = launchers();
    for (std::size_t i = 0; i < pending.size();) {
        if (::waitpid(pending[i], nullptr, WNOHANG) != 0) {
            pending[i] = pending.back();
            pending.pop_back();
        } else {
            ++i;
        }
    }
}

bool startsWithIgnoringCase(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && Path::equalsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

// Only web addresses reach the launcher: no "file:" or option-like argument,
// and no control character that a launcher might take for a line break.
bool isWebAddress(const std::string& address)
{
    if (!System::hasWebScheme(String(address)))
        return false;
    for (unsigned char c : address) {
        if (c < 0x20 || c == 0x7F)
            return false;
    }
    return true;
}

// A root that is no absolute path puts the files below the working folder,
// where nobody would look for them: said once for each place they land in,
// at the first use, which is the start.
void sayWhereBelowWorkingFolder(const std::string& nativeRoot, const char* why, const char* remedy)
{
    // Never destroyed: a save at the very end of the run still asks.
    static std::mutex& guard = *new std::mutex();
    static std::string& said = *new std::string();
    char buffer[PATH_MAX];
    const std::string here = ::getcwd(buffer, sizeof buffer) != nullptr ? std::string(buffer) : std::string(".");
    const std::string below = nativeRoot == "." ? std::string() : nativeRoot + "/";
    const std::string place = (here == "/" ? std::string() : here) + "/" + below + System::getAppName().getText();
    const std::lock_guard<std::mutex> lock(guard);
    if (place == said)
        return;
    said = place;
    Log::log("System", String(why) + ": settings and careers are kept in " + place + ". " + remedy, 3);
}

std::string machineIdFile()
{
    WholeFile file("/etc/machine-id", WholeFile::textLimit);
    char buffer[1023];
    const std::size_t got = file.read(buffer, sizeof buffer);
    std::string id(buffer, got);
    const std::size_t end = id.find_first_of("\r\n");
    if (end != std::string::npos)
        id.resize(end);
    while (!id.empty() && (id.back() == ' ' || id.back() == '\t'))
        id.pop_back();
    return id;
}

} // namespace

void System::setAppName(const String& name)
{
    appName() = name;
}

String System::getAppName()
{
    return appName();
}

void System::setStateSwitch(StateSwitch hook)
{
    stateSwitch() = hook;
}

String System::getUserDataRoot()
{
    std::string root;
    const char* why = nullptr;
    const char* remedy = "Set APPDATA or XDG_DATA_HOME to keep them elsewhere";
    const char* appData = std::getenv("APPDATA");
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (appData != nullptr && *appData != 0) {
        root = appData;
        why = "APPDATA is not an absolute path";
        remedy = "Set it to one to keep them elsewhere";
    } else if (dataHome != nullptr && *dataHome == '/') {
        root = dataHome;
    } else {
        const std::string home = HomeFolder::get();
        root = home.empty() ? std::string(".") : home + "/.local/share";
        why = "No home folder (HOME is no absolute path, and the user database gives this account none)";
    }
    while (root.size() > 1 && (root.back() == '/' || root.back() == '\\'))
        root.pop_back();
    const std::string native = Path::toNative(root);
    if (native[0] != '/')
        sayWhereBelowWorkingFolder(native, why, remedy);
    Path::createFolders(native);
    return String(root + "/");
}

String System::getDataFolder()
{
    return getUserDataRoot() + getAppName() + "/";
}

String System::getLanguage()
{
    const String number(WindowsLocale::current());
    File table("Language/langcodes.dat", 0, WholeFile::textLimit);
    if (!table.canRead())
        return number;
    std::string line;
    while (!table.isEndOfStream() && !table.hasError()) {
        char byte = 0;
        table.read(&byte, 1);
        if (table.hasError())
            break;
        if (byte != 13 && byte != 10) {
            line += byte;
            continue;
        }
        if (line.empty())
            continue;
        const String trimmed = String(line).trim(' ');
        const int count = trimmed.getTokenCount();
        const String code = trimmed.getToken(0);
        for (int i = 1; i < count; ++i) {
            if (trimmed.getToken(i) == number)
                return code.trim(' ');
        }
        line.clear();
    }
    return number;
}

String System::getDeviceModel()
{
    return String("unknown");
}

String System::getDeviceName()
{
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == 0)
        return String("unknown");
    return String(static_cast<const char*>(name));
}

String System::getPlatformName()
{
    return String("windows");
}

String System::getDeviceType()
{
    return String("pc");
}

String System::getCountry()
{
    return String("");
}

String System::getAppVersion()
{
    return String("");
}

String System::getMachineId()
{
    // The 64-bit view of the third Windows attempt is the same key in Wine's file.
    static const char* const keys[] = {
        "SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
        "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion",
    };
    for (const char* key : keys) {
        const String id = Registry::getMachineString(key, "productid");
        if (!id.isEmpty())
            return id;
    }
    return String(machineIdFile());
}

String System::getMachineIdHash()
{
    return md5Hex(getMachineId());
}

bool System::hasWebScheme(const String& text)
{
    return startsWithIgnoringCase(text.getText(), "http://") || startsWithIgnoringCase(text.getText(), "https://");
}

void System::openURL(String link, bool flag)
{
    (void)flag;
    reapLaunchers();
    String address(link.getText());
    if (link.find("***", 0) >= 0) {
        link.setSeparator(std::string("***"));
        const String stateName = link.getValue();
        if (stateSwitch() != nullptr)
            stateSwitch()(stateName);
        address = link.getKey();
    }
    if (!isWebAddress(address.getText())) {
        Log::log("System", String("Not opened, not a web address: ") + address, 3);
        return;
    }
    const char* configured = std::getenv("ZEL_URL_LAUNCHER");
    const std::string launcher = configured != nullptr && *configured != 0 ? configured : "xdg-open";
    std::string argument = address.getText();
    char* argv[] = {const_cast<char*>(launcher.c_str()), const_cast<char*>(argument.c_str()), nullptr};
    // The program ignores SIGPIPE (EndSignals), and an ignored signal stays
    // ignored across exec: the launcher and the browser get the default back.
    posix_spawnattr_t attributes;
    sigset_t piped;
    sigemptyset(&piped);
    sigaddset(&piped, SIGPIPE);
    ::posix_spawnattr_init(&attributes);
    ::posix_spawnattr_setsigdefault(&attributes, &piped);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    // The browser may outlive the program: it keeps only the standard
    // streams, whatever was opened without close-on-exec (a socket, a file
    // being written), so that nothing of ours stays open, or locked, in it.
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t child = 0;
    const int status = ::posix_spawnp(&child, launcher.c_str(), &actions, &attributes, argv, environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
    if (status != 0) {
        Log::log("System", String("Cannot start ") + launcher + " for " + address, 2);
        return;
    }
    launchers().push_back(child);
    reapLaunchers();
}

bool System::shouldSkipFrame()
{
    return false;
}

void System::onContinue(int value)
{
    (void)value;
}

String makeDeviceId()
{
    return String("win-") + md5Hex(System::getMachineId().c_str());
}

} // namespace zel

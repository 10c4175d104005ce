#include "career/Configuration.h"

#include <string>

#include "platform/File.h"
#include "platform/Registry.h"
#include "platform/WinePrefix.h"

zel::String Configuration::cachedRofDirectory;
std::map<zel::String, zel::String> Configuration::settings;

namespace {

const char* const rofExecutable = "bin_game\\release\\ROF.exe";

zel::String lowerCaseAscii(const zel::String& text)
{
    std::string bytes = text.getText();
    for (char& c : bytes)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return zel::String(bytes);
}

// The simulator runs under Wine, so a Windows path "X:\..." names a folder of
// the Wine prefix; any other text is a path of this machine.
zel::String localPath(const zel::String& path)
{
    return zel::WinePrefix::toLinuxPath(path);
}

bool hasExecutable(const zel::String& folder)
{
    return zel::File::exists(folder + rofExecutable);
}

} // namespace

Configuration::~Configuration() = default;

bool Configuration::load(const zel::String& fileName)
{
    zel::File file(fileName, 0, zel::WholeFile::textLimit);
    if (file.hasError())
        return false;
    while (file.hasNextLine()) {
        const zel::String line = file.readLine().trim(' ');
        if (line.length() > 0 && line[0] == '#')
            continue;
        const int equals = line.indexOf('=');
        zel::String key;
        zel::String value("");
        if (equals < 0) {
            key = lowerCaseAscii(line);
        } else {
            key = lowerCaseAscii(line.left(equals)).trim(' ');
            value = line.substring(equals + 1).trim(' ');
        }
        settings[key] = value;
    }
    file.close();
    return !file.hasError();
}

zel::String Configuration::get(const zel::String& key, const zel::String& fallback)
{
    const auto found = settings.find(lowerCaseAscii(key));
    if (found == settings.end() || found->second.length() == 0)
        return fallback;
    return found->second;
}

zel::String Configuration::getRofDirectory()
{
    if (cachedRofDirectory.length() > 0)
        return cachedRofDirectory;

    const zel::String setting = get("rof.directory", "");
    if (setting.length() > 0) {
        // A setting always settles the folder, simulator found or not, and
        // the callers append their relative paths to it: a folder without the
        // simulator gains the separator it lacks, as a found one does.
        const zel::String folder = localPath(setting);
        const std::string& text = folder.getText();
        const bool closed = !text.empty() && (text.back() == '\\' || text.back() == '/');
        if (hasExecutable(folder + "\\"))
            cachedRofDirectory = folder + "\\";
        else if (hasExecutable(folder) || closed)
            cachedRofDirectory = folder;
        else
            cachedRofDirectory = folder + "\\";
        return cachedRofDirectory;
    }

    // An empty registry value is tested all the same: it finds the simulator in
    // the working folder and settles the empty text, which is not cached.
    const zel::String installed = zel::Registry::getMachineString(
        "SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
        "{1101370E-0BBC-4939-8037-2AED92A5C15C}_is1",
        "InstallLocation");
    const zel::String installedFolder = localPath(installed);
    if (hasExecutable(installedFolder)) {
        cachedRofDirectory = installedFolder;
        return cachedRofDirectory;
    }
    if (hasExecutable(installedFolder + "\\")) {
        cachedRofDirectory = installedFolder + "\\";
        return cachedRofDirectory;
    }

    static const char* const candidates[] = {".\\",
                                             "..\\",
                                             "..\\..\\",
                                             "..\\..\\..\\",
                                             "C:\\Program Files (x86)\\Rise of Flight\\",
                                             "C:\\Program Files\\Rise of Flight\\"};
    for (const char* candidate : candidates) {
        const zel::String folder = localPath(candidate);
        if (hasExecutable(folder)) {
            cachedRofDirectory = folder;
            return cachedRofDirectory;
        }
    }
    return zel::String("");
}

bool Configuration::simulatorFound()
{
    const zel::String folder = getRofDirectory();
    return !folder.isEmpty() && hasExecutable(folder);
}

void Configuration::reset()
{
    settings.clear();
    cachedRofDirectory = zel::String("");
}

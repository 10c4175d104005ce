/*
 * Finds the Wine prefix from the environment or the home folder and rewrites Windows drive paths
 * into it.
 */
#include "platform/WinePrefix.h"

#include <cstdlib>

#include "platform/HomeFolder.h"

namespace zel {

std::string WinePrefix::getPath()
{
    const char* prefix = std::getenv("WINEPREFIX");
    std::string path;
    if (prefix != nullptr && *prefix != 0) {
        path = prefix;
    } else {
        const std::string home = HomeFolder::get();
        if (home.empty())
            return std::string();
        path = home + "/.wine";
    }
    // Stops at one character, so that a prefix of "/" is not emptied.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

String WinePrefix::toLinuxPath(const String& windowsPath)
{
    const std::string& text = windowsPath.getText();
    const bool drive = text.size() >= 3 && ((text[0] >= 'a' && text[0] <= 'z') || (text[0] >= 'A' && text[0] <= 'Z')) &&
                       text[1] == ':' && (text[2] == '\\' || text[2] == '/');
    const std::string prefix = getPath();
    if (!drive || prefix.empty())
        return windowsPath;
    // Setting this bit lowers an ASCII letter; drive has already proved it is one.
    const char letter = static_cast<char>(text[0] | 0x20);
    std::string mapped = prefix + (letter == 'c' ? std::string("/drive_c") : std::string("/dosdevices/") + letter + ":");
    // Starts behind the colon, so "D:\Games" becomes "<prefix>/dosdevices/d:/Games".
    for (std::size_t i = 2; i < text.size(); ++i)
        mapped += text[i] == '\\' ? '/' : text[i];
    return String(mapped);
}

} // namespace zel

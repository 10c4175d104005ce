#include "screens/ProgramData.h"

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <sys/stat.h>

#include "foundation/Log.h"
#include "platform/File.h"
#include "platform/Path.h"

const char* const ProgramData::menuList = "Menus/init.lst";

namespace {

// What a start cannot do without, and why.
struct Lacks {
    std::vector<zel::String> unread;
    std::vector<zel::String> refused;
    zel::String other;
    int unreadCount = 0;

    // Looked at by the rules its reader reads it by: a pipe, a folder or a file
    // past its bound in its place is refused there as here.
    bool check(const zel::String& name)
    {
        struct stat info;
        if (::stat(zel::Path::toNative(name).c_str(), &info) != 0 && errno == ENOENT) {
            if (++unreadCount <= namesShown)
                unread.push_back(name);
            return false;
        }
        zel::File file(name, 0, zel::WholeFile::textLimit);
        if (file.canRead())
            return true;
        refused.push_back(name + " is not read: " + file.getReason());
        return false;
    }

    bool any() const { return unreadCount > 0 || !refused.empty() || !other.isEmpty(); }

    zel::String said() const
    {
        zel::String text;
        for (std::size_t i = 0; i < unread.size(); ++i)
            text = text + (i == 0 ? "" : " and ") + unread[i];
        if (unreadCount > namesShown)
            text = text + " and " + (unreadCount - namesShown) + " more";
        if (!text.isEmpty())
            text = text + " cannot be read there";
        for (const zel::String& line : refused)
            text = text + (text.isEmpty() ? "" : "; ") + line;
        if (!other.isEmpty())
            text = text + (text.isEmpty() ? "" : "; ") + other;
        return text;
    }

    // A list of bytes that are no names must not make a line of every one.
    static constexpr int namesShown = 5;
};

// Each page the list makes reads its script when it is made; one without
// shows nothing and leads nowhere. Names are taken as the list's reader takes
// them.
void checkPages(Lacks& lacks)
{
    zel::File list(ProgramData::menuList, 0, zel::WholeFile::textLimit);
    int pages = 0;
    while (list.hasNextLine()) {
        const zel::String name = list.readLine().trim(' ').getToken(0);
        if (name.isEmpty() || name[0] == '#')
            continue;
        ++pages;
        lacks.check(zel::String("Menus/") + name + ".ini");
    }
    if (pages == 0)
        lacks.other = zel::String(ProgramData::menuList) + " names no page";
}

} // namespace

bool ProgramData::isInWorkingFolder()
{
    Lacks lacks;
    // The pages, and the texts every other language falls back to.
    const bool listRead = lacks.check(menuList);
    lacks.check("Language/en.txt");
    if (listRead)
        checkPages(lacks);
    if (!lacks.any())
        return true;
    std::error_code error;
    const std::string folder = std::filesystem::current_path(error).string();
    const zel::String where = error ? zel::String("the working folder, whose path cannot be read (") +
                                          error.message() + ")"
                                    : zel::String("the working folder ") + folder;
    zel::Log::log("ProgramData",
                  zel::String("The program data is not in ") + where + ": " + lacks.said() +
                      ". Start Vorn from the data folder of its checkout, as \"./build.sh run\" does: cd data && "
                      "../build/release/app/vorn",
                  1);
    return false;
}

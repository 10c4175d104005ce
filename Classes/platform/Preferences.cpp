#include "platform/Preferences.h"

#include <cstdint>
#include <iostream>

#include "platform/AtomicFile.h"
#include "platform/Path.h"
#include "platform/System.h"
#include "platform/WholeFile.h"

namespace zel {
namespace {

// The table holds a few settings; this is thousands of times beyond them.
constexpr std::size_t fileLimit = std::size_t(16) << 20;

struct Store {
    std::map<String, String> table;
    bool loaded = false;
    bool saveSuspended = false;
};

Store& store()
{
    static Store instance;
    return instance;
}

void appendField(std::string& out, const String& text)
{
    const std::uint32_t count = static_cast<std::uint32_t>(text.length()) + 1u;
    for (int shift = 0; shift < 32; shift += 8)
        out += static_cast<char>((count >> shift) & 0xFFu);
    out += text.getText();
    out += '\0';
}

// One field at pos; false, and pos unchanged, when it does not lie wholly
// inside the bytes.
bool readField(const std::string& bytes, std::size_t& pos, String& text)
{
    if (bytes.size() - pos < 4)
        return false;
    std::uint32_t count = 0;
    for (int i = 3; i >= 0; --i)
        count = (count << 8) | static_cast<unsigned char>(bytes[pos + static_cast<std::size_t>(i)]);
    if (count > bytes.size() - pos - 4)
        return false;
    const char* start = bytes.data() + pos + 4;
    std::size_t length = 0;
    while (length < count && start[length] != 0)
        ++length;
    text = String(std::string(start, length));
    pos += 4 + count;
    return true;
}

void warnIfNoAppName()
{
    if (System::getAppName().isEmpty())
        std::cerr << "Warning: ZelAppInfo::getAppName() was not set" << std::endl;
}

} // namespace

String Preferences::get(const String& key, const String& defaultValue)
{
    if (!store().loaded)
        load();
    const auto found = store().table.find(key);
    return found == store().table.end() ? defaultValue : found->second;
}

void Preferences::set(const String& key, const String& value)
{
    if (!store().loaded)
        load();
    store().table[key] = value;
    if (!store().saveSuspended)
        save();
}

Preferences::Batch::Batch() : before(isSaveSuspended())
{
    setSaveSuspended(true);
}

Preferences::Batch::~Batch()
{
    setSaveSuspended(before);
}

void Preferences::Batch::finish() const
{
    if (!before)
        flush();
}

void Preferences::setSaveSuspended(bool suspended)
{
    store().saveSuspended = suspended;
}

bool Preferences::isSaveSuspended()
{
    return store().saveSuspended;
}

bool Preferences::flush()
{
    return save();
}

bool Preferences::saveNow()
{
    return save();
}

String Preferences::getFolder()
{
    return System::getUserDataRoot() + System::getAppName();
}

String Preferences::getFilePath()
{
    return getFolder() + "/prefs.dat";
}

std::string Preferences::encode(const std::map<String, String>& table)
{
    std::string bytes;
    for (const auto& entry : table) {
        appendField(bytes, entry.first);
        appendField(bytes, entry.second);
    }
    return bytes;
}

void Preferences::decode(const std::string& bytes, std::map<String, String>& table)
{
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        String key;
        String value;
        // A record cut short by the end of the data is dropped whole.
        if (!readField(bytes, pos, key) || !readField(bytes, pos, value))
            return;
        table[key] = value;
    }
}

void Preferences::load()
{
    store().loaded = true;
    warnIfNoAppName();
    const std::string folder = Path::toNative(getFolder());
    const std::string path = Path::toNative(getFilePath());
    std::string bytes;
    if (!WholeFile::read(path, fileLimit, bytes)) {
        Path::createFolders(folder);
        return;
    }
    decode(bytes, store().table);
}

bool Preferences::save()
{
    // Saving before the first load must not replace the file with an empty table.
    if (!store().loaded)
        load();
    warnIfNoAppName();
    Path::createFolders(Path::toNative(getFolder()));
    const String path = getFilePath();
    const std::string bytes = encode(store().table);
    if (!AtomicFile::replace(path, bytes.data(), bytes.size())) {
        std::cerr << "warning: cannot write " << path << std::endl;
        return false;
    }
    return true;
}

} // namespace zel

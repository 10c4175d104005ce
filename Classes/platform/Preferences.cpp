#include "platform/Preferences.h"

#include <cstdint>
#include <set>
#include <utility>

#include "foundation/Log.h"
#include "platform/AtomicFile.h"
#include "platform/FolderLock.h"
#include "platform/Path.h"
#include "platform/RefusedFiles.h"
#include "platform/System.h"
#include "platform/WholeFile.h"

namespace zel {
namespace {

struct Store {
    std::map<String, String> table;
    // What the table takes in the file.
    std::size_t fileSize = 0;
    bool loaded = false;
    bool saveSuspended = false;
    // A save under way: it reads the file again itself where it must.
    bool saving = false;
    std::string saveProblem;
    // What this run set and dropped since the file was last written.
    std::map<String, String> unsaved;
    std::set<String> unsavedDrops;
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
        Log::say("Warning: ZelAppInfo::getAppName() was not set");
}

} // namespace

String Preferences::get(const String& key, const String& defaultValue)
{
    if (!store().loaded)
        load();
    const auto found = store().table.find(key);
    return found == store().table.end() ? defaultValue : found->second;
}

bool Preferences::set(const String& key, const String& value)
{
    if (!store().loaded)
        load();
    Store& s = store();
    const auto found = s.table.find(key);
    const std::size_t before = found == s.table.end() ? 0 : recordSize(key, found->second);
    const std::size_t after = s.fileSize - before + recordSize(key, value);
    // A file past the reader's bound would be refused at the next start.
    if (after > fileLimit && after > s.fileSize) {
        Log::log("Preferences", String("Not stored: a record of ") +
                                    static_cast<unsigned long long>(recordSize(key, value)) +
                                    " bytes would take prefs.dat past " +
                                    static_cast<unsigned long long>(fileLimit) + " bytes",
                 2);
        return false;
    }
    s.table[key] = value;
    s.fileSize = after;
    s.unsaved[key] = value;
    s.unsavedDrops.erase(key);
    return s.saveSuspended || save();
}

bool Preferences::find(const String& key, String& value)
{
    if (!store().loaded)
        load();
    const auto found = store().table.find(key);
    if (found == store().table.end())
        return false;
    value = found->second;
    return true;
}

bool Preferences::dropIfLarger(const String& key, std::size_t maxRecordBytes)
{
    if (!store().loaded)
        load();
    Store& s = store();
    const auto found = s.table.find(key);
    if (found == s.table.end())
        return false;
    const std::size_t bytes = recordSize(key, found->second);
    if (bytes <= maxRecordBytes)
        return false;
    Log::log("Preferences", String("Dropped ") + key.left(100) + ": its record of " +
                                static_cast<unsigned long long>(bytes) + " bytes passes the " +
                                static_cast<unsigned long long>(maxRecordBytes) + " it may take",
             3);
    s.table.erase(found);
    s.fileSize -= bytes;
    s.unsaved.erase(key);
    s.unsavedDrops.insert(key);
    if (!s.saveSuspended)
        save();
    return true;
}

void Preferences::forEachWithPrefix(const String& prefix,
                                    const std::function<void(const String& key, const String& value)>& visit)
{
    if (!store().loaded)
        load();
    const std::string& start = prefix.getText();
    for (auto entry = store().table.lower_bound(prefix); entry != store().table.end(); ++entry) {
        if (entry->first.getText().compare(0, start.size(), start) != 0)
            return;
        visit(entry->first, entry->second);
    }
}

std::size_t Preferences::recordSize(const String& key, const String& value)
{
    return 8 + static_cast<std::size_t>(key.length()) + 1 + static_cast<std::size_t>(value.length()) + 1;
}

Preferences::Batch::Batch() : before(isSaveSuspended())
{
    setSaveSuspended(true);
}

Preferences::Batch::~Batch()
{
    setSaveSuspended(before);
}

bool Preferences::Batch::finish() const
{
    return before || flush();
}

void Preferences::setSaveSuspended(bool suspended)
{
    store().saveSuspended = suspended;
}

bool Preferences::isSaveSuspended()
{
    return store().saveSuspended;
}

String Preferences::getSaveProblem()
{
    return String(store().saveProblem);
}

bool Preferences::flush()
{
    return save();
}

bool Preferences::saveNow()
{
    return save();
}

void Preferences::unload()
{
    const bool suspended = store().saveSuspended;
    store() = Store();
    store().saveSuspended = suspended;
}

void Preferences::readAgain()
{
    Store& s = store();
    // The table stays until the file is read whole: a file that cannot be
    // read then takes nothing away.
    s.loaded = false;
    // What the run set while the file could not be written would otherwise
    // wait for the next setting changed, which may never come: kept now,
    // unless a save under way (or the batch's end) writes it anyway.
    if ((!s.unsaved.empty() || !s.unsavedDrops.empty()) && !s.saveSuspended && !s.saving)
        save();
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

bool Preferences::decode(const std::string& bytes, std::map<String, String>& table)
{
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        String key;
        String value;
        // A record cut short by the end of the data is dropped whole.
        if (!readField(bytes, pos, key) || !readField(bytes, pos, value))
            return false;
        table[key] = value;
    }
    return true;
}

bool Preferences::isWhole(const std::string& nativePath)
{
    std::string bytes;
    std::map<String, String> table;
    return WholeFile::read(nativePath, fileLimit, bytes) && decode(bytes, table);
}

void Preferences::load()
{
    Store& s = store();
    s.loaded = true;
    warnIfNoAppName();
    const std::string folder = Path::toNative(getFolder());
    const std::string path = Path::toNative(getFilePath());
    std::string bytes;
    std::map<String, String> file;
    // Whatever cannot be read now keeps the table held: at the first load
    // nothing, later what was read before with this run's changes.
    if (!WholeFile::read(path, fileLimit, bytes)) {
        // A file there that was not read (too large, forbidden) is kept:
        // the first save moves it aside. A missing one is no loss.
        RefusedFiles::note(String(path));
        FolderLock::createFolders(folder);
    } else if (decode(bytes, file)) {
        RefusedFiles::forget(String(path));
        s.table = std::move(file);
    } else {
        Log::log("Preferences", String(path) + " is damaged after its first " + static_cast<int>(file.size()) +
                                    " entries; they are kept, and the file is kept aside at the next save",
                 2);
        RefusedFiles::note(String(path), Fingerprint(bytes.data(), bytes.size()));
        for (const auto& entry : s.table)
            file[entry.first] = entry.second;
        s.table = std::move(file);
    }
    for (const auto& entry : s.unsaved)
        s.table[entry.first] = entry.second;
    for (const String& key : s.unsavedDrops)
        s.table.erase(key);
    s.fileSize = 0;
    for (const auto& entry : s.table)
        s.fileSize += recordSize(entry.first, entry.second);
}

bool Preferences::save()
{
    struct Saving {
        Saving() : before(store().saving) { store().saving = true; }
        ~Saving() { store().saving = before; }
        bool before;
    } saving;
    // Saving before the first load must not replace the file with an empty table.
    if (!store().loaded)
        load();
    warnIfNoAppName();
    FolderLock::createFolders(Path::toNative(getFolder()));
    const String path = getFilePath();
    AtomicFile file(path);
    // Read again under the folder's lock, with what this run set or dropped
    // on top: another process may have written the file since the table was
    // read (the copy this one stood down for, or one started on a user
    // folder put in place of this one's), and what it kept stays.
    if (!file.hasError() || !store().loaded) {
        store().loaded = false;
        load();
    }
    if (store().fileSize > fileLimit) {
        store().saveProblem = "the settings would pass the largest file the program reads";
        Log::say("warning: cannot write ", path);
        return false;
    }
    const std::string bytes = encode(store().table);
    file.write(bytes.data(), bytes.size());
    if (!file.commit()) {
        store().saveProblem = file.getReason();
        Log::say("warning: cannot write ", path);
        return false;
    }
    store().saveProblem.clear();
    store().unsaved.clear();
    store().unsavedDrops.clear();
    return true;
}

} // namespace zel

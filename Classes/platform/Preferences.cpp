#include "platform/Preferences.h"

#include <cerrno>
#include <cstdint>
#include <iterator>
#include <set>
#include <utility>

#include <sys/stat.h>

#include "foundation/Log.h"
#include "platform/AtomicFile.h"
#include "platform/FolderLock.h"
#include "platform/Path.h"
#include "platform/RefusedFiles.h"
#include "platform/System.h"
#include "platform/WholeFile.h"

namespace zel {
namespace {

// Enough of what stands at the file's name to tell that it changed: every
// write puts a new file there.
struct Stamp {
    bool regular = false;
    unsigned long long device = 0;
    unsigned long long inode = 0;
    unsigned long long size = 0;
    long long modified = 0;
    long long modifiedNs = 0;
    long long changed = 0;
    long long changedNs = 0;

    bool operator==(const Stamp& other) const
    {
        return regular == other.regular && device == other.device && inode == other.inode && size == other.size &&
               modified == other.modified && modifiedNs == other.modifiedNs && changed == other.changed &&
               changedNs == other.changedNs;
    }
};

Stamp stampOf(const std::string& nativePath)
{
    Stamp stamp;
    struct stat info {};
    if (::stat(nativePath.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return stamp;
    stamp.regular = true;
    stamp.device = static_cast<unsigned long long>(info.st_dev);
    stamp.inode = static_cast<unsigned long long>(info.st_ino);
    stamp.size = static_cast<unsigned long long>(info.st_size);
    stamp.modified = static_cast<long long>(info.st_mtim.tv_sec);
    stamp.modifiedNs = static_cast<long long>(info.st_mtim.tv_nsec);
    stamp.changed = static_cast<long long>(info.st_ctim.tv_sec);
    stamp.changedNs = static_cast<long long>(info.st_ctim.tv_nsec);
    return stamp;
}

// What the file held for a key: nothing, or a value.
struct Entry {
    bool present = false;
    String value;

    bool operator==(const Entry& other) const
    {
        return present == other.present && (!present || value == other.value);
    }
};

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
    // For each of those, what the file held for its key at the first look
    // after the change. A later look that finds something else there (all
    // the more when a look between saw it) meets a choice another process
    // made and kept since: that one stands, and this run's change goes.
    std::map<String, Entry> bases;
    // The file as the last look found it, so that an unchanged one is not
    // read again.
    Stamp looked;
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

bool hasUnsaved(const Store& s)
{
    return !s.unsaved.empty() || !s.unsavedDrops.empty();
}

// Where no file stands, it holds nothing for any key: a change made
// meanwhile is judged against that once a file stands there.
void noteNoFile(Store& s)
{
    for (const auto& entry : s.unsaved)
        s.bases.emplace(entry.first, Entry());
    for (const String& key : s.unsavedDrops)
        s.bases.emplace(key, Entry());
}

// The file, read whole, becomes the table with this run's unwritten changes
// on top, but for those whose key the file holds otherwise than it did at
// the first look after the change.
void takeFile(Store& s, std::map<String, String> file)
{
    std::size_t overtaken = 0;
    const auto judge = [&](const String& key) {
        const auto found = file.find(key);
        const Entry now = found == file.end() ? Entry() : Entry{true, found->second};
        const auto base = s.bases.find(key);
        if (base == s.bases.end()) {
            s.bases[key] = now;
            return true;
        }
        if (base->second == now)
            return true;
        s.bases.erase(base);
        ++overtaken;
        return false;
    };
    for (auto change = s.unsaved.begin(); change != s.unsaved.end();)
        change = judge(change->first) ? std::next(change) : s.unsaved.erase(change);
    for (auto drop = s.unsavedDrops.begin(); drop != s.unsavedDrops.end();)
        drop = judge(*drop) ? std::next(drop) : s.unsavedDrops.erase(drop);
    if (overtaken > 0)
        Log::log("Preferences", String(static_cast<unsigned long long>(overtaken)) +
                                    " setting(s) changed in this window and not written yet give way to a later "
                                    "choice kept in prefs.dat since",
                 2);
    s.table = std::move(file);
}

void putUnsavedOnTop(Store& s)
{
    for (const auto& entry : s.unsaved)
        s.table[entry.first] = entry.second;
    for (const String& key : s.unsavedDrops)
        s.table.erase(key);
    s.fileSize = 0;
    for (const auto& entry : s.table)
        s.fileSize += Preferences::recordSize(entry.first, entry.second);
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
    // A choice made now is later than whatever the file holds now.
    s.bases.erase(key);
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
    s.bases.erase(key);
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
    s.looked = Stamp();
    // What the run set while the file could not be written would otherwise
    // wait for the next setting changed, which may never come: kept now,
    // unless a save under way (or the batch's end) writes it anyway.
    if (hasUnsaved(s) && !s.saveSuspended && !s.saving)
        save();
}

void Preferences::poll()
{
    Store& s = store();
    if (!s.loaded || s.saving || !hasUnsaved(s))
        return;
    const std::string path = Path::toNative(getFilePath());
    const Stamp now = stampOf(path);
    if (!now.regular || now == s.looked || now.size > fileLimit)
        return;
    s.looked = now;
    std::string bytes;
    std::map<String, String> file;
    if (!WholeFile::read(path, fileLimit, bytes) || !decode(bytes, file))
        return;
    takeFile(s, std::move(file));
    putUnsavedOnTop(s);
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
    const Stamp stamp = stampOf(path);
    std::string bytes;
    std::map<String, String> file;
    // Whatever cannot be read now keeps the table held: at the first load
    // nothing, later what was read before with this run's changes.
    if (!WholeFile::read(path, fileLimit, bytes)) {
        // A file there that was not read (too large, forbidden) is kept:
        // the first save moves it aside. A missing one is no loss.
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 && errno == ENOENT)
            noteNoFile(s);
        RefusedFiles::note(String(path));
        FolderLock::createFolders(folder);
    } else if (decode(bytes, file)) {
        RefusedFiles::forget(String(path));
        s.looked = stamp;
        takeFile(s, std::move(file));
    } else {
        Log::log("Preferences", String(path) + " is damaged after its first " + static_cast<int>(file.size()) +
                                    " entries; they are kept, and the file is kept aside at the next save",
                 2);
        RefusedFiles::note(String(path), Fingerprint(bytes.data(), bytes.size()));
        for (const auto& entry : s.table)
            file[entry.first] = entry.second;
        s.table = std::move(file);
    }
    putUnsavedOnTop(s);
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
    // Read again, under the folder's lock where it is held, with what this
    // run set or dropped on top: another process may have written the file
    // since the table was read (the copy this one stood down for, or one
    // started on a user folder put in place of this one's), and what it
    // kept stays. Where the folder is not held, the look tells what the
    // file holds when the change is made, so that a later choice another
    // process keeps before this run can write wins over it.
    store().loaded = false;
    load();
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
    store().bases.clear();
    return true;
}

} // namespace zel

#include "toolrun/Stage.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <utility>

#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/OpenFolder.h"
#include "toolrun/CommitSteps.h"

namespace {

const char stagePrefix[] = ".vorn-commit-";
const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
const std::size_t randomLength = 12;
const char partHeader[] = "vorn-commit-part 1";
// A part names each file of a set once: far below this for any set.
const off_t largestPart = off_t(64) << 20;

enum class Look { absent, present, failed };

Look lookAt(int folder, const std::string& name, Stage::Identity& identity)
{
    struct stat info;
    if (folder >= 0 && ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        identity = {info.st_dev, info.st_ino};
        return Look::present;
    }
    return folder < 0 || errno == ENOENT ? Look::absent : Look::failed;
}

// Whether the name in new/ holds the file the part records: one the writer
// made, never a link or anything else put there since.
bool isMadeFile(int fresh, const std::string& name, const Stage::Identity& made)
{
    struct stat info;
    return ::fstatat(fresh, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) &&
           Stage::Identity{info.st_dev, info.st_ino} == made;
}

int openFolderIn(int folder, const char* name)
{
    return ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// What stands at a name of the stage's form, told by the one look that opened
// it: a folder of this user's is opened again through that look, so that the
// folder whose owner was read is the one opened, whatever stands at the name
// by then.
Stage::Opened openOwnFolder(int folder, const char* name, int& opened, int& error)
{
    opened = -1;
    const int found = ::openat(folder, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (found < 0) {
        error = errno;
        return error == ENOENT ? Stage::Opened::absent : Stage::Opened::failed;
    }
    struct stat info;
    Stage::Opened what = Stage::Opened::ours;
    if (::fstat(found, &info) != 0) {
        error = errno;
        what = Stage::Opened::failed;
    } else if (S_ISLNK(info.st_mode)) {
        what = Stage::Opened::link;
    } else if (!S_ISDIR(info.st_mode)) {
        what = Stage::Opened::noFolder;
    } else if (info.st_uid != ::geteuid()) {
        what = Stage::Opened::anotherUsers;
    } else if ((opened = ::openat(found, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) < 0) {
        error = errno;
        what = Stage::Opened::failed;
    }
    ::close(found);
    return what;
}

void closeIfOpen(int& descriptor)
{
    if (descriptor >= 0)
        ::close(std::exchange(descriptor, -1));
}

// Creates the file new, writes it whole and closes it, every step checked.
bool createWhole(int folder, const std::string& name, const std::string& bytes, mode_t mode,
                 Stage::Identity* made, int& error)
{
    const int file = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (file < 0) {
        error = errno;
        return false;
    }
    bool whole = true;
    for (std::size_t written = 0; whole && written < bytes.size();) {
        const ssize_t count = ::write(file, bytes.data() + written, bytes.size() - written);
        if (count > 0)
            written += static_cast<std::size_t>(count);
        else if (count < 0 && errno == EINTR)
            continue;
        else {
            error = count < 0 ? errno : EIO;
            whole = false;
        }
    }
    struct stat info;
    if (whole && made != nullptr) {
        if (::fstat(file, &info) == 0)
            *made = {info.st_dev, info.st_ino};
        else {
            error = errno;
            whole = false;
        }
    }
    if (::close(file) != 0 && whole) {
        error = errno;
        whole = false;
    }
    return whole;
}

bool isFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// A part is words, each ended by a zero byte, which no name or path holds.
class Words {
public:
    explicit Words(const std::string& text) : text(text) {}
    bool next(std::string& word)
    {
        const std::size_t end = text.find('\0', at);
        if (end == std::string::npos)
            return false;
        word = text.substr(at, end - at);
        at = end + 1;
        return true;
    }
    bool number(unsigned long long& value)
    {
        std::string word;
        if (!next(word) || word.empty() || word.size() > 20 ||
            word.find_first_not_of("0123456789") != std::string::npos)
            return false;
        errno = 0;
        value = std::strtoull(word.c_str(), nullptr, 10);
        return errno == 0;
    }
    bool identity(Stage::Identity& identity)
    {
        unsigned long long device = 0;
        unsigned long long inode = 0;
        if (!number(device) || !number(inode))
            return false;
        identity = {static_cast<dev_t>(device), static_cast<ino_t>(inode)};
        return true;
    }
    bool atEnd() const { return at == text.size(); }

private:
    const std::string& text;
    std::size_t at = 0;
};

void put(std::string& text, const std::string& word)
{
    text += word;
    text += '\0';
}

void put(std::string& text, const Stage::Identity& identity)
{
    put(text, std::to_string(static_cast<unsigned long long>(identity.device)));
    put(text, std::to_string(static_cast<unsigned long long>(identity.inode)));
}

} // namespace

bool Stage::isStageName(const std::string& name)
{
    const std::size_t prefixLength = sizeof stagePrefix - 1;
    return name.size() == prefixLength + randomLength && name.compare(0, prefixLength, stagePrefix) == 0 &&
           name.find_first_not_of(letters, prefixLength) == std::string::npos;
}

std::string Stage::freshName()
{
    unsigned char drawn[randomLength];
    if (::getrandom(drawn, sizeof drawn, 0) != static_cast<ssize_t>(sizeof drawn)) {
        static std::uint64_t state =
            static_cast<std::uint64_t>(::getpid()) << 32 ^
            static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        for (unsigned char& byte : drawn) {
            state = state * 6364136223846793005u + 1442695040888963407u;
            byte = static_cast<unsigned char>(state >> 56);
        }
    }
    std::string name = stagePrefix;
    for (const unsigned char byte : drawn)
        name += letters[byte % (sizeof letters - 1)];
    return name;
}

Stage::Stage(int folder, std::string name) : folder(folder), stageName(std::move(name)) {}

Stage::~Stage()
{
    closeIfOpen(stage);
    closeIfOpen(fresh);
    closeIfOpen(kept);
}

Stage::Stage(Stage&& other) noexcept
    : folder(other.folder), stageName(std::move(other.stageName)), stage(std::exchange(other.stage, -1)),
      fresh(std::exchange(other.fresh, -1)), kept(std::exchange(other.kept, -1)), made(other.made),
      inFresh(std::move(other.inFresh)), inKept(std::move(other.inKept)), records(std::move(other.records))
{
}

bool Stage::make(int& error)
{
    CommitSteps::reached("make the stage");
    if (::mkdirat(folder, stageName.c_str(), 0700) == 0)
        made = true;
    if (!made || (stage = openFolderIn(folder, stageName.c_str())) < 0) {
        error = errno;
        return false;
    }
    CommitSteps::reached("make new/");
    if (::mkdirat(stage, "new", 0700) != 0 || (fresh = openFolderIn(stage, "new")) < 0) {
        error = errno;
        return false;
    }
    CommitSteps::reached("make old/");
    if (::mkdirat(stage, "old", 0700) != 0 || (kept = openFolderIn(stage, "old")) < 0) {
        error = errno;
        return false;
    }
    return true;
}

Stage::Opened Stage::open(std::string& why)
{
    int error = 0;
    const Opened found = openOwnFolder(folder, stageName.c_str(), stage, error);
    if (found != Opened::ours) {
        if (found == Opened::failed)
            why = std::strerror(error);
        return found;
    }
    // A run killed while it made them left one or both out. The writer makes
    // them in its stage for its own user alone: anything else there is no
    // stage it can mend.
    for (auto [name, descriptor] : {std::pair<const char*, int*>{"new", &fresh}, {"old", &kept}}) {
        const Opened inner = openOwnFolder(stage, name, *descriptor, error);
        if (inner == Opened::ours || inner == Opened::absent)
            continue;
        why = std::string("its ") + name + "/ " +
              (inner == Opened::anotherUsers ? std::string("is another user's")
               : inner == Opened::link       ? std::string("is a link")
               : inner == Opened::noFolder   ? std::string("is no folder")
                                             : std::string("cannot be opened: ") + std::strerror(error));
        return Opened::failed;
    }
    return Opened::ours;
}

bool Stage::write(const std::string& name, const std::string& bytes, Identity& madeFile, int& error)
{
    CommitSteps::reached("write a new file");
    const bool whole = createWhole(fresh, name, bytes, 0666, &madeFile, error);
    if (whole || error != EEXIST)
        inFresh.insert(name);
    return whole;
}

char Stage::keep(const std::string& name, Identity& held)
{
    if (lookAt(folder, name, held) == Look::absent)
        return 'n';
    CommitSteps::reached("keep what a name held");
    if (::linkat(folder, name.c_str(), kept, name.c_str(), 0) == 0) {
        inKept.insert(name);
        return 'o';
    }
    return errno == ENOENT ? 'n' : 'u';
}

bool Stage::writePart(const Part& part, int& error)
{
    std::string text;
    put(text, partHeader);
    if (part.lead) {
        put(text, "lead");
    } else {
        put(text, "follows");
        put(text, part.leader.folder);
        put(text, part.leader.path);
    }
    for (const FolderRecord& follower : part.followers) {
        put(text, "follower");
        put(text, follower.folder);
        put(text, follower.path);
    }
    for (const Entry& entry : part.entries) {
        put(text, "file");
        put(text, std::string(1, entry.kind));
        put(text, entry.made);
        put(text, entry.held);
        put(text, entry.name);
    }
    put(text, "end");
    CommitSteps::reached("write the part");
    records.insert("part");
    return createWhole(stage, "part", text, 0600, nullptr, error);
}

bool Stage::readPart(Part& part) const
{
    const int file = ::openat(stage, "part", O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (file < 0)
        return false;
    struct stat info;
    std::string text;
    bool read = ::fstat(file, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= largestPart;
    if (read) {
        text.resize(static_cast<std::size_t>(info.st_size));
        std::size_t got = 0;
        while (read && got < text.size()) {
            const ssize_t count = ::read(file, &text[got], text.size() - got);
            if (count > 0)
                got += static_cast<std::size_t>(count);
            else if (count < 0 && errno == EINTR)
                continue;
            else
                read = false;
        }
    }
    ::close(file);
    if (!read)
        return false;

    part = Part();
    Words words(text);
    std::string word;
    if (!words.next(word) || word != partHeader || !words.next(word))
        return false;
    if (word == "follows") {
        part.lead = false;
        if (!words.identity(part.leader.folder) || !words.next(part.leader.path) || part.leader.path.empty())
            return false;
    } else if (word != "lead") {
        return false;
    }
    while (words.next(word)) {
        if (word == "end")
            return words.atEnd();
        if (word == "follower") {
            FolderRecord follower;
            if (!part.lead || !words.identity(follower.folder) || !words.next(follower.path) ||
                follower.path.empty())
                return false;
            part.followers.push_back(follower);
        } else if (word == "file") {
            Entry entry;
            std::string kind;
            if (!words.next(kind) || kind.size() != 1 || kind.find_first_of("nou") != 0 ||
                !words.identity(entry.made) || !words.identity(entry.held) || !words.next(entry.name) ||
                !isFileName(entry.name))
                return false;
            entry.kind = kind[0];
            part.entries.push_back(entry);
        } else {
            return false;
        }
    }
    return false;
}

bool Stage::isDone(const Part& part) const
{
    for (const Entry& entry : part.entries)
        if (!isMadeFile(folder, entry.name, entry.made))
            return false;
    return !part.entries.empty();
}

Stage::Decision Stage::decision() const
{
    Identity ignored;
    if (lookAt(stage, "back", ignored) == Look::present)
        return Decision::back;
    return lookAt(stage, "forward", ignored) == Look::present ? Decision::forward : Decision::none;
}

bool Stage::decide(int& error)
{
    CommitSteps::reached("decide");
    records.insert("forward");
    return createWhole(stage, "forward", std::string(), 0600, nullptr, error);
}

bool Stage::turnBack(int& error)
{
    CommitSteps::reached("turn the decision back");
    if (::renameat(stage, "forward", stage, "back") == 0) {
        records.erase("forward");
        records.insert("back");
        return true;
    }
    error = errno;
    return false;
}

Stage::Step Stage::takeStep(const Entry& entry, Failure& failure) const
{
    Identity waiting;
    const Look look = lookAt(fresh, entry.name, waiting);
    if (look == Look::absent)
        return Step::none;
    Identity current;
    const Look at = look == Look::failed ? Look::failed : lookAt(folder, entry.name, current);
    if (at == Look::failed) {
        failure = {entry.name, std::strerror(errno)};
        return Step::refused;
    }
    if (!isMadeFile(fresh, entry.name, entry.made)) {
        failure = {entry.name, "the stage holds another file for it than its run made"};
        return Step::refused;
    }
    // The name holds what it held when the files were made, or nothing:
    // a file put there since is no file this run may replace.
    if (at == Look::present && (entry.kind == 'n' || current != entry.held)) {
        failure = {entry.name, "another file stands at the name since the run began", true};
        return Step::refused;
    }
    return Step::ready;
}

Stage::Step Stage::putBackStep(const Entry& entry, Failure& failure) const
{
    Identity ignored;
    if (lookAt(fresh, entry.name, ignored) != Look::absent)
        return Step::none;
    Identity current;
    const Look at = lookAt(folder, entry.name, current);
    const bool ours = at == Look::present && current == entry.made;
    if (entry.kind == 'o') {
        Identity keptFile;
        const Look keptLook = lookAt(kept, entry.name, keptFile);
        // Put back already, or, where the name holds the new file still, its
        // share was finished and what it held is gone.
        if (keptLook == Look::absent && ours) {
            failure = {entry.name, "the file it held is no longer kept: its set took its names"};
            return Step::refused;
        }
        if (keptLook == Look::absent)
            return Step::none;
        if (keptLook == Look::failed || keptFile != entry.held) {
            failure = {entry.name, keptLook == Look::failed ? std::strerror(errno)
                                                            : "the stage holds another file for it than its run kept"};
            return Step::refused;
        }
        if (at == Look::failed) {
            failure = {entry.name, std::strerror(errno)};
            return Step::refused;
        }
        // A file put at the name since stands, as it would had the commit
        // never run; what the name held before goes with the stage.
        return at == Look::present && !ours ? Step::none : Step::ready;
    }
    if (ours && entry.kind == 'u') {
        failure = {entry.name, "the file it held could not be kept"};
        return Step::refused;
    }
    return ours ? Step::ready : Step::none;
}

bool Stage::canTakeNames(const Part& part, Failure& failure) const
{
    bool can = true;
    for (const Entry& entry : part.entries) {
        Failure found;
        if (takeStep(entry, found) == Step::refused && (can || (failure.nameChanged && !found.nameChanged))) {
            failure = found;
            can = false;
        }
    }
    return can;
}

bool Stage::canPutBack(const Part& part, Failure& failure) const
{
    for (const Entry& entry : part.entries)
        if (putBackStep(entry, failure) == Step::refused)
            return false;
    return true;
}

bool Stage::takeNames(const Part& part, std::size_t& taken, Failure& failure)
{
    taken = 0;
    for (const Entry& entry : part.entries) {
        const Step step = takeStep(entry, failure);
        if (step == Step::none)
            continue;
        if (step == Step::refused)
            return false;
        CommitSteps::reached("take a name");
        int result = entry.kind == 'n'
                         ? ::renameat2(fresh, entry.name.c_str(), folder, entry.name.c_str(), RENAME_NOREPLACE)
                         : ::renameat(fresh, entry.name.c_str(), folder, entry.name.c_str());
        // A file system that cannot refuse to replace: the look above stands for it.
        if (result != 0 && entry.kind == 'n' && errno == EINVAL)
            result = ::renameat(fresh, entry.name.c_str(), folder, entry.name.c_str());
        if (result != 0) {
            failure = {entry.name, std::strerror(errno)};
            return false;
        }
        inFresh.erase(entry.name);
        ++taken;
    }
    return true;
}

std::vector<Stage::Failure> Stage::putBack(const Part& part)
{
    std::vector<Failure> failures;
    for (const Entry& entry : part.entries) {
        Failure failure;
        const Step step = putBackStep(entry, failure);
        if (step == Step::refused)
            failures.push_back(failure);
        if (step != Step::ready)
            continue;
        if (entry.kind == 'o') {
            CommitSteps::reached("put a file back");
            if (::renameat(kept, entry.name.c_str(), folder, entry.name.c_str()) != 0)
                failures.push_back({entry.name, std::strerror(errno)});
            else
                inKept.erase(entry.name);
        } else {
            CommitSteps::reached("remove a new name");
            if (::unlinkat(folder, entry.name.c_str(), 0) != 0)
                failures.push_back({entry.name, std::strerror(errno)});
        }
    }
    return failures;
}

bool Stage::clear(bool keepRecord, std::size_t& removed)
{
    bool whole = true;
    const auto remove = [&](int in, const std::string& name, int flags, const char* step) {
        CommitSteps::reached(step);
        if (::unlinkat(in, name.c_str(), flags) == 0)
            return true;
        if (errno != ENOENT)
            whole = false;
        return false;
    };
    // The decision goes first: without it the stage is only removed. Kept,
    // it still tells a name whose new file is here from one that took it, so
    // the kept files go before the new ones. The part goes after the files,
    // so that a run killed meanwhile leaves the next one what the names hold.
    const auto removeRecords = [&](std::initializer_list<const char*> names) {
        Identity ignored;
        for (const char* name : names)
            if (made ? records.count(name) != 0 : lookAt(stage, name, ignored) != Look::absent)
                remove(stage, name, 0, "remove the record of the stage");
    };
    if (!keepRecord && stage >= 0)
        removeRecords({"forward", "back"});
    for (const auto& [files, names] : {std::pair<int, std::set<std::string>*>{kept, &inKept}, {fresh, &inFresh}}) {
        if (files < 0)
            continue;
        for (const std::string& name : made ? std::vector<std::string>(names->begin(), names->end())
                                            : zel::OpenFolder::namesIn(files))
            if (remove(files, name, 0, "remove a file of the stage"))
                ++removed;
        names->clear();
    }
    if (!keepRecord && stage >= 0)
        removeRecords({"part"});
    if (keepRecord || stage < 0)
        return whole;
    for (const auto& [name, descriptor] : {std::pair<const char*, int*>{"new", &fresh}, {"old", &kept}})
        if (*descriptor >= 0) {
            closeIfOpen(*descriptor);
            remove(stage, name, AT_REMOVEDIR, "remove a folder of the stage");
        }
    remove(folder, stageName, AT_REMOVEDIR, "remove the stage");
    return whole;
}

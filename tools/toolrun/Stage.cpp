#include "toolrun/Stage.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/MD5.h"
#include "toolrun/CommitSteps.h"
#include "toolrun/StageFolder.h"
#include "toolrun/StageRecord.h"

namespace {

const char stagePrefix[] = ".vorn-commit-";
const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
const std::size_t randomLength = 12;

enum class Look { absent, present, failed };

Stage::Identity identityOf(const struct stat& info)
{
    return {info.st_dev, info.st_ino};
}

Look lookAt(int folder, const std::string& name, struct stat& info)
{
    if (folder >= 0 && ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0)
        return Look::present;
    return folder < 0 || errno == ENOENT ? Look::absent : Look::failed;
}

Look lookAt(int folder, const std::string& name, Stage::Identity& identity)
{
    struct stat info;
    const Look look = lookAt(folder, name, info);
    if (look == Look::present)
        identity = identityOf(info);
    return look;
}

bool isRegular(int folder, const std::string& name)
{
    struct stat info;
    return ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode);
}

std::string digestOf(const char* bytes, std::size_t size)
{
    zel::MD5 digest;
    for (std::size_t at = 0; at < size;) {
        const std::uint32_t piece = static_cast<std::uint32_t>(std::min<std::size_t>(size - at, 1u << 30));
        digest.update(bytes + at, piece);
        at += piece;
    }
    return digest.finalize().hexDigest();
}

// What the regular file at the name holds, read without following a link
// or waiting on a FIFO; false where there is none that could be read whole.
// Where size is given, a file of another size is not read.
bool bytesAt(int folder, const std::string& name, const std::uint64_t* size, Stage::Bytes& bytes)
{
    const int file = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file < 0)
        return false;
    struct stat info;
    bool read = ::fstat(file, &info) == 0 && S_ISREG(info.st_mode) &&
                (size == nullptr || static_cast<std::uint64_t>(info.st_size) == *size);
    zel::MD5 digest;
    std::uint64_t got = 0;
    char buffer[65536];
    while (read) {
        const ssize_t count = ::read(file, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            read = count == 0;
            break;
        }
        digest.update(buffer, static_cast<std::uint32_t>(count));
        got += static_cast<std::uint64_t>(count);
    }
    ::close(file);
    if (!read)
        return false;
    bytes = {got, digest.finalize().hexDigest()};
    return true;
}

// Whether the name in new/ holds the file the part records: one the writer
// made, never a link or anything else put there since. Known by what it
// holds: a disk back on another device gives every file another number.
// A part of the first form records its identity alone.
bool isMadeFile(int fresh, const Stage::Entry& entry)
{
    if (!entry.madeBytes.digest.empty()) {
        Stage::Bytes now;
        return bytesAt(fresh, entry.name, &entry.madeBytes.size, now) && now.digest == entry.madeBytes.digest;
    }
    struct stat info;
    return ::fstatat(fresh, entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) &&
           Stage::Identity{info.st_dev, info.st_ino} == entry.made;
}

// Whether the file in old/, looked at now, is the one the part records as
// kept (a link or a pipe too, kept as it stood): of the size recorded. Its
// second name there is the stage's own from the keeping on; what the name
// holds is compared with it as both stand now, never with a number recorded
// on another device. A part of the first form records its identity alone.
bool isKeptFile(const Stage::Entry& entry, const struct stat& kept)
{
    if (!entry.madeBytes.digest.empty())
        return !S_ISDIR(kept.st_mode) && static_cast<std::uint64_t>(kept.st_size) == entry.heldBytes.size;
    return Stage::Identity{kept.st_dev, kept.st_ino} == entry.held;
}

// Whether the regular file at the name in old/ holds what the one at the
// name in folder does, both described as they stand: the same file, as the
// stage keeps it, or, where a copy of the tree without its links (cp -r,
// rsync -a) made them two, the same bytes.
bool holdsKept(int folder, int kept, const std::string& name, const struct stat& now, const struct stat& keptInfo)
{
    if (identityOf(now) == identityOf(keptInfo))
        return true;
    if (!S_ISREG(now.st_mode) || !S_ISREG(keptInfo.st_mode) || now.st_size != keptInfo.st_size)
        return false;
    const int files[2] = {::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC),
                          ::openat(kept, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
    bool same = files[0] >= 0 && files[1] >= 0;
    char buffers[2][65536];
    for (off_t left = now.st_size; same && left > 0;) {
        ssize_t counts[2] = {0, 0};
        for (int f = 0; f < 2 && same; ++f) {
            do
                counts[f] = ::pread(files[f], buffers[f], sizeof buffers[f], now.st_size - left);
            while (counts[f] < 0 && errno == EINTR);
            same = counts[f] > 0;
        }
        same = same && counts[0] == counts[1] &&
               std::memcmp(buffers[0], buffers[1], static_cast<std::size_t>(counts[0])) == 0;
        left -= counts[0];
    }
    for (const int file : files)
        if (file >= 0)
            ::close(file);
    return same;
}

int openFolderIn(int folder, const char* name)
{
    return ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}


void closeIfOpen(int& descriptor)
{
    if (descriptor >= 0)
        ::close(std::exchange(descriptor, -1));
}

// Creates the file new, writes it whole and closes it, every step checked.
// A record is given its mode as it stands, whatever the umask narrows it to
// (see Stage::make).
bool createWhole(int folder, const std::string& name, const std::string& bytes, mode_t mode,
                 Stage::Identity* made, int& error, bool record = false)
{
    const int file = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (file < 0) {
        error = errno;
        return false;
    }
    if (record)
        ::fchmod(file, mode);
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
      inFresh(std::move(other.inFresh)), inKept(std::move(other.inKept)), records(std::move(other.records)),
      planned(std::move(other.planned))
{
}

bool Stage::make(const std::vector<std::string>& names, int& error)
{
    CommitSteps::reached("make the stage");
    // Its records may be read by name by any user (its new/ and old/ are its
    // user's alone): a run of another user's in a folder they share tells by
    // them which names a set a killed run had begun to give its files holds,
    // and writes none. Their modes are given as they stand: a umask that
    // closes a user's files to others (027, 077) would hide them, and a record
    // that cannot be read keeps every other user's run from the whole folder.
    // Where a disk keeps no modes the change does nothing, and where it fails
    // the records stay this user's alone, which only keeps others out.
    if (::mkdirat(folder, stageName.c_str(), 0711) == 0)
        made = true;
    if (!made || (stage = openFolderIn(folder, stageName.c_str())) < 0) {
        error = errno;
        return false;
    }
    ::fchmod(stage, 0711);
    // Before any file is in it: a stage is known for the writer's by its
    // records, and only the names they give are ever removed from it.
    CommitSteps::reached("write the plan");
    records.insert("plan");
    if (!createWhole(stage, "plan", StageRecord::ofPlan(names), 0644, nullptr, error, true))
        return false;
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
    StageFolder::Opening opening;
    const Opened found = StageFolder::open(folder, stageName, opening, why);
    stage = opening.stage;
    fresh = opening.fresh;
    kept = opening.kept;
    planned = std::move(opening.planned);
    return found;
}

bool Stage::removeEmpty()
{
    CommitSteps::reached("remove the stage");
    const bool removed = (::unlinkat(stage, "plan", 0) == 0 || errno == ENOENT) &&
                         ::unlinkat(folder, stageName.c_str(), AT_REMOVEDIR) == 0;
    closeIfOpen(stage);
    return removed;
}

bool Stage::write(const std::string& bytes, Entry& entry, int& error)
{
    CommitSteps::reached("write a new file");
    entry.madeBytes = {bytes.size(), digestOf(bytes.data(), bytes.size())};
    const bool whole = createWhole(fresh, entry.name, bytes, 0666, &entry.made, error);
    if (whole || error != EEXIST)
        inFresh.insert(entry.name);
    return whole;
}

void Stage::keep(Entry& entry)
{
    struct stat info;
    entry.kind = 'n';
    if (::fstatat(folder, entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    entry.held = {info.st_dev, info.st_ino};
    entry.heldBytes = {static_cast<std::uint64_t>(info.st_size), std::string()};
    CommitSteps::reached("keep what a name held");
    if (::linkat(folder, entry.name.c_str(), kept, entry.name.c_str(), 0) == 0) {
        inKept.insert(entry.name);
        entry.kind = 'o';
        return;
    }
    if (errno == ENOENT)
        return;
    // Nothing holds it for the stage: it is known again by what it holds.
    entry.kind = 'u';
    bytesAt(folder, entry.name, nullptr, entry.heldBytes);
}

bool Stage::writePart(const Part& part, int& error)
{
    CommitSteps::reached("write the part");
    records.insert("part");
    return createWhole(stage, "part", StageRecord::ofPart(part), 0644, nullptr, error, true);
}

bool Stage::readPart(Part& part) const
{
    return StageFolder::readPart(stage, part);
}

bool Stage::holdsMade(const Entry& entry) const
{
    if (entry.madeBytes.digest.empty()) {
        Identity current;
        return lookAt(folder, entry.name, current) == Look::present && current == entry.made &&
               isRegular(folder, entry.name);
    }
    Bytes now;
    return bytesAt(folder, entry.name, &entry.madeBytes.size, now) && now.digest == entry.madeBytes.digest;
}

bool Stage::holdsAnotherFile(const Entry& entry) const
{
    Identity current;
    Identity waiting;
    if (lookAt(folder, entry.name, current) != Look::present ||
        (lookAt(fresh, entry.name, waiting) == Look::absent && holdsMade(entry)))
        return false;
    if (entry.kind == 'u' && !entry.heldBytes.digest.empty()) {
        Bytes now;
        return !bytesAt(folder, entry.name, &entry.heldBytes.size, now) || now.digest != entry.heldBytes.digest;
    }
    if (entry.kind == 'o' && !entry.madeBytes.digest.empty()) {
        // Known against its second name in old/ while that stands, and by
        // its size once the stage has put it back.
        struct stat keptInfo;
        struct stat now;
        if (lookAt(folder, entry.name, now) != Look::present)
            return false;
        // The same file, written to through the name, is of another size.
        if (lookAt(kept, entry.name, keptInfo) == Look::present)
            return !holdsKept(folder, kept, entry.name, now, keptInfo) || !isKeptFile(entry, keptInfo);
        return static_cast<std::uint64_t>(now.st_size) != entry.heldBytes.size;
    }
    return entry.kind == 'n' || current != entry.held;
}

bool Stage::isDone(const Part& part) const
{
    for (const Entry& entry : part.entries) {
        Identity waiting;
        if (lookAt(fresh, entry.name, waiting) != Look::absent || !holdsMade(entry))
            return false;
    }
    return !part.entries.empty();
}

bool Stage::mayHaveTakenAName(const Part& part) const
{
    return std::any_of(part.entries.begin(), part.entries.end(), [this](const Entry& entry) {
        struct stat info;
        const Look look = lookAt(folder, entry.name, info);
        if (look != Look::present || !S_ISREG(info.st_mode))
            return look == Look::failed;
        if (entry.madeBytes.digest.empty())
            return identityOf(info) == entry.made;
        Bytes now;
        return static_cast<std::uint64_t>(info.st_size) == entry.madeBytes.size &&
               (!bytesAt(folder, entry.name, &entry.madeBytes.size, now) || now.digest == entry.madeBytes.digest);
    });
}

bool Stage::hasTakenAName(const Part& part) const
{
    return std::any_of(part.entries.begin(), part.entries.end(), [this](const Entry& entry) {
        Identity waiting;
        return lookAt(fresh, entry.name, waiting) == Look::absent && holdsMade(entry);
    });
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

bool Stage::settle(int& error)
{
    CommitSteps::reached("settle the set");
    records.insert("settled");
    return createWhole(stage, "settled", std::string(), 0600, nullptr, error);
}

bool Stage::isSettled() const
{
    Identity ignored;
    return lookAt(stage, "settled", ignored) == Look::present;
}

bool Stage::hasNamesToChange(const Part& part, Decision decision) const
{
    return !isKeptRecord() && std::any_of(part.entries.begin(), part.entries.end(), [&](const Entry& entry) {
        Identity waiting;
        Failure ignored;
        return decision == Decision::back ? putBackStep(entry, ignored) == Step::ready
                                          : lookAt(fresh, entry.name, waiting) != Look::absent;
    });
}

Stage::Step Stage::takeStep(const Entry& entry, Failure& failure) const
{
    Identity waiting;
    const Look look = lookAt(fresh, entry.name, waiting);
    if (look == Look::absent) {
        // Taken already: the name holds the file its run gave it still, or
        // the set cannot be finished as it was decided.
        if (holdsMade(entry))
            return Step::none;
        failure = {entry.name, "another file stands at the name since its run gave it its file", true};
        return Step::refused;
    }
    struct stat now;
    const Look at = look == Look::failed ? Look::failed : lookAt(folder, entry.name, now);
    const Identity current = at == Look::present ? identityOf(now) : Identity();
    if (at == Look::failed) {
        failure = {entry.name, std::strerror(errno)};
        return Step::refused;
    }
    if (!isMadeFile(fresh, entry)) {
        failure = {entry.name, "the stage holds another file for it than its run made"};
        return Step::refused;
    }
    if (at == Look::absent)
        return Step::ready;
    // The name holds what it held when the files were made: a file put there
    // since is no file this run may replace. What it held is known by its
    // second name in old/, which holds it from then on, or, where it could
    // not be kept, by what it holds.
    bool same = entry.kind != 'n' && current == entry.held;
    if (entry.kind == 'u' && !entry.heldBytes.digest.empty()) {
        Bytes now;
        same = bytesAt(folder, entry.name, &entry.heldBytes.size, now) && now.digest == entry.heldBytes.digest;
    }
    Look keptLook = Look::present;
    bool keptWhole = true;
    struct stat keptInfo;
    if (entry.kind == 'o') {
        keptLook = lookAt(kept, entry.name, keptInfo);
        keptWhole = keptLook == Look::present && isKeptFile(entry, keptInfo);
        if (!entry.madeBytes.digest.empty())
            same = keptWhole && holdsKept(folder, kept, entry.name, now, keptInfo);
    }
    if (!same && keptWhole) {
        failure = {entry.name, "another file stands at the name since the run began", true, true};
        return Step::refused;
    }
    // Its second name in old/ is the file the name holds: written through
    // the name since the run began, which changes what old/ keeps with it.
    if (!keptWhole && keptLook == Look::present && at == Look::present && identityOf(keptInfo) == current) {
        failure = {entry.name, "the file at the name was written to since the run began", true, true};
        return Step::refused;
    }
    if (!keptWhole) {
        failure = {entry.name, keptLook == Look::absent ? "the file it held is no longer kept"
                                                        : "the stage holds another file for it than its run kept"};
        return Step::refused;
    }
    return Step::ready;
}

Stage::Step Stage::putBackStep(const Entry& entry, Failure& failure) const
{
    Identity ignored;
    const Look waiting = lookAt(fresh, entry.name, ignored);
    if (waiting == Look::failed) {
        failure = {entry.name, std::strerror(errno)};
        return Step::refused;
    }
    if (waiting == Look::present)
        return Step::none;
    Identity current;
    const Look at = lookAt(folder, entry.name, current);
    if (at == Look::failed) {
        failure = {entry.name, std::strerror(errno)};
        return Step::refused;
    }
    const bool ours = at == Look::present && holdsMade(entry);
    if (entry.kind == 'o') {
        struct stat keptInfo;
        const Look keptLook = lookAt(kept, entry.name, keptInfo);
        // Put back already, or, where the name holds the new file still, its
        // share was finished and what it held is gone.
        if (keptLook == Look::absent && ours) {
            failure = {entry.name, "the file it held is no longer kept: its set took its names"};
            return Step::refused;
        }
        if (keptLook == Look::absent)
            return Step::none;
        if (keptLook == Look::failed || !isKeptFile(entry, keptInfo)) {
            failure = {entry.name, keptLook == Look::failed ? std::strerror(errno)
                                                            : "the stage holds another file for it than its run kept"};
            return Step::refused;
        }
        // A file put at the name since stands, as it would had the commit
        // never run; what the name held before goes with the stage.
        return at == Look::present && !ours ? Step::none : Step::ready;
    }
    if (ours && entry.kind == 'u') {
        failure = {entry.name, "the file it held could not be kept", false, false, true};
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

std::vector<Stage::Failure> Stage::putBack(const Part& part, std::size_t& changed, std::size_t& since)
{
    std::vector<Failure> failures;
    changed = 0;
    since = 0;
    for (const Entry& entry : part.entries) {
        Failure failure;
        const Step step = putBackStep(entry, failure);
        if (step == Step::refused)
            failures.push_back(failure);
        if (step == Step::none)
            since += holdsAnotherFile(entry);
        if (step != Step::ready)
            continue;
        if (entry.kind == 'o') {
            CommitSteps::reached("put a file back");
            if (::renameat(kept, entry.name.c_str(), folder, entry.name.c_str()) != 0) {
                failures.push_back({entry.name, std::strerror(errno)});
            } else {
                inKept.erase(entry.name);
                ++changed;
            }
        } else {
            CommitSteps::reached("remove a new name");
            if (::unlinkat(folder, entry.name.c_str(), 0) != 0)
                failures.push_back({entry.name, std::strerror(errno)});
            else
                ++changed;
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
    // The decision goes first: without it the stage is only removed, and
    // then the mark that its set is settled. Kept, it still tells a name
    // whose new file is here from one that took it, so the kept files go
    // before the new ones. The part goes after the files,
    // so that a run killed meanwhile leaves the next one what the names hold,
    // and the plan last, so that what stays is still known for the writer's.
    const auto removeRecords = [&](std::initializer_list<const char*> names) {
        Identity ignored;
        for (const char* name : names)
            if (made ? records.count(name) != 0 : lookAt(stage, name, ignored) != Look::absent)
                remove(stage, name, 0, "remove the record of the stage");
    };
    if (!keepRecord && stage >= 0)
        removeRecords({"forward", "back", "settled"});
    for (const auto& [files, names] : {std::pair<int, std::set<std::string>*>{kept, &inKept}, {fresh, &inFresh}}) {
        if (files < 0)
            continue;
        for (const std::string& name : made ? *names : planned)
            if (remove(files, name, 0, "remove a file of the stage"))
                ++removed;
        names->clear();
    }
    if (!keepRecord && stage >= 0)
        removeRecords({"part"});
    if (stage < 0)
        return whole;
    // A lead's share done while a follower's may remain keeps its records
    // alone: without new/, it is known for one whose names are done.
    for (const auto& [name, descriptor] : {std::pair<const char*, int*>{"old", &kept}, {"new", &fresh}})
        if (*descriptor >= 0) {
            closeIfOpen(*descriptor);
            remove(stage, name, AT_REMOVEDIR, "remove a folder of the stage");
        }
    if (keepRecord || !whole)
        return whole;
    removeRecords({"plan"});
    remove(folder, stageName, AT_REMOVEDIR, "remove the stage");
    return whole;
}

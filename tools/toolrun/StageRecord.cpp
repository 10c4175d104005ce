/*
 * Writes a stage's part and plan as flat text and reads them back. The put overloads append words
 * in the very order in which Words takes them off again, so a change to one side needs the same
 * change to the other. Reading is strict: a known header, then tagged items, then "end" as the
 * last word, so that a record cut short at any place is refused. Neither reader undoes what it has
 * handed on or filled in before it finds a fault.
 */
#include "toolrun/StageRecord.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdint>
#include <numeric>
#include <utility>

namespace {

// The first form recorded the file made for a name by its identity alone.
const char partHeaderFirst[] = "vorn-commit-part 1";
// ofPart writes this form alone, while readPart takes both; the header decides whether sizes and
// digests are expected.
const char partHeader[] = "vorn-commit-part 2";
const char planHeader[] = "vorn-commit-plan 1";
const std::size_t digestLength = 32;

// The name has to stay inside the folder it is used in: "a/b" or ".." would lead out of it.
bool isFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// A record is words, each ended by a zero byte, which no name or path holds.
class Words {
public:
    explicit Words(const std::string& text) : text(text) {}
    bool next(std::string& word)
    {
        // Text without a closing zero byte is a word cut short, so even a last "end" lacking its
        // zero byte does not count.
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
        // Twenty digits are enough for 18446744073709551615, the largest 64-bit value. The digit
        // test keeps out signs and spaces, which strtoull would take: "-1" would become a huge
        // number.
        if (!next(word) || word.empty() || word.size() > 20 ||
            word.find_first_not_of("0123456789") != std::string::npos)
            return false;
        // Overflow shows only in errno, so it is cleared first: 99999999999999999999 passes the
        // length test and is refused here.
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
    bool bytes(Stage::Bytes& bytes, bool digestWanted)
    {
        unsigned long long size = 0;
        if (!number(size) || !next(bytes.digest))
            return false;
        bytes.size = size;
        // The size is read either way; an empty digest passes only where the caller can do without
        // one, as for heldBytes.
        if (bytes.digest.empty())
            return !digestWanted;
        return bytes.digest.size() == digestLength &&
               bytes.digest.find_first_not_of("0123456789abcdef") == std::string::npos;
    }
    bool atEnd() const { return at == text.size(); }

private:
    // Only a reference: the text must outlive the reader and stay unchanged.
    const std::string& text;
    std::size_t at = 0;
};

// Whether no two of the records give the same name: sorted by their places
// in the list, four bytes each, never copied.
template <typename Record>
bool namesEachOnce(const std::vector<Record>& records, std::string Record::*name)
{
    // Sorting brings equal names side by side: b, a, b gives the places 1, 0, 2 or 1, 2, 0, and
    // the neighbouring pair is found without comparing every name with every other.
    std::vector<std::uint32_t> order(records.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(),
              [&](std::uint32_t a, std::uint32_t b) { return records[a].*name < records[b].*name; });
    return std::adjacent_find(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
               return records[a].*name == records[b].*name;
           }) == order.end();
}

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

void put(std::string& text, const Stage::Bytes& bytes)
{
    put(text, std::to_string(static_cast<unsigned long long>(bytes.size)));
    put(text, bytes.digest);
}

} // namespace

std::string StageRecord::ofPart(const Stage::Part& part)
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
    // readPart refuses a follower in a part that itself follows, so only a lead's part may list
    // them.
    for (const Stage::FolderRecord& follower : part.followers) {
        put(text, "follower");
        put(text, follower.folder);
        put(text, follower.path);
    }
    // Eleven words a file, counting the tag; the first form has seven, without the two sizes and
    // digests.
    for (const Stage::Entry& entry : part.entries) {
        put(text, "file");
        put(text, std::string(1, entry.kind));
        put(text, entry.made);
        put(text, entry.madeBytes);
        put(text, entry.held);
        put(text, entry.heldBytes);
        put(text, entry.name);
    }
    put(text, "end");
    return text;
}

bool StageRecord::readPart(const std::string& text, Stage::Part& part)
{
    // Clears what an earlier read left. On false, part keeps the entries read so far, and
    // StageFolder::open goes through them even then if the plan was whole.
    part = Stage::Part();
    Words words(text);
    std::string word;
    if (!words.next(word) || (word != partHeader && word != partHeaderFirst))
        return false;
    const bool first = word == partHeaderFirst;
    if (!words.next(word))
        return false;
    if (word == "follows") {
        part.lead = false;
        if (!words.identity(part.leader.folder) || !words.next(part.leader.path) || part.leader.path.empty())
            return false;
    } else if (word != "lead") {
        // "lead" itself sets nothing: it relies on a new Part being a lead.
        return false;
    }
    while (words.next(word)) {
        if (word == "end")
            // The writer names each file of its share, and each folder that
            // follows its set, once: a record that names one again is none of
            // its, and would have a run look at one file or folder as often as
            // its bytes can say it.
            return words.atEnd() && namesEachOnce(part.entries, &Stage::Entry::name) &&
                   namesEachOnce(part.followers, &Stage::FolderRecord::path);
        if (word == "follower") {
            Stage::FolderRecord follower;
            if (!part.lead || !words.identity(follower.folder) || !words.next(follower.path) ||
                follower.path.empty())
                return false;
            part.followers.push_back(std::move(follower));
        } else if (word == "file") {
            Stage::Entry entry;
            std::string kind;
            // The tests run left to right and each takes its words off the record, so their order
            // is the format.
            if (!words.next(kind) || kind.size() != 1 || kind.find_first_of("nou") != 0 ||
                !words.identity(entry.made) || (!first && !words.bytes(entry.madeBytes, true)) ||
                !words.identity(entry.held) || (!first && !words.bytes(entry.heldBytes, false)) ||
                !words.next(entry.name) || !isFileName(entry.name))
                return false;
            entry.kind = kind[0];
            part.entries.push_back(std::move(entry));
        } else {
            return false;
        }
    }
    return false;
}

std::string StageRecord::ofPlan(const std::vector<std::string>& names)
{
    std::string text;
    put(text, planHeader);
    for (const std::string& name : names) {
        put(text, "name");
        put(text, name);
    }
    put(text, "end");
    return text;
}

bool StageRecord::readPlan(const std::string& text, const std::function<void(const std::string&)>& name)
{
    Words words(text);
    std::string word;
    if (!words.next(word) || word != planHeader)
        return false;
    while (words.next(word)) {
        // Tags and names alternate, so a file called "end" is taken as a name below and does not
        // close the plan.
        if (word == "end")
            return words.atEnd();
        if (word != "name" || !words.next(word) || !isFileName(word))
            return false;
        // Called before the end is known to be there: a caller that must not act on a broken plan
        // reads it once with a callback that does nothing, as StageFolder::open does.
        name(word);
    }
    return false;
}

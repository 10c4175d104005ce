#include "career/PendingNow.h"

#include <set>
#include <vector>

#include "career/LineSet.h"
#include "platform/WholeFile.h"

PendingNow PendingNow::readAt(const std::string& path, std::size_t largest, const PendingHeld& held)
{
    PendingNow now;
    now.held = !held.bytes.empty() && held.path == path;
    now.read = zel::WholeFile::read(path, largest, now.bytes);
    if (!now.read)
        return now;
    if (now.held && now.bytes == held.bytes) {
        now.parsed = now.mine = true;
        now.written = held.written;
        return now;
    }
    std::string why;
    now.parsed = now.text.parse(now.bytes, why);
    if (!now.parsed)
        return now;
    now.written = now.text.written;
    // The same mission is the same bytes as written: the date, the career,
    // the flight, the listing and the text. Written again alike elsewhere, it
    // is the same flight to book.
    now.mine = now.held && sameMission(held, now.bytes, now.written);
    return now;
}

std::string PendingNow::windowLines(const PendingHeld& heldFile, bool sameCareer, const CareerIdentity& career) const
{
    const bool own = held && heldFile.career.sameCareer(career) && !(sameCareer && bytes == heldFile.bytes);
    const bool unnamed = !heldFile.unnamed.empty() && heldFile.unnamedCareer.sameCareer(career);
    if (!own && !unnamed)
        return std::string();
    // Each looked up among the file's lines sorted once: a search of the
    // file for each would cost its size times their number.
    const LineSet inFile = sameCareer ? LineSet(bytes, written) : LineSet();
    const std::string ownLines = own ? PendingMissionText::savedLines(heldFile.bytes, heldFile.written) : std::string();
    std::string lines = inFile.notHeld(ownLines);
    const LineSet inOwn(ownLines, 0);
    std::set<std::string> added;
    for (const std::string& log : unnamed ? heldFile.unnamed : std::vector<std::string>()) {
        const std::string line = PendingMissionText::savedLine(log);
        if (!inFile.holds(line) && !inOwn.holds(line) && added.insert(line).second)
            lines += line;
    }
    return lines;
}

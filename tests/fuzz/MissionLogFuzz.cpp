// Fuzz target: a mission log of the simulator as the finish-mission screen
// reads it. The input is read as one file, by the block scanner and by the
// plain splitter, and as three files cut after line ends; every read must
// give the same lines, the same pairs and the same event fields, and each
// line split on its own must give the pairs the report's splitting gave.
// The combat report then applies its rules to the log.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <unistd.h>

#include "FuzzFiles.h"
#include "app/career/MissionLogSplit.h"
#include "career/CombatReport.h"
#include "career/MissionLogReader.h"
#include "foundation/Log.h"

namespace {

using logsplit::FieldRecorder;
using logsplit::pairsOf;
using logsplit::Split;

Split readWith(bool fast, const std::string& base)
{
    const bool saved = MissionLogReader::fastScan;
    MissionLogReader::fastScan = fast;
    MissionLogReader reader;
    FieldRecorder recorder;
    Split split;
    if (reader.read(base.c_str(), recorder))
        split = logsplit::splitOf(reader, recorder);
    MissionLogReader::fastScan = saved;
    return split;
}

// Three cuts, each just after a CR or LF, so that every file but the last
// ends a line and none is empty; fewer where the input has too few line ends.
std::vector<std::size_t> cutsOf(std::string_view bytes)
{
    std::vector<std::size_t> ends;
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i)
        if (bytes[i] == '\r' || bytes[i] == '\n')
            ends.push_back(i + 1);
    std::vector<std::size_t> cuts = {0};
    if (!ends.empty())
        cuts.push_back(ends[ends.size() / 3]);
    if (ends.size() > 1 && ends[2 * ends.size() / 3] > cuts.back())
        cuts.push_back(ends[2 * ends.size() / 3]);
    cuts.push_back(bytes.size());
    return cuts;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static fuzzfiles::ScratchFolder scratch("missionlogfuzz");
    static const bool quiet = (zel::Log::disable(), true);
    (void)quiet;
    const std::string_view bytes = fuzzfiles::bytesOf(data, size);
    const std::string whole = scratch / "whole[0].txt";
    fuzzfiles::write(whole, bytes);
    const std::vector<std::size_t> cuts = cutsOf(bytes);
    for (std::size_t n = 0; n + 1 < cuts.size(); ++n)
        fuzzfiles::write(scratch / ("cut[" + std::to_string(n) + "].txt"), bytes.substr(cuts[n], cuts[n + 1] - cuts[n]));
    // Parts left by a longer input before would continue the log.
    for (std::size_t n = cuts.size() - 1; n < 3; ++n)
        ::unlink((scratch / ("cut[" + std::to_string(n) + "].txt")).c_str());

    const Split fast = readWith(true, whole);
    if (!(readWith(false, whole) == fast) || !(readWith(true, scratch / "cut[0].txt") == fast))
        __builtin_trap();

    MissionLogReader alone;
    for (const std::string& line : fast.lines)
        alone.tokenizeLine(zel::String(line));
    if (pairsOf(alone) != fast.pairs)
        __builtin_trap();

    static CombatReport report(nullptr);
    report.clear();
    report.loadLog(whole.c_str());
    for (std::size_t i = 0; i < report.getEntries().size(); ++i) {
        const CombatReportEntry& entry = report.getEntries()[i];
        if (entry.objectId >= 0 && report.findEntry(entry.objectId) > static_cast<int>(i))
            __builtin_trap();
    }
    return 0;
}

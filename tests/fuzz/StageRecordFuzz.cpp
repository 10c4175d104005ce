// Fuzz target: the records a tool's stage holds ("part" and "plan"), as a
// run after a kill reads them from a folder anyone may have written. A
// record read well is written again and reads back to the same record; a
// plan hands on no more names than its bytes hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "toolrun/StageRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    Stage::Part part;
    if (StageRecord::readPart(text, part)) {
        const std::string written = StageRecord::ofPart(part);
        Stage::Part again;
        // The first form knew a file by its identity alone: a part of it is
        // read, never written again, so only the second form goes round.
        if (text.rfind("vorn-commit-part 2", 0) == 0 &&
            (!StageRecord::readPart(written, again) || StageRecord::ofPart(again) != written))
            std::abort();
    }

    std::vector<std::string> names;
    std::size_t bytes = 0;
    const bool plan = StageRecord::readPlan(text, [&](const std::string& name) {
        names.push_back(name);
        bytes += name.size() + 1;
        if (bytes > size)
            std::abort();
    });
    if (plan) {
        std::vector<std::string> again;
        const auto keep = [&](const std::string& name) { again.push_back(name); };
        if (!StageRecord::readPlan(StageRecord::ofPlan(names), keep) || again != names)
            std::abort();
    }
    return 0;
}

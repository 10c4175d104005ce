// Starts as the program does, up to its New Career, and prints what the career
// was born as. Run in the program data folder; the arguments are the service,
// year and month chosen. The tick count is pinned from main on, as if every
// start made its database in the same millisecond of its own tick count.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "career/Aircraft.h"
#include "career/CareerIdentity.h"
#include "career/Database.h"
#include "career/War.h"
#include "foundation/Log.h"
#include "foundation/TickSource.h"

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    zel::TickSource::set([]() -> std::uint32_t { return 87u; });
    zel::Log::setDefaultMaxLevel(2);
    // As the program's start-up makes them, then its new-career screen.
    Aircraft::initNameTable();
    std::unique_ptr<Database> db(new Database());
    War::newCareer(*db, std::atoi(argv[1]), std::atoi(argv[2]), std::atoi(argv[3]), 1);
    const CareerIdentity born(db->squadrons, db->pilots);
    if (!born.isKnown())
        return 1;
    std::printf("%s\n", born.getDigest().c_str());
    return 0;
}

// Makes the career scene the fuzz targets hold and prints what it drew: the
// career's seed and birth, then the next draw of each generator the career
// and its missions draw from. Run in a folder of its own.
#include <cstdio>

#include "career/Aircraft.h"
#include "career/CareerIdentity.h"
#include "career/SquadronSimulator.h"
#include "fuzz/FuzzCareer.h"

int main()
{
    fuzzcareer::CareerScene scene;
    const CareerIdentity born(scene.career->squadrons, scene.career->pilots);
    if (!born.isKnown())
        return 1;
    std::printf("%d %s %u %u %u %u\n", scene.career->careerSeed, born.getDigest().c_str(),
                scene.career->random.next(), scene.generator->random->next(), Aircraft::random.next(),
                SquadronSimulator::random.next());
    return 0;
}

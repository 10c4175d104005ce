#include "career/MissionGenerator.h"

MissionGenerator* MissionGenerator::instance = nullptr;

MissionGenerator::MissionGenerator() : random(new zel::Random())
{
    instance = this;
}

MissionGenerator::~MissionGenerator()
{
    if (instance == this)
        instance = nullptr;
    delete random;
    random = nullptr;
}

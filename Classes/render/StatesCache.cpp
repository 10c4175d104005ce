/*
 * Holds one process-wide record of OpenGL switches, which drawing code such as
 * ImageMerger::renderBatch reads before a call and updates after it. The record is only as true as
 * its writers: a switch made without noting it here leads later code to skip a call it needs.
 */
#include "render/StatesCache.h"

namespace zel {

namespace {

StatesCache* instance = nullptr;

} // namespace

StatesCache::StatesCache() = default;

StatesCache::~StatesCache() = default;

StatesCache* StatesCache::getInstance()
{
    if (instance == nullptr)
        instance = new StatesCache();
    return instance;
}

// With a flag at false the next user issues the enable call again, while code wanting the state
// off makes no call.
void StatesCache::resetAll()
{
    StatesCache* cache = getInstance();
    cache->texture2D = false;
    cache->texture2DUnit1 = false;
    cache->vertexArray = false;
    cache->texCoordArray = false;
    cache->colorArray = false;
    cache->magFilters.clear();
    cache->minFilters.clear();
    cache->wrapS.clear();
    cache->wrapT.clear();
}

bool StatesCache::isMagFilterChange(unsigned int, int)
{
    return true;
}

bool StatesCache::isMinFilterChange(unsigned int, int)
{
    return true;
}

bool StatesCache::isWrapSChange(unsigned int, int)
{
    return true;
}

bool StatesCache::isWrapTChange(unsigned int, int)
{
    return true;
}

// Uses find rather than the index operator, so asking about an unknown texture adds no entry.
// OpenGL's filter and wrap constants are not negative, which keeps -1 distinct.
int StatesCache::lookUp(const std::map<unsigned int, int>& values, unsigned int texture)
{
    const auto found = values.find(texture);
    return found == values.end() ? -1 : found->second;
}

int StatesCache::getMagFilter(unsigned int texture) const
{
    return lookUp(magFilters, texture);
}

int StatesCache::getMinFilter(unsigned int texture) const
{
    return lookUp(minFilters, texture);
}

int StatesCache::getWrapS(unsigned int texture) const
{
    return lookUp(wrapS, texture);
}

int StatesCache::getWrapT(unsigned int texture) const
{
    return lookUp(wrapT, texture);
}

} // namespace zel

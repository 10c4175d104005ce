#pragma once

#include <map>

namespace zel {

// What the drawables last enabled of GL_TEXTURE_2D and the three client
// arrays, so that batched drawing can skip redundant switches. Whoever
// enables or disables one of them writes the new value here as it makes the
// call. One instance, made on first use and kept until the process ends.
class StatesCache {
public:
    StatesCache();
    virtual ~StatesCache();

    static StatesCache* getInstance();
    // Back to nothing recorded; the main loop calls it after a pause.
    static void resetAll();

    // Asked before the matching glTexParameteri. Nothing records texture
    // parameters, so every one answers true and the call is always made.
    bool isMagFilterChange(unsigned int texture, int value);
    bool isMinFilterChange(unsigned int texture, int value);
    bool isWrapSChange(unsigned int texture, int value);
    bool isWrapTChange(unsigned int texture, int value);
    // -1: no value known.
    int getMagFilter(unsigned int texture) const;
    int getMinFilter(unsigned int texture) const;
    int getWrapS(unsigned int texture) const;
    int getWrapT(unsigned int texture) const;

    // GL_TEXTURE_2D is kept per texture unit: texture2D is unit 0's, which
    // every drawable uses; the second unit is selected only by the 3-D
    // world's shadow pass, which switches it off again when it is done.
    bool texture2D = false;
    bool texture2DUnit1 = false;
    bool vertexArray = false;
    bool texCoordArray = false;
    bool colorArray = false;

private:
    static int lookUp(const std::map<unsigned int, int>& values, unsigned int texture);

    std::map<unsigned int, int> magFilters;
    std::map<unsigned int, int> minFilters;
    std::map<unsigned int, int> wrapS;
    std::map<unsigned int, int> wrapT;
};

} // namespace zel

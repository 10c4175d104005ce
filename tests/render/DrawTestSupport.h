#pragma once

// As the screen reader needs them, whichever of the two is included first.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "render/BitmapAccess.h"
#include "render/GLDispatch.h"
#include "render/StatesCache.h"

namespace drawtest {

// The calls of the drawing code as text, one entry per call, with the arrays
// each draw call really reads copied at the moment of the draw.
struct Recording {
    std::vector<std::string> calls;
    const void* vertexPointer = nullptr;
    const void* colorPointer = nullptr;
    const void* texCoordPointer = nullptr;

    struct Draw {
        std::vector<float> vertices;
        std::vector<int> colors;
        std::vector<float> texCoords;
        std::vector<int> indices;
    };
    std::vector<Draw> draws;

    // Inside a texture upload: see recorder().
    bool uploading = false;
    bool uploadClosing = false;
    int checksAfterUpload = 0;
};

inline Recording recording;

inline std::string glName(unsigned int value)
{
    static const std::map<unsigned int, const char*> names = {
        {GL_BLEND, "BLEND"},
        {GL_TEXTURE_2D, "TEXTURE_2D"},
        {GL_ALPHA_TEST, "ALPHA_TEST"},
        {GL_VERTEX_ARRAY, "VERTEX_ARRAY"},
        {GL_COLOR_ARRAY, "COLOR_ARRAY"},
        {GL_TEXTURE_COORD_ARRAY, "TEXTURE_COORD_ARRAY"},
        {GL_SRC_ALPHA, "SRC_ALPHA"},
        {GL_ONE_MINUS_SRC_ALPHA, "ONE_MINUS_SRC_ALPHA"},
        {GL_ONE, "ONE"},
        {GL_SMOOTH, "SMOOTH"},
        {GL_FLAT, "FLAT"},
        {GL_TEXTURE_WRAP_S, "WRAP_S"},
        {GL_TEXTURE_WRAP_T, "WRAP_T"},
        {GL_TEXTURE_MIN_FILTER, "MIN_FILTER"},
        {GL_TEXTURE_MAG_FILTER, "MAG_FILTER"},
        {GL_REPEAT, "REPEAT"},
        {GL_LINEAR, "LINEAR"},
        {GL_NEAREST, "NEAREST"},
        {GL_TRIANGLE_STRIP, "TRIANGLE_STRIP"},
        {GL_TRIANGLES, "TRIANGLES"},
        {GL_FLOAT, "FLOAT"},
        {GL_UNSIGNED_BYTE, "UNSIGNED_BYTE"},
        {GL_UNSIGNED_SHORT, "UNSIGNED_SHORT"},
    };
    const auto found = names.find(value);
    if (found != names.end())
        return found->second;
    std::ostringstream text;
    text << "0x" << std::hex << value;
    return text.str();
}

template <class... Values>
void note(const char* name, Values... values)
{
    if (recording.uploading)
        return;
    std::ostringstream text;
    text << name;
    ((text << ' ' << values), ...);
    recording.calls.push_back(text.str());
}

inline void copyArrays(int vertexCount, Recording::Draw& draw)
{
    if (recording.vertexPointer != nullptr) {
        const float* v = static_cast<const float*>(recording.vertexPointer);
        draw.vertices.assign(v, v + 2 * vertexCount);
    }
    if (recording.colorPointer != nullptr) {
        const std::uint8_t* c = static_cast<const std::uint8_t*>(recording.colorPointer);
        draw.colors.assign(c, c + 4 * vertexCount);
    }
    if (recording.texCoordPointer != nullptr) {
        const float* t = static_cast<const float*>(recording.texCoordPointer);
        draw.texCoords.assign(t, t + 2 * vertexCount);
    }
}

// Every entry the drawables use; the rest stay null, so an unexpected call
// crashes the test instead of passing unseen.
inline const zel::GLDispatch& recorder()
{
    static const zel::GLDispatch table = [] {
        zel::GLDispatch t{};
        t.loadIdentity = [] { note("loadIdentity"); };
        t.enable = [](unsigned int cap) { note("enable", glName(cap)); };
        t.disable = [](unsigned int cap) { note("disable", glName(cap)); };
        t.blendFunc = [](unsigned int s, unsigned int d) { note("blendFunc", glName(s), glName(d)); };
        t.scalef = [](float x, float y, float z) { note("scalef", x, y, z); };
        t.translatef = [](float x, float y, float z) { note("translatef", x, y, z); };
        t.rotatef = [](float a, float x, float y, float z) { note("rotatef", a, x, y, z); };
        t.multMatrixf = [](const float* m) {
            note("multMatrixf", m[0], m[1], m[4], m[5], m[12], m[13]);
        };
        t.shadeModel = [](unsigned int mode) { note("shadeModel", glName(mode)); };
        t.enableClientState = [](unsigned int a) { note("enableClientState", glName(a)); };
        t.disableClientState = [](unsigned int a) { note("disableClientState", glName(a)); };
        t.vertexPointer = [](int size, unsigned int type, int stride, const void* p) {
            recording.vertexPointer = p;
            note("vertexPointer", size, glName(type), stride);
        };
        t.colorPointer = [](int size, unsigned int type, int stride, const void* p) {
            recording.colorPointer = p;
            note("colorPointer", size, glName(type), stride);
        };
        t.texCoordPointer = [](int size, unsigned int type, int stride, const void* p) {
            recording.texCoordPointer = p;
            note("texCoordPointer", size, glName(type), stride);
        };
        t.bindTexture = [](unsigned int target, unsigned int texture) {
            note("bindTexture", glName(target), texture);
        };
        t.texParameteri = [](unsigned int target, unsigned int name, int value) {
            note("texParameteri", glName(target), glName(name), glName(static_cast<unsigned int>(value)));
        };
        t.drawArrays = [](unsigned int mode, int first, int count) {
            note("drawArrays", glName(mode), first, count);
            Recording::Draw draw;
            copyArrays(first + count, draw);
            recording.draws.push_back(draw);
        };
        t.drawElements = [](unsigned int mode, int count, unsigned int type, const void* indices) {
            note("drawElements", glName(mode), count, glName(type));
            Recording::Draw draw;
            const std::uint16_t* i = static_cast<const std::uint16_t*>(indices);
            int vertices = 0;
            for (int k = 0; k < count; ++k) {
                draw.indices.push_back(i[k]);
                vertices = std::max(vertices, static_cast<int>(i[k]) + 1);
            }
            copyArrays(vertices, draw);
            recording.draws.push_back(draw);
        };
        // A real bitmap uploads its texture the first time it is drawn; that
        // upload is not what drawing tests check, so nothing is noted from
        // its name being made until its closing error check (or the name
        // being given back after a refused depth).
        t.genTextures = [](int count, unsigned int* names) {
            static unsigned int next = 1000;
            for (int i = 0; i < count; ++i)
                names[i] = next++;
            recording.uploading = true;
        };
        t.deleteTextures = [](int, const unsigned int*) { recording.uploading = false; };
        t.texImage2D = [](unsigned int, int, int, int, int, int, unsigned int, unsigned int, const void*) {
            recording.uploadClosing = true;
        };
        t.texParameterf = [](unsigned int, unsigned int, float) {};
        t.getError = []() -> unsigned int {
            if (recording.uploadClosing) {
                // The check right after glTexImage2D comes first; the closing one second.
                if (++recording.checksAfterUpload == 2) {
                    recording.uploading = false;
                    recording.uploadClosing = false;
                    recording.checksAfterUpload = 0;
                }
            }
            return 0;
        };
        t.pixelStorei = [](unsigned int, int) {};
        return t;
    }();
    return table;
}

// Texture names and pixels of the bitmaps a test uses.
struct FakeBitmap {
    unsigned int texture = 0;
    unsigned int uploaded = 0;
    // ARGB by (x, y) from the top left; absent pixels read as 0.
    std::map<std::pair<int, int>, std::uint32_t> pixels;
    std::uint32_t (*pixelFunction)(int x, int y) = nullptr;
};

inline std::map<const zel::Bitmap*, FakeBitmap> fakeBitmaps;

inline const zel::BitmapAccess& fakeAccess()
{
    static const zel::BitmapAccess table = {
        [](zel::Bitmap* b) -> unsigned int {
            const auto found = fakeBitmaps.find(b);
            return found == fakeBitmaps.end() ? 0 : found->second.texture;
        },
        [](zel::Bitmap* b) -> unsigned int {
            const auto found = fakeBitmaps.find(b);
            return found == fakeBitmaps.end() ? 0 : found->second.uploaded;
        },
        [](zel::Bitmap* b, int x, int y) -> std::uint32_t {
            const auto found = fakeBitmaps.find(b);
            if (found == fakeBitmaps.end())
                return 0;
            if (found->second.pixelFunction != nullptr)
                return found->second.pixelFunction(x, y);
            const auto pixel = found->second.pixels.find({x, y});
            return pixel == found->second.pixels.end() ? 0 : pixel->second;
        },
    };
    return table;
}

// Installs both fakes for the life of the object and leaves the state cache
// as a fresh program has it.
class Fakes {
public:
    Fakes()
    {
        recording = Recording();
        fakeBitmaps.clear();
        zel::GLDispatch::install(&recorder());
        zel::BitmapAccess::install(&fakeAccess());
        zel::StatesCache::resetAll();
    }
    ~Fakes()
    {
        zel::GLDispatch::install(nullptr);
        zel::BitmapAccess::install(nullptr);
        fakeBitmaps.clear();
        zel::StatesCache::resetAll();
    }
    Fakes(const Fakes&) = delete;
    Fakes& operator=(const Fakes&) = delete;
};

} // namespace drawtest

/*
 * Stands in for OpenGL and for bitmaps so that tests can check drawing code without a driver. The
 * function table from recorder() turns calls into text in the shared recording and copies the
 * client arrays at each draw, while fakeAccess() answers bitmap queries from the shared
 * fakeBitmaps map. The table's lambdas capture nothing, so all their state lives in those globals.
 * A test first creates a Fakes object, which clears both globals and installs both tables, then
 * sets up its integers and bitmaps, runs the drawing code and inspects the recording.
 */
#pragma once

// As the screen reader needs them, whichever of the two is included first.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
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
    // An entry is the call's name and its arguments separated by single spaces, such as "blendFunc
    // SRC_ALPHA ONE_MINUS_SRC_ALPHA".
    std::vector<std::string> calls;
    // Borrowed from the drawing code and read only when a draw happens, so the array has to stay
    // alive until then. Null means the pointer was never set, and the draw skips that array.
    const void* vertexPointer = nullptr;
    // Components per vertex as last given to vertexPointer. The other arrays have no such field,
    // because copyArrays() reads them with fixed sizes.
    int vertexSize = 2;
    const void* colorPointer = nullptr;
    // GL_UNSIGNED_BYTE colours are copied into colors, GL_FLOAT ones into floatColors.
    unsigned int colorType = GL_UNSIGNED_BYTE;
    const void* texCoordPointer = nullptr;
    const void* normalPointer = nullptr;

    // What one draw call read. A vector stays empty when its array was never set or was switched
    // off, and at most one of colors and floatColors is filled. The indices are filled by
    // drawElements only.
    struct Draw {
        std::vector<float> vertices;
        std::vector<int> colors;
        std::vector<float> texCoords;
        std::vector<float> normals;
        std::vector<int> indices;
        std::vector<float> floatColors;
    };
    // One entry per draw call, in call order. Positions here don't match those in calls, which
    // also holds the state changes between the draws.
    std::vector<Draw> draws;

    // The client arrays switched off since last switched on: a draw does not
    // read them (an array never switched either way is read).
    std::set<unsigned int> disabledArrays;
    // What glGetIntegerv answers by name; 0 for the rest.
    std::map<unsigned int, int> integers;
    // Whether the driver offers the second texture unit's selection.
    bool hasActiveTexture = true;

    // Inside a texture upload: see recorder().
    bool uploading = false;
    // Set once the image has been handed over, so that error checks made before that point are not
    // counted towards the end of the upload.
    bool uploadClosing = false;
    // Error checks seen since the image was handed over; goes back to 0 when the second one ends
    // the upload.
    int checksAfterUpload = 0;
};

// Being inline, this is one object even when several test sources include the header. It keeps its
// contents until the next Fakes is constructed.
inline Recording recording;

// Gives the name without its GL_ prefix, or the value in hex when it is not listed, so 0 becomes
// "0x0". Tests compare this text, so adding a name to the table changes the expected text of calls
// that used to show the hex value.
inline std::string glName(unsigned int value)
{
    // There is one text per value, so enums that share a value share the text too: GL_TRUE and
    // GL_ONE are both 1, and both come out as "ONE".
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
        {GL_PROJECTION, "PROJECTION"},
        {GL_MODELVIEW, "MODELVIEW"},
        {GL_TEXTURE, "TEXTURE"},
        {GL_PROJECTION_MATRIX, "PROJECTION_MATRIX"},
        {GL_MODELVIEW_MATRIX, "MODELVIEW_MATRIX"},
        {GL_CULL_FACE, "CULL_FACE"},
        {GL_BACK, "BACK"},
        {GL_FRONT, "FRONT"},
        {GL_DEPTH_TEST, "DEPTH_TEST"},
        {GL_LEQUAL, "LEQUAL"},
        {GL_GREATER, "GREATER"},
        {GL_LIGHTING, "LIGHTING"},
        {GL_NORMALIZE, "NORMALIZE"},
        {GL_LIGHT1, "LIGHT1"},
        {GL_POSITION, "POSITION"},
        {GL_AMBIENT, "AMBIENT"},
        {GL_DIFFUSE, "DIFFUSE"},
        {GL_SPECULAR, "SPECULAR"},
        {GL_NORMAL_ARRAY, "NORMAL_ARRAY"},
        {GL_PERSPECTIVE_CORRECTION_HINT, "PERSPECTIVE_CORRECTION_HINT"},
        {GL_NICEST, "NICEST"},
        {GL_S, "S"},
        {GL_T, "T"},
        {GL_R, "R"},
        {GL_Q, "Q"},
        {GL_TEXTURE_GEN_S, "TEXTURE_GEN_S"},
        {GL_TEXTURE_GEN_T, "TEXTURE_GEN_T"},
        {GL_TEXTURE_GEN_R, "TEXTURE_GEN_R"},
        {GL_TEXTURE_GEN_Q, "TEXTURE_GEN_Q"},
        {GL_TEXTURE_GEN_MODE, "TEXTURE_GEN_MODE"},
        {GL_EYE_LINEAR, "EYE_LINEAR"},
        {GL_EYE_PLANE, "EYE_PLANE"},
        {GL_LINEAR_MIPMAP_LINEAR, "LINEAR_MIPMAP_LINEAR"},
        {GL_CLAMP_TO_BORDER, "CLAMP_TO_BORDER"},
        {GL_TEXTURE_WRAP_R, "WRAP_R"},
        {GL_TEXTURE_BORDER_COLOR, "BORDER_COLOR"},
        {GL_GENERATE_MIPMAP, "GENERATE_MIPMAP"},
        {GL_DEPTH_COMPONENT, "DEPTH_COMPONENT"},
        {GL_TEXTURE_COMPARE_MODE_ARB, "COMPARE_MODE"},
        {GL_COMPARE_R_TO_TEXTURE_ARB, "COMPARE_R_TO_TEXTURE"},
        {GL_TEXTURE_COMPARE_FUNC_ARB, "COMPARE_FUNC"},
        {GL_DEPTH_TEXTURE_MODE_ARB, "DEPTH_TEXTURE_MODE"},
        {GL_INTENSITY, "INTENSITY"},
        {GL_TEXTURE0_ARB, "TEXTURE0"},
        {GL_TEXTURE1_ARB, "TEXTURE1"},
        {GL_READ_FRAMEBUFFER, "READ_FRAMEBUFFER"},
        {GL_DRAW_FRAMEBUFFER, "DRAW_FRAMEBUFFER"},
        {GL_RENDERBUFFER, "RENDERBUFFER"},
        {GL_DEPTH_ATTACHMENT, "DEPTH_ATTACHMENT"},
        {GL_DEPTH24_STENCIL8, "DEPTH24_STENCIL8"},
        {GL_LINE_SMOOTH, "LINE_SMOOTH"},
        {GL_LINE_SMOOTH_HINT, "LINE_SMOOTH_HINT"},
        {GL_SRC_COLOR, "SRC_COLOR"},
        {GL_ONE_MINUS_SRC_COLOR, "ONE_MINUS_SRC_COLOR"},
    };
    const auto found = names.find(value);
    if (found != names.end())
        return found->second;
    std::ostringstream text;
    text << "0x" << std::hex << value;
    return text.str();
}

// Primitive kinds share their values with other names (GL_LINES is GL_ONE).
inline std::string primitiveName(unsigned int mode)
{
    // Only lines need the special case; any other mode falls back on glName(), so GL_POINTS, which
    // is 0, reads "0x0".
    return mode == GL_LINES ? "LINES" : glName(mode);
}

// Joins the values with the stream's default formatting, so 1.0f is written "1" and 0.5f "0.5",
// with at most six significant digits. A char-sized value would be written as a character, so
// callers convert those to int first.
template <class... Values>
void note(const char* name, Values... values)
{
    // Mutes the text only. The table's entries still update the array pointers and switches during
    // an upload, so later draws see the right state.
    if (recording.uploading)
        return;
    std::ostringstream text;
    text << name;
    ((text << ' ' << values), ...);
    recording.calls.push_back(text.str());
}

// The bits glClear takes, by name.
inline std::string clearMask(unsigned int mask)
{
    // Joins the names in a fixed order whatever way the mask was composed: colour and depth
    // together give "COLOR|DEPTH", depth alone gives "DEPTH". Other bits are dropped, and a mask
    // of 0 gives an empty text.
    std::string text;
    if (mask & GL_COLOR_BUFFER_BIT)
        text += "COLOR";
    if (mask & GL_DEPTH_BUFFER_BIT)
        text += text.empty() ? "DEPTH" : "|DEPTH";
    if (mask & GL_STENCIL_BUFFER_BIT)
        text += text.empty() ? "STENCIL" : "|STENCIL";
    return text;
}

// Copies the first vertexCount vertices of each array that is set and switched on. The strides are
// noted as text but not applied here, so the arrays must be tightly packed, and vertices, normals
// and texture coordinates must be floats. The copy is needed because the drawing code may reuse or
// free its arrays after the call.
inline void copyArrays(int vertexCount, Recording::Draw& draw)
{
    auto enabled = [](unsigned int array) { return recording.disabledArrays.count(array) == 0; };
    if (recording.vertexPointer != nullptr && enabled(GL_VERTEX_ARRAY)) {
        const float* v = static_cast<const float*>(recording.vertexPointer);
        // With two components and 4 vertices this copies 8 floats.
        draw.vertices.assign(v, v + recording.vertexSize * vertexCount);
    }
    if (recording.normalPointer != nullptr && enabled(GL_NORMAL_ARRAY)) {
        const float* n = static_cast<const float*>(recording.normalPointer);
        draw.normals.assign(n, n + 3 * vertexCount);
    }
    if (recording.colorPointer != nullptr && enabled(GL_COLOR_ARRAY)) {
        // Every type but GL_FLOAT is read as bytes. These are widened to int, so a test compares
        // numbers from 0 to 255 and a failure prints them as numbers, not characters.
        if (recording.colorType == GL_FLOAT) {
            const float* c = static_cast<const float*>(recording.colorPointer);
            draw.floatColors.assign(c, c + 4 * vertexCount);
        } else {
            const std::uint8_t* c = static_cast<const std::uint8_t*>(recording.colorPointer);
            draw.colors.assign(c, c + 4 * vertexCount);
        }
    }
    if (recording.texCoordPointer != nullptr && enabled(GL_TEXTURE_COORD_ARRAY)) {
        const float* t = static_cast<const float*>(recording.texCoordPointer);
        draw.texCoords.assign(t, t + 2 * vertexCount);
    }
}

// Every entry the drawables use; the rest stay null, so an unexpected call
// crashes the test instead of passing unseen.
inline const zel::GLDispatch& recorder()
{
    // Built on the first call and then kept for the rest of the program, so the address that Fakes
    // installs stays valid from one test to the next.
    static const zel::GLDispatch table = [] {
        // The empty braces are what make the entries not assigned below null.
        zel::GLDispatch t{};
        t.loadIdentity = [] { note("loadIdentity"); };
        t.enable = [](unsigned int cap) { note("enable", glName(cap)); };
        t.disable = [](unsigned int cap) { note("disable", glName(cap)); };
        t.blendFunc = [](unsigned int s, unsigned int d) { note("blendFunc", glName(s), glName(d)); };
        t.scalef = [](float x, float y, float z) { note("scalef", x, y, z); };
        t.translatef = [](float x, float y, float z) { note("translatef", x, y, z); };
        t.rotatef = [](float a, float x, float y, float z) { note("rotatef", a, x, y, z); };
        // The matrix is stored by columns: elements 0, 1, 4 and 5 are its 2D rotation and scale,
        // 12 and 13 its translation in x and y. A change in any other element doesn't show in the
        // text.
        t.multMatrixf = [](const float* m) {
            note("multMatrixf", m[0], m[1], m[4], m[5], m[12], m[13]);
        };
        t.shadeModel = [](unsigned int mode) { note("shadeModel", glName(mode)); };
        // The set is updated before the note and even during an upload, because copyArrays()
        // relies on it at the next draw.
        t.enableClientState = [](unsigned int a) {
            recording.disabledArrays.erase(a);
            note("enableClientState", glName(a));
        };
        t.disableClientState = [](unsigned int a) {
            recording.disabledArrays.insert(a);
            note("disableClientState", glName(a));
        };
        // The address is kept for the draw but left out of the text, since it can differ from run
        // to run and no test could expect it.
        t.vertexPointer = [](int size, unsigned int type, int stride, const void* p) {
            recording.vertexPointer = p;
            recording.vertexSize = size;
            note("vertexPointer", size, glName(type), stride);
        };
        t.colorPointer = [](int size, unsigned int type, int stride, const void* p) {
            recording.colorPointer = p;
            recording.colorType = type;
            note("colorPointer", size, glName(type), stride);
        };
        t.texCoordPointer = [](int size, unsigned int type, int stride, const void* p) {
            recording.texCoordPointer = p;
            note("texCoordPointer", size, glName(type), stride);
        };
        t.bindTexture = [](unsigned int target, unsigned int texture) {
            note("bindTexture", glName(target), texture);
        };
        // The value is written as an enum name, so plain numbers are translated too: switching
        // GL_GENERATE_MIPMAP on with GL_TRUE ends in "ONE".
        t.texParameteri = [](unsigned int target, unsigned int name, int value) {
            note("texParameteri", glName(target), glName(name), glName(static_cast<unsigned int>(value)));
        };
        // Copies from the start of the arrays, not from first, so positions in the copy are those
        // of the original arrays: first 4 and count 4 give 8 vertices, of which the last 4 are
        // drawn.
        t.drawArrays = [](unsigned int mode, int first, int count) {
            note("drawArrays", primitiveName(mode), first, count);
            Recording::Draw draw;
            copyArrays(first + count, draw);
            recording.draws.push_back(draw);
        };
        // The indices are read as 16-bit whatever type is passed, so callers must use
        // GL_UNSIGNED_SHORT.
        t.drawElements = [](unsigned int mode, int count, unsigned int type, const void* indices) {
            note("drawElements", primitiveName(mode), count, glName(type));
            Recording::Draw draw;
            const std::uint16_t* i = static_cast<const std::uint16_t*>(indices);
            // The call doesn't say how long the arrays are, so the highest index decides: 0, 1, 2,
            // 2, 1, 3 reads 4 vertices. A count of 0 leaves this at 0 and nothing is copied.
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
            // Keeps counting across tests, as Fakes does not reset it. The name a texture gets
            // therefore depends on how many were made before it in the same run.
            static unsigned int next = 1000;
            for (int i = 0; i < count; ++i)
                names[i] = next++;
            recording.uploading = true;
        };
        // Leaves no entry in the recording, whether or not an upload is under way.
        t.deleteTextures = [](int, const unsigned int*) { recording.uploading = false; };
        // From here on getError counts its calls. The image itself is ignored.
        t.texImage2D = [](unsigned int, int, int, int, int, int, unsigned int, unsigned int, const void*) {
            recording.uploadClosing = true;
        };
        // Does nothing, but has to be set: a null entry would crash the upload that calls it.
        t.texParameterf = [](unsigned int, unsigned int, float) {};
        t.getError = []() -> unsigned int {
            // With an image handed over, the first check raises the counter to 1 and the second to
            // 2, which ends the upload and clears all three fields for the next one. Without that
            // second check the notes stay muted until a texture is deleted.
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
        t.matrixMode = [](unsigned int mode) { note("matrixMode", glName(mode)); };
        t.clear = [](unsigned int mask) { note("clear", clearMask(mask)); };
        t.color4f = [](float r, float g, float b, float a) { note("color4f", r, g, b, a); };
        t.hint = [](unsigned int target, unsigned int mode) { note("hint", glName(target), glName(mode)); };
        // Writes a single int, so only names with one value can be answered fully. The query
        // itself is not noted.
        t.getIntegerv = [](unsigned int name, int* values) {
            const auto found = recording.integers.find(name);
            *values = found == recording.integers.end() ? 0 : found->second;
        };
        // Converted to int because a stream writes an unsigned char as a character, which for 0
        // and 1 would be unprintable.
        t.colorMask = [](unsigned char r, unsigned char g, unsigned char b, unsigned char a) {
            note("colorMask", int(r), int(g), int(b), int(a));
        };

        t.ortho = [](double l, double r, double b, double top, double n, double f) {
            note("ortho", l, r, b, top, n, f);
        };
        t.frustum = [](double l, double r, double b, double top, double n, double f) {
            note("frustum", l, r, b, top, n, f);
        };
        t.pushMatrix = [] { note("pushMatrix"); };
        t.popMatrix = [] { note("popMatrix"); };
        // Notes the diagonal, elements 0, 5, 10 and 15, and the translation in 12 to 14; the
        // remaining elements don't show in the text.
        t.loadMatrixf = [](const float* m) { note("loadMatrixf", m[0], m[5], m[10], m[12], m[13], m[14], m[15]); };
        // Matrices read back are the identity: their values are checked under real OpenGL.
        t.getFloatv = [](unsigned int name, float* values) {
            note("getFloatv", glName(name));
            // Writes 16 floats whatever the name, so the caller's buffer must hold a whole matrix.
            // The ones land at 0, 5, 10 and 15, the diagonal.
            for (int i = 0; i < 16; ++i)
                values[i] = (i % 5 == 0) ? 1.0f : 0.0f;
        };
        t.viewport = [](int x, int y, int w, int h) { note("viewport", x, y, w, h); };
        t.normalPointer = [](unsigned int type, int stride, const void* p) {
            recording.normalPointer = p;
            note("normalPointer", glName(type), stride);
        };
        // Reads four values for any name, so the caller must pass four even for a parameter that
        // has fewer. The same goes for texGenfv and texParameterfv.
        t.lightfv = [](unsigned int light, unsigned int name, const float* v) {
            note("lightfv", glName(light), glName(name), v[0], v[1], v[2], v[3]);
        };
        t.clearColor = [](float r, float g, float b, float a) { note("clearColor", r, g, b, a); };
        t.clearDepth = [](double depth) { note("clearDepth", depth); };
        t.depthFunc = [](unsigned int function) { note("depthFunc", glName(function)); };
        t.depthMask = [](unsigned char flag) { note("depthMask", int(flag)); };
        t.cullFace = [](unsigned int face) { note("cullFace", glName(face)); };
        t.texGeni = [](unsigned int coordinate, unsigned int name, int value) {
            note("texGeni", glName(coordinate), glName(name), glName(static_cast<unsigned int>(value)));
        };
        t.texGenfv = [](unsigned int coordinate, unsigned int name, const float* v) {
            note("texGenfv", glName(coordinate), glName(name), v[0], v[1], v[2], v[3]);
        };
        t.texParameterfv = [](unsigned int target, unsigned int name, const float* v) {
            note("texParameterfv", glName(target), glName(name), v[0], v[1], v[2], v[3]);
        };
        t.copyTexSubImage2D = [](unsigned int target, int level, int xo, int yo, int x, int y, int w, int h) {
            note("copyTexSubImage2D", glName(target), level, xo, yo, x, y, w, h);
        };
        t.getProcAddress = [](const char* name) -> void* {
            using ActiveTexture = void (*)(unsigned int);
            // Has to be a plain function pointer, because the drawing code gets it as a void* and
            // casts it back before calling it.
            static const ActiveTexture activeTexture = [](unsigned int unit) { note("activeTexture", glName(unit)); };
            // This is the only name that is ever found. A test that wants the driver without it
            // clears hasActiveTexture after creating its Fakes, whose constructor sets the flag
            // again.
            if (recording.hasActiveTexture && std::string(name) == "glActiveTextureARB")
                return reinterpret_cast<void*>(activeTexture);
            return nullptr;
        };
        // The names start at 50 on each call, which keeps the expected text fixed, but two
        // separate calls hand out the same name. Renderbuffers work the same way from 60, so the
        // two kinds can be told apart in the text.
        t.genFramebuffers = [](int count, unsigned int* names) {
            for (int i = 0; i < count; ++i)
                names[i] = 50 + static_cast<unsigned int>(i);
            note("genFramebuffers", count);
        };
        t.bindFramebuffer = [](unsigned int target, unsigned int framebuffer) {
            note("bindFramebuffer", glName(target), framebuffer);
        };
        t.genRenderbuffers = [](int count, unsigned int* names) {
            for (int i = 0; i < count; ++i)
                names[i] = 60 + static_cast<unsigned int>(i);
            note("genRenderbuffers", count);
        };
        t.bindRenderbuffer = [](unsigned int target, unsigned int renderbuffer) {
            note("bindRenderbuffer", glName(target), renderbuffer);
        };
        t.renderbufferStorage = [](unsigned int target, unsigned int format, int w, int h) {
            note("renderbufferStorage", glName(target), glName(format), w, h);
        };
        t.framebufferRenderbuffer = [](unsigned int target, unsigned int attachment, unsigned int rbTarget,
                                       unsigned int rb) {
            note("framebufferRenderbuffer", glName(target), glName(attachment), glName(rbTarget), rb);
        };
        // The source rectangle is written first, then the target, each as two corners and not as a
        // corner and a size.
        t.blitFramebuffer = [](int sx0, int sy0, int sx1, int sy1, int tx0, int ty0, int tx1, int ty1,
                               unsigned int mask, unsigned int filter) {
            note("blitFramebuffer", sx0, sy0, sx1, sy1, tx0, ty0, tx1, ty1, clearMask(mask), glName(filter));
        };

        t.alphaFunc = [](unsigned int function, float reference) { note("alphaFunc", glName(function), reference); };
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
    // When set, it answers every pixel query and the map above is ignored; this suits patterns too
    // large to list pixel by pixel.
    std::uint32_t (*pixelFunction)(int x, int y) = nullptr;
};

// Keyed by address alone: the bitmap is neither owned nor read here. Fill it after creating the
// Fakes, whose constructor empties it.
inline std::map<const zel::Bitmap*, FakeBitmap> fakeBitmaps;

// Answers 0 for a bitmap that has no entry, so a test only registers those whose values matter.
// Lookups use find() and so never add entries.
inline const zel::BitmapAccess& fakeAccess()
{
    // The functions are matched to the members of BitmapAccess by position, so they must stay in
    // the order of its declaration.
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
    // Starts from an empty recording and no bitmaps, so anything a test puts in either of them
    // must come after this.
    Fakes()
    {
        recording = Recording();
        fakeBitmaps.clear();
        zel::GLDispatch::install(&recorder());
        zel::BitmapAccess::install(&fakeAccess());
        // The cache outlives a single test. States remembered from an earlier one could otherwise
        // change which calls the next one records.
        zel::StatesCache::resetAll();
    }
    // Takes both tables out again and drops the bitmap entries, whose addresses may soon be stale.
    // The recording is left alone and can still be read afterwards.
    ~Fakes()
    {
        zel::GLDispatch::install(nullptr);
        zel::BitmapAccess::install(nullptr);
        fakeBitmaps.clear();
        zel::StatesCache::resetAll();
    }
    // A copy's destructor would uninstall the fakes while the original still needs them.
    Fakes(const Fakes&) = delete;
    Fakes& operator=(const Fakes&) = delete;
};

} // namespace drawtest

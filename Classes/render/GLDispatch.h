#pragma once

namespace zel {

// The OpenGL entry points the renderer calls, reached through one table so
// that unit tests can install a recorder and check exact call sequences.
// Parameter types are OpenGL's own on this platform (GLenum and GLbitfield
// are unsigned int, GLint and GLsizei int), so the real table holds the
// library's functions themselves.
struct GLDispatch {
    void (*matrixMode)(unsigned int mode);
    void (*loadIdentity)();
    void (*enable)(unsigned int capability);
    void (*disable)(unsigned int capability);
    void (*blendFunc)(unsigned int source, unsigned int destination);
    void (*getIntegerv)(unsigned int name, int* values);
    void (*scissor)(int x, int y, int width, int height);
    void (*clear)(unsigned int mask);
    void (*scalef)(float x, float y, float z);
    void (*translatef)(float x, float y, float z);

    // The table in use: the real library unless a test installed another.
    static const GLDispatch& get();
    // nullptr goes back to the real library.
    static void install(const GLDispatch* table);
    static const GLDispatch& real();
};

} // namespace zel

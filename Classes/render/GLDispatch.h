#pragma once

namespace zel {

// The OpenGL entry points the renderer calls, reached through one table so
// that unit tests can install a recorder and check exact call sequences.
// Parameter types are OpenGL's own on this platform (GLenum and GLbitfield
// are unsigned int, GLint and GLsizei int, GLdouble double), so the real table
// holds the library's functions themselves.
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
    void (*rotatef)(float angle, float x, float y, float z);
    void (*frustum)(double left, double right, double bottom, double top, double zNear, double zFar);
    void (*color4f)(float red, float green, float blue, float alpha);
    void (*shadeModel)(unsigned int mode);
    void (*hint)(unsigned int target, unsigned int mode);
    void (*texEnvf)(unsigned int target, unsigned int name, float value);
    void (*polygonMode)(unsigned int face, unsigned int mode);
    void (*begin)(unsigned int primitive);
    void (*vertex2f)(float x, float y);
    void (*end)();
    void (*multMatrixf)(const float* matrix);
    void (*enableClientState)(unsigned int array);
    void (*disableClientState)(unsigned int array);
    void (*vertexPointer)(int size, unsigned int type, int stride, const void* pointer);
    void (*colorPointer)(int size, unsigned int type, int stride, const void* pointer);
    void (*texCoordPointer)(int size, unsigned int type, int stride, const void* pointer);
    void (*bindTexture)(unsigned int target, unsigned int texture);
    void (*texParameteri)(unsigned int target, unsigned int name, int value);
    void (*drawArrays)(unsigned int mode, int first, int count);
    void (*drawElements)(unsigned int mode, int count, unsigned int type, const void* indices);
    // GLboolean is unsigned char.
    void (*colorMask)(unsigned char red, unsigned char green, unsigned char blue, unsigned char alpha);
    void (*clearStencil)(int value);
    void (*stencilFunc)(unsigned int function, int reference, unsigned int mask);
    void (*stencilOp)(unsigned int fail, unsigned int depthFail, unsigned int depthPass);
    void (*genTextures)(int count, unsigned int* names);
    void (*deleteTextures)(int count, const unsigned int* names);
    void (*texImage2D)(unsigned int target, int level, int internalFormat, int width, int height, int border,
                       unsigned int format, unsigned int type, const void* pixels);
    void (*texParameterf)(unsigned int target, unsigned int name, float value);
    unsigned int (*getError)();
    void (*pixelStorei)(unsigned int name, int value);
    // GLubyte is unsigned char.
    void (*color4ub)(unsigned char red, unsigned char green, unsigned char blue, unsigned char alpha);

    // The table in use: the real library unless a test installed another.
    static const GLDispatch& get();
    // nullptr goes back to the real library.
    static void install(const GLDispatch* table);
    static const GLDispatch& real();
};

} // namespace zel

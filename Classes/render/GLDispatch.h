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

    // What the 3-D scene adds: matrices, lights, depth and culling, texture
    // coordinate generation and the shadow map's copy of the depth buffer.
    void (*ortho)(double left, double right, double bottom, double top, double zNear, double zFar);
    void (*pushMatrix)();
    void (*popMatrix)();
    void (*loadMatrixf)(const float* matrix);
    void (*getFloatv)(unsigned int name, float* values);
    void (*viewport)(int x, int y, int width, int height);
    void (*normalPointer)(unsigned int type, int stride, const void* pointer);
    void (*lightfv)(unsigned int light, unsigned int name, const float* values);
    void (*clearColor)(float red, float green, float blue, float alpha);
    void (*clearDepth)(double depth);
    void (*depthFunc)(unsigned int function);
    void (*depthMask)(unsigned char flag);
    void (*cullFace)(unsigned int face);
    void (*texGeni)(unsigned int coordinate, unsigned int name, int value);
    void (*texGenfv)(unsigned int coordinate, unsigned int name, const float* values);
    void (*texParameterfv)(unsigned int target, unsigned int name, const float* values);
    void (*copyTexSubImage2D)(unsigned int target, int level, int xOffset, int yOffset, int x, int y, int width,
                              int height);
    // An extension's entry point by name (the second texture unit's
    // selection, for one); null when the driver has none.
    void* (*getProcAddress)(const char* name);
    // Framebuffer objects: a multisampled depth buffer is resolved into a
    // plain one before it can be copied into a texture.
    void (*genFramebuffers)(int count, unsigned int* names);
    void (*bindFramebuffer)(unsigned int target, unsigned int framebuffer);
    void (*genRenderbuffers)(int count, unsigned int* names);
    void (*bindRenderbuffer)(unsigned int target, unsigned int renderbuffer);
    void (*renderbufferStorage)(unsigned int target, unsigned int internalFormat, int width, int height);
    void (*framebufferRenderbuffer)(unsigned int target, unsigned int attachment, unsigned int renderbufferTarget,
                                    unsigned int renderbuffer);
    void (*blitFramebuffer)(int sourceX0, int sourceY0, int sourceX1, int sourceY1, int targetX0, int targetY0,
                            int targetX1, int targetY1, unsigned int mask, unsigned int filter);

    // What the visualization layer adds: its alpha test's threshold.
    void (*alphaFunc)(unsigned int function, float reference);

    // The table in use: the real library unless a test installed another.
    static const GLDispatch& get();
    // nullptr goes back to the real library.
    static void install(const GLDispatch* table);
    static const GLDispatch& real();
};

} // namespace zel

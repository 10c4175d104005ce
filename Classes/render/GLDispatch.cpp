/*
 * Keeps one pointer to the table of OpenGL functions in use, which starts at the real library's
 * table and which install can redirect. Callers fetch the table through get and call through its
 * members.
 */
#include "render/GLDispatch.h"

// The framebuffer entry points are declared with the extensions'.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>

namespace zel {

namespace {

// Gives SDL's lookup the exact function type that the table's member has.
void* procAddress(const char* name)
{
    return SDL_GL_GetProcAddress(name);
}

// Filled by position, so the order must match the members of GLDispatch. Many share a signature:
// exchanging glEnable and glDisable would still compile.
const GLDispatch realTable = {
    &glMatrixMode, &glLoadIdentity, &glEnable, &glDisable, &glBlendFunc,
    &glGetIntegerv, &glScissor, &glClear, &glScalef, &glTranslatef, &glRotatef,
    &glFrustum, &glColor4f, &glShadeModel, &glHint, &glTexEnvf, &glPolygonMode,
    &glBegin, &glVertex2f, &glEnd,
    &glMultMatrixf, &glEnableClientState, &glDisableClientState, &glVertexPointer,
    &glColorPointer, &glTexCoordPointer, &glBindTexture, &glTexParameteri, &glDrawArrays,
    &glDrawElements, &glColorMask, &glClearStencil, &glStencilFunc, &glStencilOp,
    &glGenTextures, &glDeleteTextures, &glTexImage2D, &glTexParameterf, &glGetError,
    &glPixelStorei, &glColor4ub,

    &glOrtho, &glPushMatrix, &glPopMatrix, &glLoadMatrixf, &glGetFloatv, &glViewport,
    &glNormalPointer, &glLightfv, &glClearColor, &glClearDepth, &glDepthFunc, &glDepthMask,
    &glCullFace, &glTexGeni, &glTexGenfv, &glTexParameterfv, &glCopyTexSubImage2D,
    &procAddress,
    &glGenFramebuffers, &glBindFramebuffer, &glGenRenderbuffers, &glBindRenderbuffer,
    &glRenderbufferStorage, &glFramebufferRenderbuffer, &glBlitFramebuffer,

    &glAlphaFunc,
};

const GLDispatch* installed = &realTable;

} // namespace

const GLDispatch& GLDispatch::get()
{
    return *installed;
}

void GLDispatch::install(const GLDispatch* table)
{
    // Only the pointer is kept; the caller's table must outlive its use.
    installed = table ? table : &realTable;
}

const GLDispatch& GLDispatch::real()
{
    return realTable;
}

} // namespace zel

#include "render/GLDispatch.h"

#include <GL/gl.h>

namespace zel {

namespace {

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
};

const GLDispatch* installed = &realTable;

} // namespace

const GLDispatch& GLDispatch::get()
{
    return *installed;
}

void GLDispatch::install(const GLDispatch* table)
{
    installed = table ? table : &realTable;
}

const GLDispatch& GLDispatch::real()
{
    return realTable;
}

} // namespace zel

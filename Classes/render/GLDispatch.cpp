#include "render/GLDispatch.h"

#include <GL/gl.h>

namespace zel {

namespace {

const GLDispatch realTable = {
    &glMatrixMode, &glLoadIdentity, &glEnable, &glDisable, &glBlendFunc,
    &glGetIntegerv, &glScissor, &glClear, &glScalef, &glTranslatef,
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

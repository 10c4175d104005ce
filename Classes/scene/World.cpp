/*
 * Renders a list of objects with one camera and, when there is a light, shadows from a depth map.
 * Each frame, render captures the camera's and the light's matrices, draws the casters from the
 * light and copies their depth into a texture, draws the whole scene lit, then draws the receivers
 * again under a dimmer light with that texture projected on them. The passes share GL state and
 * depend on their order: each one relies on what the one before left or puts it back. The GL setup
 * happens on the first frame that has a camera.
 */
#include "scene/World.h"

#include <algorithm>

// Has to come before the GL headers, which declare the extension functions only if it is defined.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include "foundation/Color.h"
#include "foundation/Log.h"
#include "platform/Keyboard.h"
#include "platform/Platform.h"
#include "platform/Window.h"
#include "render/Camera.h"
#include "render/GLDispatch.h"
#include "render/StatesCache.h"
#include "scene/Light.h"
#include "scene/Object3D.h"

namespace zel {

namespace {

const int keyL = 108;

// GL hands the matrix over column by column, with the translation in elements 12 to 14, and it is
// kept in that order; loadMatrix sends it back the same way.
Matrix4x4 readMatrix(unsigned int name)
{
    float m[16];
    GLDispatch::get().getFloatv(name, m);
    return Matrix4x4(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9], m[10], m[11], m[12], m[13],
                     m[14], m[15]);
}

// Leaves the given mode current. Load the model-view matrix last, since the objects' pushes and
// pops act on the current stack.
void loadMatrix(unsigned int mode, const Matrix4x4& matrix)
{
    float m[16];
    for (unsigned int i = 0; i < 16; ++i)
        m[i] = matrix.getElement(i);
    const GLDispatch& gl = GLDispatch::get();
    gl.matrixMode(mode);
    gl.loadMatrixf(m);
}

// Light 1 shines along -y whatever the light object's place: that only
// shapes the shadow map.
void setLight1(const Color& ambientAndDiffuse, const Color& specular)
{
    const GLDispatch& gl = GLDispatch::get();
    const float direction[4] = {0.0f, 1.0f, 0.0f, 0.0f};
    // A fourth component of 0 makes this a direction towards the light. GL turns it by the
    // model-view matrix current at this call, so the camera's view must already be loaded.
    gl.lightfv(GL_LIGHT1, GL_POSITION, direction);
    // GL reads four floats from this address, so the colour's components must lie in a row
    // starting at r.
    gl.lightfv(GL_LIGHT1, GL_AMBIENT, &ambientAndDiffuse.r);
    gl.lightfv(GL_LIGHT1, GL_DIFFUSE, &ambientAndDiffuse.r);
    gl.lightfv(GL_LIGHT1, GL_SPECULAR, &specular.r);
    gl.enable(GL_LIGHT1);
    gl.enable(GL_LIGHTING);
    // The model-view matrix scales normals with the object; lighting wants
    // them unit length, or a scaled object comes out too dark or too bright.
    gl.enable(GL_NORMALIZE);
}

// Maps -1..1 to 0..1 on every axis.
const Matrix4x4& bias()
{
    // Given column by column: on each axis -1 becomes -0.5 + 0.5 = 0, and 1 becomes 0.5 + 0.5 = 1.
    static const Matrix4x4 matrix(0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, 0.5f, 0.5f, 0.5f, 1);
    return matrix;
}

} // namespace

World::World()
{
    // May be null; render then leaves out both shadow passes.
    activeTexture = reinterpret_cast<ActiveTexture>(GLDispatch::get().getProcAddress("glActiveTextureARB"));
}

World::~World() = default;

// The pointer is stored without taking ownership, so an object must be removed before it is
// destroyed. Objects draw in the order they were added, and one added twice draws twice.
void World::addObject(Object3D* object)
{
    objects.push_back(object);
}

void World::removeObject(Object3D* object)
{
    // Takes out every entry for the object and keeps the order of the rest; an object not in the
    // list changes nothing.
    objects.erase(std::remove(objects.begin(), objects.end(), object), objects.end());
}

void World::initGL()
{
    const GLDispatch& gl = GLDispatch::get();
    gl.matrixMode(GL_MODELVIEW);
    gl.loadIdentity();
    gl.shadeModel(GL_SMOOTH);
    gl.clearColor(0.0f, 0.0f, 0.0f, 0.0f);
    gl.color4f(1.0f, 1.0f, 1.0f, 1.0f);
    gl.hint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    gl.clearDepth(1.0);
    gl.depthFunc(GL_LEQUAL);
    gl.enable(GL_DEPTH_TEST);
    gl.enable(GL_CULL_FACE);
}

void World::createShadowTexture(int size)
{
    // The first size stays: the resolve buffer in copyShadowMap is also made just once, for that
    // size.
    if (shadowTexture != 0)
        return;
    const GLDispatch& gl = GLDispatch::get();
    StatesCache* cache = StatesCache::getInstance();
    shadowMapSize = size;
    gl.genTextures(1, &shadowTexture);
    gl.bindTexture(GL_TEXTURE_2D, shadowTexture);
    // Set before the image is defined, so the smaller levels exist from the start and follow each
    // later copy into level 0. The mipmap filter below needs them all.
    gl.texParameterf(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, 1.0f);
    if (cache->isMinFilterChange(shadowTexture, GL_LINEAR_MIPMAP_LINEAR))
        gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    if (cache->isMagFilterChange(shadowTexture, GL_LINEAR))
        gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.texImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_BYTE,
                  nullptr);
    // Depth 1 is the farthest there is, so nothing beyond the edge of the map compares as farther
    // and all of it counts as unshadowed.
    const float border[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    gl.texParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    if (cache->isWrapSChange(shadowTexture, GL_CLAMP_TO_BORDER))
        gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    if (cache->isWrapTChange(shadowTexture, GL_CLAMP_TO_BORDER))
        gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
}

void World::initialize()
{
    if (shadowTexture != 0)
        return;
    initGL();
    // The light's view is drawn into a corner of the window's own buffer, so the window must be at
    // least this large on each side.
    createShadowTexture(256);
}

void World::updateMatrices()
{
    // Each matrix is read straight after the call that loads it. The light's calls then replace
    // the camera's matrices in GL, which is why the passes load the saved copies.
    camera->render();
    cameraProjection = readMatrix(GL_PROJECTION_MATRIX);
    camera->loadViewMatrix();
    cameraView = readMatrix(GL_MODELVIEW_MATRIX);
    if (light == nullptr)
        return;
    light->render();
    lightProjection = readMatrix(GL_PROJECTION_MATRIX);
    light->loadViewMatrix();
    lightView = readMatrix(GL_MODELVIEW_MATRIX);
    // Without a platform there is no keyboard to hold the key.
    if (Platform::exists() && Keyboard::isKeyDown(keyL)) {
        cameraProjection = lightProjection;
        cameraView = lightView;
    }
}

void World::renderObjects(int flags)
{
    const GLDispatch& gl = GLDispatch::get();
    for (Object3D* object : objects) {
        // Keeps one object's transform from reaching the next, even when the object replaces the
        // matrix as Sky does.
        gl.pushMatrix();
        const bool casts = object->getCastsShadow();
        const bool receives = object->getReceivesShadow();
        // Casters, Receivers and Others choose the objects; the remaining flags choose how they
        // are drawn. An object matching two groups still draws once. One that neither casts nor
        // receives, such as Sky, matches only Others.
        const bool selected =
            ((flags & Casters) && casts) || ((flags & Receivers) && receives) || ((flags & Others) && !casts && !receives);
        if (selected) {
            if (flags & Geometry) {
                if (flags & OwnCulling)
                    object->drawGeometry(true, true);
                if (flags & SwappedCulling)
                    object->drawGeometry(true, false);
            }
            if (flags & Full)
                object->draw(true);
        }
        gl.popMatrix();
    }
}

// The flag belongs to the caller, so a condition lasting many frames is logged once. The two
// reasons for missing shadows share a flag, and only the first one met is reported.
void World::warnOnce(bool& warned, const char* message)
{
    if (warned)
        return;
    warned = true;
    Log::log("World", message, 3);
}

void World::render()
{
    if (camera == nullptr) {
        warnOnce(warnedNoCamera, "No camera: the world draws nothing");
        return;
    }
    initialize();
    updateMatrices();
    const bool shadows = light != nullptr && activeTexture != nullptr;
    if (light == nullptr)
        warnOnce(warnedNoShadows, "No light: the world draws without shadows");
    else if (activeTexture == nullptr)
        warnOnce(warnedNoShadows, "The driver has no glActiveTextureARB: the world draws without shadows");

    const GLDispatch& gl = GLDispatch::get();
    gl.enable(GL_DEPTH_TEST);
    // Equal depths must pass: the shadow pass draws receivers at the very depths the lit pass
    // left.
    gl.depthFunc(GL_LEQUAL);
    gl.clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (shadows)
        shadowMapPass();
    litPass();
    if (shadows)
        shadowPass();
}

void World::shadowMapPass()
{
    const GLDispatch& gl = GLDispatch::get();
    loadMatrix(GL_PROJECTION, lightProjection);
    loadMatrix(GL_MODELVIEW, lightView);
    gl.viewport(0, 0, shadowMapSize, shadowMapSize);
    gl.shadeModel(GL_FLAT);
    // Only depth matters here. The colour mask, the viewport and the flat shading all stay changed
    // until litPass sets its own.
    gl.colorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    renderObjects(Geometry | SwappedCulling | Casters);
    // Has to happen before litPass, which clears the depth just drawn.
    copyShadowMap();
}

void World::copyShadowMap()
{
    const GLDispatch& gl = GLDispatch::get();
    gl.bindTexture(GL_TEXTURE_2D, shadowTexture);
    // The copy reads the read framebuffer. A window whose frames are drawn
    // into a framebuffer object of its own (SDL's 1.2 layer over SDL 2 does
    // so) may keep another one bound for reading, holding the last frame;
    // and a multisampled depth buffer cannot be copied at all: it is first
    // resolved into a plain one of the shadow map's size.
    int drawn = 0;
    int read = 0;
    int samples = 0;
    gl.getIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawn);
    gl.getIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    gl.getIntegerv(GL_SAMPLE_BUFFERS, &samples);
    const int size = shadowMapSize;
    if (samples > 0) {
        if (resolveFramebuffer == 0) {
            gl.genFramebuffers(1, &resolveFramebuffer);
            gl.genRenderbuffers(1, &resolveDepth);
            gl.bindRenderbuffer(GL_RENDERBUFFER, resolveDepth);
            // The window's depth buffer has 24 bits beside 8 of stencil; a
            // depth blit needs the same format on both sides.
            gl.renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, size, size);
            gl.bindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFramebuffer);
            gl.framebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, resolveDepth);
        }
        // Reads the samples from the framebuffer just drawn into and writes them to the resolve
        // buffer. Drawing then returns to the first, while reading moves to the resolved depth for
        // the copy.
        gl.bindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<unsigned int>(drawn));
        gl.bindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFramebuffer);
        // Source and target rectangles are equal because a multisampled blit cannot scale, and
        // depth allows only GL_NEAREST.
        gl.blitFramebuffer(0, 0, size, size, 0, 0, size, size, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
        gl.bindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<unsigned int>(drawn));
        gl.bindFramebuffer(GL_READ_FRAMEBUFFER, resolveFramebuffer);
    } else if (read != drawn) {
        gl.bindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<unsigned int>(drawn));
    }
    gl.copyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, size, size);
    // The same two cases that moved the read binding put it back: with no samples, drawn 3 and
    // read 0, reading went to 3 and returns to 0.
    if (samples > 0 || read != drawn)
        gl.bindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<unsigned int>(read));
}

void World::litPass()
{
    const GLDispatch& gl = GLDispatch::get();
    if (Window* window = Window::getCurrent())
        gl.viewport(0, 0, window->getWidth(), window->getHeight());
    gl.shadeModel(GL_SMOOTH);
    gl.colorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.clearDepth(1.0);
    // The depth left by the light's view would otherwise hide parts of the camera's.
    gl.clear(GL_DEPTH_BUFFER_BIT);
    loadMatrix(GL_PROJECTION, cameraProjection);
    loadMatrix(GL_MODELVIEW, cameraView);
    setLight1(WHITE, WHITE);
    // The three groups together take in every object.
    renderObjects(Full | Casters | Receivers | Others);
}

void World::shadowPass()
{
    const GLDispatch& gl = GLDispatch::get();
    StatesCache* cache = StatesCache::getInstance();
    // Read from right to left: world to light view, to the light's clip space, to 0..1. A point in
    // the middle of the light's view lands on 0.5, 0.5 in the map.
    const Matrix4x4 texture = bias() * lightProjection * lightView;
    const unsigned int coordinates[4] = {GL_S, GL_T, GL_R, GL_Q};
    const unsigned int generation[4] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q};

    activeTexture(GL_TEXTURE1_ARB);
    // Eye planes are taken through the model-view matrix current now: the camera's view.
    for (int i = 0; i < 4; ++i) {
        // Row i yields coordinate i as a dot product with the position; q carries the perspective
        // divide.
        const Vector4 row = texture.getRow(i);
        const float plane[4] = {row.x, row.y, row.z, row.w};
        gl.texGeni(coordinates[i], GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
        gl.texGenfv(coordinates[i], GL_EYE_PLANE, plane);
        gl.enable(generation[i]);
    }
    gl.bindTexture(GL_TEXTURE_2D, shadowTexture);
    // The flag mirrors whether texturing is on for unit 1, so it must change together with the GL
    // state, here and at the end of the pass.
    if (!cache->texture2DUnit1) {
        cache->texture2DUnit1 = true;
        gl.enable(GL_TEXTURE_2D);
    }
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE_ARB, GL_COMPARE_R_TO_TEXTURE_ARB);
    // 1 where the surface lies farther from the light than the stored depth: in shadow.
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC_ARB, GL_GREATER);
    gl.texParameteri(GL_TEXTURE_2D, GL_DEPTH_TEXTURE_MODE_ARB, GL_INTENSITY);
    if (cache->isWrapSChange(shadowTexture, GL_CLAMP_TO_BORDER))
        gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    if (cache->isWrapTChange(shadowTexture, GL_CLAMP_TO_BORDER))
        gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_BORDER);
    // Back to unit 0 so that the objects' own textures do not replace the shadow map on unit 1.
    activeTexture(GL_TEXTURE0_ARB);

    // Half the ambient and diffuse light of the lit pass and no highlight.
    setLight1(0.5f * WHITE, 0.0f * WHITE);
    renderObjects(Full | Receivers);

    // Coordinate generation is kept per texture unit, so unit 1 must be active again to turn it
    // off.
    activeTexture(GL_TEXTURE1_ARB);
    for (unsigned int g : generation)
        gl.disable(g);
    // Left on, the shadow map would texture everything drawn after the world.
    cache->texture2DUnit1 = false;
    gl.disable(GL_TEXTURE_2D);
    activeTexture(GL_TEXTURE0_ARB);
}

} // namespace zel

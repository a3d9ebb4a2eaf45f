// PbufferRenderTarget on a framebuffer object: a colour texture (2-D or cube)
// and a 24-bit depth renderbuffer, drawn into in the window's own context.
// The window state a separate context would have kept is pushed when the
// first target becomes current and popped when the window does.
#include "render/RenderTarget.h"

#include "render/Extensions.h"

namespace {

PbufferRenderTarget *active = nullptr;

// The window state a separate context would keep, saved on OpenGL's own
// stacks when the first target becomes current and restored when the window
// does: no query reads anything back. Viewport, polygon (cull face and mode,
// front face), depth and enable groups, the matrix mode and both matrices.
// Texture, program and blend enables are off on both sides (the renderer
// applies its empty state around a switch), so restoring them changes
// nothing the renderer's cache knows.
const GLbitfield windowAttributes =
    GL_VIEWPORT_BIT | GL_POLYGON_BIT | GL_DEPTH_BUFFER_BIT | GL_ENABLE_BIT | GL_TRANSFORM_BIT;

void saveWindowState()
{
    glPushAttrib(windowAttributes);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
}

void restoreWindowState()
{
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib(); // the matrix mode among it
}

bool haveFramebufferObjects()
{
    return (GL_EXT_framebuffer_object || GL_ARB_framebuffer_object) && glGenFramebuffersEXT &&
           glBindFramebufferEXT && glFramebufferTexture2DEXT && glGenRenderbuffersEXT &&
           glBindRenderbufferEXT && glRenderbufferStorageEXT && glFramebufferRenderbufferEXT &&
           glCheckFramebufferStatusEXT && glDeleteFramebuffersEXT && glDeleteRenderbuffersEXT;
}

bool haveFloatTextures()
{
    return GL_ATI_texture_float ||
           isExtensionSupported(reinterpret_cast<const char *>(glGetString(GL_EXTENSIONS)),
                                "GL_ARB_texture_float");
}

// Colour format of a target by its format number; false for numbers outside 0-9
// and for float formats the driver lacks.
bool colorFormat(int format, GLenum &internal, GLenum &type)
{
    if (format == 0) {
        internal = GL_RGBA8, type = GL_UNSIGNED_BYTE;
    } else if (format >= 1 && format <= 3) {
        internal = GL_RGBA16, type = GL_UNSIGNED_SHORT;
    } else if (format >= 4 && format <= 6) {
        internal = GL_RGBA16F_ARB, type = GL_FLOAT;
    } else if (format >= 7 && format <= 9) {
        internal = GL_RGBA32F_ARB, type = GL_FLOAT;
    } else {
        return false;
    }
    return format < 4 || haveFloatTextures();
}

GLuint boundFramebuffer()
{
    return active ? active->framebuffer : 0;
}

} // namespace

PbufferRenderTarget::PbufferRenderTarget()
    : width(0), height(0), framebuffer(0), faceFramebuffers{0, 0, 0, 0, 0, 0}, depthBuffer(0),
      layeredFramebuffer(0), depthCube(0), layeredRefused(false), cubeMap(false), mipmapped(false)
{
}

PbufferRenderTarget::~PbufferRenderTarget()
{
    destroy();
}

bool PbufferRenderTarget::bindTexture()
{
    // Rendering changes level 0 only; sampling wants the whole chain.
    if (mipmapped && glGenerateMipmapEXT)
        glGenerateMipmapEXT(cubeMap ? GL_TEXTURE_CUBE_MAP_ARB : GL_TEXTURE_2D);
    return true;
}

bool PbufferRenderTarget::releaseTexture()
{
    return true;
}

bool PbufferRenderTarget::create(int width, int height, bool mipmapped, bool cubeMap, int format)
{
    destroy();
    this->width = width;
    this->height = height;
    this->cubeMap = cubeMap;
    this->mipmapped = mipmapped;

    GLenum internal, type;
    if (!haveFramebufferObjects() || !colorFormat(format, internal, type))
        return false;
    GLint maxSize = 0;
    glGetIntegerv(cubeMap ? GL_MAX_CUBE_MAP_TEXTURE_SIZE_ARB : GL_MAX_TEXTURE_SIZE, &maxSize);
    if (width < 1 || height < 1 || width > maxSize || height > maxSize ||
        (cubeMap && width != height))
        return false;

    // The caller's texture binding on the active unit is put back at the end.
    const GLenum target = cubeMap ? GL_TEXTURE_CUBE_MAP_ARB : GL_TEXTURE_2D;
    GLint previousTexture = 0;
    glGetIntegerv(cubeMap ? GL_TEXTURE_BINDING_CUBE_MAP_ARB : GL_TEXTURE_BINDING_2D,
                  &previousTexture);

    glGenTextures(1, &texture);
    glBindTexture(target, texture);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, mipmapped ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    const int faces = cubeMap ? 6 : 1;
    for (int i = 0; i < faces; i++) {
        const GLenum faceTarget = cubeMap ? GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB + i : GL_TEXTURE_2D;
        glTexImage2D(faceTarget, 0, GLint(internal), width, height, 0, GL_RGBA, type, nullptr);
    }
    if (mipmapped && glGenerateMipmapEXT)
        glGenerateMipmapEXT(target);

    glGenRenderbuffersEXT(1, &depthBuffer);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, depthBuffer);
    glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT24, width, height);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);

    GLenum status = GL_FRAMEBUFFER_COMPLETE_EXT;
    glGenFramebuffersEXT(faces, faceFramebuffers);
    for (int i = 0; i < faces && status == GL_FRAMEBUFFER_COMPLETE_EXT; i++) {
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, faceFramebuffers[i]);
        glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT,
                                  cubeMap ? GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB + i : GL_TEXTURE_2D,
                                  texture, 0);
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT,
                                     GL_RENDERBUFFER_EXT, depthBuffer);
        status = glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
    }
    framebuffer = faceFramebuffers[0];
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, boundFramebuffer());
    glBindTexture(target, GLuint(previousTexture));

    if (status != GL_FRAMEBUFFER_COMPLETE_EXT) {
        destroy();
        glDeleteTextures(1, &texture);
        texture = 0;
        return false;
    }
    return true;
}

bool PbufferRenderTarget::destroy()
{
    if (active == this)
        makeWindowCurrent();
    if (faceFramebuffers[0]) {
        glDeleteFramebuffersEXT(cubeMap ? 6 : 1, faceFramebuffers);
        for (unsigned &face : faceFramebuffers)
            face = 0;
        framebuffer = 0;
    }
    if (depthBuffer) {
        glDeleteRenderbuffersEXT(1, &depthBuffer);
        depthBuffer = 0;
    }
    if (layeredFramebuffer) {
        glDeleteFramebuffersEXT(1, &layeredFramebuffer);
        layeredFramebuffer = 0;
    }
    if (depthCube) {
        glDeleteTextures(1, &depthCube);
        depthCube = 0;
    }
    layeredRefused = false;
    return true;
}

bool PbufferRenderTarget::makeCurrent()
{
    if (!framebuffer)
        return false;
    if (!active)
        saveWindowState();
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    glViewport(0, 0, width, height);
    active = this;
    return true;
}

bool PbufferRenderTarget::isLost()
{
    return false;
}

bool PbufferRenderTarget::createLayered()
{
    if (!GL_ARB_shader_viewport_layer_array || !glFramebufferTexture)
        return false;
    GLint previousTexture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP_ARB, &previousTexture);
    glGenTextures(1, &depthCube);
    glBindTexture(GL_TEXTURE_CUBE_MAP_ARB, depthCube);
    glTexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    for (int i = 0; i < 6; i++)
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB + i, 0, GL_DEPTH_COMPONENT24, width, height,
                     0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glBindTexture(GL_TEXTURE_CUBE_MAP_ARB, GLuint(previousTexture));
    glGenFramebuffersEXT(1, &layeredFramebuffer);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, layeredFramebuffer);
    glFramebufferTexture(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, texture, 0);
    glFramebufferTexture(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, depthCube, 0);
    const bool complete =
        glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) == GL_FRAMEBUFFER_COMPLETE_EXT;
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, boundFramebuffer());
    if (complete)
        return true;
    glDeleteFramebuffersEXT(1, &layeredFramebuffer);
    glDeleteTextures(1, &depthCube);
    layeredFramebuffer = depthCube = 0;
    return false;
}

bool PbufferRenderTarget::setCubeFace(int face)
{
    if (!cubeMap || !framebuffer || face < 0 || face > CUBE_FACES_LAYERED)
        return false;
    if (face == CUBE_FACES_LAYERED) {
        if (!layeredFramebuffer && (layeredRefused || !createLayered())) {
            layeredRefused = true;
            return false;
        }
        framebuffer = layeredFramebuffer;
        if (active == this)
            glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
        return true;
    }
    framebuffer = faceFramebuffers[face];
    if (active == this)
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    return true;
}

bool PbufferRenderTarget::makeWindowCurrent()
{
    if (!active)
        return true;
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    restoreWindowState();
    active = nullptr;
    return true;
}

PbufferRenderTarget *PbufferRenderTarget::currentTarget()
{
    return active;
}

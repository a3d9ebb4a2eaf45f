// The extension loader: token search in the driver's extension strings and
// the fetching of the entry points, in the order of the extension table.
#include "render/Extensions.h"

#include "platform/GLContext.h"

#include <cstdio>
#include <cstring>
#include <string>

bool GL_ARB_depth_texture = false;
bool GL_ARB_fragment_program = false;
bool GL_ARB_multisample = false;
bool GL_ARB_multitexture = false;
bool GL_ARB_shadow = false;
bool GL_ARB_shadow_ambient = false;
bool GL_ARB_texture_compression = false;
bool GL_ARB_texture_cube_map = false;
bool GL_ARB_texture_env_add = false;
bool GL_ARB_texture_env_combine = false;
bool GL_ARB_texture_env_crossbar = false;
bool GL_ARB_texture_env_dot3 = false;
bool GL_ARB_transpose_matrix = false;
bool GL_ARB_vertex_blend = false;
bool GL_ARB_vertex_buffer_object = false;
bool GL_ARB_vertex_program = false;
bool GL_ATI_element_array = false;
bool GL_ATI_envmap_bumpmap = false;
bool GL_ATI_fragment_shader = false;
bool GL_ATI_map_object_buffer = false;
bool GL_ATI_pn_triangles = false;
bool GL_ATI_texture_float = false;
bool GL_ATI_texture_mirror_once = false;
bool GL_ATI_vertex_array_object = false;
bool GL_ATI_vertex_attrib_array_object = false;
bool GL_ATI_vertex_streams = false;
bool GL_ATIX_texture_env_route = false;
bool GL_ATIX_texture_env_combine3 = false;
bool GL_EXT_blend_color = false;
bool GL_EXT_blend_func_separate = false;
bool GL_EXT_blend_minmax = false;
bool GL_EXT_blend_subtract = false;
bool GL_EXT_compiled_vertex_array = false;
bool GL_EXT_draw_range_elements = false;
bool GL_EXT_fog_coord = false;
bool GL_EXT_packed_pixels = false;
bool GL_EXT_polygon_offset = false;
bool GL_EXT_stencil_wrap = false;
bool GL_EXT_texture3D = false;
bool GL_EXT_texture_compression_s3tc = false;
bool GL_EXT_texture_edge_clamp = false;
bool GL_EXT_texture_env_dot3 = false;
bool GL_EXT_texture_filter_anisotropic = false;
bool GL_EXT_texture_lod_bias = false;
bool GL_EXT_texture_rectangle = false;
bool GL_EXT_vertex_shader = false;
bool GL_GL2_fragment_shader = false;
bool GL_GL2_shader_objects = false;
bool GL_GL2_vertex_shader = false;
bool GL_HP_occlusion_test = false;
bool GL_NV_blend_square = false;
bool GL_NV_occlusion_query = false;
bool GL_NV_register_combiners = false;
bool GL_NV_texture_env_combine4 = false;
bool GL_NV_vertex_array_range = false;
bool GL_SGIS_generate_mipmap = false;
bool GL_EXT_framebuffer_object = false;
bool GL_ARB_framebuffer_object = false;

bool WGL_ARB_extensions_string = false;
bool WGL_ARB_pbuffer = false;
bool WGL_ARB_pixel_format = false;
bool WGL_ARB_make_current_read = false;
bool WGL_ARB_multisample = false;
bool WGL_ARB_render_texture = false;
bool WGL_ATI_pixel_format_float = false;
bool WGL_EXT_swap_control = false;

PFNWGLGETEXTENSIONSSTRINGARBPROC wglGetExtensionsStringARB = nullptr;
PFNWGLSWAPINTERVALEXTPROC wglSwapIntervalEXT = nullptr;
PFNGLSAMPLECOVERAGEARBPROC glSampleCoverageARB = nullptr;
PFNGLACTIVETEXTUREARBPROC glActiveTextureARB = nullptr;
PFNGLCLIENTACTIVETEXTUREARBPROC glClientActiveTextureARB = nullptr;
PFNGLMULTITEXCOORD1FARBPROC glMultiTexCoord1fARB = nullptr;
PFNGLMULTITEXCOORD1FVARBPROC glMultiTexCoord1fvARB = nullptr;
PFNGLMULTITEXCOORD2FARBPROC glMultiTexCoord2fARB = nullptr;
PFNGLMULTITEXCOORD2FVARBPROC glMultiTexCoord2fvARB = nullptr;
PFNGLMULTITEXCOORD3FARBPROC glMultiTexCoord3fARB = nullptr;
PFNGLMULTITEXCOORD3FVARBPROC glMultiTexCoord3fvARB = nullptr;
PFNGLMULTITEXCOORD4FARBPROC glMultiTexCoord4fARB = nullptr;
PFNGLMULTITEXCOORD4FVARBPROC glMultiTexCoord4fvARB = nullptr;
PFNGLCOMPRESSEDTEXIMAGE1DARBPROC glCompressedTexImage1DARB = nullptr;
PFNGLCOMPRESSEDTEXIMAGE2DARBPROC glCompressedTexImage2DARB = nullptr;
PFNGLCOMPRESSEDTEXIMAGE3DARBPROC glCompressedTexImage3DARB = nullptr;
PFNGLCOMPRESSEDTEXSUBIMAGE1DARBPROC glCompressedTexSubImage1DARB = nullptr;
PFNGLCOMPRESSEDTEXSUBIMAGE2DARBPROC glCompressedTexSubImage2DARB = nullptr;
PFNGLCOMPRESSEDTEXSUBIMAGE3DARBPROC glCompressedTexSubImage3DARB = nullptr;
PFNGLGETCOMPRESSEDTEXIMAGEARBPROC glGetCompressedTexImageARB = nullptr;
PFNGLLOADTRANSPOSEMATRIXFARBPROC glLoadTransposeMatrixfARB = nullptr;
PFNGLLOADTRANSPOSEMATRIXDARBPROC glLoadTransposeMatrixdARB = nullptr;
PFNGLMULTTRANSPOSEMATRIXFARBPROC glMultTransposeMatrixfARB = nullptr;
PFNGLMULTTRANSPOSEMATRIXDARBPROC glMultTransposeMatrixdARB = nullptr;
PFNGLWEIGHTBVARBPROC glWeightbvARB = nullptr;
PFNGLWEIGHTSVARBPROC glWeightsvARB = nullptr;
PFNGLWEIGHTIVARBPROC glWeightivARB = nullptr;
PFNGLWEIGHTFVARBPROC glWeightfvARB = nullptr;
PFNGLWEIGHTDVARBPROC glWeightdvARB = nullptr;
PFNGLWEIGHTUBVARBPROC glWeightubvARB = nullptr;
PFNGLWEIGHTUSVARBPROC glWeightusvARB = nullptr;
PFNGLWEIGHTUIVARBPROC glWeightuivARB = nullptr;
PFNGLWEIGHTPOINTERARBPROC glWeightPointerARB = nullptr;
PFNGLVERTEXBLENDARBPROC glVertexBlendARB = nullptr;
PFNGLBINDBUFFERARBPROC glBindBufferARB = nullptr;
PFNGLDELETEBUFFERSARBPROC glDeleteBuffersARB = nullptr;
PFNGLGENBUFFERSARBPROC glGenBuffersARB = nullptr;
PFNGLISBUFFERARBPROC glIsBufferARB = nullptr;
PFNGLBUFFERDATAARBPROC glBufferDataARB = nullptr;
PFNGLBUFFERSUBDATAARBPROC glBufferSubDataARB = nullptr;
PFNGLGETBUFFERSUBDATAARBPROC glGetBufferSubDataARB = nullptr;
PFNGLMAPBUFFERARBPROC glMapBufferARB = nullptr;
PFNGLUNMAPBUFFERARBPROC glUnmapBufferARB = nullptr;
PFNGLGETBUFFERPARAMETERIVARBPROC glGetBufferParameterivARB = nullptr;
PFNGLGETBUFFERPOINTERVARBPROC glGetBufferPointervARB = nullptr;
PFNGLVERTEXATTRIB1SARBPROC glVertexAttrib1sARB = nullptr;
PFNGLVERTEXATTRIB1FARBPROC glVertexAttrib1fARB = nullptr;
PFNGLVERTEXATTRIB1DARBPROC glVertexAttrib1dARB = nullptr;
PFNGLVERTEXATTRIB2SARBPROC glVertexAttrib2sARB = nullptr;
PFNGLVERTEXATTRIB2FARBPROC glVertexAttrib2fARB = nullptr;
PFNGLVERTEXATTRIB2DARBPROC glVertexAttrib2dARB = nullptr;
PFNGLVERTEXATTRIB3SARBPROC glVertexAttrib3sARB = nullptr;
PFNGLVERTEXATTRIB3FARBPROC glVertexAttrib3fARB = nullptr;
PFNGLVERTEXATTRIB3DARBPROC glVertexAttrib3dARB = nullptr;
PFNGLVERTEXATTRIB4SARBPROC glVertexAttrib4sARB = nullptr;
PFNGLVERTEXATTRIB4FARBPROC glVertexAttrib4fARB = nullptr;
PFNGLVERTEXATTRIB4DARBPROC glVertexAttrib4dARB = nullptr;
PFNGLVERTEXATTRIB4NUBARBPROC glVertexAttrib4NubARB = nullptr;
PFNGLVERTEXATTRIB1SVARBPROC glVertexAttrib1svARB = nullptr;
PFNGLVERTEXATTRIB1FVARBPROC glVertexAttrib1fvARB = nullptr;
PFNGLVERTEXATTRIB1DVARBPROC glVertexAttrib1dvARB = nullptr;
PFNGLVERTEXATTRIB2SVARBPROC glVertexAttrib2svARB = nullptr;
PFNGLVERTEXATTRIB2FVARBPROC glVertexAttrib2fvARB = nullptr;
PFNGLVERTEXATTRIB2DVARBPROC glVertexAttrib2dvARB = nullptr;
PFNGLVERTEXATTRIB3SVARBPROC glVertexAttrib3svARB = nullptr;
PFNGLVERTEXATTRIB3FVARBPROC glVertexAttrib3fvARB = nullptr;
PFNGLVERTEXATTRIB3DVARBPROC glVertexAttrib3dvARB = nullptr;
PFNGLVERTEXATTRIB4BVARBPROC glVertexAttrib4bvARB = nullptr;
PFNGLVERTEXATTRIB4SVARBPROC glVertexAttrib4svARB = nullptr;
PFNGLVERTEXATTRIB4IVARBPROC glVertexAttrib4ivARB = nullptr;
PFNGLVERTEXATTRIB4UBVARBPROC glVertexAttrib4ubvARB = nullptr;
PFNGLVERTEXATTRIB4USVARBPROC glVertexAttrib4usvARB = nullptr;
PFNGLVERTEXATTRIB4UIVARBPROC glVertexAttrib4uivARB = nullptr;
PFNGLVERTEXATTRIB4FVARBPROC glVertexAttrib4fvARB = nullptr;
PFNGLVERTEXATTRIB4DVARBPROC glVertexAttrib4dvARB = nullptr;
PFNGLVERTEXATTRIB4NBVARBPROC glVertexAttrib4NbvARB = nullptr;
PFNGLVERTEXATTRIB4NSVARBPROC glVertexAttrib4NsvARB = nullptr;
PFNGLVERTEXATTRIB4NIVARBPROC glVertexAttrib4NivARB = nullptr;
PFNGLVERTEXATTRIB4NUBVARBPROC glVertexAttrib4NubvARB = nullptr;
PFNGLVERTEXATTRIB4NUSVARBPROC glVertexAttrib4NusvARB = nullptr;
PFNGLVERTEXATTRIB4NUIVARBPROC glVertexAttrib4NuivARB = nullptr;
PFNGLVERTEXATTRIBPOINTERARBPROC glVertexAttribPointerARB = nullptr;
PFNGLENABLEVERTEXATTRIBARRAYARBPROC glEnableVertexAttribArrayARB = nullptr;
PFNGLDISABLEVERTEXATTRIBARRAYARBPROC glDisableVertexAttribArrayARB = nullptr;
PFNGLGETVERTEXATTRIBDVARBPROC glGetVertexAttribdvARB = nullptr;
PFNGLGETVERTEXATTRIBFVARBPROC glGetVertexAttribfvARB = nullptr;
PFNGLGETVERTEXATTRIBIVARBPROC glGetVertexAttribivARB = nullptr;
PFNGLGETVERTEXATTRIBPOINTERVARBPROC glGetVertexAttribPointervARB = nullptr;
PFNGLPROGRAMSTRINGARBPROC glProgramStringARB = nullptr;
PFNGLBINDPROGRAMARBPROC glBindProgramARB = nullptr;
PFNGLDELETEPROGRAMSARBPROC glDeleteProgramsARB = nullptr;
PFNGLGENPROGRAMSARBPROC glGenProgramsARB = nullptr;
PFNGLPROGRAMENVPARAMETER4DARBPROC glProgramEnvParameter4dARB = nullptr;
PFNGLPROGRAMENVPARAMETER4DVARBPROC glProgramEnvParameter4dvARB = nullptr;
PFNGLPROGRAMENVPARAMETER4FARBPROC glProgramEnvParameter4fARB = nullptr;
PFNGLPROGRAMENVPARAMETER4FVARBPROC glProgramEnvParameter4fvARB = nullptr;
PFNGLPROGRAMLOCALPARAMETER4DARBPROC glProgramLocalParameter4dARB = nullptr;
PFNGLPROGRAMLOCALPARAMETER4DVARBPROC glProgramLocalParameter4dvARB = nullptr;
PFNGLPROGRAMLOCALPARAMETER4FARBPROC glProgramLocalParameter4fARB = nullptr;
PFNGLPROGRAMLOCALPARAMETER4FVARBPROC glProgramLocalParameter4fvARB = nullptr;
PFNGLGETPROGRAMENVPARAMETERDVARBPROC glGetProgramEnvParameterdvARB = nullptr;
PFNGLGETPROGRAMENVPARAMETERFVARBPROC glGetProgramEnvParameterfvARB = nullptr;
PFNGLGETPROGRAMLOCALPARAMETERDVARBPROC glGetProgramLocalParameterdvARB = nullptr;
PFNGLGETPROGRAMLOCALPARAMETERFVARBPROC glGetProgramLocalParameterfvARB = nullptr;
PFNGLGETPROGRAMIVARBPROC glGetProgramivARB = nullptr;
PFNGLGETPROGRAMSTRINGARBPROC glGetProgramStringARB = nullptr;
PFNGLISPROGRAMARBPROC glIsProgramARB = nullptr;
PFNGLELEMENTPOINTERATIPROC glElementPointerATI = nullptr;
PFNGLDRAWELEMENTARRAYATIPROC glDrawElementArrayATI = nullptr;
PFNGLDRAWRANGEELEMENTARRAYATIPROC glDrawRangeElementArrayATI = nullptr;
PFNGLTEXBUMPPARAMETERIVATIPROC glTexBumpParameterivATI = nullptr;
PFNGLTEXBUMPPARAMETERFVATIPROC glTexBumpParameterfvATI = nullptr;
PFNGLGETTEXBUMPPARAMETERIVATIPROC glGetTexBumpParameterivATI = nullptr;
PFNGLGETTEXBUMPPARAMETERFVATIPROC glGetTexBumpParameterfvATI = nullptr;
PFNGLGENFRAGMENTSHADERSATIPROC glGenFragmentShadersATI = nullptr;
PFNGLBINDFRAGMENTSHADERATIPROC glBindFragmentShaderATI = nullptr;
PFNGLDELETEFRAGMENTSHADERATIPROC glDeleteFragmentShaderATI = nullptr;
PFNGLBEGINFRAGMENTSHADERATIPROC glBeginFragmentShaderATI = nullptr;
PFNGLENDFRAGMENTSHADERATIPROC glEndFragmentShaderATI = nullptr;
PFNGLPASSTEXCOORDATIPROC glPassTexCoordATI = nullptr;
PFNGLSAMPLEMAPATIPROC glSampleMapATI = nullptr;
PFNGLCOLORFRAGMENTOP1ATIPROC glColorFragmentOp1ATI = nullptr;
PFNGLCOLORFRAGMENTOP2ATIPROC glColorFragmentOp2ATI = nullptr;
PFNGLCOLORFRAGMENTOP3ATIPROC glColorFragmentOp3ATI = nullptr;
PFNGLALPHAFRAGMENTOP1ATIPROC glAlphaFragmentOp1ATI = nullptr;
PFNGLALPHAFRAGMENTOP2ATIPROC glAlphaFragmentOp2ATI = nullptr;
PFNGLALPHAFRAGMENTOP3ATIPROC glAlphaFragmentOp3ATI = nullptr;
PFNGLSETFRAGMENTSHADERCONSTANTATIPROC glSetFragmentShaderConstantATI = nullptr;
PFNGLMAPOBJECTBUFFERATIPROC glMapObjectBufferATI = nullptr;
PFNGLUNMAPOBJECTBUFFERATIPROC glUnmapObjectBufferATI = nullptr;
PFNGLPNTRIANGLESIATIPROC glPNTrianglesiATI = nullptr;
PFNGLPNTRIANGLESFATIPROC glPNTrianglesfATI = nullptr;
PFNGLNEWOBJECTBUFFERATIPROC glNewObjectBufferATI = nullptr;
PFNGLISOBJECTBUFFERATIPROC glIsObjectBufferATI = nullptr;
PFNGLUPDATEOBJECTBUFFERATIPROC glUpdateObjectBufferATI = nullptr;
PFNGLGETOBJECTBUFFERFVATIPROC glGetObjectBufferfvATI = nullptr;
PFNGLGETOBJECTBUFFERIVATIPROC glGetObjectBufferivATI = nullptr;
PFNGLFREEOBJECTBUFFERATIPROC glFreeObjectBufferATI = nullptr;
PFNGLARRAYOBJECTATIPROC glArrayObjectATI = nullptr;
PFNGLGETARRAYOBJECTFVATIPROC glGetArrayObjectfvATI = nullptr;
PFNGLGETARRAYOBJECTIVATIPROC glGetArrayObjectivATI = nullptr;
PFNGLVARIANTARRAYOBJECTATIPROC glVariantArrayObjectATI = nullptr;
PFNGLGETVARIANTARRAYOBJECTFVATIPROC glGetVariantArrayObjectfvATI = nullptr;
PFNGLGETVARIANTARRAYOBJECTIVATIPROC glGetVariantArrayObjectivATI = nullptr;
PFNGLVERTEXATTRIBARRAYOBJECTATIPROC glVertexAttribArrayObjectATI = nullptr;
PFNGLBLENDCOLOREXTPROC glBlendColorEXT = nullptr;
PFNGLBLENDFUNCSEPARATEEXTPROC glBlendFuncSeparateEXT = nullptr;
PFNGLBLENDEQUATIONEXTPROC glBlendEquationEXT = nullptr;
PFNGLLOCKARRAYSEXTPROC glLockArraysEXT = nullptr;
PFNGLUNLOCKARRAYSEXTPROC glUnlockArraysEXT = nullptr;
PFNGLDRAWRANGEELEMENTSEXTPROC glDrawRangeElementsEXT = nullptr;
PFNGLFOGCOORDFEXTPROC glFogCoordfEXT = nullptr;
PFNGLFOGCOORDFVEXTPROC glFogCoordfvEXT = nullptr;
PFNGLFOGCOORDDEXTPROC glFogCoorddEXT = nullptr;
PFNGLFOGCOORDDVEXTPROC glFogCoorddvEXT = nullptr;
PFNGLFOGCOORDPOINTEREXTPROC glFogCoordPointerEXT = nullptr;
PFNGLPOLYGONOFFSETEXTPROC glPolygonOffsetEXT = nullptr;
PFNGLTEXIMAGE3DEXTPROC glTexImage3DEXT = nullptr;
PFNGLGENOCCLUSIONQUERIESNVPROC glGenOcclusionQueriesNV = nullptr;
PFNGLDELETEOCCLUSIONQUERIESNVPROC glDeleteOcclusionQueriesNV = nullptr;
PFNGLISOCCLUSIONQUERYNVPROC glIsOcclusionQueryNV = nullptr;
PFNGLBEGINOCCLUSIONQUERYNVPROC glBeginOcclusionQueryNV = nullptr;
PFNGLENDOCCLUSIONQUERYNVPROC glEndOcclusionQueryNV = nullptr;
PFNGLGETOCCLUSIONQUERYIVNVPROC glGetOcclusionQueryivNV = nullptr;
PFNGLGETOCCLUSIONQUERYUIVNVPROC glGetOcclusionQueryuivNV = nullptr;
PFNGLCOMBINERPARAMETERFVNVPROC glCombinerParameterfvNV = nullptr;
PFNGLCOMBINERPARAMETERFNVPROC glCombinerParameterfNV = nullptr;
PFNGLCOMBINERPARAMETERIVNVPROC glCombinerParameterivNV = nullptr;
PFNGLCOMBINERPARAMETERINVPROC glCombinerParameteriNV = nullptr;
PFNGLCOMBINERINPUTNVPROC glCombinerInputNV = nullptr;
PFNGLCOMBINEROUTPUTNVPROC glCombinerOutputNV = nullptr;
PFNGLFINALCOMBINERINPUTNVPROC glFinalCombinerInputNV = nullptr;
PFNGLGETCOMBINERINPUTPARAMETERFVNVPROC glGetCombinerInputParameterfvNV = nullptr;
PFNGLGETCOMBINERINPUTPARAMETERIVNVPROC glGetCombinerInputParameterivNV = nullptr;
PFNGLGETCOMBINEROUTPUTPARAMETERFVNVPROC glGetCombinerOutputParameterfvNV = nullptr;
PFNGLGETCOMBINEROUTPUTPARAMETERIVNVPROC glGetCombinerOutputParameterivNV = nullptr;
PFNGLGETFINALCOMBINERINPUTPARAMETERFVNVPROC glGetFinalCombinerInputParameterfvNV = nullptr;
PFNGLGETFINALCOMBINERINPUTPARAMETERIVNVPROC glGetFinalCombinerInputParameterivNV = nullptr;
PFNGLFLUSHVERTEXARRAYRANGENVPROC glFlushVertexArrayRangeNV = nullptr;
PFNGLVERTEXARRAYRANGENVPROC glVertexArrayRangeNV = nullptr;
PFNGLISRENDERBUFFEREXTPROC glIsRenderbufferEXT = nullptr;
PFNGLBINDRENDERBUFFEREXTPROC glBindRenderbufferEXT = nullptr;
PFNGLDELETERENDERBUFFERSEXTPROC glDeleteRenderbuffersEXT = nullptr;
PFNGLGENRENDERBUFFERSEXTPROC glGenRenderbuffersEXT = nullptr;
PFNGLRENDERBUFFERSTORAGEEXTPROC glRenderbufferStorageEXT = nullptr;
PFNGLGETRENDERBUFFERPARAMETERIVEXTPROC glGetRenderbufferParameterivEXT = nullptr;
PFNGLISFRAMEBUFFEREXTPROC glIsFramebufferEXT = nullptr;
PFNGLBINDFRAMEBUFFEREXTPROC glBindFramebufferEXT = nullptr;
PFNGLDELETEFRAMEBUFFERSEXTPROC glDeleteFramebuffersEXT = nullptr;
PFNGLGENFRAMEBUFFERSEXTPROC glGenFramebuffersEXT = nullptr;
PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC glCheckFramebufferStatusEXT = nullptr;
PFNGLFRAMEBUFFERTEXTURE1DEXTPROC glFramebufferTexture1DEXT = nullptr;
PFNGLFRAMEBUFFERTEXTURE2DEXTPROC glFramebufferTexture2DEXT = nullptr;
PFNGLFRAMEBUFFERTEXTURE3DEXTPROC glFramebufferTexture3DEXT = nullptr;
PFNGLFRAMEBUFFERRENDERBUFFEREXTPROC glFramebufferRenderbufferEXT = nullptr;
PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVEXTPROC glGetFramebufferAttachmentParameterivEXT = nullptr;
PFNGLGENERATEMIPMAPEXTPROC glGenerateMipmapEXT = nullptr;

bool isExtensionSupported(const char *extensions, const char *name)
{
    if (extensions == nullptr || name == nullptr || *name == '\0')
        return false;
    const size_t length = strlen(name);
    const char *start = extensions;
    while (const char *found = strstr(start, name)) {
        const char after = found[length];
        if (after == ' ' || after == '\0')
            return true;
        start = found + length;
    }
    return false;
}

namespace {

ProcAddressLookup currentLookup = nullptr;

template <typename Pointer>
void fetchEntryPoint(Pointer &pointer, const char *name)
{
    pointer = reinterpret_cast<Pointer>(currentLookup(name));
}

// The stringised name is the entry point's own: # does not expand the macro
// that maps the name to its pointer.
#define FETCH(name) fetchEntryPoint(name, #name)
#define FETCH_AS(pointer, name) fetchEntryPoint(pointer, name)

// The layer's swap-interval call stands in for wglSwapIntervalEXT.
int swapIntervalThroughLayer(int interval)
{
    return platform::setSwapInterval(interval) ? 1 : 0;
}

// What the platform layer offers in place of WGL, as a window-system
// extension string.
std::string windowSystemString;

const char *getWindowSystemExtensions()
{
    return windowSystemString.c_str();
}

void composeWindowSystemExtensions(const char *glExtensions, int glMajorVersion)
{
    windowSystemString = "WGL_ARB_extensions_string WGL_ARB_pixel_format";
    if (isExtensionSupported(glExtensions, "GL_ARB_multisample") || platform::currentSampleBuffers() > 0)
        windowSystemString += " WGL_ARB_multisample";
    if (platform::swapIntervalAdjustable())
        windowSystemString += " WGL_EXT_swap_control";
    if (isExtensionSupported(glExtensions, "GL_EXT_framebuffer_object") ||
        isExtensionSupported(glExtensions, "GL_ARB_framebuffer_object") || glMajorVersion >= 3)
        windowSystemString += " WGL_ARB_pbuffer WGL_ARB_render_texture";
}

} // namespace

void loadExtensions()
{
    const char *glExtensions = nullptr;
    const char *windowSystem = nullptr;
    int glMajorVersion = 0;
    wglGetExtensionsStringARB = nullptr;
    if (platform::hasCurrentGLContext()) {
        glExtensions = reinterpret_cast<const char *>(glGetString(GL_EXTENSIONS));
        const char *version = reinterpret_cast<const char *>(glGetString(GL_VERSION));
        if (version == nullptr || sscanf(version, "%d", &glMajorVersion) != 1)
            glMajorVersion = 0;
        composeWindowSystemExtensions(glExtensions, glMajorVersion);
        wglGetExtensionsStringARB = getWindowSystemExtensions;
        windowSystem = wglGetExtensionsStringARB();
    }
    loadExtensionsFrom(glExtensions, windowSystem, glMajorVersion, platform::getGLProcAddress);
}

void loadExtensionsFrom(const char *gl, const char *windowSystem, int glMajorVersion,
                        ProcAddressLookup lookup)
{
    currentLookup = lookup;
    WGL_ARB_extensions_string = windowSystem != nullptr;

    GL_ARB_depth_texture = isExtensionSupported(gl, "GL_ARB_depth_texture");
    GL_ARB_fragment_program = isExtensionSupported(gl, "GL_ARB_fragment_program");

    if ((GL_ARB_multisample = isExtensionSupported(gl, "GL_ARB_multisample"))) {
        FETCH(glSampleCoverageARB);
    }
    if ((GL_ARB_multitexture = isExtensionSupported(gl, "GL_ARB_multitexture"))) {
        FETCH(glActiveTextureARB);
        FETCH(glClientActiveTextureARB);
        FETCH(glMultiTexCoord1fARB);
        FETCH(glMultiTexCoord1fvARB);
        FETCH(glMultiTexCoord2fARB);
        FETCH(glMultiTexCoord2fvARB);
        FETCH(glMultiTexCoord3fARB);
        FETCH(glMultiTexCoord3fvARB);
        FETCH(glMultiTexCoord4fARB);
        FETCH(glMultiTexCoord4fvARB);
    }
    GL_ARB_shadow = isExtensionSupported(gl, "GL_ARB_shadow");
    GL_ARB_shadow_ambient = isExtensionSupported(gl, "GL_ARB_shadow_ambient");

    if ((GL_ARB_texture_compression = isExtensionSupported(gl, "GL_ARB_texture_compression"))) {
        FETCH(glCompressedTexImage1DARB);
        FETCH(glCompressedTexImage2DARB);
        FETCH(glCompressedTexImage3DARB);
        FETCH(glCompressedTexSubImage1DARB);
        FETCH(glCompressedTexSubImage2DARB);
        FETCH(glCompressedTexSubImage3DARB);
        FETCH(glGetCompressedTexImageARB);
        // Uploads go through this one; without it compressed images are decompressed.
        if (glCompressedTexImage2DARB == nullptr)
            GL_ARB_texture_compression = false;
    }
    GL_ARB_texture_cube_map = isExtensionSupported(gl, "GL_ARB_texture_cube_map");
    GL_ARB_texture_env_add = isExtensionSupported(gl, "GL_ARB_texture_env_add");
    GL_ARB_texture_env_combine = isExtensionSupported(gl, "GL_ARB_texture_env_combine");
    GL_ARB_texture_env_crossbar = isExtensionSupported(gl, "GL_ARB_texture_env_crossbar");
    GL_ARB_texture_env_dot3 = isExtensionSupported(gl, "GL_ARB_texture_env_dot3");

    if ((GL_ARB_transpose_matrix = isExtensionSupported(gl, "GL_ARB_transpose_matrix"))) {
        FETCH(glLoadTransposeMatrixfARB);
        FETCH(glLoadTransposeMatrixdARB);
        FETCH(glMultTransposeMatrixfARB);
        FETCH(glMultTransposeMatrixdARB);
    }
    if ((GL_ARB_vertex_blend = isExtensionSupported(gl, "GL_ARB_vertex_blend"))) {
        FETCH(glWeightbvARB);
        FETCH(glWeightsvARB);
        FETCH(glWeightivARB);
        FETCH(glWeightfvARB);
        FETCH(glWeightdvARB);
        FETCH(glWeightubvARB);
        FETCH(glWeightusvARB);
        FETCH(glWeightuivARB);
        FETCH(glWeightPointerARB);
        FETCH(glVertexBlendARB);
    }
    if ((GL_ARB_vertex_buffer_object = isExtensionSupported(gl, "GL_ARB_vertex_buffer_object"))) {
        FETCH(glBindBufferARB);
        FETCH(glDeleteBuffersARB);
        FETCH(glGenBuffersARB);
        FETCH(glIsBufferARB);
        FETCH(glBufferDataARB);
        FETCH(glBufferSubDataARB);
        FETCH(glGetBufferSubDataARB);
        FETCH(glMapBufferARB);
        FETCH(glUnmapBufferARB);
        FETCH(glGetBufferParameterivARB);
        FETCH(glGetBufferPointervARB);
    }
    if ((GL_ARB_vertex_program = isExtensionSupported(gl, "GL_ARB_vertex_program"))) {
        FETCH(glVertexAttrib1sARB);
        FETCH(glVertexAttrib1fARB);
        FETCH(glVertexAttrib1dARB);
        FETCH(glVertexAttrib2sARB);
        FETCH(glVertexAttrib2fARB);
        FETCH(glVertexAttrib2dARB);
        FETCH(glVertexAttrib3sARB);
        FETCH(glVertexAttrib3fARB);
        FETCH(glVertexAttrib3dARB);
        FETCH(glVertexAttrib4sARB);
        FETCH(glVertexAttrib4fARB);
        FETCH(glVertexAttrib4dARB);
        FETCH(glVertexAttrib4NubARB);
        FETCH(glVertexAttrib1svARB);
        FETCH(glVertexAttrib1fvARB);
        FETCH(glVertexAttrib1dvARB);
        FETCH(glVertexAttrib2svARB);
        FETCH(glVertexAttrib2fvARB);
        FETCH(glVertexAttrib2dvARB);
        FETCH(glVertexAttrib3svARB);
        FETCH(glVertexAttrib3fvARB);
        FETCH(glVertexAttrib3dvARB);
        FETCH(glVertexAttrib4bvARB);
        FETCH(glVertexAttrib4svARB);
        FETCH(glVertexAttrib4ivARB);
        FETCH(glVertexAttrib4ubvARB);
        FETCH(glVertexAttrib4usvARB);
        FETCH(glVertexAttrib4uivARB);
        FETCH(glVertexAttrib4fvARB);
        FETCH(glVertexAttrib4dvARB);
        FETCH(glVertexAttrib4NbvARB);
        FETCH(glVertexAttrib4NsvARB);
        FETCH(glVertexAttrib4NivARB);
        FETCH(glVertexAttrib4NubvARB);
        FETCH(glVertexAttrib4NusvARB);
        FETCH(glVertexAttrib4NuivARB);
        FETCH(glVertexAttribPointerARB);
        FETCH(glEnableVertexAttribArrayARB);
        FETCH(glDisableVertexAttribArrayARB);
        FETCH(glGetVertexAttribdvARB);
        FETCH(glGetVertexAttribfvARB);
        FETCH(glGetVertexAttribivARB);
        FETCH(glGetVertexAttribPointervARB);
    }
    if (GL_ARB_vertex_program || GL_ARB_fragment_program) {
        FETCH(glProgramStringARB);
        FETCH(glBindProgramARB);
        FETCH(glDeleteProgramsARB);
        FETCH(glGenProgramsARB);
        FETCH(glProgramEnvParameter4dARB);
        FETCH(glProgramEnvParameter4dvARB);
        FETCH(glProgramEnvParameter4fARB);
        FETCH(glProgramEnvParameter4fvARB);
        FETCH(glProgramLocalParameter4dARB);
        FETCH(glProgramLocalParameter4dvARB);
        FETCH(glProgramLocalParameter4fARB);
        FETCH(glProgramLocalParameter4fvARB);
        FETCH(glGetProgramEnvParameterdvARB);
        FETCH(glGetProgramEnvParameterfvARB);
        FETCH(glGetProgramLocalParameterdvARB);
        FETCH(glGetProgramLocalParameterfvARB);
        FETCH(glGetProgramivARB);
        FETCH(glGetProgramStringARB);
        FETCH(glIsProgramARB);
    }

    if ((GL_ATI_element_array = isExtensionSupported(gl, "GL_ATI_element_array"))) {
        FETCH(glElementPointerATI);
        FETCH(glDrawElementArrayATI);
        FETCH(glDrawRangeElementArrayATI);
    }
    if ((GL_ATI_envmap_bumpmap = isExtensionSupported(gl, "GL_ATI_envmap_bumpmap"))) {
        FETCH(glTexBumpParameterivATI);
        FETCH(glTexBumpParameterfvATI);
        FETCH(glGetTexBumpParameterivATI);
        FETCH(glGetTexBumpParameterfvATI);
    }
    if ((GL_ATI_fragment_shader = isExtensionSupported(gl, "GL_ATI_fragment_shader"))) {
        FETCH(glGenFragmentShadersATI);
        FETCH(glBindFragmentShaderATI);
        FETCH(glDeleteFragmentShaderATI);
        FETCH(glBeginFragmentShaderATI);
        FETCH(glEndFragmentShaderATI);
        FETCH(glPassTexCoordATI);
        FETCH(glSampleMapATI);
        FETCH(glColorFragmentOp1ATI);
        FETCH(glColorFragmentOp2ATI);
        FETCH(glColorFragmentOp3ATI);
        FETCH(glAlphaFragmentOp1ATI);
        FETCH(glAlphaFragmentOp2ATI);
        FETCH(glAlphaFragmentOp3ATI);
        FETCH(glSetFragmentShaderConstantATI);
    }
    if ((GL_ATI_map_object_buffer = isExtensionSupported(gl, "GL_ATI_map_object_buffer"))) {
        FETCH(glMapObjectBufferATI);
        FETCH(glUnmapObjectBufferATI);
    }
    if ((GL_ATI_pn_triangles = isExtensionSupported(gl, "GL_ATI_pn_triangles"))) {
        FETCH(glPNTrianglesiATI);
        FETCH(glPNTrianglesfATI);
    }
    GL_ATI_texture_float = isExtensionSupported(gl, "GL_ATI_texture_float");
    GL_ATI_texture_mirror_once = isExtensionSupported(gl, "GL_ATI_texture_mirror_once");
    if ((GL_ATI_vertex_array_object = isExtensionSupported(gl, "GL_ATI_vertex_array_object"))) {
        FETCH(glNewObjectBufferATI);
        FETCH(glIsObjectBufferATI);
        FETCH(glUpdateObjectBufferATI);
        FETCH(glGetObjectBufferfvATI);
        FETCH(glGetObjectBufferivATI);
        FETCH(glFreeObjectBufferATI);
        FETCH(glArrayObjectATI);
        FETCH(glGetArrayObjectfvATI);
        FETCH(glGetArrayObjectivATI);
        FETCH(glVariantArrayObjectATI);
        FETCH(glGetVariantArrayObjectfvATI);
        FETCH(glGetVariantArrayObjectivATI);
    }
    if ((GL_ATI_vertex_attrib_array_object = isExtensionSupported(gl, "GL_ATI_vertex_attrib_array_object"))) {
        FETCH(glVertexAttribArrayObjectATI);
    }
    // The stream entry points are not fetched: no part of the program uses them.
    GL_ATI_vertex_streams = isExtensionSupported(gl, "GL_ATI_vertex_streams");
    GL_ATIX_texture_env_route = isExtensionSupported(gl, "GL_ATIX_texture_env_route");
    GL_ATIX_texture_env_combine3 = isExtensionSupported(gl, "GL_ATIX_texture_env_combine3");

    if ((GL_EXT_blend_color = isExtensionSupported(gl, "GL_EXT_blend_color"))) {
        FETCH(glBlendColorEXT);
    }
    if ((GL_EXT_blend_func_separate = isExtensionSupported(gl, "GL_EXT_blend_func_separate"))) {
        FETCH(glBlendFuncSeparateEXT);
    }
    GL_EXT_blend_minmax = isExtensionSupported(gl, "GL_EXT_blend_minmax");
    GL_EXT_blend_subtract = isExtensionSupported(gl, "GL_EXT_blend_subtract");
    if (GL_EXT_blend_minmax || GL_EXT_blend_subtract) {
        FETCH(glBlendEquationEXT);
    }
    if ((GL_EXT_compiled_vertex_array = isExtensionSupported(gl, "GL_EXT_compiled_vertex_array"))) {
        FETCH(glLockArraysEXT);
        FETCH(glUnlockArraysEXT);
    }
    if ((GL_EXT_draw_range_elements = isExtensionSupported(gl, "GL_EXT_draw_range_elements"))) {
        FETCH(glDrawRangeElementsEXT);
    }
    if ((GL_EXT_fog_coord = isExtensionSupported(gl, "GL_EXT_fog_coord"))) {
        FETCH(glFogCoordfEXT);
        FETCH(glFogCoordfvEXT);
        FETCH(glFogCoorddEXT);
        FETCH(glFogCoorddvEXT);
        FETCH(glFogCoordPointerEXT);
    }
    GL_EXT_packed_pixels = isExtensionSupported(gl, "GL_EXT_packed_pixels");
    if ((GL_EXT_polygon_offset = isExtensionSupported(gl, "GL_EXT_polygon_offset"))) {
        FETCH(glPolygonOffsetEXT);
    }
    GL_EXT_stencil_wrap = isExtensionSupported(gl, "GL_EXT_stencil_wrap");
    if ((GL_EXT_texture3D = isExtensionSupported(gl, "GL_EXT_texture3D"))) {
        FETCH(glTexImage3DEXT);
    }
    GL_EXT_texture_compression_s3tc = isExtensionSupported(gl, "GL_EXT_texture_compression_s3tc");
    const bool sgisEdgeClamp = isExtensionSupported(gl, "GL_SGIS_texture_edge_clamp");
    GL_EXT_texture_edge_clamp = isExtensionSupported(gl, "GL_EXT_texture_edge_clamp") || sgisEdgeClamp;
    GL_EXT_texture_env_dot3 = isExtensionSupported(gl, "GL_EXT_texture_env_dot3");
    GL_EXT_texture_filter_anisotropic = isExtensionSupported(gl, "GL_EXT_texture_filter_anisotropic");
    GL_EXT_texture_lod_bias = isExtensionSupported(gl, "GL_EXT_texture_lod_bias");
    GL_EXT_texture_rectangle = isExtensionSupported(gl, "GL_EXT_texture_rectangle");
    // The vertex-shader and GL2 shader-object entry points are not fetched:
    // no part of the program uses them.
    GL_EXT_vertex_shader = isExtensionSupported(gl, "GL_EXT_vertex_shader");
    GL_GL2_fragment_shader = isExtensionSupported(gl, "GL_GL2_fragment_shader");
    GL_GL2_shader_objects = isExtensionSupported(gl, "GL_GL2_shader_objects");
    GL_GL2_vertex_shader = isExtensionSupported(gl, "GL_GL2_vertex_shader");
    GL_HP_occlusion_test = isExtensionSupported(gl, "GL_HP_occlusion_test");
    GL_NV_blend_square = isExtensionSupported(gl, "GL_NV_blend_square");
    if ((GL_NV_occlusion_query = isExtensionSupported(gl, "GL_NV_occlusion_query"))) {
        FETCH(glGenOcclusionQueriesNV);
        FETCH(glDeleteOcclusionQueriesNV);
        FETCH(glIsOcclusionQueryNV);
        FETCH(glBeginOcclusionQueryNV);
        FETCH(glEndOcclusionQueryNV);
        FETCH(glGetOcclusionQueryivNV);
        FETCH(glGetOcclusionQueryuivNV);
    }
    if ((GL_NV_register_combiners = isExtensionSupported(gl, "GL_NV_register_combiners"))) {
        FETCH(glCombinerParameterfvNV);
        FETCH(glCombinerParameterfNV);
        FETCH(glCombinerParameterivNV);
        FETCH(glCombinerParameteriNV);
        FETCH(glCombinerInputNV);
        FETCH(glCombinerOutputNV);
        FETCH(glFinalCombinerInputNV);
        FETCH(glGetCombinerInputParameterfvNV);
        FETCH(glGetCombinerInputParameterivNV);
        FETCH(glGetCombinerOutputParameterfvNV);
        FETCH(glGetCombinerOutputParameterivNV);
        FETCH(glGetFinalCombinerInputParameterfvNV);
        FETCH(glGetFinalCombinerInputParameterivNV);
    }
    GL_NV_texture_env_combine4 = isExtensionSupported(gl, "GL_NV_texture_env_combine4");
    // wglAllocateMemoryNV and wglFreeMemoryNV have no counterpart here.
    if ((GL_NV_vertex_array_range = isExtensionSupported(gl, "GL_NV_vertex_array_range"))) {
        FETCH(glFlushVertexArrayRangeNV);
        FETCH(glVertexArrayRangeNV);
    }
    GL_SGIS_generate_mipmap = isExtensionSupported(gl, "GL_SGIS_generate_mipmap");

    // Framebuffer objects: the EXT functions where the extension is listed,
    // otherwise the same functions of the ARB extension or of core OpenGL 3.
    GL_EXT_framebuffer_object = isExtensionSupported(gl, "GL_EXT_framebuffer_object");
    GL_ARB_framebuffer_object = isExtensionSupported(gl, "GL_ARB_framebuffer_object");
    if (GL_EXT_framebuffer_object) {
        FETCH(glIsRenderbufferEXT);
        FETCH(glBindRenderbufferEXT);
        FETCH(glDeleteRenderbuffersEXT);
        FETCH(glGenRenderbuffersEXT);
        FETCH(glRenderbufferStorageEXT);
        FETCH(glGetRenderbufferParameterivEXT);
        FETCH(glIsFramebufferEXT);
        FETCH(glBindFramebufferEXT);
        FETCH(glDeleteFramebuffersEXT);
        FETCH(glGenFramebuffersEXT);
        FETCH(glCheckFramebufferStatusEXT);
        FETCH(glFramebufferTexture1DEXT);
        FETCH(glFramebufferTexture2DEXT);
        FETCH(glFramebufferTexture3DEXT);
        FETCH(glFramebufferRenderbufferEXT);
        FETCH(glGetFramebufferAttachmentParameterivEXT);
        FETCH(glGenerateMipmapEXT);
    } else if (GL_ARB_framebuffer_object || glMajorVersion >= 3) {
        FETCH_AS(glIsRenderbufferEXT, "glIsRenderbuffer");
        FETCH_AS(glBindRenderbufferEXT, "glBindRenderbuffer");
        FETCH_AS(glDeleteRenderbuffersEXT, "glDeleteRenderbuffers");
        FETCH_AS(glGenRenderbuffersEXT, "glGenRenderbuffers");
        FETCH_AS(glRenderbufferStorageEXT, "glRenderbufferStorage");
        FETCH_AS(glGetRenderbufferParameterivEXT, "glGetRenderbufferParameteriv");
        FETCH_AS(glIsFramebufferEXT, "glIsFramebuffer");
        FETCH_AS(glBindFramebufferEXT, "glBindFramebuffer");
        FETCH_AS(glDeleteFramebuffersEXT, "glDeleteFramebuffers");
        FETCH_AS(glGenFramebuffersEXT, "glGenFramebuffers");
        FETCH_AS(glCheckFramebufferStatusEXT, "glCheckFramebufferStatus");
        FETCH_AS(glFramebufferTexture1DEXT, "glFramebufferTexture1D");
        FETCH_AS(glFramebufferTexture2DEXT, "glFramebufferTexture2D");
        FETCH_AS(glFramebufferTexture3DEXT, "glFramebufferTexture3D");
        FETCH_AS(glFramebufferRenderbufferEXT, "glFramebufferRenderbuffer");
        FETCH_AS(glGetFramebufferAttachmentParameterivEXT, "glGetFramebufferAttachmentParameteriv");
        FETCH_AS(glGenerateMipmapEXT, "glGenerateMipmap");
    }

    // Window-system extensions: the window-system string first, then the GL
    // string, where some drivers list them.
    auto windowSystemHas = [&](const char *name) {
        return isExtensionSupported(windowSystem, name) || isExtensionSupported(gl, name);
    };
    WGL_ARB_pbuffer = windowSystemHas("WGL_ARB_pbuffer");
    WGL_ARB_pixel_format = windowSystemHas("WGL_ARB_pixel_format");
    WGL_ARB_make_current_read = windowSystemHas("WGL_ARB_make_current_read");
    WGL_ARB_multisample = windowSystemHas("WGL_ARB_multisample");
    WGL_ARB_render_texture = windowSystemHas("WGL_ARB_render_texture");
    WGL_ATI_pixel_format_float = windowSystemHas("WGL_ATI_pixel_format_float");
    if ((WGL_EXT_swap_control = windowSystemHas("WGL_EXT_swap_control")))
        wglSwapIntervalEXT = swapIntervalThroughLayer;
}

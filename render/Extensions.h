// The OpenGL extension loader: one flag per extension the system knows, true
// when the current context offers it, and one pointer per entry point, fetched
// through the platform's GL lookup when its extension is present.
// The window-system (WGL_*) flags say what the platform layer offers in place
// of WGL: attribute-based pixel formats, multisampling, the swap interval, and
// render targets (framebuffer objects). WGL entry points without a Linux
// counterpart (pbuffers, render-texture binding, pixel-format queries) are not
// declared: the layer's own calls stand in for them.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

// The extension table, in the order the extensions are searched: each row
// names a flag, and the entry points below it are fetched when it is set.
//   GL(flag)               a GL extension, searched in the GL string
//   GL_EITHER(flag, name)  the same, also set when name is listed
//   WGL(flag)              a window-system extension, searched in the
//                          window-system string
//   FLAG(flag)             a flag the loader sets by a rule of its own
//   WHEN(condition)        the entry points below are fetched when condition
//                          (over the flags above) holds
//   ENTRY(type, name)      an entry point, fetched by its own name
//   ENTRY_AS(name, lookup) the pointer of an ENTRY row, fetched as lookup
//   REQUIRE(flag, name)    flag is cleared again when name was not found
// The flags, the pointers, their definitions and the loading are all made
// from it.
// clang-format off
#define VELTRA_EXTENSION_TABLE(GL, GL_EITHER, WGL, FLAG, WHEN, ENTRY, ENTRY_AS, REQUIRE) \
    /* true when the window-system extension string could be fetched */ \
    FLAG(WGL_ARB_extensions_string) \
    GL(GL_ARB_depth_texture) \
    GL(GL_ARB_fragment_program) \
    GL(GL_ARB_multisample) \
        ENTRY(PFNGLSAMPLECOVERAGEARBPROC, glSampleCoverageARB) \
    GL(GL_ARB_multitexture) \
        ENTRY(PFNGLACTIVETEXTUREARBPROC, glActiveTextureARB) \
        ENTRY(PFNGLCLIENTACTIVETEXTUREARBPROC, glClientActiveTextureARB) \
        ENTRY(PFNGLMULTITEXCOORD1FARBPROC, glMultiTexCoord1fARB) \
        ENTRY(PFNGLMULTITEXCOORD1FVARBPROC, glMultiTexCoord1fvARB) \
        ENTRY(PFNGLMULTITEXCOORD2FARBPROC, glMultiTexCoord2fARB) \
        ENTRY(PFNGLMULTITEXCOORD2FVARBPROC, glMultiTexCoord2fvARB) \
        ENTRY(PFNGLMULTITEXCOORD3FARBPROC, glMultiTexCoord3fARB) \
        ENTRY(PFNGLMULTITEXCOORD3FVARBPROC, glMultiTexCoord3fvARB) \
        ENTRY(PFNGLMULTITEXCOORD4FARBPROC, glMultiTexCoord4fARB) \
        ENTRY(PFNGLMULTITEXCOORD4FVARBPROC, glMultiTexCoord4fvARB) \
    GL(GL_ARB_shadow) \
    GL(GL_ARB_shadow_ambient) \
    GL(GL_ARB_texture_compression) \
        ENTRY(PFNGLCOMPRESSEDTEXIMAGE1DARBPROC, glCompressedTexImage1DARB) \
        ENTRY(PFNGLCOMPRESSEDTEXIMAGE2DARBPROC, glCompressedTexImage2DARB) \
        ENTRY(PFNGLCOMPRESSEDTEXIMAGE3DARBPROC, glCompressedTexImage3DARB) \
        ENTRY(PFNGLCOMPRESSEDTEXSUBIMAGE1DARBPROC, glCompressedTexSubImage1DARB) \
        ENTRY(PFNGLCOMPRESSEDTEXSUBIMAGE2DARBPROC, glCompressedTexSubImage2DARB) \
        ENTRY(PFNGLCOMPRESSEDTEXSUBIMAGE3DARBPROC, glCompressedTexSubImage3DARB) \
        ENTRY(PFNGLGETCOMPRESSEDTEXIMAGEARBPROC, glGetCompressedTexImageARB) \
        /* uploads go through this one; without it compressed images are decompressed */ \
        REQUIRE(GL_ARB_texture_compression, glCompressedTexImage2DARB) \
    GL(GL_ARB_texture_cube_map) \
    GL(GL_ARB_texture_env_add) \
    GL(GL_ARB_texture_env_combine) \
    GL(GL_ARB_texture_env_crossbar) \
    GL(GL_ARB_texture_env_dot3) \
    GL(GL_ARB_transpose_matrix) \
        ENTRY(PFNGLLOADTRANSPOSEMATRIXFARBPROC, glLoadTransposeMatrixfARB) \
        ENTRY(PFNGLLOADTRANSPOSEMATRIXDARBPROC, glLoadTransposeMatrixdARB) \
        ENTRY(PFNGLMULTTRANSPOSEMATRIXFARBPROC, glMultTransposeMatrixfARB) \
        ENTRY(PFNGLMULTTRANSPOSEMATRIXDARBPROC, glMultTransposeMatrixdARB) \
    GL(GL_ARB_vertex_blend) \
        ENTRY(PFNGLWEIGHTBVARBPROC, glWeightbvARB) \
        ENTRY(PFNGLWEIGHTSVARBPROC, glWeightsvARB) \
        ENTRY(PFNGLWEIGHTIVARBPROC, glWeightivARB) \
        ENTRY(PFNGLWEIGHTFVARBPROC, glWeightfvARB) \
        ENTRY(PFNGLWEIGHTDVARBPROC, glWeightdvARB) \
        ENTRY(PFNGLWEIGHTUBVARBPROC, glWeightubvARB) \
        ENTRY(PFNGLWEIGHTUSVARBPROC, glWeightusvARB) \
        ENTRY(PFNGLWEIGHTUIVARBPROC, glWeightuivARB) \
        ENTRY(PFNGLWEIGHTPOINTERARBPROC, glWeightPointerARB) \
        ENTRY(PFNGLVERTEXBLENDARBPROC, glVertexBlendARB) \
    GL(GL_ARB_vertex_buffer_object) \
        ENTRY(PFNGLBINDBUFFERARBPROC, glBindBufferARB) \
        ENTRY(PFNGLDELETEBUFFERSARBPROC, glDeleteBuffersARB) \
        ENTRY(PFNGLGENBUFFERSARBPROC, glGenBuffersARB) \
        ENTRY(PFNGLISBUFFERARBPROC, glIsBufferARB) \
        ENTRY(PFNGLBUFFERDATAARBPROC, glBufferDataARB) \
        ENTRY(PFNGLBUFFERSUBDATAARBPROC, glBufferSubDataARB) \
        ENTRY(PFNGLGETBUFFERSUBDATAARBPROC, glGetBufferSubDataARB) \
        ENTRY(PFNGLMAPBUFFERARBPROC, glMapBufferARB) \
        ENTRY(PFNGLUNMAPBUFFERARBPROC, glUnmapBufferARB) \
        ENTRY(PFNGLGETBUFFERPARAMETERIVARBPROC, glGetBufferParameterivARB) \
        ENTRY(PFNGLGETBUFFERPOINTERVARBPROC, glGetBufferPointervARB) \
    GL(GL_ARB_vertex_program) \
        ENTRY(PFNGLVERTEXATTRIB1SARBPROC, glVertexAttrib1sARB) \
        ENTRY(PFNGLVERTEXATTRIB1FARBPROC, glVertexAttrib1fARB) \
        ENTRY(PFNGLVERTEXATTRIB1DARBPROC, glVertexAttrib1dARB) \
        ENTRY(PFNGLVERTEXATTRIB2SARBPROC, glVertexAttrib2sARB) \
        ENTRY(PFNGLVERTEXATTRIB2FARBPROC, glVertexAttrib2fARB) \
        ENTRY(PFNGLVERTEXATTRIB2DARBPROC, glVertexAttrib2dARB) \
        ENTRY(PFNGLVERTEXATTRIB3SARBPROC, glVertexAttrib3sARB) \
        ENTRY(PFNGLVERTEXATTRIB3FARBPROC, glVertexAttrib3fARB) \
        ENTRY(PFNGLVERTEXATTRIB3DARBPROC, glVertexAttrib3dARB) \
        ENTRY(PFNGLVERTEXATTRIB4SARBPROC, glVertexAttrib4sARB) \
        ENTRY(PFNGLVERTEXATTRIB4FARBPROC, glVertexAttrib4fARB) \
        ENTRY(PFNGLVERTEXATTRIB4DARBPROC, glVertexAttrib4dARB) \
        ENTRY(PFNGLVERTEXATTRIB4NUBARBPROC, glVertexAttrib4NubARB) \
        ENTRY(PFNGLVERTEXATTRIB1SVARBPROC, glVertexAttrib1svARB) \
        ENTRY(PFNGLVERTEXATTRIB1FVARBPROC, glVertexAttrib1fvARB) \
        ENTRY(PFNGLVERTEXATTRIB1DVARBPROC, glVertexAttrib1dvARB) \
        ENTRY(PFNGLVERTEXATTRIB2SVARBPROC, glVertexAttrib2svARB) \
        ENTRY(PFNGLVERTEXATTRIB2FVARBPROC, glVertexAttrib2fvARB) \
        ENTRY(PFNGLVERTEXATTRIB2DVARBPROC, glVertexAttrib2dvARB) \
        ENTRY(PFNGLVERTEXATTRIB3SVARBPROC, glVertexAttrib3svARB) \
        ENTRY(PFNGLVERTEXATTRIB3FVARBPROC, glVertexAttrib3fvARB) \
        ENTRY(PFNGLVERTEXATTRIB3DVARBPROC, glVertexAttrib3dvARB) \
        ENTRY(PFNGLVERTEXATTRIB4BVARBPROC, glVertexAttrib4bvARB) \
        ENTRY(PFNGLVERTEXATTRIB4SVARBPROC, glVertexAttrib4svARB) \
        ENTRY(PFNGLVERTEXATTRIB4IVARBPROC, glVertexAttrib4ivARB) \
        ENTRY(PFNGLVERTEXATTRIB4UBVARBPROC, glVertexAttrib4ubvARB) \
        ENTRY(PFNGLVERTEXATTRIB4USVARBPROC, glVertexAttrib4usvARB) \
        ENTRY(PFNGLVERTEXATTRIB4UIVARBPROC, glVertexAttrib4uivARB) \
        ENTRY(PFNGLVERTEXATTRIB4FVARBPROC, glVertexAttrib4fvARB) \
        ENTRY(PFNGLVERTEXATTRIB4DVARBPROC, glVertexAttrib4dvARB) \
        ENTRY(PFNGLVERTEXATTRIB4NBVARBPROC, glVertexAttrib4NbvARB) \
        ENTRY(PFNGLVERTEXATTRIB4NSVARBPROC, glVertexAttrib4NsvARB) \
        ENTRY(PFNGLVERTEXATTRIB4NIVARBPROC, glVertexAttrib4NivARB) \
        ENTRY(PFNGLVERTEXATTRIB4NUBVARBPROC, glVertexAttrib4NubvARB) \
        ENTRY(PFNGLVERTEXATTRIB4NUSVARBPROC, glVertexAttrib4NusvARB) \
        ENTRY(PFNGLVERTEXATTRIB4NUIVARBPROC, glVertexAttrib4NuivARB) \
        ENTRY(PFNGLVERTEXATTRIBPOINTERARBPROC, glVertexAttribPointerARB) \
        ENTRY(PFNGLENABLEVERTEXATTRIBARRAYARBPROC, glEnableVertexAttribArrayARB) \
        ENTRY(PFNGLDISABLEVERTEXATTRIBARRAYARBPROC, glDisableVertexAttribArrayARB) \
        ENTRY(PFNGLGETVERTEXATTRIBDVARBPROC, glGetVertexAttribdvARB) \
        ENTRY(PFNGLGETVERTEXATTRIBFVARBPROC, glGetVertexAttribfvARB) \
        ENTRY(PFNGLGETVERTEXATTRIBIVARBPROC, glGetVertexAttribivARB) \
        ENTRY(PFNGLGETVERTEXATTRIBPOINTERVARBPROC, glGetVertexAttribPointervARB) \
    /* the program functions both program extensions share */ \
    WHEN(GL_ARB_vertex_program || GL_ARB_fragment_program) \
        ENTRY(PFNGLPROGRAMSTRINGARBPROC, glProgramStringARB) \
        ENTRY(PFNGLBINDPROGRAMARBPROC, glBindProgramARB) \
        ENTRY(PFNGLDELETEPROGRAMSARBPROC, glDeleteProgramsARB) \
        ENTRY(PFNGLGENPROGRAMSARBPROC, glGenProgramsARB) \
        ENTRY(PFNGLPROGRAMENVPARAMETER4DARBPROC, glProgramEnvParameter4dARB) \
        ENTRY(PFNGLPROGRAMENVPARAMETER4DVARBPROC, glProgramEnvParameter4dvARB) \
        ENTRY(PFNGLPROGRAMENVPARAMETER4FARBPROC, glProgramEnvParameter4fARB) \
        ENTRY(PFNGLPROGRAMENVPARAMETER4FVARBPROC, glProgramEnvParameter4fvARB) \
        ENTRY(PFNGLPROGRAMLOCALPARAMETER4DARBPROC, glProgramLocalParameter4dARB) \
        ENTRY(PFNGLPROGRAMLOCALPARAMETER4DVARBPROC, glProgramLocalParameter4dvARB) \
        ENTRY(PFNGLPROGRAMLOCALPARAMETER4FARBPROC, glProgramLocalParameter4fARB) \
        ENTRY(PFNGLPROGRAMLOCALPARAMETER4FVARBPROC, glProgramLocalParameter4fvARB) \
        ENTRY(PFNGLGETPROGRAMENVPARAMETERDVARBPROC, glGetProgramEnvParameterdvARB) \
        ENTRY(PFNGLGETPROGRAMENVPARAMETERFVARBPROC, glGetProgramEnvParameterfvARB) \
        ENTRY(PFNGLGETPROGRAMLOCALPARAMETERDVARBPROC, glGetProgramLocalParameterdvARB) \
        ENTRY(PFNGLGETPROGRAMLOCALPARAMETERFVARBPROC, glGetProgramLocalParameterfvARB) \
        ENTRY(PFNGLGETPROGRAMIVARBPROC, glGetProgramivARB) \
        ENTRY(PFNGLGETPROGRAMSTRINGARBPROC, glGetProgramStringARB) \
        ENTRY(PFNGLISPROGRAMARBPROC, glIsProgramARB) \
    GL(GL_ATI_element_array) \
        ENTRY(PFNGLELEMENTPOINTERATIPROC, glElementPointerATI) \
        ENTRY(PFNGLDRAWELEMENTARRAYATIPROC, glDrawElementArrayATI) \
        ENTRY(PFNGLDRAWRANGEELEMENTARRAYATIPROC, glDrawRangeElementArrayATI) \
    GL(GL_ATI_envmap_bumpmap) \
        ENTRY(PFNGLTEXBUMPPARAMETERIVATIPROC, glTexBumpParameterivATI) \
        ENTRY(PFNGLTEXBUMPPARAMETERFVATIPROC, glTexBumpParameterfvATI) \
        ENTRY(PFNGLGETTEXBUMPPARAMETERIVATIPROC, glGetTexBumpParameterivATI) \
        ENTRY(PFNGLGETTEXBUMPPARAMETERFVATIPROC, glGetTexBumpParameterfvATI) \
    GL(GL_ATI_fragment_shader) \
        ENTRY(PFNGLGENFRAGMENTSHADERSATIPROC, glGenFragmentShadersATI) \
        ENTRY(PFNGLBINDFRAGMENTSHADERATIPROC, glBindFragmentShaderATI) \
        ENTRY(PFNGLDELETEFRAGMENTSHADERATIPROC, glDeleteFragmentShaderATI) \
        ENTRY(PFNGLBEGINFRAGMENTSHADERATIPROC, glBeginFragmentShaderATI) \
        ENTRY(PFNGLENDFRAGMENTSHADERATIPROC, glEndFragmentShaderATI) \
        ENTRY(PFNGLPASSTEXCOORDATIPROC, glPassTexCoordATI) \
        ENTRY(PFNGLSAMPLEMAPATIPROC, glSampleMapATI) \
        ENTRY(PFNGLCOLORFRAGMENTOP1ATIPROC, glColorFragmentOp1ATI) \
        ENTRY(PFNGLCOLORFRAGMENTOP2ATIPROC, glColorFragmentOp2ATI) \
        ENTRY(PFNGLCOLORFRAGMENTOP3ATIPROC, glColorFragmentOp3ATI) \
        ENTRY(PFNGLALPHAFRAGMENTOP1ATIPROC, glAlphaFragmentOp1ATI) \
        ENTRY(PFNGLALPHAFRAGMENTOP2ATIPROC, glAlphaFragmentOp2ATI) \
        ENTRY(PFNGLALPHAFRAGMENTOP3ATIPROC, glAlphaFragmentOp3ATI) \
        ENTRY(PFNGLSETFRAGMENTSHADERCONSTANTATIPROC, glSetFragmentShaderConstantATI) \
    GL(GL_ATI_map_object_buffer) \
        ENTRY(PFNGLMAPOBJECTBUFFERATIPROC, glMapObjectBufferATI) \
        ENTRY(PFNGLUNMAPOBJECTBUFFERATIPROC, glUnmapObjectBufferATI) \
    GL(GL_ATI_pn_triangles) \
        ENTRY(PFNGLPNTRIANGLESIATIPROC, glPNTrianglesiATI) \
        ENTRY(PFNGLPNTRIANGLESFATIPROC, glPNTrianglesfATI) \
    GL(GL_ATI_texture_float) \
    GL(GL_ATI_texture_mirror_once) \
    GL(GL_ATI_vertex_array_object) \
        ENTRY(PFNGLNEWOBJECTBUFFERATIPROC, glNewObjectBufferATI) \
        ENTRY(PFNGLISOBJECTBUFFERATIPROC, glIsObjectBufferATI) \
        ENTRY(PFNGLUPDATEOBJECTBUFFERATIPROC, glUpdateObjectBufferATI) \
        ENTRY(PFNGLGETOBJECTBUFFERFVATIPROC, glGetObjectBufferfvATI) \
        ENTRY(PFNGLGETOBJECTBUFFERIVATIPROC, glGetObjectBufferivATI) \
        ENTRY(PFNGLFREEOBJECTBUFFERATIPROC, glFreeObjectBufferATI) \
        ENTRY(PFNGLARRAYOBJECTATIPROC, glArrayObjectATI) \
        ENTRY(PFNGLGETARRAYOBJECTFVATIPROC, glGetArrayObjectfvATI) \
        ENTRY(PFNGLGETARRAYOBJECTIVATIPROC, glGetArrayObjectivATI) \
        ENTRY(PFNGLVARIANTARRAYOBJECTATIPROC, glVariantArrayObjectATI) \
        ENTRY(PFNGLGETVARIANTARRAYOBJECTFVATIPROC, glGetVariantArrayObjectfvATI) \
        ENTRY(PFNGLGETVARIANTARRAYOBJECTIVATIPROC, glGetVariantArrayObjectivATI) \
    GL(GL_ATI_vertex_attrib_array_object) \
        ENTRY(PFNGLVERTEXATTRIBARRAYOBJECTATIPROC, glVertexAttribArrayObjectATI) \
    /* entry points not fetched: nothing in the program uses them */ \
    GL(GL_ATI_vertex_streams) \
    GL(GL_ATIX_texture_env_route) \
    GL(GL_ATIX_texture_env_combine3) \
    GL(GL_EXT_blend_color) \
        ENTRY(PFNGLBLENDCOLOREXTPROC, glBlendColorEXT) \
    GL(GL_EXT_blend_func_separate) \
        ENTRY(PFNGLBLENDFUNCSEPARATEEXTPROC, glBlendFuncSeparateEXT) \
    GL(GL_EXT_blend_minmax) \
    GL(GL_EXT_blend_subtract) \
    /* the blend equation of either extension */ \
    WHEN(GL_EXT_blend_minmax || GL_EXT_blend_subtract) \
        ENTRY(PFNGLBLENDEQUATIONEXTPROC, glBlendEquationEXT) \
    GL(GL_EXT_compiled_vertex_array) \
        ENTRY(PFNGLLOCKARRAYSEXTPROC, glLockArraysEXT) \
        ENTRY(PFNGLUNLOCKARRAYSEXTPROC, glUnlockArraysEXT) \
    GL(GL_EXT_draw_range_elements) \
        ENTRY(PFNGLDRAWRANGEELEMENTSEXTPROC, glDrawRangeElementsEXT) \
    GL(GL_EXT_fog_coord) \
        ENTRY(PFNGLFOGCOORDFEXTPROC, glFogCoordfEXT) \
        ENTRY(PFNGLFOGCOORDFVEXTPROC, glFogCoordfvEXT) \
        ENTRY(PFNGLFOGCOORDDEXTPROC, glFogCoorddEXT) \
        ENTRY(PFNGLFOGCOORDDVEXTPROC, glFogCoorddvEXT) \
        ENTRY(PFNGLFOGCOORDPOINTEREXTPROC, glFogCoordPointerEXT) \
    GL(GL_EXT_packed_pixels) \
    GL(GL_EXT_polygon_offset) \
        ENTRY(PFNGLPOLYGONOFFSETEXTPROC, glPolygonOffsetEXT) \
    GL(GL_EXT_stencil_wrap) \
    GL(GL_EXT_texture3D) \
        ENTRY(PFNGLTEXIMAGE3DEXTPROC, glTexImage3DEXT) \
    GL(GL_EXT_texture_compression_s3tc) \
    /* one flag for both edge-clamp extensions */ \
    GL_EITHER(GL_EXT_texture_edge_clamp, GL_SGIS_texture_edge_clamp) \
    GL(GL_EXT_texture_env_dot3) \
    GL(GL_EXT_texture_filter_anisotropic) \
    GL(GL_EXT_texture_lod_bias) \
    GL(GL_EXT_texture_rectangle) \
    /* this and the GL2 shader objects: entry points not fetched, nothing uses them */ \
    GL(GL_EXT_vertex_shader) \
    GL(GL_GL2_fragment_shader) \
    GL(GL_GL2_shader_objects) \
    GL(GL_GL2_vertex_shader) \
    GL(GL_HP_occlusion_test) \
    GL(GL_NV_blend_square) \
    GL(GL_NV_occlusion_query) \
        ENTRY(PFNGLGENOCCLUSIONQUERIESNVPROC, glGenOcclusionQueriesNV) \
        ENTRY(PFNGLDELETEOCCLUSIONQUERIESNVPROC, glDeleteOcclusionQueriesNV) \
        ENTRY(PFNGLISOCCLUSIONQUERYNVPROC, glIsOcclusionQueryNV) \
        ENTRY(PFNGLBEGINOCCLUSIONQUERYNVPROC, glBeginOcclusionQueryNV) \
        ENTRY(PFNGLENDOCCLUSIONQUERYNVPROC, glEndOcclusionQueryNV) \
        ENTRY(PFNGLGETOCCLUSIONQUERYIVNVPROC, glGetOcclusionQueryivNV) \
        ENTRY(PFNGLGETOCCLUSIONQUERYUIVNVPROC, glGetOcclusionQueryuivNV) \
    GL(GL_NV_register_combiners) \
        ENTRY(PFNGLCOMBINERPARAMETERFVNVPROC, glCombinerParameterfvNV) \
        ENTRY(PFNGLCOMBINERPARAMETERFNVPROC, glCombinerParameterfNV) \
        ENTRY(PFNGLCOMBINERPARAMETERIVNVPROC, glCombinerParameterivNV) \
        ENTRY(PFNGLCOMBINERPARAMETERINVPROC, glCombinerParameteriNV) \
        ENTRY(PFNGLCOMBINERINPUTNVPROC, glCombinerInputNV) \
        ENTRY(PFNGLCOMBINEROUTPUTNVPROC, glCombinerOutputNV) \
        ENTRY(PFNGLFINALCOMBINERINPUTNVPROC, glFinalCombinerInputNV) \
        ENTRY(PFNGLGETCOMBINERINPUTPARAMETERFVNVPROC, glGetCombinerInputParameterfvNV) \
        ENTRY(PFNGLGETCOMBINERINPUTPARAMETERIVNVPROC, glGetCombinerInputParameterivNV) \
        ENTRY(PFNGLGETCOMBINEROUTPUTPARAMETERFVNVPROC, glGetCombinerOutputParameterfvNV) \
        ENTRY(PFNGLGETCOMBINEROUTPUTPARAMETERIVNVPROC, glGetCombinerOutputParameterivNV) \
        ENTRY(PFNGLGETFINALCOMBINERINPUTPARAMETERFVNVPROC, glGetFinalCombinerInputParameterfvNV) \
        ENTRY(PFNGLGETFINALCOMBINERINPUTPARAMETERIVNVPROC, glGetFinalCombinerInputParameterivNV) \
    GL(GL_NV_texture_env_combine4) \
    /* wglAllocateMemoryNV and wglFreeMemoryNV have no counterpart here */ \
    GL(GL_NV_vertex_array_range) \
        ENTRY(PFNGLFLUSHVERTEXARRAYRANGENVPROC, glFlushVertexArrayRangeNV) \
        ENTRY(PFNGLVERTEXARRAYRANGENVPROC, glVertexArrayRangeNV) \
    GL(GL_SGIS_generate_mipmap) \
    /* drawing only where the stored depth lies within a range: a light's sphere */ \
    GL(GL_EXT_depth_bounds_test) \
        ENTRY(PFNGLDEPTHBOUNDSEXTPROC, glDepthBoundsEXT) \
    /* framebuffer objects carry the render targets on this platform */ \
    GL(GL_EXT_framebuffer_object) \
    GL(GL_ARB_framebuffer_object) \
    WHEN(GL_EXT_framebuffer_object) \
        ENTRY(PFNGLISRENDERBUFFEREXTPROC, glIsRenderbufferEXT) \
        ENTRY(PFNGLBINDRENDERBUFFEREXTPROC, glBindRenderbufferEXT) \
        ENTRY(PFNGLDELETERENDERBUFFERSEXTPROC, glDeleteRenderbuffersEXT) \
        ENTRY(PFNGLGENRENDERBUFFERSEXTPROC, glGenRenderbuffersEXT) \
        ENTRY(PFNGLRENDERBUFFERSTORAGEEXTPROC, glRenderbufferStorageEXT) \
        ENTRY(PFNGLGETRENDERBUFFERPARAMETERIVEXTPROC, glGetRenderbufferParameterivEXT) \
        ENTRY(PFNGLISFRAMEBUFFEREXTPROC, glIsFramebufferEXT) \
        ENTRY(PFNGLBINDFRAMEBUFFEREXTPROC, glBindFramebufferEXT) \
        ENTRY(PFNGLDELETEFRAMEBUFFERSEXTPROC, glDeleteFramebuffersEXT) \
        ENTRY(PFNGLGENFRAMEBUFFERSEXTPROC, glGenFramebuffersEXT) \
        ENTRY(PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC, glCheckFramebufferStatusEXT) \
        ENTRY(PFNGLFRAMEBUFFERTEXTURE1DEXTPROC, glFramebufferTexture1DEXT) \
        ENTRY(PFNGLFRAMEBUFFERTEXTURE2DEXTPROC, glFramebufferTexture2DEXT) \
        ENTRY(PFNGLFRAMEBUFFERTEXTURE3DEXTPROC, glFramebufferTexture3DEXT) \
        ENTRY(PFNGLFRAMEBUFFERRENDERBUFFEREXTPROC, glFramebufferRenderbufferEXT) \
        ENTRY(PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVEXTPROC, glGetFramebufferAttachmentParameterivEXT) \
        ENTRY(PFNGLGENERATEMIPMAPEXTPROC, glGenerateMipmapEXT) \
    /* the same functions of GL_ARB_framebuffer_object or core OpenGL 3, unsuffixed */ \
    WHEN(!GL_EXT_framebuffer_object && (GL_ARB_framebuffer_object || glMajorVersion >= 3)) \
        ENTRY_AS(glIsRenderbufferEXT, glIsRenderbuffer) \
        ENTRY_AS(glBindRenderbufferEXT, glBindRenderbuffer) \
        ENTRY_AS(glDeleteRenderbuffersEXT, glDeleteRenderbuffers) \
        ENTRY_AS(glGenRenderbuffersEXT, glGenRenderbuffers) \
        ENTRY_AS(glRenderbufferStorageEXT, glRenderbufferStorage) \
        ENTRY_AS(glGetRenderbufferParameterivEXT, glGetRenderbufferParameteriv) \
        ENTRY_AS(glIsFramebufferEXT, glIsFramebuffer) \
        ENTRY_AS(glBindFramebufferEXT, glBindFramebuffer) \
        ENTRY_AS(glDeleteFramebuffersEXT, glDeleteFramebuffers) \
        ENTRY_AS(glGenFramebuffersEXT, glGenFramebuffers) \
        ENTRY_AS(glCheckFramebufferStatusEXT, glCheckFramebufferStatus) \
        ENTRY_AS(glFramebufferTexture1DEXT, glFramebufferTexture1D) \
        ENTRY_AS(glFramebufferTexture2DEXT, glFramebufferTexture2D) \
        ENTRY_AS(glFramebufferTexture3DEXT, glFramebufferTexture3D) \
        ENTRY_AS(glFramebufferRenderbufferEXT, glFramebufferRenderbuffer) \
        ENTRY_AS(glGetFramebufferAttachmentParameterivEXT, glGetFramebufferAttachmentParameteriv) \
        ENTRY_AS(glGenerateMipmapEXT, glGenerateMipmap) \
    /* the six faces of a cube map in one draw: a GLSL vertex shader sends \
       each sub-draw to its face (layer) of a layered framebuffer. Drivers \
       with these extensions are OpenGL 4 drivers, which have the core \
       functions below; the layer flag is cleared without any of them */ \
    GL(GL_ARB_shader_viewport_layer_array) \
    GL(GL_ARB_shader_draw_parameters) \
    WHEN(GL_ARB_shader_viewport_layer_array && GL_ARB_shader_draw_parameters) \
        ENTRY(PFNGLCREATESHADERPROC, glCreateShader) \
        ENTRY(PFNGLSHADERSOURCEPROC, glShaderSource) \
        ENTRY(PFNGLCOMPILESHADERPROC, glCompileShader) \
        ENTRY(PFNGLGETSHADERIVPROC, glGetShaderiv) \
        ENTRY(PFNGLDELETESHADERPROC, glDeleteShader) \
        ENTRY(PFNGLCREATEPROGRAMPROC, glCreateProgram) \
        ENTRY(PFNGLATTACHSHADERPROC, glAttachShader) \
        ENTRY(PFNGLLINKPROGRAMPROC, glLinkProgram) \
        ENTRY(PFNGLGETPROGRAMIVPROC, glGetProgramiv) \
        ENTRY(PFNGLDELETEPROGRAMPROC, glDeleteProgram) \
        ENTRY(PFNGLUSEPROGRAMPROC, glUseProgram) \
        ENTRY(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation) \
        ENTRY(PFNGLUNIFORMMATRIX4FVPROC, glUniformMatrix4fv) \
        ENTRY(PFNGLFRAMEBUFFERTEXTUREPROC, glFramebufferTexture) \
        ENTRY(PFNGLMULTIDRAWELEMENTSPROC, glMultiDrawElements) \
        REQUIRE(GL_ARB_shader_viewport_layer_array, glCreateShader) \
        REQUIRE(GL_ARB_shader_viewport_layer_array, glShaderSource) \
        REQUIRE(GL_ARB_shader_viewport_layer_array, glCompileShader) \
        REQUIRE(GL_ARB_shader_viewport_layer_array, glGetShaderiv) \
        REQUIRE(GL_ARB_shader_viewport_layer_array, glDeleteShader) \
        REQUIRE(GL_ARB_shader_viewport_layer_array, glCreateProgram) \
        REQUIRE(GL_ARB_shader_viewport_layer_array, glAttachShader) \
        REQUIRE(GL_ARB_shader_viewport_layer_array, glLinkProgram) \
        REQUIRE(GL_ARB_shader_viewport_layer_array, glGetProgramiv) \
        REQUIRE(GL_ARB_shader_viewport_layer_array, glDeleteProgram) \
        REQUIRE(GL_ARB_shader_viewport_layer_array, glUseProgram) \
        REQUIRE(GL_ARB_shader_viewport_layer_array, glGetUniformLocation) \
        REQUIRE(GL_ARB_shader_viewport_layer_array, glUniformMatrix4fv) \
        REQUIRE(GL_ARB_shader_viewport_layer_array, glFramebufferTexture) \
        REQUIRE(GL_ARB_shader_viewport_layer_array, glMultiDrawElements) \
    /* window-system extensions, searched in the window-system string only */ \
    WGL(WGL_ARB_pbuffer) \
    WGL(WGL_ARB_pixel_format) \
    WGL(WGL_ARB_make_current_read) \
    WGL(WGL_ARB_multisample) \
    WGL(WGL_ARB_render_texture) \
    WGL(WGL_ATI_pixel_format_float) \
    WGL(WGL_EXT_swap_control)
// clang-format on

// The flags carry the extensions' own names, which the GL headers define as
// macros for their own bookkeeping. A table name defined there and missing
// here does not compile: its flag would read "extern bool 1".
#undef GL_ARB_depth_texture
#undef GL_ARB_fragment_program
#undef GL_ARB_multisample
#undef GL_ARB_multitexture
#undef GL_ARB_shadow
#undef GL_ARB_shadow_ambient
#undef GL_ARB_texture_compression
#undef GL_ARB_texture_cube_map
#undef GL_ARB_texture_env_add
#undef GL_ARB_texture_env_combine
#undef GL_ARB_texture_env_crossbar
#undef GL_ARB_texture_env_dot3
#undef GL_ARB_transpose_matrix
#undef GL_ARB_vertex_blend
#undef GL_ARB_vertex_buffer_object
#undef GL_ARB_vertex_program
#undef GL_ATI_element_array
#undef GL_ATI_envmap_bumpmap
#undef GL_ATI_fragment_shader
#undef GL_ATI_map_object_buffer
#undef GL_ATI_pn_triangles
#undef GL_ATI_texture_float
#undef GL_ATI_texture_mirror_once
#undef GL_ATI_vertex_array_object
#undef GL_ATI_vertex_attrib_array_object
#undef GL_ATI_vertex_streams
#undef GL_ATIX_texture_env_route
#undef GL_ATIX_texture_env_combine3
#undef GL_EXT_blend_color
#undef GL_EXT_blend_func_separate
#undef GL_EXT_blend_minmax
#undef GL_EXT_blend_subtract
#undef GL_EXT_compiled_vertex_array
#undef GL_EXT_draw_range_elements
#undef GL_EXT_fog_coord
#undef GL_EXT_packed_pixels
#undef GL_EXT_polygon_offset
#undef GL_EXT_stencil_wrap
#undef GL_EXT_texture3D
#undef GL_EXT_texture_compression_s3tc
#undef GL_EXT_texture_edge_clamp
#undef GL_EXT_texture_env_dot3
#undef GL_EXT_texture_filter_anisotropic
#undef GL_EXT_texture_lod_bias
#undef GL_EXT_texture_rectangle
#undef GL_EXT_vertex_shader
#undef GL_GL2_fragment_shader
#undef GL_GL2_shader_objects
#undef GL_GL2_vertex_shader
#undef GL_HP_occlusion_test
#undef GL_NV_blend_square
#undef GL_NV_occlusion_query
#undef GL_NV_register_combiners
#undef GL_NV_texture_env_combine4
#undef GL_NV_vertex_array_range
#undef GL_SGIS_generate_mipmap
#undef GL_EXT_depth_bounds_test
#undef GL_EXT_framebuffer_object
#undef GL_ARB_framebuffer_object
#undef GL_ARB_shader_viewport_layer_array
#undef GL_ARB_shader_draw_parameters

// The flag is the first argument of every kind of row; the extra argument
// keeps the variadic part non-empty for rows of one, as ISO C++ asks.
#define VELTRA_DECLARE_FLAG(...) VELTRA_DECLARE_FIRST(__VA_ARGS__, 0)
// The second step splits the passed-on arguments again, so flag is the first and the rest is
// dropped. GL_EITHER(GL_EXT_texture_edge_clamp, GL_SGIS_texture_edge_clamp) arrives with a 0 added
// and declares only GL_EXT_texture_edge_clamp. The dropped SGIS name may therefore stay a macro of
// the GL headers and needs no #undef above.
#define VELTRA_DECLARE_FIRST(flag, ...) extern bool flag;
// Takes any number of arguments and leaves nothing, so one pass over the table can pick out the
// kinds of row it wants. It stays defined after this header because Extensions.cpp passes it to
// the table as well.
#define VELTRA_IGNORE(...)
// The arguments stand in the order of the table's parameters: the first four kinds of row declare
// a flag, the last four give nothing. The flags become global variables, unlike the pointers, and
// Extensions.cpp defines them with the same choice of rows.
VELTRA_EXTENSION_TABLE(VELTRA_DECLARE_FLAG, VELTRA_DECLARE_FLAG, VELTRA_DECLARE_FLAG,
                       VELTRA_DECLARE_FLAG, VELTRA_IGNORE, VELTRA_IGNORE, VELTRA_IGNORE,
                       VELTRA_IGNORE)

typedef const char *(*PFNWGLGETEXTENSIONSSTRINGARBPROC)(void);
// Both WGL types are written out by hand, and their signatures must match the functions
// Extensions.cpp assigns to them, getWindowSystemExtensions and swapIntervalThroughLayer. A change
// on one side only stops the assignment from compiling.
typedef int (*PFNWGLSWAPINTERVALEXTPROC)(int interval); // true (1) when the interval was set

// Entry points. Code calls them by their own names; the pointers live in a
// namespace of their own because libGL exports functions of the same names,
// which a global pointer would collide with. Each stays null until its
// extension is found. The two WGL ones are the platform layer's answers.
namespace glext {

// This expansion has to come before the #defines further down. After them, name would already read
// as glext::name, which cannot be declared with that qualification inside namespace glext itself.
#define VELTRA_DECLARE_ENTRY(type, name) extern type name;
// Only ENTRY rows declare a pointer. An ENTRY_AS row fills a pointer that an ENTRY row has already
// introduced, as glIsRenderbufferEXT shows by standing in both kinds, so it is ignored here and in
// the defining pass.
VELTRA_EXTENSION_TABLE(VELTRA_IGNORE, VELTRA_IGNORE, VELTRA_IGNORE, VELTRA_IGNORE, VELTRA_IGNORE,
                       VELTRA_DECLARE_ENTRY, VELTRA_IGNORE, VELTRA_IGNORE)
#undef VELTRA_DECLARE_ENTRY
extern PFNWGLGETEXTENSIONSSTRINGARBPROC wglGetExtensionsStringARB;
// Not a row of the table, so it is declared here and defined in Extensions.cpp by hand.
// loadExtensionsFrom points it at the platform layer's function when WGL_EXT_swap_control is set;
// the entry-point lookup is not asked for it.
extern PFNWGLSWAPINTERVALEXTPROC wglSwapIntervalEXT;

} // namespace glext

// Each entry point by its own name. The preprocessor cannot write these lines
// from the table; Extensions.cpp checks every ENTRY row against them, so an
// entry point missing here does not compile.
#define wglGetExtensionsStringARB glext::wglGetExtensionsStringARB
// The macros take no arguments, so a name works in a call, in an assignment and in a comparison
// with nullptr alike. A macro is not expanded again inside its own result, which is why the name
// can appear on both sides. The table check does not cover the two wgl lines: without this one,
// Extensions.cpp would define a global pointer instead.
#define wglSwapIntervalEXT glext::wglSwapIntervalEXT
// Fetched under GL_ARB_multisample, the flag from the GL string. WGL_ARB_multisample does not
// vouch for it: loadExtensions offers that one also when the current context merely has sample
// buffers, and then this pointer may not have been fetched.
#define glSampleCoverageARB glext::glSampleCoverageARB
// The multitexture pointers from here to glMultiTexCoord4fvARB share one flag,
// GL_ARB_multitexture. This one selects the unit that later texture binds and texture environment
// calls act on, and the selection stays until it is changed, so code that switches units usually
// has to switch back.
#define glActiveTextureARB glext::glActiveTextureARB
// A selector separate from glActiveTextureARB: it chooses the unit whose texture coordinate array
// glTexCoordPointer and the client-state calls change. Setting one selector does not move the
// other, so array setup needs this one.
#define glClientActiveTextureARB glext::glClientActiveTextureARB
// The digit in these names is the number of coordinates given, and f means they are floats. The
// unit is the first argument, so the calls do not depend on glActiveTextureARB. Coordinates left
// out are filled in as 0, 0 and 1: a call with s alone sets (s, 0, 0, 1).
#define glMultiTexCoord1fARB glext::glMultiTexCoord1fARB
// The v forms read their coordinates through a pointer, as many floats as the digit says: one
// here, four for glMultiTexCoord4fvARB.
#define glMultiTexCoord1fvARB glext::glMultiTexCoord1fvARB
// With two coordinates the remaining ones become 0 and 1, so (s, t) is stored as (s, t, 0, 1).
#define glMultiTexCoord2fARB glext::glMultiTexCoord2fARB
#define glMultiTexCoord2fvARB glext::glMultiTexCoord2fvARB
#define glMultiTexCoord3fARB glext::glMultiTexCoord3fARB
#define glMultiTexCoord3fvARB glext::glMultiTexCoord3fvARB
// The four-coordinate form also sets q, by which projective texturing divides the others; the
// shorter forms leave q at 1.
#define glMultiTexCoord4fARB glext::glMultiTexCoord4fARB
#define glMultiTexCoord4fvARB glext::glMultiTexCoord4fvARB
// The compressed-image calls down to glGetCompressedTexImageARB share the flag
// GL_ARB_texture_compression. The flag speaks only for the 2D upload below; the other six pointers
// carry no REQUIRE row and can be null while the flag is true.
#define glCompressedTexImage1DARB glext::glCompressedTexImage1DARB
// The table's REQUIRE row names this pointer: if the lookup returns null for it,
// GL_ARB_texture_compression is cleared again. A true flag after loading therefore means this call
// can be made.
#define glCompressedTexImage2DARB glext::glCompressedTexImage2DARB
#define glCompressedTexImage3DARB glext::glCompressedTexImage3DARB
// The sub-image calls replace part of an image that already exists, and their data must be in that
// image's own compressed format. For block-compressed formats the region has to line up with whole
// blocks, for example offsets in multiples of 4 for S3TC.
#define glCompressedTexSubImage1DARB glext::glCompressedTexSubImage1DARB
#define glCompressedTexSubImage2DARB glext::glCompressedTexSubImage2DARB
#define glCompressedTexSubImage3DARB glext::glCompressedTexSubImage3DARB
// Writes the stored compressed bytes of one level to the caller's memory without taking a buffer
// size, so the size has to be queried from the texture level first.
#define glGetCompressedTexImageARB glext::glGetCompressedTexImageARB
// These four take matrices in row order, where plain glLoadMatrix takes column order. A
// translation sits at elements 3, 7 and 11 of the array here, and at 12, 13 and 14 there. All four
// depend on GL_ARB_transpose_matrix.
#define glLoadTransposeMatrixfARB glext::glLoadTransposeMatrixfARB
#define glLoadTransposeMatrixdARB glext::glLoadTransposeMatrixdARB
// Multiplies the current matrix rather than replacing it, so the result depends on what was loaded
// before, as with glMultMatrix.
#define glMultTransposeMatrixfARB glext::glMultTransposeMatrixfARB
#define glMultTransposeMatrixdARB glext::glMultTransposeMatrixdARB
// The weight calls down to glVertexBlendARB belong to GL_ARB_vertex_blend. The letters before ARB
// give the element type: b, s, i, f and d, with u for the unsigned ones. Each of the v forms takes
// a count and a pointer, and reads that many weights for the current vertex.
#define glWeightbvARB glext::glWeightbvARB
#define glWeightsvARB glext::glWeightsvARB
#define glWeightivARB glext::glWeightivARB
#define glWeightfvARB glext::glWeightfvARB
#define glWeightdvARB glext::glWeightdvARB
#define glWeightubvARB glext::glWeightubvARB
#define glWeightusvARB glext::glWeightusvARB
#define glWeightuivARB glext::glWeightuivARB
// The array form of the weights. It records a pointer or, with a vertex buffer bound, an offset
// into that buffer, so the binding at the time of this call matters and not the one at draw time.
#define glWeightPointerARB glext::glWeightPointerARB
// Sets how many vertex units, and so how many modelview matrices, take part in the blend. The
// weights supplied per vertex have to agree with this number.
#define glVertexBlendARB glext::glVertexBlendARB
// The buffer calls down to glGetBufferPointervARB depend on GL_ARB_vertex_buffer_object. While a
// buffer is bound to the array target, the pointer argument of the gl...Pointer calls is read as a
// byte offset into it. Binding 0 returns to ordinary memory, and forgetting that turns a later
// real address into an offset.
#define glBindBufferARB glext::glBindBufferARB
// Deleting a buffer that is bound in the current context sets that binding back to 0, so later
// pointer calls are read as memory addresses again. Names of 0 are ignored.
#define glDeleteBuffersARB glext::glDeleteBuffersARB
// Only reserves names. A name becomes a buffer object when it is first bound, so glIsBufferARB is
// still false for it before that.
#define glGenBuffersARB glext::glGenBuffersARB
#define glIsBufferARB glext::glIsBufferARB
// Creates the whole store of the bound buffer anew, with a new size and new contents; what it held
// before is gone. A null data pointer reserves the space and leaves the contents undefined.
#define glBufferDataARB glext::glBufferDataARB
// Changes a range inside the existing store and cannot enlarge it: offset plus size must stay
// within the size last given to glBufferDataARB. With a store of 1024 bytes, 256 bytes fit at
// offset 768 but not at 769.
#define glBufferSubDataARB glext::glBufferSubDataARB
#define glGetBufferSubDataARB glext::glGetBufferSubDataARB
// Returns null when the mapping fails, so the result needs a test before writing. The buffer must
// be unmapped before it is used for drawing, and the pointer is invalid from then on.
#define glMapBufferARB glext::glMapBufferARB
// The return value matters: GL_FALSE means the contents were lost while the buffer was mapped, and
// the data has to be written again.
#define glUnmapBufferARB glext::glUnmapBufferARB
#define glGetBufferParameterivARB glext::glGetBufferParameterivARB
// Gives back the address of a current mapping, and null when the bound buffer is not mapped.
#define glGetBufferPointervARB glext::glGetBufferPointervARB
// The glVertexAttrib calls from here to glGetVertexAttribPointervARB are fetched for
// GL_ARB_vertex_program alone. A driver with only GL_ARB_fragment_program gets the program
// functions further down but none of these, so the two flags cannot stand in for each other here.
// The digit is the number of components, and s, f and d are short, float and double.
#define glVertexAttrib1sARB glext::glVertexAttrib1sARB
#define glVertexAttrib1fARB glext::glVertexAttrib1fARB
#define glVertexAttrib1dARB glext::glVertexAttrib1dARB
// Components not given become 0, 0 and 1 as for texture coordinates: two values x and y set the
// attribute to (x, y, 0, 1).
#define glVertexAttrib2sARB glext::glVertexAttrib2sARB
#define glVertexAttrib2fARB glext::glVertexAttrib2fARB
#define glVertexAttrib2dARB glext::glVertexAttrib2dARB
#define glVertexAttrib3sARB glext::glVertexAttrib3sARB
#define glVertexAttrib3fARB glext::glVertexAttrib3fARB
#define glVertexAttrib3dARB glext::glVertexAttrib3dARB
// Without an N in the name, integers are converted by value: a short of 300 arrives in the vertex
// program as 300.0.
#define glVertexAttrib4sARB glext::glVertexAttrib4sARB
#define glVertexAttrib4fARB glext::glVertexAttrib4fARB
#define glVertexAttrib4dARB glext::glVertexAttrib4dARB
// The N stands for normalized: the four unsigned bytes are divided by 255, so 255 becomes 1.0 and
// 51 becomes 0.2. Colours packed in bytes want this form; the plain 4ub form would deliver 255.0.
#define glVertexAttrib4NubARB glext::glVertexAttrib4NubARB
// The v forms read from a pointer as many values as the digit says. The values are taken at the
// time of the call, so the memory can be reused at once.
#define glVertexAttrib1svARB glext::glVertexAttrib1svARB
#define glVertexAttrib1fvARB glext::glVertexAttrib1fvARB
#define glVertexAttrib1dvARB glext::glVertexAttrib1dvARB
#define glVertexAttrib2svARB glext::glVertexAttrib2svARB
#define glVertexAttrib2fvARB glext::glVertexAttrib2fvARB
#define glVertexAttrib2dvARB glext::glVertexAttrib2dvARB
#define glVertexAttrib3svARB glext::glVertexAttrib3svARB
#define glVertexAttrib3fvARB glext::glVertexAttrib3fvARB
#define glVertexAttrib3dvARB glext::glVertexAttrib3dvARB
// The integer types b, i, ub, us and ui exist only in the four-component pointer forms, so shorter
// data of these types has to be widened to four values first.
#define glVertexAttrib4bvARB glext::glVertexAttrib4bvARB
#define glVertexAttrib4svARB glext::glVertexAttrib4svARB
#define glVertexAttrib4ivARB glext::glVertexAttrib4ivARB
#define glVertexAttrib4ubvARB glext::glVertexAttrib4ubvARB
#define glVertexAttrib4usvARB glext::glVertexAttrib4usvARB
#define glVertexAttrib4uivARB glext::glVertexAttrib4uivARB
#define glVertexAttrib4fvARB glext::glVertexAttrib4fvARB
#define glVertexAttrib4dvARB glext::glVertexAttrib4dvARB
// The normalizing pointer forms. Signed types end up between -1 and 1 and unsigned ones between 0
// and 1; an unsigned short of 65535 gives 1.0 through glVertexAttrib4NusvARB and 65535.0 through
// glVertexAttrib4usvARB.
#define glVertexAttrib4NbvARB glext::glVertexAttrib4NbvARB
#define glVertexAttrib4NsvARB glext::glVertexAttrib4NsvARB
#define glVertexAttrib4NivARB glext::glVertexAttrib4NivARB
#define glVertexAttrib4NubvARB glext::glVertexAttrib4NubvARB
#define glVertexAttrib4NusvARB glext::glVertexAttrib4NusvARB
#define glVertexAttrib4NuivARB glext::glVertexAttrib4NuivARB
// The array source of one attribute. Its normalized argument makes the same choice as the N in the
// names above, and with a buffer bound the pointer is an offset, captured by this call together
// with the binding.
#define glVertexAttribPointerARB glext::glVertexAttribPointerARB
// Setting a pointer does not turn the array on; this call does, for one attribute index. An
// enabled array with no valid source behind it is read at draw time and can crash there.
#define glEnableVertexAttribArrayARB glext::glEnableVertexAttribArrayARB
// Has to follow the drawing that used the array when later draws do not supply it, since the
// enabled state stays set between draws.
#define glDisableVertexAttribArrayARB glext::glDisableVertexAttribArrayARB
// The three value queries differ only in the type they return. A query for the current attribute
// value writes four numbers, so the destination needs room for four even when only one is of
// interest.
#define glGetVertexAttribdvARB glext::glGetVertexAttribdvARB
#define glGetVertexAttribfvARB glext::glGetVertexAttribfvARB
#define glGetVertexAttribivARB glext::glGetVertexAttribivARB
#define glGetVertexAttribPointervARB glext::glGetVertexAttribPointervARB
// From here to glIsProgramARB the pointers are fetched when either GL_ARB_vertex_program or
// GL_ARB_fragment_program is set. One set of functions serves both kinds of program; the target
// argument tells them apart. This one takes the program text with an explicit length and reports a
// faulty program through the GL error state, not a return value.
#define glProgramStringARB glext::glProgramStringARB
// Binding is per target, so a vertex and a fragment program can be bound together. A bound program
// takes effect only while its target is enabled with glEnable.
#define glBindProgramARB glext::glBindProgramARB
#define glDeleteProgramsARB glext::glDeleteProgramsARB
#define glGenProgramsARB glext::glGenProgramsARB
// Environment parameters belong to the target and are seen by all programs of that target, so they
// survive a change of program. The v forms take a pointer to four values, the others take the four
// values directly.
#define glProgramEnvParameter4dARB glext::glProgramEnvParameter4dARB
#define glProgramEnvParameter4dvARB glext::glProgramEnvParameter4dvARB
#define glProgramEnvParameter4fARB glext::glProgramEnvParameter4fARB
#define glProgramEnvParameter4fvARB glext::glProgramEnvParameter4fvARB
// Local parameters belong to the program bound at the time of the call. Bind the program first;
// setting them before the bind changes the previous program instead.
#define glProgramLocalParameter4dARB glext::glProgramLocalParameter4dARB
#define glProgramLocalParameter4dvARB glext::glProgramLocalParameter4dvARB
#define glProgramLocalParameter4fARB glext::glProgramLocalParameter4fARB
#define glProgramLocalParameter4fvARB glext::glProgramLocalParameter4fvARB
// The parameter queries write four values each, in double or float form, so the destination must
// hold four. The local ones read from the bound program, as the setters do.
#define glGetProgramEnvParameterdvARB glext::glGetProgramEnvParameterdvARB
#define glGetProgramEnvParameterfvARB glext::glGetProgramEnvParameterfvARB
#define glGetProgramLocalParameterdvARB glext::glGetProgramLocalParameterdvARB
#define glGetProgramLocalParameterfvARB glext::glGetProgramLocalParameterfvARB
// Queries an assembly program bound to a target, and takes the target. It is not the
// glGetProgramiv further down, which takes the name of a GLSL program object; the two cannot be
// exchanged.
#define glGetProgramivARB glext::glGetProgramivARB
// Copies the program text out without being told the size of the destination, so the length must
// be asked for through glGetProgramivARB first.
#define glGetProgramStringARB glext::glGetProgramStringARB
#define glIsProgramARB glext::glIsProgramARB
// Sets an array of indices for the two draw calls below, which take no index pointer of their own.
// It must therefore be set and enabled before them. All three depend on GL_ATI_element_array.
#define glElementPointerATI glext::glElementPointerATI
#define glDrawElementArrayATI glext::glDrawElementArrayATI
// Adds the lowest and highest index used to the plain draw. The range is a promise by the caller:
// an index outside it gives undefined results.
#define glDrawRangeElementArrayATI glext::glDrawRangeElementArrayATI
// The bump-map environment calls, under GL_ATI_envmap_bumpmap. The iv and fv forms set the same
// state from integers or floats; the rotation matrix among it takes four values.
#define glTexBumpParameterivATI glext::glTexBumpParameterivATI
#define glTexBumpParameterfvATI glext::glTexBumpParameterfvATI
#define glGetTexBumpParameterivATI glext::glGetTexBumpParameterivATI
#define glGetTexBumpParameterfvATI glext::glGetTexBumpParameterfvATI
// The calls down to glSetFragmentShaderConstantATI belong to GL_ATI_fragment_shader. Unlike the
// other glGen calls it fills no array: it returns the first of a run of consecutive names, so
// asking for 3 and getting 5 yields 5, 6 and 7. A return of 0 means none were made.
#define glGenFragmentShadersATI glext::glGenFragmentShadersATI
#define glBindFragmentShaderATI glext::glBindFragmentShaderATI
#define glDeleteFragmentShaderATI glext::glDeleteFragmentShaderATI
// Opens the definition of the bound shader, and glEndFragmentShaderATI closes it. The pass, sample
// and operation calls in between are recorded into the shader in order, so a bind has to come
// before this call.
#define glBeginFragmentShaderATI glext::glBeginFragmentShaderATI
#define glEndFragmentShaderATI glext::glEndFragmentShaderATI
// Copies a texture coordinate into a register without sampling, where glSampleMapATI below fetches
// a texel with it. Both come ahead of the arithmetic operations of their pass.
#define glPassTexCoordATI glext::glPassTexCoordATI
#define glSampleMapATI glext::glSampleMapATI
// The digit is the number of source operands: one for a move, two for an add or multiply, three
// for a multiply-add. Picking an operation that needs another number of operands is a GL error.
#define glColorFragmentOp1ATI glext::glColorFragmentOp1ATI
#define glColorFragmentOp2ATI glext::glColorFragmentOp2ATI
#define glColorFragmentOp3ATI glext::glColorFragmentOp3ATI
// The alpha forms work beside the colour forms but have no write-mask argument, since there is a
// single component to write.
#define glAlphaFragmentOp1ATI glext::glAlphaFragmentOp1ATI
#define glAlphaFragmentOp2ATI glext::glAlphaFragmentOp2ATI
#define glAlphaFragmentOp3ATI glext::glAlphaFragmentOp3ATI
// Constants set between begin and end become part of the shader; outside that pair the call sets
// the constant shared by shaders that do not define their own.
#define glSetFragmentShaderConstantATI glext::glSetFragmentShaderConstantATI
// Maps buffers made by glNewObjectBufferATI, not those of glGenBuffersARB. The mapping has a flag
// of its own, GL_ATI_map_object_buffer, so code that creates a buffer under
// GL_ATI_vertex_array_object has to test this flag too before mapping it.
#define glMapObjectBufferATI glext::glMapObjectBufferATI
#define glUnmapObjectBufferATI glext::glUnmapObjectBufferATI
// Two forms for the settings of GL_ATI_pn_triangles, one taking an integer and one a float. They
// set state only; the tessellation itself is switched with glEnable.
#define glPNTrianglesiATI glext::glPNTrianglesiATI
#define glPNTrianglesfATI glext::glPNTrianglesfATI
// The vertex array object calls down to glGetVariantArrayObjectivATI share
// GL_ATI_vertex_array_object. This one makes the buffer and gives it its size in one step, and
// returns its name; 0 means that it failed. There is no separate generate or bind step as with the
// ARB buffers.
#define glNewObjectBufferATI glext::glNewObjectBufferATI
#define glIsObjectBufferATI glext::glIsObjectBufferATI
// Writes a range into an existing buffer. The last argument says whether the old contents outside
// the range must be kept; discarding them spares the driver waiting for draws still using the
// buffer.
#define glUpdateObjectBufferATI glext::glUpdateObjectBufferATI
#define glGetObjectBufferfvATI glext::glGetObjectBufferfvATI
#define glGetObjectBufferivATI glext::glGetObjectBufferivATI
#define glFreeObjectBufferATI glext::glFreeObjectBufferATI
// Takes a buffer name and an offset where the gl...Pointer calls take an address, so the buffer is
// named in the call itself and no binding is involved.
#define glArrayObjectATI glext::glArrayObjectATI
#define glGetArrayObjectfvATI glext::glGetArrayObjectfvATI
#define glGetArrayObjectivATI glext::glGetArrayObjectivATI
// The same kind of source for the variants of a GL_EXT_vertex_shader program. That extension has
// only a flag in the table, with no entry points of its own.
#define glVariantArrayObjectATI glext::glVariantArrayObjectATI
#define glGetVariantArrayObjectfvATI glext::glGetVariantArrayObjectfvATI
#define glGetVariantArrayObjectivATI glext::glGetVariantArrayObjectivATI
// Stands under its own flag, GL_ATI_vertex_attrib_array_object. GL_ATI_vertex_array_object alone
// does not cause it to be fetched, although the buffers it names are made by that extension.
#define glVertexAttribArrayObjectATI glext::glVertexAttribArrayObjectATI
// Sets the constant colour that the constant blend factors refer to. Its flag is
// GL_EXT_blend_color; the blend factors themselves are still chosen with glBlendFunc.
#define glBlendColorEXT glext::glBlendColorEXT
// Gives alpha its own pair of blend factors, under GL_EXT_blend_func_separate. A later glBlendFunc
// overwrites both pairs.
#define glBlendFuncSeparateEXT glext::glBlendFuncSeparateEXT
// Fetched when GL_EXT_blend_minmax or GL_EXT_blend_subtract is set, so a non-null pointer does not
// tell which equations exist. Test the minmax flag for minimum and maximum, and the subtract flag
// for the two subtractions.
#define glBlendEquationEXT glext::glBlendEquationEXT
// Promises that the given range of the enabled arrays will not change until glUnlockArraysEXT, so
// the driver may keep transformed vertices between draws. Set the arrays up before locking, and do
// not write to them while they are locked.
#define glLockArraysEXT glext::glLockArraysEXT
#define glUnlockArraysEXT glext::glUnlockArraysEXT
// The start and end arguments bound the indices that follow; they are a hint the driver may rely
// on without checking. Indices 10, 12 and 17 need a start of at most 10 and an end of at least 17.
#define glDrawRangeElementsEXT glext::glDrawRangeElementsEXT
// The fog coordinate calls depend on GL_EXT_fog_coord. A value set here affects fog only after the
// fog coordinate source is switched from fragment depth to the fog coordinate.
#define glFogCoordfEXT glext::glFogCoordfEXT
#define glFogCoordfvEXT glext::glFogCoordfvEXT
#define glFogCoorddEXT glext::glFogCoorddEXT
#define glFogCoorddvEXT glext::glFogCoorddvEXT
// The array form, with the same rule about a bound vertex buffer as the other pointer calls: the
// address is then an offset. The array also has to be enabled as client state.
#define glFogCoordPointerEXT glext::glFogCoordPointerEXT
// The bias of this extension is added to the depth directly, while core glPolygonOffset multiplies
// its units by the smallest depth step. A value fitted for one is far off for the other.
#define glPolygonOffsetEXT glext::glPolygonOffsetEXT
#define glTexImage3DEXT glext::glTexImage3DEXT
// The occlusion queries other than this line's neighbour glDepthBoundsEXT belong to
// GL_NV_occlusion_query. GL_HP_occlusion_test is a separate flag and fetches none of them.
#define glGenOcclusionQueriesNV glext::glGenOcclusionQueriesNV
// Has its own flag, GL_EXT_depth_bounds_test; the place of a line in this list has no effect. The
// lower bound must not exceed the upper one, and the test also has to be enabled with glEnable.
#define glDepthBoundsEXT glext::glDepthBoundsEXT
#define glDeleteOcclusionQueriesNV glext::glDeleteOcclusionQueriesNV
#define glIsOcclusionQueryNV glext::glIsOcclusionQueryNV
// Begin and end enclose the draws to be counted. Queries cannot be nested: one must be ended
// before the next is begun.
#define glBeginOcclusionQueryNV glext::glBeginOcclusionQueryNV
#define glEndOcclusionQueryNV glext::glEndOcclusionQueryNV
// Asking for the pixel count waits until the GPU has finished the query. Asking first whether the
// result is available avoids the stall.
#define glGetOcclusionQueryivNV glext::glGetOcclusionQueryivNV
#define glGetOcclusionQueryuivNV glext::glGetOcclusionQueryuivNV
// The register combiner calls down to glGetFinalCombinerInputParameterivNV depend on
// GL_NV_register_combiners. The four parameter forms set values such as the number of active
// combiner stages and the constant colours; the v forms are needed for a colour, which takes four
// values.
#define glCombinerParameterfvNV glext::glCombinerParameterfvNV
#define glCombinerParameterfNV glext::glCombinerParameterfNV
#define glCombinerParameterivNV glext::glCombinerParameterivNV
#define glCombinerParameteriNV glext::glCombinerParameteriNV
// Wires one variable of one stage, for either the RGB or the alpha part, so a complete stage takes
// several of these calls followed by glCombinerOutputNV.
#define glCombinerInputNV glext::glCombinerInputNV
#define glCombinerOutputNV glext::glCombinerOutputNV
// The final combiner comes after the general stages and has no stage argument. Its inputs are set
// here and it has no output call, since its result is the fragment colour.
#define glFinalCombinerInputNV glext::glFinalCombinerInputNV
// The queries mirror the setters: input, output and final input, each returning floats or
// integers, and addressed by the same stage, portion and variable.
#define glGetCombinerInputParameterfvNV glext::glGetCombinerInputParameterfvNV
#define glGetCombinerInputParameterivNV glext::glGetCombinerInputParameterivNV
#define glGetCombinerOutputParameterfvNV glext::glGetCombinerOutputParameterfvNV
#define glGetCombinerOutputParameterivNV glext::glGetCombinerOutputParameterivNV
#define glGetFinalCombinerInputParameterfvNV glext::glGetFinalCombinerInputParameterfvNV
#define glGetFinalCombinerInputParameterivNV glext::glGetFinalCombinerInputParameterivNV
// Makes the program's writes to the vertex array range visible to the GPU. It does not wait for
// draws that are still reading the memory, so a range must not be overwritten on the strength of
// this call alone.
#define glFlushVertexArrayRangeNV glext::glFlushVertexArrayRangeNV
// Declares one block of memory as the range; a second call replaces the first. It must be given
// before the array pointers inside the range are used for drawing with the range enabled.
#define glVertexArrayRangeNV glext::glVertexArrayRangeNV
// The framebuffer pointers down to glGenerateMipmapEXT can be filled in two ways: by their EXT
// names, or by the unsuffixed names when GL_EXT_framebuffer_object is missing. The two conditions
// exclude each other, so one load uses only one set. In the second case the EXT flag stays false
// while the pointers are usable, so testing that flag alone would overlook them.
#define glIsRenderbufferEXT glext::glIsRenderbufferEXT
// Behind this pointer may be the core function, which accepts only names from
// glGenRenderbuffersEXT, while the EXT one also takes names the program invents. Code that has to
// run with both must generate its names.
#define glBindRenderbufferEXT glext::glBindRenderbufferEXT
#define glDeleteRenderbuffersEXT glext::glDeleteRenderbuffersEXT
#define glGenRenderbuffersEXT glext::glGenRenderbuffersEXT
// Allocates storage for the bound renderbuffer and discards what it held. Attachments of one
// framebuffer that differ in size make an EXT framebuffer incomplete, so related buffers are
// resized together.
#define glRenderbufferStorageEXT glext::glRenderbufferStorageEXT
#define glGetRenderbufferParameterivEXT glext::glGetRenderbufferParameterivEXT
#define glIsFramebufferEXT glext::glIsFramebufferEXT
// The same restriction to generated names applies to framebuffers. Binding 0 goes back to the
// window's own framebuffer; the viewport does not follow and has to be set for the new target
// size.
#define glBindFramebufferEXT glext::glBindFramebufferEXT
#define glDeleteFramebuffersEXT glext::glDeleteFramebuffersEXT
#define glGenFramebuffersEXT glext::glGenFramebuffersEXT
// Attachments can each be valid and still not work together, so this check belongs after the last
// one is attached and before drawing. The result constants have the same values in the EXT and the
// core version.
#define glCheckFramebufferStatusEXT glext::glCheckFramebufferStatusEXT
#define glFramebufferTexture1DEXT glext::glFramebufferTexture1DEXT
// Also attaches a single face of a cube map, when the face is given as the texture target.
// Attaching a texture that is being sampled in the same draw gives undefined results.
#define glFramebufferTexture2DEXT glext::glFramebufferTexture2DEXT
// Takes one argument more than the 1D and 2D forms: the slice of the 3D texture to attach.
#define glFramebufferTexture3DEXT glext::glFramebufferTexture3DEXT
#define glFramebufferRenderbufferEXT glext::glFramebufferRenderbufferEXT
#define glGetFramebufferAttachmentParameterivEXT glext::glGetFramebufferAttachmentParameterivEXT
// Rebuilds the smaller levels from the base level of the bound texture. Rendering to a texture
// changes only the attached level, so this call is needed afterwards when the texture is sampled
// with mipmaps.
#define glGenerateMipmapEXT glext::glGenerateMipmapEXT
// The last fifteen pointers form one group with a REQUIRE row each. If one of them is null after
// the fetch, GL_ARB_shader_viewport_layer_array is cleared, so that single flag covers the whole
// group. GL_ARB_shader_draw_parameters is not cleared and says nothing about the pointers.
#define glCreateShader glext::glCreateShader
#define glShaderSource glext::glShaderSource
// Returns nothing: success is read with glGetShaderiv, and a failed shader makes the later link
// fail.
#define glCompileShader glext::glCompileShader
#define glGetShaderiv glext::glGetShaderiv
// A shader still attached to a program is only marked and goes away with its last program, so it
// can be deleted right after linking.
#define glDeleteShader glext::glDeleteShader
#define glCreateProgram glext::glCreateProgram
#define glAttachShader glext::glAttachShader
// Sets uniforms back to zero and may move their locations, so both have to be fetched and set
// again after every link.
#define glLinkProgram glext::glLinkProgram
#define glGetProgramiv glext::glGetProgramiv
#define glDeleteProgram glext::glDeleteProgram
// A GLSL program in use takes the place of the ARB assembly programs for the stages it contains.
// Using 0 hands drawing back to them.
#define glUseProgram glext::glUseProgram
// Gives -1 for a name the linked program does not use, which includes uniforms the compiler
// removed. The setters ignore a location of -1 silently.
#define glGetUniformLocation glext::glGetUniformLocation
// Writes to the program in use, not to one named in the call, so glUseProgram comes first. It
// takes column order unless its transpose argument is set.
#define glUniformMatrix4fv glext::glUniformMatrix4fv
// Attaches a whole texture level with all its layers, so a cube map gives a framebuffer of six
// layers, where glFramebufferTexture2DEXT attaches a single face.
#define glFramebufferTexture glext::glFramebufferTexture
// Takes arrays of counts and index positions, one element per sub-draw; for the six faces each
// array holds six. The shader tells the sub-draws apart by their number, 0 to 5.
#define glMultiDrawElements glext::glMultiDrawElements

// True when name is one whole token of the space-separated list. A null list
// holds nothing.
bool isExtensionSupported(const char *extensions, const char *name);

// Fills every flag and the pointers of the extensions found, for the context
// current on the calling thread. Without a current context every flag is false.
void loadExtensions();

// What loadExtensions does with the strings it obtained: the GL extension
// string, the window-system extension string (null when it could not be
// fetched), the GL major version (for framebuffer objects in core OpenGL 3)
// and the entry-point lookup. Tests feed it made-up drivers.
typedef void *(*ProcAddressLookup)(const char *name);
// Both strings may be null, and a null string only makes its own searches fail. The version still
// counts: with both null and version 3, the seventeen framebuffer pointers are fetched by their
// unsuffixed names. The lookup is kept for the length of the table pass and is called only for
// rows whose condition holds. WGL_ARB_extensions_string becomes true when the window-system string
// is not null.
void loadExtensionsFrom(const char *glExtensions, const char *windowSystemExtensions,
                        int glMajorVersion, ProcAddressLookup lookup);

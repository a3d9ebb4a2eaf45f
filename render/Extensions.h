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

// The flags carry the extensions' own names, which the GL headers define as
// macros for their own bookkeeping.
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
#undef GL_SGIS_texture_edge_clamp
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
#undef GL_EXT_framebuffer_object
#undef GL_ARB_framebuffer_object

// GL extensions, in the order they are searched. GL_EXT_texture_edge_clamp
// stands for both edge-clamp extensions (GL_SGIS_texture_edge_clamp too).
extern bool GL_ARB_depth_texture;
extern bool GL_ARB_fragment_program;
extern bool GL_ARB_multisample;
extern bool GL_ARB_multitexture;
extern bool GL_ARB_shadow;
extern bool GL_ARB_shadow_ambient;
extern bool GL_ARB_texture_compression;
extern bool GL_ARB_texture_cube_map;
extern bool GL_ARB_texture_env_add;
extern bool GL_ARB_texture_env_combine;
extern bool GL_ARB_texture_env_crossbar;
extern bool GL_ARB_texture_env_dot3;
extern bool GL_ARB_transpose_matrix;
extern bool GL_ARB_vertex_blend;
extern bool GL_ARB_vertex_buffer_object;
extern bool GL_ARB_vertex_program;
extern bool GL_ATI_element_array;
extern bool GL_ATI_envmap_bumpmap;
extern bool GL_ATI_fragment_shader;
extern bool GL_ATI_map_object_buffer;
extern bool GL_ATI_pn_triangles;
extern bool GL_ATI_texture_float;
extern bool GL_ATI_texture_mirror_once;
extern bool GL_ATI_vertex_array_object;
extern bool GL_ATI_vertex_attrib_array_object;
extern bool GL_ATI_vertex_streams;
extern bool GL_ATIX_texture_env_route;
extern bool GL_ATIX_texture_env_combine3;
extern bool GL_EXT_blend_color;
extern bool GL_EXT_blend_func_separate;
extern bool GL_EXT_blend_minmax;
extern bool GL_EXT_blend_subtract;
extern bool GL_EXT_compiled_vertex_array;
extern bool GL_EXT_draw_range_elements;
extern bool GL_EXT_fog_coord;
extern bool GL_EXT_packed_pixels;
extern bool GL_EXT_polygon_offset;
extern bool GL_EXT_stencil_wrap;
extern bool GL_EXT_texture3D;
extern bool GL_EXT_texture_compression_s3tc;
extern bool GL_EXT_texture_edge_clamp;
extern bool GL_EXT_texture_env_dot3;
extern bool GL_EXT_texture_filter_anisotropic;
extern bool GL_EXT_texture_lod_bias;
extern bool GL_EXT_texture_rectangle;
extern bool GL_EXT_vertex_shader;
extern bool GL_GL2_fragment_shader;
extern bool GL_GL2_shader_objects;
extern bool GL_GL2_vertex_shader;
extern bool GL_HP_occlusion_test;
extern bool GL_NV_blend_square;
extern bool GL_NV_occlusion_query;
extern bool GL_NV_register_combiners;
extern bool GL_NV_texture_env_combine4;
extern bool GL_NV_vertex_array_range;
extern bool GL_SGIS_generate_mipmap;
// Framebuffer objects, which carry the render targets on this platform.
extern bool GL_EXT_framebuffer_object;
extern bool GL_ARB_framebuffer_object;

// Window-system extensions.
extern bool WGL_ARB_extensions_string; // the window-system extension string could be fetched
extern bool WGL_ARB_pbuffer;
extern bool WGL_ARB_pixel_format;
extern bool WGL_ARB_make_current_read;
extern bool WGL_ARB_multisample;
extern bool WGL_ARB_render_texture;
extern bool WGL_ATI_pixel_format_float;
extern bool WGL_EXT_swap_control;

typedef const char *(*PFNWGLGETEXTENSIONSSTRINGARBPROC)(void);
typedef int (*PFNWGLSWAPINTERVALEXTPROC)(int interval); // true (1) when the interval was set

// Entry points. Code calls them by their own names; the pointers live in a
// namespace of their own because libGL exports functions of the same names,
// which a global pointer would collide with. Each stays null until its
// extension is found.
namespace glext {

extern PFNWGLGETEXTENSIONSSTRINGARBPROC wglGetExtensionsStringARB;
#define wglGetExtensionsStringARB glext::wglGetExtensionsStringARB
extern PFNWGLSWAPINTERVALEXTPROC wglSwapIntervalEXT;
#define wglSwapIntervalEXT glext::wglSwapIntervalEXT

// GL_ARB_multisample
extern PFNGLSAMPLECOVERAGEARBPROC glSampleCoverageARB;
#define glSampleCoverageARB glext::glSampleCoverageARB

// GL_ARB_multitexture
extern PFNGLACTIVETEXTUREARBPROC glActiveTextureARB;
#define glActiveTextureARB glext::glActiveTextureARB
extern PFNGLCLIENTACTIVETEXTUREARBPROC glClientActiveTextureARB;
#define glClientActiveTextureARB glext::glClientActiveTextureARB
extern PFNGLMULTITEXCOORD1FARBPROC glMultiTexCoord1fARB;
#define glMultiTexCoord1fARB glext::glMultiTexCoord1fARB
extern PFNGLMULTITEXCOORD1FVARBPROC glMultiTexCoord1fvARB;
#define glMultiTexCoord1fvARB glext::glMultiTexCoord1fvARB
extern PFNGLMULTITEXCOORD2FARBPROC glMultiTexCoord2fARB;
#define glMultiTexCoord2fARB glext::glMultiTexCoord2fARB
extern PFNGLMULTITEXCOORD2FVARBPROC glMultiTexCoord2fvARB;
#define glMultiTexCoord2fvARB glext::glMultiTexCoord2fvARB
extern PFNGLMULTITEXCOORD3FARBPROC glMultiTexCoord3fARB;
#define glMultiTexCoord3fARB glext::glMultiTexCoord3fARB
extern PFNGLMULTITEXCOORD3FVARBPROC glMultiTexCoord3fvARB;
#define glMultiTexCoord3fvARB glext::glMultiTexCoord3fvARB
extern PFNGLMULTITEXCOORD4FARBPROC glMultiTexCoord4fARB;
#define glMultiTexCoord4fARB glext::glMultiTexCoord4fARB
extern PFNGLMULTITEXCOORD4FVARBPROC glMultiTexCoord4fvARB;
#define glMultiTexCoord4fvARB glext::glMultiTexCoord4fvARB

// GL_ARB_texture_compression
extern PFNGLCOMPRESSEDTEXIMAGE1DARBPROC glCompressedTexImage1DARB;
#define glCompressedTexImage1DARB glext::glCompressedTexImage1DARB
extern PFNGLCOMPRESSEDTEXIMAGE2DARBPROC glCompressedTexImage2DARB;
#define glCompressedTexImage2DARB glext::glCompressedTexImage2DARB
extern PFNGLCOMPRESSEDTEXIMAGE3DARBPROC glCompressedTexImage3DARB;
#define glCompressedTexImage3DARB glext::glCompressedTexImage3DARB
extern PFNGLCOMPRESSEDTEXSUBIMAGE1DARBPROC glCompressedTexSubImage1DARB;
#define glCompressedTexSubImage1DARB glext::glCompressedTexSubImage1DARB
extern PFNGLCOMPRESSEDTEXSUBIMAGE2DARBPROC glCompressedTexSubImage2DARB;
#define glCompressedTexSubImage2DARB glext::glCompressedTexSubImage2DARB
extern PFNGLCOMPRESSEDTEXSUBIMAGE3DARBPROC glCompressedTexSubImage3DARB;
#define glCompressedTexSubImage3DARB glext::glCompressedTexSubImage3DARB
extern PFNGLGETCOMPRESSEDTEXIMAGEARBPROC glGetCompressedTexImageARB;
#define glGetCompressedTexImageARB glext::glGetCompressedTexImageARB

// GL_ARB_transpose_matrix
extern PFNGLLOADTRANSPOSEMATRIXFARBPROC glLoadTransposeMatrixfARB;
#define glLoadTransposeMatrixfARB glext::glLoadTransposeMatrixfARB
extern PFNGLLOADTRANSPOSEMATRIXDARBPROC glLoadTransposeMatrixdARB;
#define glLoadTransposeMatrixdARB glext::glLoadTransposeMatrixdARB
extern PFNGLMULTTRANSPOSEMATRIXFARBPROC glMultTransposeMatrixfARB;
#define glMultTransposeMatrixfARB glext::glMultTransposeMatrixfARB
extern PFNGLMULTTRANSPOSEMATRIXDARBPROC glMultTransposeMatrixdARB;
#define glMultTransposeMatrixdARB glext::glMultTransposeMatrixdARB

// GL_ARB_vertex_blend
extern PFNGLWEIGHTBVARBPROC glWeightbvARB;
#define glWeightbvARB glext::glWeightbvARB
extern PFNGLWEIGHTSVARBPROC glWeightsvARB;
#define glWeightsvARB glext::glWeightsvARB
extern PFNGLWEIGHTIVARBPROC glWeightivARB;
#define glWeightivARB glext::glWeightivARB
extern PFNGLWEIGHTFVARBPROC glWeightfvARB;
#define glWeightfvARB glext::glWeightfvARB
extern PFNGLWEIGHTDVARBPROC glWeightdvARB;
#define glWeightdvARB glext::glWeightdvARB
extern PFNGLWEIGHTUBVARBPROC glWeightubvARB;
#define glWeightubvARB glext::glWeightubvARB
extern PFNGLWEIGHTUSVARBPROC glWeightusvARB;
#define glWeightusvARB glext::glWeightusvARB
extern PFNGLWEIGHTUIVARBPROC glWeightuivARB;
#define glWeightuivARB glext::glWeightuivARB
extern PFNGLWEIGHTPOINTERARBPROC glWeightPointerARB;
#define glWeightPointerARB glext::glWeightPointerARB
extern PFNGLVERTEXBLENDARBPROC glVertexBlendARB;
#define glVertexBlendARB glext::glVertexBlendARB

// GL_ARB_vertex_buffer_object
extern PFNGLBINDBUFFERARBPROC glBindBufferARB;
#define glBindBufferARB glext::glBindBufferARB
extern PFNGLDELETEBUFFERSARBPROC glDeleteBuffersARB;
#define glDeleteBuffersARB glext::glDeleteBuffersARB
extern PFNGLGENBUFFERSARBPROC glGenBuffersARB;
#define glGenBuffersARB glext::glGenBuffersARB
extern PFNGLISBUFFERARBPROC glIsBufferARB;
#define glIsBufferARB glext::glIsBufferARB
extern PFNGLBUFFERDATAARBPROC glBufferDataARB;
#define glBufferDataARB glext::glBufferDataARB
extern PFNGLBUFFERSUBDATAARBPROC glBufferSubDataARB;
#define glBufferSubDataARB glext::glBufferSubDataARB
extern PFNGLGETBUFFERSUBDATAARBPROC glGetBufferSubDataARB;
#define glGetBufferSubDataARB glext::glGetBufferSubDataARB
extern PFNGLMAPBUFFERARBPROC glMapBufferARB;
#define glMapBufferARB glext::glMapBufferARB
extern PFNGLUNMAPBUFFERARBPROC glUnmapBufferARB;
#define glUnmapBufferARB glext::glUnmapBufferARB
extern PFNGLGETBUFFERPARAMETERIVARBPROC glGetBufferParameterivARB;
#define glGetBufferParameterivARB glext::glGetBufferParameterivARB
extern PFNGLGETBUFFERPOINTERVARBPROC glGetBufferPointervARB;
#define glGetBufferPointervARB glext::glGetBufferPointervARB

// GL_ARB_vertex_program
extern PFNGLVERTEXATTRIB1SARBPROC glVertexAttrib1sARB;
#define glVertexAttrib1sARB glext::glVertexAttrib1sARB
extern PFNGLVERTEXATTRIB1FARBPROC glVertexAttrib1fARB;
#define glVertexAttrib1fARB glext::glVertexAttrib1fARB
extern PFNGLVERTEXATTRIB1DARBPROC glVertexAttrib1dARB;
#define glVertexAttrib1dARB glext::glVertexAttrib1dARB
extern PFNGLVERTEXATTRIB2SARBPROC glVertexAttrib2sARB;
#define glVertexAttrib2sARB glext::glVertexAttrib2sARB
extern PFNGLVERTEXATTRIB2FARBPROC glVertexAttrib2fARB;
#define glVertexAttrib2fARB glext::glVertexAttrib2fARB
extern PFNGLVERTEXATTRIB2DARBPROC glVertexAttrib2dARB;
#define glVertexAttrib2dARB glext::glVertexAttrib2dARB
extern PFNGLVERTEXATTRIB3SARBPROC glVertexAttrib3sARB;
#define glVertexAttrib3sARB glext::glVertexAttrib3sARB
extern PFNGLVERTEXATTRIB3FARBPROC glVertexAttrib3fARB;
#define glVertexAttrib3fARB glext::glVertexAttrib3fARB
extern PFNGLVERTEXATTRIB3DARBPROC glVertexAttrib3dARB;
#define glVertexAttrib3dARB glext::glVertexAttrib3dARB
extern PFNGLVERTEXATTRIB4SARBPROC glVertexAttrib4sARB;
#define glVertexAttrib4sARB glext::glVertexAttrib4sARB
extern PFNGLVERTEXATTRIB4FARBPROC glVertexAttrib4fARB;
#define glVertexAttrib4fARB glext::glVertexAttrib4fARB
extern PFNGLVERTEXATTRIB4DARBPROC glVertexAttrib4dARB;
#define glVertexAttrib4dARB glext::glVertexAttrib4dARB
extern PFNGLVERTEXATTRIB4NUBARBPROC glVertexAttrib4NubARB;
#define glVertexAttrib4NubARB glext::glVertexAttrib4NubARB
extern PFNGLVERTEXATTRIB1SVARBPROC glVertexAttrib1svARB;
#define glVertexAttrib1svARB glext::glVertexAttrib1svARB
extern PFNGLVERTEXATTRIB1FVARBPROC glVertexAttrib1fvARB;
#define glVertexAttrib1fvARB glext::glVertexAttrib1fvARB
extern PFNGLVERTEXATTRIB1DVARBPROC glVertexAttrib1dvARB;
#define glVertexAttrib1dvARB glext::glVertexAttrib1dvARB
extern PFNGLVERTEXATTRIB2SVARBPROC glVertexAttrib2svARB;
#define glVertexAttrib2svARB glext::glVertexAttrib2svARB
extern PFNGLVERTEXATTRIB2FVARBPROC glVertexAttrib2fvARB;
#define glVertexAttrib2fvARB glext::glVertexAttrib2fvARB
extern PFNGLVERTEXATTRIB2DVARBPROC glVertexAttrib2dvARB;
#define glVertexAttrib2dvARB glext::glVertexAttrib2dvARB
extern PFNGLVERTEXATTRIB3SVARBPROC glVertexAttrib3svARB;
#define glVertexAttrib3svARB glext::glVertexAttrib3svARB
extern PFNGLVERTEXATTRIB3FVARBPROC glVertexAttrib3fvARB;
#define glVertexAttrib3fvARB glext::glVertexAttrib3fvARB
extern PFNGLVERTEXATTRIB3DVARBPROC glVertexAttrib3dvARB;
#define glVertexAttrib3dvARB glext::glVertexAttrib3dvARB
extern PFNGLVERTEXATTRIB4BVARBPROC glVertexAttrib4bvARB;
#define glVertexAttrib4bvARB glext::glVertexAttrib4bvARB
extern PFNGLVERTEXATTRIB4SVARBPROC glVertexAttrib4svARB;
#define glVertexAttrib4svARB glext::glVertexAttrib4svARB
extern PFNGLVERTEXATTRIB4IVARBPROC glVertexAttrib4ivARB;
#define glVertexAttrib4ivARB glext::glVertexAttrib4ivARB
extern PFNGLVERTEXATTRIB4UBVARBPROC glVertexAttrib4ubvARB;
#define glVertexAttrib4ubvARB glext::glVertexAttrib4ubvARB
extern PFNGLVERTEXATTRIB4USVARBPROC glVertexAttrib4usvARB;
#define glVertexAttrib4usvARB glext::glVertexAttrib4usvARB
extern PFNGLVERTEXATTRIB4UIVARBPROC glVertexAttrib4uivARB;
#define glVertexAttrib4uivARB glext::glVertexAttrib4uivARB
extern PFNGLVERTEXATTRIB4FVARBPROC glVertexAttrib4fvARB;
#define glVertexAttrib4fvARB glext::glVertexAttrib4fvARB
extern PFNGLVERTEXATTRIB4DVARBPROC glVertexAttrib4dvARB;
#define glVertexAttrib4dvARB glext::glVertexAttrib4dvARB
extern PFNGLVERTEXATTRIB4NBVARBPROC glVertexAttrib4NbvARB;
#define glVertexAttrib4NbvARB glext::glVertexAttrib4NbvARB
extern PFNGLVERTEXATTRIB4NSVARBPROC glVertexAttrib4NsvARB;
#define glVertexAttrib4NsvARB glext::glVertexAttrib4NsvARB
extern PFNGLVERTEXATTRIB4NIVARBPROC glVertexAttrib4NivARB;
#define glVertexAttrib4NivARB glext::glVertexAttrib4NivARB
extern PFNGLVERTEXATTRIB4NUBVARBPROC glVertexAttrib4NubvARB;
#define glVertexAttrib4NubvARB glext::glVertexAttrib4NubvARB
extern PFNGLVERTEXATTRIB4NUSVARBPROC glVertexAttrib4NusvARB;
#define glVertexAttrib4NusvARB glext::glVertexAttrib4NusvARB
extern PFNGLVERTEXATTRIB4NUIVARBPROC glVertexAttrib4NuivARB;
#define glVertexAttrib4NuivARB glext::glVertexAttrib4NuivARB
extern PFNGLVERTEXATTRIBPOINTERARBPROC glVertexAttribPointerARB;
#define glVertexAttribPointerARB glext::glVertexAttribPointerARB
extern PFNGLENABLEVERTEXATTRIBARRAYARBPROC glEnableVertexAttribArrayARB;
#define glEnableVertexAttribArrayARB glext::glEnableVertexAttribArrayARB
extern PFNGLDISABLEVERTEXATTRIBARRAYARBPROC glDisableVertexAttribArrayARB;
#define glDisableVertexAttribArrayARB glext::glDisableVertexAttribArrayARB
extern PFNGLGETVERTEXATTRIBDVARBPROC glGetVertexAttribdvARB;
#define glGetVertexAttribdvARB glext::glGetVertexAttribdvARB
extern PFNGLGETVERTEXATTRIBFVARBPROC glGetVertexAttribfvARB;
#define glGetVertexAttribfvARB glext::glGetVertexAttribfvARB
extern PFNGLGETVERTEXATTRIBIVARBPROC glGetVertexAttribivARB;
#define glGetVertexAttribivARB glext::glGetVertexAttribivARB
extern PFNGLGETVERTEXATTRIBPOINTERVARBPROC glGetVertexAttribPointervARB;
#define glGetVertexAttribPointervARB glext::glGetVertexAttribPointervARB

// GL_ARB_vertex_program or GL_ARB_fragment_program: the shared program functions
extern PFNGLPROGRAMSTRINGARBPROC glProgramStringARB;
#define glProgramStringARB glext::glProgramStringARB
extern PFNGLBINDPROGRAMARBPROC glBindProgramARB;
#define glBindProgramARB glext::glBindProgramARB
extern PFNGLDELETEPROGRAMSARBPROC glDeleteProgramsARB;
#define glDeleteProgramsARB glext::glDeleteProgramsARB
extern PFNGLGENPROGRAMSARBPROC glGenProgramsARB;
#define glGenProgramsARB glext::glGenProgramsARB
extern PFNGLPROGRAMENVPARAMETER4DARBPROC glProgramEnvParameter4dARB;
#define glProgramEnvParameter4dARB glext::glProgramEnvParameter4dARB
extern PFNGLPROGRAMENVPARAMETER4DVARBPROC glProgramEnvParameter4dvARB;
#define glProgramEnvParameter4dvARB glext::glProgramEnvParameter4dvARB
extern PFNGLPROGRAMENVPARAMETER4FARBPROC glProgramEnvParameter4fARB;
#define glProgramEnvParameter4fARB glext::glProgramEnvParameter4fARB
extern PFNGLPROGRAMENVPARAMETER4FVARBPROC glProgramEnvParameter4fvARB;
#define glProgramEnvParameter4fvARB glext::glProgramEnvParameter4fvARB
extern PFNGLPROGRAMLOCALPARAMETER4DARBPROC glProgramLocalParameter4dARB;
#define glProgramLocalParameter4dARB glext::glProgramLocalParameter4dARB
extern PFNGLPROGRAMLOCALPARAMETER4DVARBPROC glProgramLocalParameter4dvARB;
#define glProgramLocalParameter4dvARB glext::glProgramLocalParameter4dvARB
extern PFNGLPROGRAMLOCALPARAMETER4FARBPROC glProgramLocalParameter4fARB;
#define glProgramLocalParameter4fARB glext::glProgramLocalParameter4fARB
extern PFNGLPROGRAMLOCALPARAMETER4FVARBPROC glProgramLocalParameter4fvARB;
#define glProgramLocalParameter4fvARB glext::glProgramLocalParameter4fvARB
extern PFNGLGETPROGRAMENVPARAMETERDVARBPROC glGetProgramEnvParameterdvARB;
#define glGetProgramEnvParameterdvARB glext::glGetProgramEnvParameterdvARB
extern PFNGLGETPROGRAMENVPARAMETERFVARBPROC glGetProgramEnvParameterfvARB;
#define glGetProgramEnvParameterfvARB glext::glGetProgramEnvParameterfvARB
extern PFNGLGETPROGRAMLOCALPARAMETERDVARBPROC glGetProgramLocalParameterdvARB;
#define glGetProgramLocalParameterdvARB glext::glGetProgramLocalParameterdvARB
extern PFNGLGETPROGRAMLOCALPARAMETERFVARBPROC glGetProgramLocalParameterfvARB;
#define glGetProgramLocalParameterfvARB glext::glGetProgramLocalParameterfvARB
extern PFNGLGETPROGRAMIVARBPROC glGetProgramivARB;
#define glGetProgramivARB glext::glGetProgramivARB
extern PFNGLGETPROGRAMSTRINGARBPROC glGetProgramStringARB;
#define glGetProgramStringARB glext::glGetProgramStringARB
extern PFNGLISPROGRAMARBPROC glIsProgramARB;
#define glIsProgramARB glext::glIsProgramARB

// GL_ATI_element_array
extern PFNGLELEMENTPOINTERATIPROC glElementPointerATI;
#define glElementPointerATI glext::glElementPointerATI
extern PFNGLDRAWELEMENTARRAYATIPROC glDrawElementArrayATI;
#define glDrawElementArrayATI glext::glDrawElementArrayATI
extern PFNGLDRAWRANGEELEMENTARRAYATIPROC glDrawRangeElementArrayATI;
#define glDrawRangeElementArrayATI glext::glDrawRangeElementArrayATI

// GL_ATI_envmap_bumpmap
extern PFNGLTEXBUMPPARAMETERIVATIPROC glTexBumpParameterivATI;
#define glTexBumpParameterivATI glext::glTexBumpParameterivATI
extern PFNGLTEXBUMPPARAMETERFVATIPROC glTexBumpParameterfvATI;
#define glTexBumpParameterfvATI glext::glTexBumpParameterfvATI
extern PFNGLGETTEXBUMPPARAMETERIVATIPROC glGetTexBumpParameterivATI;
#define glGetTexBumpParameterivATI glext::glGetTexBumpParameterivATI
extern PFNGLGETTEXBUMPPARAMETERFVATIPROC glGetTexBumpParameterfvATI;
#define glGetTexBumpParameterfvATI glext::glGetTexBumpParameterfvATI

// GL_ATI_fragment_shader
extern PFNGLGENFRAGMENTSHADERSATIPROC glGenFragmentShadersATI;
#define glGenFragmentShadersATI glext::glGenFragmentShadersATI
extern PFNGLBINDFRAGMENTSHADERATIPROC glBindFragmentShaderATI;
#define glBindFragmentShaderATI glext::glBindFragmentShaderATI
extern PFNGLDELETEFRAGMENTSHADERATIPROC glDeleteFragmentShaderATI;
#define glDeleteFragmentShaderATI glext::glDeleteFragmentShaderATI
extern PFNGLBEGINFRAGMENTSHADERATIPROC glBeginFragmentShaderATI;
#define glBeginFragmentShaderATI glext::glBeginFragmentShaderATI
extern PFNGLENDFRAGMENTSHADERATIPROC glEndFragmentShaderATI;
#define glEndFragmentShaderATI glext::glEndFragmentShaderATI
extern PFNGLPASSTEXCOORDATIPROC glPassTexCoordATI;
#define glPassTexCoordATI glext::glPassTexCoordATI
extern PFNGLSAMPLEMAPATIPROC glSampleMapATI;
#define glSampleMapATI glext::glSampleMapATI
extern PFNGLCOLORFRAGMENTOP1ATIPROC glColorFragmentOp1ATI;
#define glColorFragmentOp1ATI glext::glColorFragmentOp1ATI
extern PFNGLCOLORFRAGMENTOP2ATIPROC glColorFragmentOp2ATI;
#define glColorFragmentOp2ATI glext::glColorFragmentOp2ATI
extern PFNGLCOLORFRAGMENTOP3ATIPROC glColorFragmentOp3ATI;
#define glColorFragmentOp3ATI glext::glColorFragmentOp3ATI
extern PFNGLALPHAFRAGMENTOP1ATIPROC glAlphaFragmentOp1ATI;
#define glAlphaFragmentOp1ATI glext::glAlphaFragmentOp1ATI
extern PFNGLALPHAFRAGMENTOP2ATIPROC glAlphaFragmentOp2ATI;
#define glAlphaFragmentOp2ATI glext::glAlphaFragmentOp2ATI
extern PFNGLALPHAFRAGMENTOP3ATIPROC glAlphaFragmentOp3ATI;
#define glAlphaFragmentOp3ATI glext::glAlphaFragmentOp3ATI
extern PFNGLSETFRAGMENTSHADERCONSTANTATIPROC glSetFragmentShaderConstantATI;
#define glSetFragmentShaderConstantATI glext::glSetFragmentShaderConstantATI

// GL_ATI_map_object_buffer
extern PFNGLMAPOBJECTBUFFERATIPROC glMapObjectBufferATI;
#define glMapObjectBufferATI glext::glMapObjectBufferATI
extern PFNGLUNMAPOBJECTBUFFERATIPROC glUnmapObjectBufferATI;
#define glUnmapObjectBufferATI glext::glUnmapObjectBufferATI

// GL_ATI_pn_triangles
extern PFNGLPNTRIANGLESIATIPROC glPNTrianglesiATI;
#define glPNTrianglesiATI glext::glPNTrianglesiATI
extern PFNGLPNTRIANGLESFATIPROC glPNTrianglesfATI;
#define glPNTrianglesfATI glext::glPNTrianglesfATI

// GL_ATI_vertex_array_object
extern PFNGLNEWOBJECTBUFFERATIPROC glNewObjectBufferATI;
#define glNewObjectBufferATI glext::glNewObjectBufferATI
extern PFNGLISOBJECTBUFFERATIPROC glIsObjectBufferATI;
#define glIsObjectBufferATI glext::glIsObjectBufferATI
extern PFNGLUPDATEOBJECTBUFFERATIPROC glUpdateObjectBufferATI;
#define glUpdateObjectBufferATI glext::glUpdateObjectBufferATI
extern PFNGLGETOBJECTBUFFERFVATIPROC glGetObjectBufferfvATI;
#define glGetObjectBufferfvATI glext::glGetObjectBufferfvATI
extern PFNGLGETOBJECTBUFFERIVATIPROC glGetObjectBufferivATI;
#define glGetObjectBufferivATI glext::glGetObjectBufferivATI
extern PFNGLFREEOBJECTBUFFERATIPROC glFreeObjectBufferATI;
#define glFreeObjectBufferATI glext::glFreeObjectBufferATI
extern PFNGLARRAYOBJECTATIPROC glArrayObjectATI;
#define glArrayObjectATI glext::glArrayObjectATI
extern PFNGLGETARRAYOBJECTFVATIPROC glGetArrayObjectfvATI;
#define glGetArrayObjectfvATI glext::glGetArrayObjectfvATI
extern PFNGLGETARRAYOBJECTIVATIPROC glGetArrayObjectivATI;
#define glGetArrayObjectivATI glext::glGetArrayObjectivATI
extern PFNGLVARIANTARRAYOBJECTATIPROC glVariantArrayObjectATI;
#define glVariantArrayObjectATI glext::glVariantArrayObjectATI
extern PFNGLGETVARIANTARRAYOBJECTFVATIPROC glGetVariantArrayObjectfvATI;
#define glGetVariantArrayObjectfvATI glext::glGetVariantArrayObjectfvATI
extern PFNGLGETVARIANTARRAYOBJECTIVATIPROC glGetVariantArrayObjectivATI;
#define glGetVariantArrayObjectivATI glext::glGetVariantArrayObjectivATI

// GL_ATI_vertex_attrib_array_object
extern PFNGLVERTEXATTRIBARRAYOBJECTATIPROC glVertexAttribArrayObjectATI;
#define glVertexAttribArrayObjectATI glext::glVertexAttribArrayObjectATI

// GL_EXT_blend_color
extern PFNGLBLENDCOLOREXTPROC glBlendColorEXT;
#define glBlendColorEXT glext::glBlendColorEXT

// GL_EXT_blend_func_separate
extern PFNGLBLENDFUNCSEPARATEEXTPROC glBlendFuncSeparateEXT;
#define glBlendFuncSeparateEXT glext::glBlendFuncSeparateEXT

// GL_EXT_blend_subtract or GL_EXT_blend_minmax
extern PFNGLBLENDEQUATIONEXTPROC glBlendEquationEXT;
#define glBlendEquationEXT glext::glBlendEquationEXT

// GL_EXT_compiled_vertex_array
extern PFNGLLOCKARRAYSEXTPROC glLockArraysEXT;
#define glLockArraysEXT glext::glLockArraysEXT
extern PFNGLUNLOCKARRAYSEXTPROC glUnlockArraysEXT;
#define glUnlockArraysEXT glext::glUnlockArraysEXT

// GL_EXT_draw_range_elements
extern PFNGLDRAWRANGEELEMENTSEXTPROC glDrawRangeElementsEXT;
#define glDrawRangeElementsEXT glext::glDrawRangeElementsEXT

// GL_EXT_fog_coord
extern PFNGLFOGCOORDFEXTPROC glFogCoordfEXT;
#define glFogCoordfEXT glext::glFogCoordfEXT
extern PFNGLFOGCOORDFVEXTPROC glFogCoordfvEXT;
#define glFogCoordfvEXT glext::glFogCoordfvEXT
extern PFNGLFOGCOORDDEXTPROC glFogCoorddEXT;
#define glFogCoorddEXT glext::glFogCoorddEXT
extern PFNGLFOGCOORDDVEXTPROC glFogCoorddvEXT;
#define glFogCoorddvEXT glext::glFogCoorddvEXT
extern PFNGLFOGCOORDPOINTEREXTPROC glFogCoordPointerEXT;
#define glFogCoordPointerEXT glext::glFogCoordPointerEXT

// GL_EXT_polygon_offset
extern PFNGLPOLYGONOFFSETEXTPROC glPolygonOffsetEXT;
#define glPolygonOffsetEXT glext::glPolygonOffsetEXT

// GL_EXT_texture3D
extern PFNGLTEXIMAGE3DEXTPROC glTexImage3DEXT;
#define glTexImage3DEXT glext::glTexImage3DEXT

// GL_NV_occlusion_query
extern PFNGLGENOCCLUSIONQUERIESNVPROC glGenOcclusionQueriesNV;
#define glGenOcclusionQueriesNV glext::glGenOcclusionQueriesNV
extern PFNGLDELETEOCCLUSIONQUERIESNVPROC glDeleteOcclusionQueriesNV;
#define glDeleteOcclusionQueriesNV glext::glDeleteOcclusionQueriesNV
extern PFNGLISOCCLUSIONQUERYNVPROC glIsOcclusionQueryNV;
#define glIsOcclusionQueryNV glext::glIsOcclusionQueryNV
extern PFNGLBEGINOCCLUSIONQUERYNVPROC glBeginOcclusionQueryNV;
#define glBeginOcclusionQueryNV glext::glBeginOcclusionQueryNV
extern PFNGLENDOCCLUSIONQUERYNVPROC glEndOcclusionQueryNV;
#define glEndOcclusionQueryNV glext::glEndOcclusionQueryNV
extern PFNGLGETOCCLUSIONQUERYIVNVPROC glGetOcclusionQueryivNV;
#define glGetOcclusionQueryivNV glext::glGetOcclusionQueryivNV
extern PFNGLGETOCCLUSIONQUERYUIVNVPROC glGetOcclusionQueryuivNV;
#define glGetOcclusionQueryuivNV glext::glGetOcclusionQueryuivNV

// GL_NV_register_combiners
extern PFNGLCOMBINERPARAMETERFVNVPROC glCombinerParameterfvNV;
#define glCombinerParameterfvNV glext::glCombinerParameterfvNV
extern PFNGLCOMBINERPARAMETERFNVPROC glCombinerParameterfNV;
#define glCombinerParameterfNV glext::glCombinerParameterfNV
extern PFNGLCOMBINERPARAMETERIVNVPROC glCombinerParameterivNV;
#define glCombinerParameterivNV glext::glCombinerParameterivNV
extern PFNGLCOMBINERPARAMETERINVPROC glCombinerParameteriNV;
#define glCombinerParameteriNV glext::glCombinerParameteriNV
extern PFNGLCOMBINERINPUTNVPROC glCombinerInputNV;
#define glCombinerInputNV glext::glCombinerInputNV
extern PFNGLCOMBINEROUTPUTNVPROC glCombinerOutputNV;
#define glCombinerOutputNV glext::glCombinerOutputNV
extern PFNGLFINALCOMBINERINPUTNVPROC glFinalCombinerInputNV;
#define glFinalCombinerInputNV glext::glFinalCombinerInputNV
extern PFNGLGETCOMBINERINPUTPARAMETERFVNVPROC glGetCombinerInputParameterfvNV;
#define glGetCombinerInputParameterfvNV glext::glGetCombinerInputParameterfvNV
extern PFNGLGETCOMBINERINPUTPARAMETERIVNVPROC glGetCombinerInputParameterivNV;
#define glGetCombinerInputParameterivNV glext::glGetCombinerInputParameterivNV
extern PFNGLGETCOMBINEROUTPUTPARAMETERFVNVPROC glGetCombinerOutputParameterfvNV;
#define glGetCombinerOutputParameterfvNV glext::glGetCombinerOutputParameterfvNV
extern PFNGLGETCOMBINEROUTPUTPARAMETERIVNVPROC glGetCombinerOutputParameterivNV;
#define glGetCombinerOutputParameterivNV glext::glGetCombinerOutputParameterivNV
extern PFNGLGETFINALCOMBINERINPUTPARAMETERFVNVPROC glGetFinalCombinerInputParameterfvNV;
#define glGetFinalCombinerInputParameterfvNV glext::glGetFinalCombinerInputParameterfvNV
extern PFNGLGETFINALCOMBINERINPUTPARAMETERIVNVPROC glGetFinalCombinerInputParameterivNV;
#define glGetFinalCombinerInputParameterivNV glext::glGetFinalCombinerInputParameterivNV

// GL_NV_vertex_array_range
extern PFNGLFLUSHVERTEXARRAYRANGENVPROC glFlushVertexArrayRangeNV;
#define glFlushVertexArrayRangeNV glext::glFlushVertexArrayRangeNV
extern PFNGLVERTEXARRAYRANGENVPROC glVertexArrayRangeNV;
#define glVertexArrayRangeNV glext::glVertexArrayRangeNV

// framebuffer objects (GL_EXT_framebuffer_object; the same pointers receive the
// unsuffixed functions of GL_ARB_framebuffer_object or OpenGL 3.0)
extern PFNGLISRENDERBUFFEREXTPROC glIsRenderbufferEXT;
#define glIsRenderbufferEXT glext::glIsRenderbufferEXT
extern PFNGLBINDRENDERBUFFEREXTPROC glBindRenderbufferEXT;
#define glBindRenderbufferEXT glext::glBindRenderbufferEXT
extern PFNGLDELETERENDERBUFFERSEXTPROC glDeleteRenderbuffersEXT;
#define glDeleteRenderbuffersEXT glext::glDeleteRenderbuffersEXT
extern PFNGLGENRENDERBUFFERSEXTPROC glGenRenderbuffersEXT;
#define glGenRenderbuffersEXT glext::glGenRenderbuffersEXT
extern PFNGLRENDERBUFFERSTORAGEEXTPROC glRenderbufferStorageEXT;
#define glRenderbufferStorageEXT glext::glRenderbufferStorageEXT
extern PFNGLGETRENDERBUFFERPARAMETERIVEXTPROC glGetRenderbufferParameterivEXT;
#define glGetRenderbufferParameterivEXT glext::glGetRenderbufferParameterivEXT
extern PFNGLISFRAMEBUFFEREXTPROC glIsFramebufferEXT;
#define glIsFramebufferEXT glext::glIsFramebufferEXT
extern PFNGLBINDFRAMEBUFFEREXTPROC glBindFramebufferEXT;
#define glBindFramebufferEXT glext::glBindFramebufferEXT
extern PFNGLDELETEFRAMEBUFFERSEXTPROC glDeleteFramebuffersEXT;
#define glDeleteFramebuffersEXT glext::glDeleteFramebuffersEXT
extern PFNGLGENFRAMEBUFFERSEXTPROC glGenFramebuffersEXT;
#define glGenFramebuffersEXT glext::glGenFramebuffersEXT
extern PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC glCheckFramebufferStatusEXT;
#define glCheckFramebufferStatusEXT glext::glCheckFramebufferStatusEXT
extern PFNGLFRAMEBUFFERTEXTURE1DEXTPROC glFramebufferTexture1DEXT;
#define glFramebufferTexture1DEXT glext::glFramebufferTexture1DEXT
extern PFNGLFRAMEBUFFERTEXTURE2DEXTPROC glFramebufferTexture2DEXT;
#define glFramebufferTexture2DEXT glext::glFramebufferTexture2DEXT
extern PFNGLFRAMEBUFFERTEXTURE3DEXTPROC glFramebufferTexture3DEXT;
#define glFramebufferTexture3DEXT glext::glFramebufferTexture3DEXT
extern PFNGLFRAMEBUFFERRENDERBUFFEREXTPROC glFramebufferRenderbufferEXT;
#define glFramebufferRenderbufferEXT glext::glFramebufferRenderbufferEXT
extern PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVEXTPROC glGetFramebufferAttachmentParameterivEXT;
#define glGetFramebufferAttachmentParameterivEXT glext::glGetFramebufferAttachmentParameterivEXT
extern PFNGLGENERATEMIPMAPEXTPROC glGenerateMipmapEXT;
#define glGenerateMipmapEXT glext::glGenerateMipmapEXT

} // namespace glext

// True when name occurs in the space-separated list as a token or as the end
// of one: an occurrence counts when a space or the end of the list follows it;
// the character before it is not examined. A null list holds nothing.
bool isExtensionSupported(const char *extensions, const char *name);

// Fills every flag and the pointers of the extensions found, for the context
// current on the calling thread. Without a current context every flag is false.
void loadExtensions();

// What loadExtensions does with the strings it obtained: the GL extension
// string, the window-system extension string (null when it could not be
// fetched), the GL major version (for framebuffer objects in core OpenGL 3)
// and the entry-point lookup. Tests feed it made-up drivers.
typedef void *(*ProcAddressLookup)(const char *name);
void loadExtensionsFrom(const char *glExtensions, const char *windowSystemExtensions,
                        int glMajorVersion, ProcAddressLookup lookup);

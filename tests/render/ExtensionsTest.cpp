// The extension loader: the token search, the loading rules on made-up
// drivers, and the flags of the real context.
#include "render/Extensions.h"

#include "tests/support/GLTestContext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

// Each row tells a whole token from a longer name that merely contains it, so a plain substring
// search would fail here.
TEST(ExtensionTokenSearch, FindsWholeTokensOnly)
{
    struct Case {
        const char *list;
        const char *name;
        bool found;
    };
    // A rejected hit must not end the search. In the second row the name first occurs at offset 0
    // but runs on into "_extra", and the real token starts at offset 26. In the row with both
    // XGL_ARB_shadow and GL_ARB_shadow, the hit at offset 1 has an X before it and the token at 15
    // counts. The end of the string closes a token as a space does, and an empty or null list
    // holds none.
    const Case cases[] = {
        {"GL_EXT_texture3D GL_ARB_multitexture", "GL_ARB_multitexture", true},
        {"GL_ARB_multitexture_extra GL_ARB_multitexture GL_X", "GL_ARB_multitexture", true},
        {"GL_ARB_multitexture_extra", "GL_ARB_multitexture", false},
        {"GL_ARB_multitexture_extra GL_B", "GL_ARB_multitexture", false},
        {"XGL_ARB_shadow GL_B", "GL_ARB_shadow", false},
        {"XGL_ARB_shadow", "GL_ARB_shadow", false},
        {"XGL_ARB_shadow GL_ARB_shadow", "GL_ARB_shadow", true},
        {"GL_ARB_shadow", "GL_ARB_shadow", true},
        {"GL_A GL_ARB_shadow", "GL_ARB_shadow", true},
        {"GL_A GL_ARB_shadow ", "GL_ARB_shadow", true},
        {"", "GL_ARB_shadow", false},
        {nullptr, "GL_ARB_shadow", false},
    };
    // The null list is printed as "(null)" because streaming a null char pointer is not allowed.
    for (const Case &c : cases)
        EXPECT_EQ(isExtensionSupported(c.list, c.name), c.found)
            << (c.list ? c.list : "(null)") << " / " << c.name;
}

namespace {

// A made-up driver: every entry point exists except those named here.
std::set<std::string> missingEntryPoints;
int fakeFunction;

void *fakeLookup(const char *name)
{
    return missingEntryPoints.count(name) ? nullptr : &fakeFunction;
}

// The flags and entry points are globals that outlive a test, so each test calls load before it
// checks them.
class LoaderTest : public ::testing::Test {
protected:
    // The set is shared by the whole program; names left in it by one test would make entry points
    // vanish in the next.
    void SetUp() override { missingEntryPoints.clear(); }
    // The default major version of 1 keeps core OpenGL 3 functions from standing in for an
    // extension, unless a test passes 3.
    void load(const char *gl, const char *windowSystem, int major = 1)
    {
        loadExtensionsFrom(gl, windowSystem, major, fakeLookup);
    }
};

} // namespace

TEST_F(LoaderTest, FlagsFollowTheStringsAndEntryPointsTheirFlags)
{
    load(
        "GL_ARB_multitexture GL_ARB_fragment_program GL_EXT_blend_minmax GL_SGIS_texture_edge_clamp",
        "WGL_ARB_extensions_string WGL_ARB_pixel_format");
    EXPECT_TRUE(GL_ARB_multitexture);
    EXPECT_TRUE(GL_ARB_fragment_program);
    EXPECT_FALSE(GL_ARB_vertex_program);
    // The list above holds only the SGIS name, which sets this flag too.
    EXPECT_TRUE(GL_EXT_texture_edge_clamp);
    EXPECT_TRUE(WGL_ARB_extensions_string);
    EXPECT_TRUE(WGL_ARB_pixel_format);
    EXPECT_FALSE(WGL_ARB_pbuffer);
    EXPECT_NE(glActiveTextureARB, nullptr);
    EXPECT_NE(glMultiTexCoord3fvARB, nullptr);
    // The shared program functions come with either program extension.
    EXPECT_NE(glGenProgramsARB, nullptr);
    EXPECT_NE(glProgramLocalParameter4fvARB, nullptr);
    // Blend equation with GL_EXT_blend_minmax alone.
    EXPECT_NE(glBlendEquationEXT, nullptr);
}

TEST_F(LoaderTest, EachNameCountsOnlyInItsOwnString)
{
    load("GL_ARB_multitexture WGL_ARB_pbuffer", "WGL_ARB_extensions_string GL_ARB_shadow");
    EXPECT_FALSE(WGL_ARB_pbuffer) << "a window-system name in the GL string";
    EXPECT_FALSE(GL_ARB_shadow) << "a GL name in the window-system string";
    EXPECT_TRUE(GL_ARB_multitexture);
    // The same name turns its flag on once it stands in the window-system string.
    load("GL_ARB_multitexture", "WGL_ARB_extensions_string WGL_ARB_pbuffer");
    EXPECT_TRUE(WGL_ARB_pbuffer);
}

// The rows of the table load together: with every name listed and every
// function exported, each flag is set and each pointer fetched, whatever
// rule (a shared block, an either-name flag, a required function) a row is
// under.
TEST_F(LoaderTest, EveryRowOfTheTableLoadsWhenItsExtensionIsListed)
{
    std::string gl, windowSystem = "WGL_ARB_extensions_string";
#define LIST_GL(flag, ...) gl += " " #flag;
#define LIST_WGL(flag) windowSystem += " " #flag;
    VELTRA_EXTENSION_TABLE(LIST_GL, LIST_GL, LIST_WGL, VELTRA_IGNORE, VELTRA_IGNORE, VELTRA_IGNORE,
                           VELTRA_IGNORE, VELTRA_IGNORE)
    load(gl.c_str(), windowSystem.c_str());
    std::string unset;
// Names that failed are gathered into one string, so a single failure message shows them all. The
// fourth slot is checked here though it added no name to either list.
#define CHECK_FLAG(flag, ...) unset += flag ? "" : " " #flag;
#define CHECK_ENTRY(type, name) unset += name ? "" : " " #name;
    VELTRA_EXTENSION_TABLE(CHECK_FLAG, CHECK_FLAG, CHECK_FLAG, CHECK_FLAG, VELTRA_IGNORE,
                           CHECK_ENTRY, VELTRA_IGNORE, VELTRA_IGNORE)
    EXPECT_EQ("", unset);

    // The edge-clamp flag stands for either of its names.
    load("GL_SGIS_texture_edge_clamp", nullptr);
    EXPECT_TRUE(GL_EXT_texture_edge_clamp);
    load("GL_EXT_texture_edge_clamp", nullptr);
    EXPECT_TRUE(GL_EXT_texture_edge_clamp);
    // One more letter makes it another token, and the flag left true by the load before must drop
    // back to false.
    load("GL_SGIS_texture_edge_clampX", nullptr);
    EXPECT_FALSE(GL_EXT_texture_edge_clamp);
}

TEST_F(LoaderTest, CompressionWithoutItsUploadFunctionReadsAsAbsent)
{
    // A listed extension still reads as absent when its required function is missing, while the
    // s3tc flag depends on its own name and stays true.
    missingEntryPoints = {"glCompressedTexImage2DARB"};
    load("GL_ARB_texture_compression GL_EXT_texture_compression_s3tc", nullptr);
    EXPECT_FALSE(GL_ARB_texture_compression);
    EXPECT_TRUE(GL_EXT_texture_compression_s3tc);
    // With the function back, the same name sets the flag, so the missing function alone had
    // cleared it.
    missingEntryPoints.clear();
    load("GL_ARB_texture_compression", nullptr);
    EXPECT_TRUE(GL_ARB_texture_compression);
}

TEST_F(LoaderTest, WithoutStringsEveryFlagIsFalse)
{
    load("GL_ARB_multitexture", "WGL_ARB_pixel_format WGL_EXT_swap_control");
    // The flag must be true first, or finding it false after the null load would prove nothing.
    ASSERT_TRUE(WGL_EXT_swap_control);
    load(nullptr, nullptr);
    EXPECT_FALSE(GL_ARB_multitexture);
    EXPECT_FALSE(WGL_ARB_extensions_string);
    EXPECT_FALSE(WGL_ARB_pixel_format);
    EXPECT_FALSE(WGL_EXT_swap_control);
    // A pointer fetched before keeps its value; its flag tells.
    EXPECT_NE(glActiveTextureARB, nullptr);
}

TEST_F(LoaderTest, FramebufferObjectsFromTheExtensionOrCoreOpenGL3)
{
    load("GL_EXT_framebuffer_object", nullptr);
    EXPECT_TRUE(GL_EXT_framebuffer_object);
    EXPECT_NE(glGenFramebuffersEXT, nullptr);
    // Only the EXT names are missing; fakeLookup still answers for the core names without the
    // suffix.
    missingEntryPoints = {"glGenFramebuffersEXT", "glBindFramebufferEXT"};
    load("GL_ARB_multitexture", nullptr, 3);
    // Version 3 does not set the flag, which follows the extension string alone.
    EXPECT_FALSE(GL_EXT_framebuffer_object);
    EXPECT_NE(glGenFramebuffersEXT, nullptr) << "core glGenFramebuffers";
}

// This uses the driver's own strings and lookup, so optional extensions are compared with what the
// driver reports. For the pbuffer flag the first digit of the version counts: "4.6" is enough
// alone, while "2.1" needs a framebuffer object extension.
TEST(LoaderInContext, RealContextAnswersTheWindowSystemFlags)
{
    platform::GLTestContext context;
    ASSERT_TRUE(context.create(64, 64)) << context.error();
    loadExtensions();
    EXPECT_TRUE(WGL_ARB_extensions_string);
    EXPECT_TRUE(WGL_ARB_pixel_format);
    // Render targets are framebuffer objects on this platform.
    EXPECT_EQ(WGL_ARB_pbuffer, GL_EXT_framebuffer_object || GL_ARB_framebuffer_object ||
                                   glGetString(GL_VERSION)[0] >= '3');
    EXPECT_EQ(WGL_ARB_render_texture, WGL_ARB_pbuffer);
    EXPECT_FALSE(WGL_ARB_make_current_read);
    EXPECT_EQ(GL_ARB_multitexture,
              isExtensionSupported(reinterpret_cast<const char *>(glGetString(GL_EXTENSIONS)),
                                   "GL_ARB_multitexture"));
    // A driver may lack the extension, so its pointer is checked only when the flag is set.
    if (GL_ARB_multitexture) {
        EXPECT_NE(glActiveTextureARB, nullptr);
    }
    if (WGL_EXT_swap_control) {
        EXPECT_NE(wglSwapIntervalEXT, nullptr);
    }
}

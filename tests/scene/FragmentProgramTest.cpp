// The demo's fragment programs in a real OpenGL context: both assemble within
// the driver's native limits; the distance program's packing survives an
// 8-bit target; the lighting program's ambient, colour, attenuation, gloss and
// shadow comparison give the expected pixels, and its shadow edges are
// filtered.
#include "render/Extensions.h"
#include "tests/support/GLTestContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string readProgram(const char *name)
{
    std::ifstream in(std::string(VELTRA_SOURCE_DIR) + "/data/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The packing of the distance program, done here on the processor.
void packDistance(float d, unsigned char rgb[3])
{
    double coarse = std::floor(255.0 * d);
    double rest = 255.0 * d - coarse;
    double middle = std::floor(255.0 * rest);
    rgb[0] = (unsigned char)coarse;
    rgb[1] = (unsigned char)middle;
    rgb[2] = (unsigned char)std::lround(255.0 * (255.0 * rest - middle));
}

float unpackDistance(const unsigned char rgb[3])
{
    return rgb[0] / 255.0f + rgb[1] / 65025.0f + rgb[2] / 16581375.0f;
}

class FragmentPrograms : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(context.create(16, 16)) << context.error();
        int major = 0;
        std::sscanf(reinterpret_cast<const char *>(glGetString(GL_VERSION)), "%d", &major);
        loadExtensionsFrom(reinterpret_cast<const char *>(glGetString(GL_EXTENSIONS)), "", major,
                           platform::GLTestContext::procAddress);
        ASSERT_TRUE(GL_ARB_fragment_program);
        glViewport(0, 0, 16, 16);
        glDisable(GL_DEPTH_TEST);
    }
    void TearDown() override { context.destroy(); }

    // Assembles and binds a program; returns the error position (-1: none).
    int load(const char *name)
    {
        std::string text = readProgram(name);
        EXPECT_FALSE(text.empty()) << name;
        GLuint id = 0;
        glGenProgramsARB(1, &id);
        glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, id);
        glProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB,
                           GLsizei(text.size()), text.data());
        GLint position = 0;
        glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &position);
        glEnable(GL_FRAGMENT_PROGRAM_ARB);
        return position;
    }

    // A quad over the whole window with the same coordinate sets everywhere.
    void drawQuad(const float sets[4][3])
    {
        glBegin(GL_QUADS);
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto &corner : corners) {
            for (int s = 0; s < 4; s++)
                glMultiTexCoord3fARB(GL_TEXTURE0_ARB + s, sets[s][0], sets[s][1], sets[s][2]);
            glVertex2f(corner[0], corner[1]);
        }
        glEnd();
    }

    void readCentre(unsigned char rgba[4])
    {
        glReadPixels(8, 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    }

    platform::GLTestContext context;
};

TEST_F(FragmentPrograms, AssembleWithinNativeLimits)
{
    for (const char *name : {"Phong.fsh", "Distance.fsh"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(load(name), -1) << glGetString(GL_PROGRAM_ERROR_STRING_ARB);
        GLint native = 0;
        glGetProgramivARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_UNDER_NATIVE_LIMITS_ARB, &native);
        EXPECT_EQ(native, 1);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

TEST_F(FragmentPrograms, DistanceSurvivesAnEightBitTarget)
{
    ASSERT_EQ(load("Distance.fsh"), -1);
    // Distances over the radius of 1800: each must come back within 0.05 units.
    for (float d : {0.0001f, 0.0123f, 0.25f, 0.333333f, 0.5f, 0.77777f, 0.99f, 1.5f}) {
        SCOPED_TRACE(d);
        // Any direction: split the vector over the three components.
        float sets[4][3] = {{d * 0.6f, -d * 0.8f, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
        drawQuad(sets);
        unsigned char rgba[4];
        readCentre(rgba);
        float expected = d < 0.99999f ? d : 0.99999f;
        EXPECT_NEAR(unpackDistance(rgba), expected, 0.05f / 1800);
    }
}

// A flat white surface lit from straight above, with a constant shadow map.
class LightingProgram : public FragmentPrograms {
protected:
    void SetUp() override
    {
        FragmentPrograms::SetUp();
        ASSERT_EQ(load("Phong.fsh"), -1);
        // The base colour carries the gloss in its alpha: none here.
        const unsigned char dullWhite[4] = {255, 255, 255, 0}, flat[4] = {128, 128, 255, 255};
        texture2D(0, dullWhite);
        texture2D(1, flat);
        glActiveTextureARB(GL_TEXTURE3_ARB);
        glGenTextures(1, &cube);
        glBindTexture(GL_TEXTURE_CUBE_MAP_ARB, cube);
        glTexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glProgramLocalParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 0, 0.27f, 0.27f, 0.27f, 0);
        glProgramLocalParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 1, 1, 1, 0, 1);
    }

    void texture2D(int unit, const unsigned char rgba[4])
    {
        glActiveTextureARB(GL_TEXTURE0_ARB + unit);
        GLuint id;
        glGenTextures(1, &id);
        glBindTexture(GL_TEXTURE_2D, id);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    }

    // Every texel of the cube map holds the stored distance.
    void storeDistance(float d)
    {
        unsigned char texel[3];
        packDistance(d, texel);
        for (int face = 0; face < 6; face++)
            glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB + face, 0, GL_RGB8, 1, 1, 0, GL_RGB,
                         GL_UNSIGNED_BYTE, texel);
    }

    // The fragment at distance d (over the radius) from the light, which
    // stands on the surface's normal; the eye looks from the same side.
    void drawAt(float d)
    {
        float sets[4][3] = {{0.5f, 0.5f, 0}, {0, 0, d * 1800}, {0, 30, 500}, {0, d, 0}};
        drawQuad(sets);
    }

    GLuint cube = 0;
};

TEST_F(LightingProgram, AmbientColourAttenuationAndShadow)
{
    struct Case {
        const char *name;
        float stored, d;
        int r, g, b; // expected pixel
    } cases[] = {
        // base * (ambient + colour * (1 - d^2)^2): 0.27 + 0.5625 = 0.8325
        {"lit at half the radius", 0.9f, 0.5f, 212, 212, 69},
        {"lit where the light is near", 0.9f, 0.05f, 255, 255, 69},
        {"the surface itself is stored: no acne", 0.5f, 0.5f, 212, 212, 69},
        {"far surface, grazing bias not needed", 0.8f, 0.8f, 101, 101, 69},
        {"an occluder nearer the light: ambient only", 0.45f, 0.5f, 69, 69, 69},
        {"at the radius the light is gone", 1.0f, 1.0f, 69, 69, 69},
        {"beyond the radius too", 0.99999f, 1.2f, 69, 69, 69},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        storeDistance(c.stored);
        drawAt(c.d);
        unsigned char rgba[4];
        readCentre(rgba);
        EXPECT_NEAR(rgba[0], c.r, 2);
        EXPECT_NEAR(rgba[1], c.g, 2);
        EXPECT_NEAR(rgba[2], c.b, 2);
    }
}

TEST_F(LightingProgram, ShadowEdgeIsFilteredAcrossTexels)
{
    // The +Y face, where the lookup vector (x, d, 0) points, split down the
    // middle: an occluder at 0.3 left of it, nothing nearer than 0.9 right.
    // The fragment is at d = 0.5 on the light's axis, lit 0.27 + 0.5625.
    const int size = 512;
    std::vector<unsigned char> texels(size_t(size) * size * 3);
    unsigned char near[3], far[3];
    packDistance(0.3f, near);
    packDistance(0.9f, far);
    for (int face = 0; face < 6; face++) {
        for (int i = 0; i < size * size; i++)
            std::memcpy(&texels[size_t(i) * 3], face == 2 && i % size < size / 2 ? near : far, 3);
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB + face, 0, GL_RGB8, size, size, 0, GL_RGB,
                     GL_UNSIGNED_BYTE, texels.data());
    }
    struct Case {
        const char *name;
        float texels; // from the split, across it
        int red;      // expected, with tolerance
        int tolerance;
    } cases[] = {
        {"well inside the shadow", -3.0f, 69, 2},
        {"well outside it", 3.0f, 212, 2},
        // Unfiltered, the lookup falls on one side: 69 or 212, nothing between.
        {"on the split: half the taps shadowed", 0.0f, 141, 3},
    };
    const float d = 0.5f;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const float x = d * 2.0f * c.texels / float(size);
        float sets[4][3] = {{0.5f, 0.5f, 0}, {0, 0, d * 1800}, {0, 30, 500}, {x, d, 0}};
        drawQuad(sets);
        unsigned char rgba[4];
        readCentre(rgba);
        EXPECT_NEAR(rgba[0], c.red, c.tolerance);
        EXPECT_NEAR(rgba[2], 69, 2) << "the yellow light adds no blue";
    }
}

TEST_F(LightingProgram, GlossScalesTheHighlight)
{
    storeDistance(0.9f);
    // The eye on the reflected ray: the half vector lies along the normal.
    float sets[4][3] = {{0.5f, 0.5f, 0}, {0, 0, 900}, {0, 0, 900}, {0, 0.5f, 0}};
    drawQuad(sets);
    unsigned char dull[4];
    readCentre(dull);
    const unsigned char shinyWhite[4] = {255, 255, 255, 128};
    texture2D(0, shinyWhite);
    drawQuad(sets);
    unsigned char bright[4];
    readCentre(bright);
    // Specular = colour * attenuation * gloss: 0.5625 * 0.502 more in red and
    // green, nothing in blue (the light is yellow).
    EXPECT_NEAR(bright[0] - dull[0], std::min(255 - dull[0], 72), 3);
    EXPECT_NEAR(bright[2], dull[2], 1);
}

} // namespace

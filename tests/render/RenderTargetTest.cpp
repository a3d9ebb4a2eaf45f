// Render targets: 2-D and cube targets drawn into and sampled back, the
// format table, the drawing protocol, and the window state kept around them.
#include "GLTestFixture.h"

#include <vector>

namespace {

// Components are only 0 or 1, so they read back as exactly 0 or 255, and no two faces share a
// colour, so swapped faces are noticed.
const float faceColours[6][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {0, 1, 1}, {1, 0, 1}};
// A direction through the middle of each face: +X, -X, +Y, -Y, +Z, -Z.
const float faceDirections[6][3] = {{1, 0.1f, 0.2f},  {-1, 0.2f, 0.1f}, {0.1f, 1, 0.2f},
                                    {0.2f, -1, 0.1f}, {0.1f, 0.2f, 1},  {0.2f, 0.1f, -1}};

// Here y counts from the bottom of the window, as OpenGL does.
void readPixel(int x, int y, unsigned char rgb[3])
{
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
}

// Unit 0 shows the texture as it is.
void sampleState(Renderer &renderer, TextureID texture)
{
    // The setters only record the request, so apply must follow. The texture is then bound on unit
    // 0, where the callers' binding and texel queries look.
    renderer.setTexture(0, texture);
    renderer.setCombine(0, ENV_REPLACE, ENV_REPLACE);
    renderer.apply();
    renderer.setActiveUnit(0); // for the queries that follow
    renderer.commitActiveUnit();
}

} // namespace

using RenderTargetTest = GLTest;

TEST_F(RenderTargetTest, CubeFacesClearedToSixColoursAreSampledBackByDirection)
{
    // The id doubles as the index into the renderer's textures, so -1, the failure value, must be
    // ruled out before it is used as one.
    const RenderTargetID cube = renderer->addRenderTarget(32, 32, false, true, 0);
    ASSERT_NE(-1, cube);
    ASSERT_TRUE(renderer->textures[unsigned(cube)].isRenderTarget);
    EXPECT_EQ(TextureCube, renderer->textures[unsigned(cube)].type);

    ASSERT_TRUE(renderer->changeRenderTarget(cube));
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    // Switching to a target also sets the viewport to its size; with the window's 256 pixels,
    // drawing would be scaled wrongly.
    EXPECT_EQ(32, viewport[2]);
    for (int face = 0; face < 6; face++) {
        ASSERT_TRUE(renderer->setCubeFace(cube, face));
        glClearColor(faceColours[face][0], faceColours[face][1], faceColours[face][2], 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    // The layered selection is the highest value accepted, so one above it and -1 mark both ends
    // of the refused range.
    EXPECT_FALSE(renderer->setCubeFace(cube, CUBE_FACES_LAYERED + 1));
    EXPECT_FALSE(renderer->setCubeFace(cube, -1));
    // The window must be current again before the cube is sampled: reading a texture that is still
    // being drawn into is undefined in OpenGL.
    EXPECT_TRUE(renderer->changeRenderTarget(-1));

    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    sampleState(*renderer, cube);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_CUBE_MAP_ARB));
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit is one window pixel, so the squares below land on exact pixel positions.
    glOrtho(0, windowWidth, 0, windowHeight, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Six 10 x 10 squares along the bottom, one direction each.
    glBegin(GL_QUADS);
    // One direction serves all four corners, so a square shows a single texel's colour. Square 3
    // covers x 60..69 and is read at 65. The corners run clockwise, which is the front side under
    // the fixture's GL_CW.
    for (int face = 0; face < 6; face++) {
        glTexCoord3fv(faceDirections[face]);
        const float x = 20.0f * face;
        glVertex2f(x, 0);
        glVertex2f(x, 10);
        glVertex2f(x + 10, 10);
        glVertex2f(x + 10, 0);
    }
    glEnd();
    for (int face = 0; face < 6; face++) {
        unsigned char rgb[3];
        readPixel(20 * face + 5, 5, rgb);
        for (int c = 0; c < 3; c++)
            EXPECT_EQ(faceColours[face][c] > 0 ? 255 : 0, rgb[c]) << "face " << face;
    }
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

// All six faces selected as layers take one clear together; a face selected
// after it takes its own; without layered rendering the selection is refused
// and the faces work as before.
TEST_F(RenderTargetTest, LayeredSelectionReachesAllSixFaces)
{
    // Reads the top level of one face as 8 * 8 * 4 = 256 bytes straight from the texture. It binds
    // behind the renderer's back and leaves nothing bound on the active unit, so it is called only
    // once the window is current again.
    auto faceTexels = [&](RenderTargetID cube, int face) {
        std::vector<unsigned char> texels(8 * 8 * 4);
        glBindTexture(GL_TEXTURE_CUBE_MAP_ARB, renderer->textures[unsigned(cube)].handle);
        glGetTexImage(GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB + face), 0, GL_RGBA,
                      GL_UNSIGNED_BYTE, texels.data());
        glBindTexture(GL_TEXTURE_CUBE_MAP_ARB, 0);
        return texels;
    };
    const RenderTargetID cube = renderer->addRenderTarget(8, 8, false, true, 0);
    ASSERT_NE(-1, cube);
    if (!GL_ARB_shader_viewport_layer_array)
        GTEST_SKIP() << "the driver renders no layers";
    ASSERT_TRUE(renderer->changeRenderTarget(cube));
    ASSERT_TRUE(renderer->setCubeFace(cube, CUBE_FACES_LAYERED));
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Face 2 is cleared to red after the white clear of all six. If the layered selection were
    // still in force, the other five would turn red too.
    ASSERT_TRUE(renderer->setCubeFace(cube, 2));
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_TRUE(renderer->changeRenderTarget(-1));
    for (int face = 0; face < 6; face++) {
        const std::vector<unsigned char> texels = faceTexels(cube, face);
        // Face 2 must read 255, 0, 0, 255 and the others 255 in all four channels; i % 4 below
        // picks the channel of each byte.
        const unsigned char other = face == 2 ? 0 : 255;
        const unsigned char expected[4] = {255, other, other, 255};
        for (size_t i = 0; i < texels.size(); i++)
            ASSERT_EQ(expected[i % 4], texels[i]) << "face " << face << ", byte " << i;
    }

    // Turned off before the target is created, as on a driver without layers, and turned on again
    // below because the flag is global.
    GL_ARB_shader_viewport_layer_array = false;
    const RenderTargetID plain = renderer->addRenderTarget(8, 8, false, true, 0);
    ASSERT_NE(-1, plain);
    EXPECT_TRUE(renderer->changeRenderTarget(plain));
    EXPECT_FALSE(renderer->setCubeFace(plain, CUBE_FACES_LAYERED));
    EXPECT_TRUE(renderer->setCubeFace(plain, 0));
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    GL_ARB_shader_viewport_layer_array = true;
    // The flag is on again, yet this target still refuses: its answer does not follow later
    // changes of the flag.
    EXPECT_FALSE(renderer->setCubeFace(plain, CUBE_FACES_LAYERED)) << "refused once, for good";
    EXPECT_TRUE(renderer->changeRenderTarget(-1));
    EXPECT_EQ(0, faceTexels(plain, 0)[0]);
    EXPECT_EQ(255, faceTexels(plain, 0)[2]);
    glClearColor(0, 0, 0, 1);
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

TEST_F(RenderTargetTest, TwoDimensionalTargetIsSampledOnTexture2D)
{
    const RenderTargetID target = renderer->addRenderTarget(16, 8, false, false, 0);
    ASSERT_NE(-1, target);
    ASSERT_TRUE(renderer->changeRenderTarget(target));
    // Even a valid face number is refused, since a two-dimensional target has no faces to select.
    EXPECT_FALSE(renderer->setCubeFace(target, 0)) << "not a cube";
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(renderer->changeRenderTarget(-1));

    sampleState(*renderer, target);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    GLint bound = 0;
    // The query answers for the active unit, which sampleState has set to 0.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLint(renderer->textures[unsigned(target)].handle), bound);
    unsigned char texels[16 * 8 * 4];
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    EXPECT_EQ(0, texels[0]);
    EXPECT_EQ(255, texels[1]);
    // The buffer has 512 bytes, so this is byte 509, the green value of the last texel: the clear
    // reached the far corner as well.
    EXPECT_EQ(255, texels[sizeof texels - 3]);
}

TEST_F(RenderTargetTest, WindowStateIsRestoredAfterDrawingIntoATarget)
{
    const RenderTargetID cube = renderer->addRenderTarget(16, 16, false, true, 0);
    ASSERT_NE(-1, cube);
    // Unusual values on purpose: a viewport, matrix or winding reset to a default instead of
    // restored would not match them.
    glViewport(3, 4, 200, 100);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 2, 0, 3, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(5, 6, 7);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    GLfloat projection[16], modelview[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);

    // What the lighting demo's shadow pass does inside the target.
    ASSERT_TRUE(renderer->changeRenderTarget(cube));
    // Inside the target, the projection, modelview, depth test, culling and winding are all set to
    // something else, so each check below can fail.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-1, 1, -1, 1, 1, 3000);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(90, 0, 1, 0);
    ASSERT_TRUE(renderer->changeRenderTarget(-1));

    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(3, viewport[0]);
    EXPECT_EQ(4, viewport[1]);
    EXPECT_EQ(200, viewport[2]);
    EXPECT_EQ(100, viewport[3]);
    GLfloat after[16];
    glGetFloatv(GL_PROJECTION_MATRIX, after);
    // Compared bit by bit: the matrices must come back as they were saved, not recomputed to
    // nearly the same values.
    EXPECT_EQ(0, std::memcmp(projection, after, sizeof after));
    glGetFloatv(GL_MODELVIEW_MATRIX, after);
    EXPECT_EQ(0, std::memcmp(modelview, after, sizeof after));
    GLint value = 0;
    glGetIntegerv(GL_FRONT_FACE, &value);
    EXPECT_EQ(GL_CCW, value);
    glGetIntegerv(GL_MATRIX_MODE, &value);
    EXPECT_EQ(GL_MODELVIEW, value);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    // Framebuffer 0 is the window itself.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &value);
    EXPECT_EQ(0, value);
}

TEST_F(RenderTargetTest, SwitchingToTheCurrentTargetDoesNothing)
{
    GLCallTrace &trace = startTrace();
    // The result is false although nothing went wrong: it tells whether a switch took place. The
    // empty trace shows that no state change was issued either.
    EXPECT_FALSE(renderer->changeRenderTarget(-1));
    EXPECT_TRUE(trace.empty()) << describe(trace);

    const RenderTargetID target = renderer->addRenderTarget(8, 8, false, false, 0);
    ASSERT_TRUE(renderer->changeRenderTarget(target));
    // Drops the calls of the real switch, so that the trace holds only what the repeated one does.
    trace.clear();
    EXPECT_FALSE(renderer->changeRenderTarget(target));
    EXPECT_TRUE(trace.empty()) << describe(trace);
    EXPECT_TRUE(renderer->changeRenderTarget(-1));

    // Entries that are no render target are refused.
    const TextureID plain = renderer->addTexture(makeImage(FORMAT_I8, 2, 2), 0);
    // A valid texture that is no target, then an index beyond the entries. Both are refused before
    // anything changes, so the window stays current.
    EXPECT_FALSE(renderer->changeRenderTarget(plain));
    EXPECT_FALSE(renderer->changeRenderTarget(99));
    EXPECT_FALSE(renderer->setCubeFace(plain, 0));
    EXPECT_EQ(-1, renderer->currentRenderTarget);
}

TEST_F(RenderTargetTest, TargetBoundOnAUnitIsReleasedBeforeItIsDrawnInto)
{
    const RenderTargetID cube = renderer->addRenderTarget(8, 8, false, true, 0);
    // The cube is left bound for sampling on unit 3. Drawing into it in that state would be a
    // feedback loop, which OpenGL leaves undefined, so the switch has to unbind it first.
    renderer->setTexture(3, cube);
    renderer->apply();
    glActiveTextureARB(GL_TEXTURE3_ARB);
    ASSERT_TRUE(glIsEnabled(GL_TEXTURE_CUBE_MAP_ARB));
    // Unit 3 was selected directly for the query; going back to the unit the renderer has recorded
    // keeps its bookkeeping true to the driver.
    glActiveTextureARB(GL_TEXTURE0_ARB + renderer->activeUnit);

    ASSERT_TRUE(renderer->changeRenderTarget(cube));
    EXPECT_EQ(-1, renderer->current.textures[3]);
    // Taking the target off unit 3 was the last unit call: unit 3 stays active.
    GLint unit = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &unit);
    EXPECT_EQ(GLint(GL_TEXTURE3_ARB), unit);
    EXPECT_EQ(3, renderer->activeUnit);
    // Asks about unit 3, which the checks above have just shown to be active.
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_CUBE_MAP_ARB));
    ASSERT_TRUE(renderer->changeRenderTarget(-1));
    glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &unit);
    // Whichever unit is active after the return, the driver and the renderer's record must agree
    // on it, or the next texture would go to the wrong unit.
    EXPECT_EQ(GLint(GL_TEXTURE0_ARB) + renderer->activeUnit, unit);
}

TEST_F(RenderTargetTest, FormatsChooseTheColourDepth)
{
    const struct {
        int format;
        GLint internal; // 0: refused
    } cases[] = {{0, GL_RGBA8},       {2, GL_RGBA16}, {5, GL_RGBA16F_ARB},
                 {8, GL_RGBA32F_ARB}, {-1, 0},        {10, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.format);
        const RenderTargetID target = renderer->addRenderTarget(8, 8, false, false, c.format);
        if (c.internal == 0) {
            EXPECT_EQ(-1, target);
            // A refused format created nothing, so there is no texture to query or remove.
            continue;
        }
        ASSERT_NE(-1, target);
        glBindTexture(GL_TEXTURE_2D, renderer->textures[unsigned(target)].handle);
        GLint internal = 0;
        // Asks the driver what it really allocated, not what the renderer requested.
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internal);
        EXPECT_EQ(c.internal, internal);
        renderer->removeTexture(target);
    }
    EXPECT_EQ(-1, renderer->addRenderTarget(0, 8, false, false, 0));
    EXPECT_EQ(-1, renderer->addRenderTarget(8, 4, false, true, 0)) << "cube faces are square";
    // The refused sizes and formats must be caught before they reach OpenGL, otherwise an error
    // would be pending here.
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

// A 16 x 16 target has levels of 16, 8, 4, 2 and 1 texels, so level 4 is a single texel. Only the
// top level was cleared to white; finding white in level 4 shows that the smaller levels were
// filled from it by the time it is sampled.
TEST_F(RenderTargetTest, MipmappedTargetHasItsLevelsWhenSampled)
{
    const RenderTargetID target = renderer->addRenderTarget(16, 16, true, false, 0);
    ASSERT_NE(-1, target);
    ASSERT_TRUE(renderer->changeRenderTarget(target));
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(renderer->changeRenderTarget(-1));
    sampleState(*renderer, target);
    // Starts at zero, so a read that fails cannot pass for white.
    unsigned char texel[4] = {0, 0, 0, 0};
    glGetTexImage(GL_TEXTURE_2D, 4, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    EXPECT_EQ(255, texel[0]);
}

TEST_F(RenderTargetTest, RemovingTheCurrentTargetGivesTheWindowBack)
{
    glViewport(0, 0, 100, 50);
    const RenderTargetID target = renderer->addRenderTarget(8, 8, false, false, 0);
    ASSERT_TRUE(renderer->changeRenderTarget(target));
    // Deleting a bound framebuffer makes OpenGL fall back to 0 by itself, but not to the old
    // viewport. The width of 100 below therefore shows that the renderer really switched back to
    // the window, instead of staying at the target's 8.
    renderer->removeTexture(target);
    EXPECT_EQ(-1, renderer->currentRenderTarget);
    // Four values are needed because the viewport query writes four; the framebuffer query fills
    // only the first.
    GLint value[4];
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, value);
    EXPECT_EQ(0, value[0]);
    glGetIntegerv(GL_VIEWPORT, value);
    EXPECT_EQ(100, value[2]);
}

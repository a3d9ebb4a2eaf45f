// GLApp's pixel-format request, its fallback, the lasting OpenGL defaults and
// the renderer's lifetime, in real windows.
#include "render/GLApp.h"

#include "platform/FrameWindow.h"
#include "platform/MessageBox.h"
#include "render/Extensions.h"
#include "renderer/Renderer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The vector takes exactly the number of ints that buildPixelFormatAttributes returns, not the
// whole buffer. Since it is compared for equality with lists that end in 0, the returned count has
// to include the terminator.
std::vector<int> attributeList(const PixelFormatRequest &request, int fsaa, bool multisample)
{
    int attributes[MAX_PIXEL_FORMAT_ATTRIBUTES];
    const int count = buildPixelFormatAttributes(request, fsaa, multisample, attributes);
    return std::vector<int>(attributes, attributes + count);
}

// The stencil bits keep the default of PixelFormatRequest, which plainList expects to come out as
// 0.
PixelFormatRequest lightingRequest()
{
    PixelFormatRequest request;
    request.redBits = request.greenBits = request.blueBits = request.alphaBits = 8;
    request.depthBits = 16;
    return request;
}

// Name and value pairs closed by a single 0: nine pairs and the terminator, 19 ints. The 0 after
// PIXEL_STENCIL_BITS is a value and not the end, so the list can only be read in steps of two.
const std::vector<int> plainList = {PIXEL_DRAW_TO_WINDOW,
                                    1,
                                    PIXEL_ACCELERATION,
                                    PIXEL_FULL_ACCELERATION,
                                    PIXEL_DOUBLE_BUFFER,
                                    1,
                                    PIXEL_RED_BITS,
                                    8,
                                    PIXEL_GREEN_BITS,
                                    8,
                                    PIXEL_BLUE_BITS,
                                    8,
                                    PIXEL_ALPHA_BITS,
                                    8,
                                    PIXEL_DEPTH_BITS,
                                    16,
                                    PIXEL_STENCIL_BITS,
                                    0,
                                    0};

} // namespace

// Each condition is taken away on its own: level 0 with multisampling, then level 4 without it.
// Both must give the plain list unchanged.
TEST(PixelFormatAttributes, SampleAttributesOnlyWithMultisampleAndALevel)
{
    EXPECT_EQ(attributeList(lightingRequest(), 0, true), plainList);
    EXPECT_EQ(attributeList(lightingRequest(), 4, false), plainList);
    std::vector<int> multisampled = plainList;
    // The terminator has to go before more pairs are appended, or the list would end ahead of
    // them. The new one comes with the inserted values: 19 - 1 + 5 = 23 ints.
    multisampled.pop_back();
    multisampled.insert(multisampled.end(), {PIXEL_SAMPLE_BUFFERS, 1, PIXEL_SAMPLES, 4, 0});
    EXPECT_EQ(attributeList(lightingRequest(), 4, true), multisampled);

    // The parser gets a pointer and no length, so it depends on the terminator. The sample pairs
    // follow the stencil value 0; finding 1 and 4 in them shows that this 0 was not taken for the
    // end of the list.
    const platform::PixelFormat format = pixelFormatFromAttributes(multisampled.data());
    EXPECT_EQ(format.alphaBits, 8);
    EXPECT_EQ(format.depthBits, 16);
    EXPECT_EQ(format.stencilBits, 0);
    EXPECT_EQ(format.sampleBuffers, 1);
    EXPECT_EQ(format.samples, 4);
    EXPECT_TRUE(format.doubleBuffer);
}

TEST(PixelFormatAttributes, DescriptorAsksForAlphaOnlyWith32ColourBits)
{
    // The first three values are colour, depth and stencil bits. 32 colour bits leave 8 for alpha
    // beyond the 24 of red, green and blue, while 24 leave none.
    const platform::PixelFormat rgba = pixelFormatFromDescriptor({32, 16, 0, true});
    EXPECT_EQ(rgba.alphaBits, 8);
    EXPECT_EQ(rgba.sampleBuffers, 0);
    const platform::PixelFormat rgb = pixelFormatFromDescriptor({24, 24, 8, true});
    EXPECT_EQ(rgb.alphaBits, 0);
    EXPECT_EQ(rgb.depthBits, 24);
    EXPECT_EQ(rgb.stencilBits, 8);
}

namespace {

// Answers GLApp's question for a pixel format from a public field, so initAPI in these tests
// starts from lightingRequest unless a test assigns something else first.
class TestGLApp : public GLApp {
public:
    PixelFormatRequest selectPixelFormat() override { return request; }
    PixelFormatRequest request = lightingRequest();
};

// Google Test builds a new fixture for each test, so app never carries a renderer from one test to
// the next. Within one test the same app may be initialised again on another window.
class GLAppTest : public ::testing::Test {
protected:
    void SetUp() override { platform::setBatchMode(true); }
    // A plain frame window for initAPI, as the main window would be.
    platform::FrameWindow *newWindow()
    {
        platform::FrameWindow *window = new platform::FrameWindow;
        platform::Rect rect;
        rect.right = 320;
        rect.bottom = 240;
        // An ASSERT macro returns without a value and would not compile in a function that returns
        // a pointer. A failed create is therefore recorded and the window is still handed back.
        EXPECT_TRUE(window->create("GLApp test", platform::WINDOW_OVERLAPPED, rect));
        return window;
    }
    TestGLApp app;
};

} // namespace

TEST_F(GLAppTest, InitAPISetsTheLastingDefaultsAndMakesARenderer)
{
    platform::FrameWindow *window = newWindow();
    ASSERT_TRUE(app.initAPI(window, 0, false, 85));
    ASSERT_NE(app.renderer, nullptr);
    EXPECT_EQ(app.pixelFormat, PIXEL_FORMAT_FROM_ATTRIBUTES);
    EXPECT_EQ(window->sampleBuffers(), 0);

    // OpenGL itself starts with an unpack alignment of 4 and GL_CCW, so 1 and GL_CW can only be
    // there because initAPI set them.
    GLint value = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &value);
    EXPECT_EQ(value, 1);
    glGetIntegerv(GL_FRONT_FACE, &value);
    EXPECT_EQ(value, GL_CW);
    struct Plane {
        GLenum coordinate, kind;
        float expected[4];
    };
    // OpenGL starts with these S and T planes but with zeros for R and Q, so the R and Q rows need
    // initAPI's work. An eye plane is stored multiplied by the inverse of the modelview matrix in
    // force when it is set; reading back plain unit vectors also means that matrix was the
    // identity.
    const Plane planes[] = {
        {GL_S, GL_OBJECT_PLANE, {1, 0, 0, 0}}, {GL_T, GL_OBJECT_PLANE, {0, 1, 0, 0}},
        {GL_R, GL_OBJECT_PLANE, {0, 0, 1, 0}}, {GL_Q, GL_OBJECT_PLANE, {0, 0, 0, 1}},
        {GL_R, GL_EYE_PLANE, {0, 0, 1, 0}},    {GL_Q, GL_EYE_PLANE, {0, 0, 0, 1}},
    };
    for (const Plane &p : planes) {
        // No expected plane contains -1, so a query that writes nothing fails the comparison.
        float plane[4] = {-1, -1, -1, -1};
        glGetTexGenfv(p.coordinate, p.kind, plane);
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(plane[i], p.expected[i]) << p.coordinate << " " << i;
    }

    // Elements 2 and 3 of the viewport are its width and height; 0 and 1 hold its origin and are
    // not checked.
    app.setViewport(100, 50);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 100);
    EXPECT_EQ(viewport[3], 50);

    // closeAPI needs the window alive, since it takes the context away from it. Only afterwards is
    // the window destroyed.
    EXPECT_TRUE(app.closeAPI(window));
    EXPECT_EQ(app.renderer, nullptr);
    EXPECT_EQ(window->glContext(), nullptr);
    window->destroyWindow();
}

TEST_F(GLAppTest, MultisampleLevelGivesSampleBuffersAndTheEnable)
{
    platform::FrameWindow *window = newWindow();
    ASSERT_TRUE(app.initAPI(window, 4, false, 85));
    // Everything is read into locals while the context exists. GTEST_SKIP returns from the test,
    // so closing and destroying come before it and a skipped run cleans up as well.
    const bool offered = WGL_ARB_multisample;
    const int buffers = window->sampleBuffers();
    const bool enabled = glIsEnabled(GL_MULTISAMPLE_ARB);
    app.closeAPI(window);
    window->destroyWindow();
    if (!offered)
        GTEST_SKIP() << "the driver offers no multisampling";
    EXPECT_GT(buffers, 0);
    EXPECT_TRUE(enabled);
}

TEST_F(GLAppTest, UnmeetableRequestFallsBackToTheDescriptor)
{
    // No driver offers 64 samples: the attribute choice fails and the
    // classic description still gives a window.
    platform::FrameWindow *window = newWindow();
    ASSERT_TRUE(app.initAPI(window, 64, false, 85));
    // Without multisampling the attribute list carries no sample pairs, so a level of 64 does not
    // make it unmeetable and either way of choosing the format is acceptable.
    if (WGL_ARB_multisample) {
        EXPECT_EQ(app.pixelFormat, PIXEL_FORMAT_FROM_DESCRIPTOR);
    }
    EXPECT_NE(window->glContext(), nullptr);
    EXPECT_EQ(window->sampleBuffers(), 0);
    app.closeAPI(window);
    window->destroyWindow();
}

TEST_F(GLAppTest, ReinitialisedContextGetsANewEmptyRenderer)
{
    platform::FrameWindow *first = newWindow();
    ASSERT_TRUE(app.initAPI(first, 0, false, 85));
    ASSERT_NE(app.renderer->addFalloffTexture(16, 0), -1);
    // nextTexture(-1) starts the walk over the texture table; 0 is the place the falloff texture
    // took.
    EXPECT_EQ(app.renderer->nextTexture(-1), 0);
    app.closeAPI(first);
    first->destroyWindow();

    platform::FrameWindow *second = newWindow();
    ASSERT_TRUE(app.initAPI(second, 0, false, 85));
    // With the same app on a second window the walk must find nothing. A table surviving from the
    // first context would answer 0 again, with a handle that belonged to the closed context.
    EXPECT_EQ(app.renderer->nextTexture(-1), -1);
    app.closeAPI(second);
    second->destroyWindow();
}

// The menu bar drawn through ImGui's OpenGL backend between
// beginExternalDrawing and endExternalDrawing: the backend puts back what it
// changes, so the known state the cache holds afterwards is OpenGL's, as the
// read-back check confirms. Its first frame also makes its font texture.
TEST_F(GLAppTest, MenuDrawingLeavesTheStateTheCacheHolds)
{
    platform::FrameWindow *window = newWindow();
    std::unique_ptr<platform::Menu> menu(new platform::Menu);
    menu->appendPopup("&File").appendItem(100, "E&xit");
    window->setMenu(std::move(menu));
    ASSERT_TRUE(app.initAPI(window, 0, false, 85));
    Renderer &renderer = *app.renderer;
    const TextureID font = renderer.addFalloffTexture(16, 0);
    ASSERT_NE(font, -1);
    // Unit 0 and the last unit both get state that differs from the defaults, so the check covers
    // the unit the foreign drawing starts on as well as one far from it.
    const int last = renderer.unitCount - 1;
    renderer.setTexture(0, font);
    renderer.setCombine(0, ENV_REPLACE, ENV_REPLACE);
    renderer.setTexture(last, font);
    renderer.setTexGen(last, TEXGEN_EYE_LINEAR);
    renderer.setCombine(last, ENV_ADD, ENV_MODULATE);
    renderer.setBlending(BLEND_SRC_ALPHA, BLEND_ONE_MINUS_SRC_ALPHA);
    renderer.apply();

    // The second frame runs with the font texture already made. A mismatch makes cacheMatchesAPI
    // correct the cache, so each frame is judged on its own.
    for (int frame = 0; frame < 2; frame++) {
        renderer.beginExternalDrawing();
        ASSERT_TRUE(window->beginGui());
        window->drawMenuBar();
        window->renderGui();
        renderer.endExternalDrawing();
        EXPECT_TRUE(renderer.cacheMatchesAPI()) << "frame " << frame;
    }
    // The error flag is read while the context still exists, before closeAPI.
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
    app.closeAPI(window);
    window->destroyWindow();
}

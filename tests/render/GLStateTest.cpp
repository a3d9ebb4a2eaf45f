// The cached render state: apply's order, and the OpenGL calls each change
// operation issues, recorded through the renderer's trace.
#include "GLTestFixture.h"

#include <fstream>
#include <vector>

namespace {

// The smallest programs that load: each copies one input to one output between the version header
// and END, both of which the program grammar requires.
const char *const fragmentProgramText = "!!ARBfp1.0\nMOV result.color, fragment.color;\nEND\n";
const char *const vertexProgramText = "!!ARBvp1.0\nMOV result.position, vertex.position;\nEND\n";

// addShader takes a path, so the text has to be on disk. The unnamed stream is destroyed at the
// end of its statement, which flushes and closes the file before the path is returned. A second
// call with the same name overwrites the first file.
std::string writeTempFile(const char *name, const char *text)
{
    const std::string path = std::string(VELTRA_BINARY_DIR) + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// Compares names only, so calls with different arguments count together. Tests that care about
// arguments or order look at the trace entries with sameCall.
int countCalls(const GLCallTrace &trace, const char *function)
{
    int n = 0;
    for (const GLCall &call : trace)
        n += std::strcmp(call.function, function) == 0;
    return n;
}

} // namespace

// Tests for the two ways of changing state: the set functions fill pending, which apply turns into
// calls and then empties, and the change functions act at once on the selected unit. Both leave
// out what current says OpenGL holds already, and the trace shows which calls remain.
class StateTest : public GLTest {
protected:
    TextureID add2D() { return renderer->addTexture(makeImage(FORMAT_RGB8, 4, 4), 0); }

    // Asks OpenGL and not the cache, so it can be compared with renderer->activeUnit. OpenGL
    // answers with an enum: GL_TEXTURE3_ARB minus GL_TEXTURE0_ARB gives 3.
    static GLint activeUnitInGL()
    {
        GLint unit = 0;
        glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &unit);
        return unit - GLint(GL_TEXTURE0_ARB);
    }
};

TEST_F(StateTest, EmptyApplyTurnsEverythingOffThenIssuesNothing)
{
    ASSERT_GE(renderer->unitCount, 2);
    GLCallTrace &trace = startTrace();
    renderer->apply();
    // Nothing was bound or on; each unit only leaves ENV_MODULATE for ENV_DEFAULT.
    GLCallTrace expected;
    // Unit 0 is active from the start and needs no selection; each further unit costs a selection
    // and a mode. Four units give 1 + 3 * 2 = 7 calls.
    for (int u = 0; u < renderer->unitCount; u++) {
        if (u > 0)
            expected.push_back({"glActiveTextureARB", GL_TEXTURE0_ARB + unsigned(u), 0, 0});
        expected.push_back({"glTexEnvi", GL_TEXTURE_ENV_MODE, GL_COMBINE_ARB, 0});
    }
    // Has to stop the test on a mismatch, because the loop below indexes trace up to the size of
    // expected.
    ASSERT_EQ(expected.size(), trace.size()) << describe(trace);
    for (size_t i = 0; i < expected.size(); i++)
        EXPECT_TRUE(sameCall(trace[i], expected[i].function, expected[i].a, expected[i].b))
            << i << ": " << describe(trace);
    for (int u = 0; u < renderer->unitCount; u++)
        EXPECT_EQ(ENV_DEFAULT, renderer->current.colorModes[u]);
    // apply does not go back to unit 0: the last unit it changed stays selected.
    EXPECT_EQ(renderer->unitCount - 1, renderer->activeUnit);
    EXPECT_EQ(renderer->activeUnit, activeUnitInGL());

    // A unit is selected only for a change on it: nothing changes, nothing is issued.
    trace.clear();
    renderer->apply();
    EXPECT_TRUE(trace.empty()) << describe(trace);
    EXPECT_EQ(renderer->activeUnit, activeUnitInGL());
}

// The selection of a unit waits for the first call that acts on it, and is
// left out when OpenGL has that unit active already.
TEST_F(StateTest, UnitsAreSelectedOnlyRightBeforeAChangeOnThem)
{
    ASSERT_GE(renderer->unitCount, 4);
    const TextureID t = add2D();
    // Takes the units out of their starting combine modes now, so that the trace below holds the
    // calls of the texture alone.
    renderer->apply();
    // The apply above ended on the last unit. With four units that is unit 3, the very one tested
    // next, and its selection would be left out. setActiveUnit only notes the wish;
    // commitActiveUnit issues the call.
    renderer->setActiveUnit(0);
    renderer->commitActiveUnit();
    ASSERT_EQ(0, activeUnitInGL());

    GLCallTrace &trace = startTrace();
    renderer->setTexture(3, t);
    renderer->apply();
    // Selection, enable, bind: the first two calls after the selection would otherwise land on
    // unit 0. The combine modes are at their default on both sides and add nothing.
    ASSERT_EQ(3u, trace.size()) << describe(trace);
    EXPECT_TRUE(sameCall(trace[0], "glActiveTextureARB", GL_TEXTURE3_ARB));
    EXPECT_TRUE(sameCall(trace[1], "glEnable", GL_TEXTURE_2D));
    EXPECT_TRUE(
        sameCall(trace[2], "glBindTexture", GL_TEXTURE_2D, renderer->textures[unsigned(t)].handle));
    EXPECT_EQ(3, renderer->activeUnit);
    EXPECT_EQ(3, activeUnitInGL());
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D)) << "the texture landed on unit 3";

    // Unit 3 again: it is active already, so no selection at all.
    trace.clear();
    // apply has emptied pending, so the texture must be named again or it would be switched off.
    // Being the same one, it costs no call.
    renderer->setTexture(3, t);
    renderer->setTexGen(3, TEXGEN_EYE_LINEAR);
    renderer->apply();
    EXPECT_EQ(0, countCalls(trace, "glActiveTextureARB")) << describe(trace);
    // One call for each of the coordinates S, T, R and Q.
    EXPECT_EQ(4, countCalls(trace, "glTexGeni")) << describe(trace);

    // setActiveUnit alone issues nothing, and activeUnit keeps telling what GL holds.
    trace.clear();
    renderer->setActiveUnit(1);
    EXPECT_TRUE(trace.empty());
    EXPECT_EQ(3, renderer->activeUnit);
    renderer->changeTexture(-1); // unit 1 has none: still nothing
    EXPECT_TRUE(trace.empty()) << describe(trace);
    EXPECT_EQ(3, activeUnitInGL());
}

// What foreign drawing that does not put the state back may leave behind:
// another unit active. The check sees it, and its read-back keeps
// activeUnit equal to OpenGL's, so the next changes land on the units they
// name.
TEST_F(StateTest, ForeignUnitSelectionIsResynchronised)
{
    ASSERT_GE(renderer->unitCount, 3);
    const TextureID t = add2D();
    // Without this the next apply would also visit the other units for their combine modes, and
    // unit 2 would not be sure to be the last one selected.
    renderer->apply(); // every unit's combine modes empty
    renderer->setTexture(2, t);
    renderer->apply();
    ASSERT_EQ(2, activeUnitInGL());

    renderer->beginExternalDrawing();
    EXPECT_EQ(0, renderer->activeUnit);
    EXPECT_EQ(0, activeUnitInGL()) << "the foreign drawing starts on unit 0";
    glActiveTextureARB(GL_TEXTURE1_ARB);
    // A false answer also repairs: the same call reads OpenGL's state back into the cache, which
    // is why activeUnit agrees on the next line.
    EXPECT_FALSE(renderer->cacheMatchesAPI());
    EXPECT_EQ(renderer->activeUnit, activeUnitInGL());

    GLCallTrace &trace = startTrace();
    // Only unit 1 is named, so this apply also has to empty unit 2. Had the cache still believed
    // in unit 0, a change could go to the wrong unit.
    renderer->setTexture(1, t);
    renderer->apply();
    EXPECT_EQ(renderer->activeUnit, activeUnitInGL());
    glActiveTextureARB(GL_TEXTURE1_ARB);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLint(renderer->textures[unsigned(t)].handle), bound) << describe(trace);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    glActiveTextureARB(GL_TEXTURE2_ARB);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)) << "unit 2 was emptied by the apply before";
    // The selections above went straight to OpenGL, behind the cache. Putting the cached unit back
    // makes activeUnit true again.
    glActiveTextureARB(GL_TEXTURE0_ARB + unsigned(renderer->activeUnit));
}

TEST_F(StateTest, SameTextureOnTwoAppliesIsBoundOnce)
{
    const TextureID t = add2D();
    ASSERT_NE(-1, t);
    GLCallTrace &trace = startTrace();
    for (int i = 0; i < 2; i++) {
        // Named again on each pass, since apply empties pending. Without it the second apply would
        // switch the texture off instead of finding it unchanged.
        renderer->setTexture(0, t);
        renderer->apply();
    }
    EXPECT_EQ(1, countCalls(trace, "glBindTexture")) << describe(trace);
    EXPECT_EQ(1, countCalls(trace, "glEnable")) << describe(trace);
    GLint bound = 0;
    // Binding and enable belong to the active unit, and the first apply ended on another one, so
    // unit 0 is selected before they are read.
    glActiveTextureARB(GL_TEXTURE0_ARB);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLint(renderer->textures[unsigned(t)].handle), bound);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
}

// Uses changeTexture directly, which issues its calls at once on the selected unit without going
// through pending.
TEST_F(StateTest, TextureChangesSwitchEnablesOnlyBetweenTargets)
{
    const TextureID a = add2D(), b = add2D();
    // A render target's index is also an index into textures, so the cube can be given to
    // changeTexture like any other texture.
    const RenderTargetID cube = renderer->addRenderTarget(16, 16, false, true, 0);
    ASSERT_NE(-1, cube);
    renderer->setActiveUnit(0);
    renderer->changeTexture(a);

    GLCallTrace &trace = startTrace();
    renderer->changeTexture(b);
    // Both textures are 2D and the target is enabled already, so the bind is enough.
    ASSERT_EQ(1u, trace.size()) << describe(trace);
    EXPECT_TRUE(
        sameCall(trace[0], "glBindTexture", GL_TEXTURE_2D, renderer->textures[unsigned(b)].handle));

    trace.clear();
    renderer->changeTexture(cube);
    // The old target is switched off before the new one goes on. Where both are enabled OpenGL
    // samples the cube map, so a forgotten disable would only show once the unit returned to a 2D
    // texture.
    ASSERT_EQ(3u, trace.size()) << describe(trace);
    EXPECT_TRUE(sameCall(trace[0], "glDisable", GL_TEXTURE_2D));
    EXPECT_TRUE(sameCall(trace[1], "glEnable", GL_TEXTURE_CUBE_MAP_ARB));
    EXPECT_TRUE(sameCall(trace[2], "glBindTexture", GL_TEXTURE_CUBE_MAP_ARB,
                         renderer->textures[unsigned(cube)].handle));

    trace.clear();
    renderer->changeTexture(-1);
    // Emptying a unit is a disable alone. The cube stays bound to its target, which has no effect
    // while that target is off.
    ASSERT_EQ(1u, trace.size()) << describe(trace);
    EXPECT_TRUE(sameCall(trace[0], "glDisable", GL_TEXTURE_CUBE_MAP_ARB));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_CUBE_MAP_ARB));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

TEST_F(StateTest, UnknownTextureIndexLeavesTheUnitEmpty)
{
    const TextureID t = add2D();
    renderer->setTexture(0, t);
    renderer->apply();
    // 57 lies far past the single texture this test adds. The cache must then record -1 and not
    // 57, because it describes what OpenGL holds: a unit with nothing enabled.
    renderer->setTexture(0, 57);
    renderer->apply();
    EXPECT_EQ(-1, renderer->current.textures[0]);
    glActiveTextureARB(GL_TEXTURE0_ARB);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

TEST_F(StateTest, PlainEnvironmentModeIsOneCall)
{
    renderer->setActiveUnit(0);
    GLCallTrace &trace = startTrace();
    // Equal colour and alpha modes that OpenGL has as one environment mode need no combiner
    // stages: one GL_REPLACE covers both.
    renderer->changeCombine(ENV_REPLACE, ENV_REPLACE);
    ASSERT_EQ(1u, trace.size()) << describe(trace);
    EXPECT_TRUE(sameCall(trace[0], "glTexEnvi", GL_TEXTURE_ENV_MODE, GL_REPLACE));
    trace.clear();
    renderer->changeCombine(ENV_REPLACE, ENV_REPLACE);
    EXPECT_TRUE(trace.empty());
}

TEST_F(StateTest, CombineProgramsOnlyTheStagesThatChange)
{
    renderer->setActiveUnit(0);
    // A starting point that differs from the next pair in colour and in alpha, so both stages must
    // be programmed below.
    renderer->changeCombine(ENV_ADD, ENV_ADD);
    GLCallTrace &trace = startTrace();
    renderer->changeCombine(ENV_MODULATE, ENV_REPLACE);
    // Mode, then colour: function, source 0, operand 0, source 1, operand 1;
    // alpha: function, source 0, operand 0.
    const GLCall expected[] = {
        {"glTexEnvi", GL_TEXTURE_ENV_MODE, GL_COMBINE_ARB, 0},
        {"glTexEnvi", GL_COMBINE_RGB_ARB, GL_MODULATE, 0},
        {"glTexEnvi", GL_SOURCE0_RGB_ARB, GL_PREVIOUS_ARB, 0},
        {"glTexEnvi", GL_OPERAND0_RGB_ARB, GL_SRC_COLOR, 0},
        {"glTexEnvi", GL_SOURCE1_RGB_ARB, GL_TEXTURE, 0},
        {"glTexEnvi", GL_OPERAND1_RGB_ARB, GL_SRC_COLOR, 0},
        {"glTexEnvi", GL_COMBINE_ALPHA_ARB, GL_REPLACE, 0},
        {"glTexEnvi", GL_SOURCE0_ALPHA_ARB, GL_TEXTURE, 0},
        {"glTexEnvi", GL_OPERAND0_ALPHA_ARB, GL_SRC_ALPHA, 0},
    };
    ASSERT_EQ(sizeof expected / sizeof expected[0], trace.size()) << describe(trace);
    for (size_t i = 0; i < trace.size(); i++)
        EXPECT_TRUE(sameCall(trace[i], expected[i].function, expected[i].a, expected[i].b)) << i;

    trace.clear();
    renderer->changeCombine(ENV_MODULATE, ENV_ADD);
    // The colour mode stays ENV_MODULATE and costs nothing. Adding takes two arguments, so the
    // alpha stage needs its function, two sources and two operands: 1 + 5 = 6 calls, where
    // replacing needed only three for that stage.
    ASSERT_EQ(6u, trace.size()) << describe(trace); // mode + the alpha stage's five
    EXPECT_TRUE(sameCall(trace[1], "glTexEnvi", GL_COMBINE_ALPHA_ARB, GL_ADD));
}

// A stage keeps its programming while a plain mode is in force: coming back
// from the plain mode, a stage is reprogrammed when what it holds differs.
TEST_F(StateTest, StageProgrammedBeforeAPlainModeIsReprogrammedWhenItDiffers)
{
    renderer->setActiveUnit(0);
    renderer->changeCombine(ENV_PASS, ENV_PASS);
    renderer->changeCombine(ENV_REPLACE, ENV_REPLACE);
    // The colour mode is ENV_REPLACE before and after, so comparing it with the last mode alone
    // would skip the colour stage. That stage was last programmed for ENV_PASS, as the plain mode
    // in between did not touch it.
    renderer->changeCombine(ENV_REPLACE, ENV_MODULATE);
    GLint value = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, &value);
    EXPECT_EQ(GL_REPLACE, value);
    // The source tells the two modes apart: passing takes the previous colour, replacing takes the
    // texture.
    glGetTexEnviv(GL_TEXTURE_ENV, GL_SOURCE0_RGB_ARB, &value);
    EXPECT_EQ(GL_TEXTURE, value) << "the colour stage still passes the previous colour";
    glGetTexEnviv(GL_TEXTURE_ENV, GL_COMBINE_ALPHA_ARB, &value);
    EXPECT_EQ(GL_MODULATE, value);
}

// What OpenGL should hold for one combine mode. The checks read sources up to the first 0, which
// no source enum equals, so a mode with two arguments ends its list there. alphaOperand2 says that
// the third argument of the colour stage is an alpha value instead of a colour.
struct StageCase {
    int mode;
    GLint function;
    GLint sources[3]; // 0: not used by the mode
    bool alphaOperand2;
};

class CombineTableTest : public GLTest, public ::testing::WithParamInterface<StageCase> {};

// Unit 1, so that ENV_DOT3_UNITS names units 1 and 2.
TEST_P(CombineTableTest, ColourAndAlphaStagesHoldTheMode)
{
    const StageCase c = GetParam();
    // GL_DOT3_RGBA_ARB writes its result to alpha as well, and OpenGL then ignores the alpha
    // stage. These modes therefore exist for colour only.
    const bool dot3 = c.mode == ENV_DOT3 || c.mode == ENV_DOT3_UNITS;
    renderer->setActiveUnit(1);
    // The other stage gets ENV_PASS so that the two modes differ. A pair such as ENV_REPLACE twice
    // would become a plain environment mode, and there would be no stage to read.
    renderer->changeCombine(c.mode, ENV_PASS);
    const GLenum rgbSources[3] = {GL_SOURCE0_RGB_ARB, GL_SOURCE1_RGB_ARB, GL_SOURCE2_RGB_ARB};
    const GLenum rgbOperands[3] = {GL_OPERAND0_RGB_ARB, GL_OPERAND1_RGB_ARB, GL_OPERAND2_RGB_ARB};
    GLint value = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &value);
    EXPECT_EQ(GL_COMBINE_ARB, value);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, &value);
    EXPECT_EQ(c.function, value);
    // Arguments beyond the mode's own are not looked at: they may still hold what an earlier mode
    // left there.
    for (int i = 0; i < 3 && c.sources[i]; i++) {
        glGetTexEnviv(GL_TEXTURE_ENV, rgbSources[i], &value);
        EXPECT_EQ(c.sources[i], value) << "source " << i;
        glGetTexEnviv(GL_TEXTURE_ENV, rgbOperands[i], &value);
        // Only the third argument can read alpha in the colour stage, and only when the case says
        // so; the others read the colour.
        EXPECT_EQ(i == 2 && c.alphaOperand2 ? GL_SRC_ALPHA : GL_SRC_COLOR, value) << i;
    }
    if (dot3)
        return; // no alpha stage
    // Now the other way round, with the mode in the alpha stage and the colour passed on. The same
    // function and sources are expected, each read through its alpha.
    renderer->changeCombine(ENV_PASS, c.mode);
    const GLenum alphaSources[3] = {GL_SOURCE0_ALPHA_ARB, GL_SOURCE1_ALPHA_ARB,
                                    GL_SOURCE2_ALPHA_ARB};
    const GLenum alphaOperands[3] = {GL_OPERAND0_ALPHA_ARB, GL_OPERAND1_ALPHA_ARB,
                                     GL_OPERAND2_ALPHA_ARB};
    glGetTexEnviv(GL_TEXTURE_ENV, GL_COMBINE_ALPHA_ARB, &value);
    EXPECT_EQ(c.function, value);
    for (int i = 0; i < 3 && c.sources[i]; i++) {
        glGetTexEnviv(GL_TEXTURE_ENV, alphaSources[i], &value);
        EXPECT_EQ(c.sources[i], value) << "alpha source " << i;
        glGetTexEnviv(GL_TEXTURE_ENV, alphaOperands[i], &value);
        EXPECT_EQ(GL_SRC_ALPHA, value);
    }
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

// GL_INTERPOLATE_ARB computes first * third + second * (1 - third), so the order of sources is the
// meaning of the mode. For ENV_LERP_TEXTURE_ALPHA a texture alpha of 0.25 gives a quarter of the
// previous colour and three quarters of the texture. Swapping the first two entries would reverse
// the blend.
INSTANTIATE_TEST_SUITE_P(
    Modes, CombineTableTest,
    ::testing::Values(
        StageCase{ENV_MODULATE, GL_MODULATE, {GL_PREVIOUS_ARB, GL_TEXTURE, 0}, false},
        StageCase{ENV_DOT3, GL_DOT3_RGBA_ARB, {GL_PREVIOUS_ARB, GL_TEXTURE, 0}, false},
        StageCase{ENV_DOT3_UNITS, GL_DOT3_RGBA_ARB, {GL_TEXTURE1_ARB, GL_TEXTURE2_ARB, 0}, false},
        StageCase{ENV_ADD, GL_ADD, {GL_PREVIOUS_ARB, GL_TEXTURE, 0}, false},
        StageCase{ENV_REPLACE, GL_REPLACE, {GL_TEXTURE, 0, 0}, false},
        StageCase{ENV_LERP_PRIMARY,
                  GL_INTERPOLATE_ARB,
                  {GL_TEXTURE, GL_PREVIOUS_ARB, GL_PRIMARY_COLOR_ARB},
                  false},
        StageCase{ENV_LERP_TEXTURE,
                  GL_INTERPOLATE_ARB,
                  {GL_PRIMARY_COLOR_ARB, GL_PREVIOUS_ARB, GL_TEXTURE},
                  false},
        StageCase{ENV_LERP_TEXTURE_ALPHA,
                  GL_INTERPOLATE_ARB,
                  {GL_PREVIOUS_ARB, GL_TEXTURE, GL_TEXTURE},
                  true}));

TEST_F(StateTest, TexGenChangesIssueEnablesOnlyFromAndToNone)
{
    renderer->setActiveUnit(0);
    GLCallTrace &trace = startTrace();
    // Coming from no generation, each of the four coordinates needs its enable and its mode.
    renderer->changeTexGen(TEXGEN_OBJECT_LINEAR);
    EXPECT_EQ(4, countCalls(trace, "glEnable"));
    EXPECT_EQ(4, countCalls(trace, "glTexGeni"));

    trace.clear();
    // From one kind to another the enables are on already, so just the four modes change.
    renderer->changeTexGen(TEXGEN_EYE_LINEAR);
    ASSERT_EQ(4u, trace.size()) << describe(trace);
    const GLenum coordinates[4] = {GL_S, GL_T, GL_R, GL_Q};
    for (int i = 0; i < 4; i++)
        EXPECT_TRUE(
            sameCall(trace[i], "glTexGeni", coordinates[i], GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR));

    trace.clear();
    // Going to none takes four disables. The modes stay as they were, without effect while
    // generation is off.
    renderer->changeTexGen(TEXGEN_NONE);
    EXPECT_EQ(4, countCalls(trace, "glDisable"));
    EXPECT_EQ(4u, trace.size());
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_Q));
}

TEST_F(StateTest, BlendingIssuesOnlyWhatChanged)
{
    GLCallTrace &trace = startTrace();
    // The factors and the equation come as arguments, but whether blending is on is read from
    // pending. It is off there, so even new factors issue nothing.
    renderer->changeBlending(BLEND_ONE, BLEND_ONE, BLENDEQ_ADD); // pending off, already off
    EXPECT_TRUE(trace.empty());

    // setBlending also marks blending as on in pending; changeBlending below relies on that.
    renderer->setBlending(BLEND_SRC_ALPHA, BLEND_ONE_MINUS_SRC_ALPHA, BLENDEQ_ADD);
    renderer->changeBlending(renderer->pending.blendSrc, renderer->pending.blendDst,
                             renderer->pending.blendEquation);
    // The equation is BLENDEQ_ADD already, so only the factors and the enable are issued. The
    // factors come first, so blending is never on with the old ones.
    ASSERT_EQ(2u, trace.size()) << describe(trace);
    EXPECT_TRUE(sameCall(trace[0], "glBlendFunc", GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA));
    EXPECT_TRUE(sameCall(trace[1], "glEnable", GL_BLEND));

    trace.clear();
    renderer->setBlending(BLEND_SRC_ALPHA, BLEND_ONE_MINUS_SRC_ALPHA, BLENDEQ_REVERSE_SUBTRACT);
    renderer->changeBlending(BLEND_SRC_ALPHA, BLEND_ONE_MINUS_SRC_ALPHA, BLENDEQ_REVERSE_SUBTRACT);
    // Same factors and blending already on: the equation alone differs.
    ASSERT_EQ(1u, trace.size()) << describe(trace);
    EXPECT_TRUE(sameCall(trace[0], "glBlendEquationEXT", GL_FUNC_REVERSE_SUBTRACT));

    trace.clear();
    renderer->resetState(); // pending blending off; factors stay
    // The equation passed is the one in force, so the disable stands alone.
    renderer->changeBlending(BLEND_SRC_ALPHA, BLEND_ONE_MINUS_SRC_ALPHA, BLENDEQ_REVERSE_SUBTRACT);
    ASSERT_EQ(1u, trace.size()) << describe(trace);
    EXPECT_TRUE(sameCall(trace[0], "glDisable", GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST_F(StateTest, ApplyIssuesUnitsThenProgramsThenBlending)
{
    // Both program types are required here: a missing extension fails the test instead of skipping
    // it.
    ASSERT_TRUE(GL_ARB_fragment_program && GL_ARB_vertex_program);
    const TextureID t = add2D();
    const ShaderID fp = renderer->addShader(GL_FRAGMENT_PROGRAM_ARB,
                                            writeTempFile("order.fp", fragmentProgramText).c_str());
    ASSERT_NE(-1, fp);
    // A vertex program entry, as the record and apply support it.
    VertexShaderRecord vp = {0, vertexProgramText, int(std::strlen(vertexProgramText))};
    // create gives the record its program and upload loads the text into it, so they must run in
    // this order and before the record is added to the table.
    renderer->createVertexShader(vp);
    renderer->uploadVertexShader(vp);
    // OpenGL keeps its own copy of a loaded program, so the entry goes into the table without a
    // pointer to the string literal.
    vp.text = nullptr;
    const int v = int(renderer->vertexShaders.add(vp));

    // Started only now, so the calls that created and loaded the programs are not in the list.
    GLCallTrace &trace = startTrace();
    renderer->setTexture(0, t);
    renderer->setTexGen(0, TEXGEN_OBJECT_LINEAR);
    renderer->setCombine(0, ENV_REPLACE, ENV_REPLACE); // ignored: a program is pending
    renderer->setShader(fp);
    renderer->setVertexShader(v);
    renderer->setBlending(BLEND_ONE, BLEND_ONE);
    renderer->apply();

    std::vector<std::string> names;
    for (const GLCall &call : trace)
        names.push_back(call.function);
    // Unit 0 takes ten calls: enable and bind for the texture, four enables and four modes for the
    // generated coordinates. The two programs and blending add two each, 16 in all.
    std::vector<std::string> expected = {"glEnable",  "glBindTexture", "glEnable",  "glEnable",
                                         "glEnable",  "glEnable",      "glTexGeni", "glTexGeni",
                                         "glTexGeni", "glTexGeni"};
    // Only unit 0 changes: no other unit is selected.
    for (const char *name : {"glEnable", "glBindProgramARB", "glEnable", "glBindProgramARB",
                             "glBlendFunc", "glEnable"})
        expected.push_back(name);
    EXPECT_EQ(expected, names) << describe(trace);
    EXPECT_EQ(countCalls(trace, "glTexEnvi"), 0);
    // The cache must not take over the ignored ENV_REPLACE. It still says ENV_MODULATE, which
    // OpenGL holds, so the next apply without a program can tell what to issue.
    EXPECT_EQ(ENV_MODULATE, renderer->current.colorModes[0]);
    EXPECT_TRUE(sameCall(trace[trace.size() - 2], "glBlendFunc", GL_ONE, GL_ONE));

    // pending is empty again: the next apply turns all of it off.
    EXPECT_EQ(-1, renderer->pending.shader);
    EXPECT_FALSE(renderer->pending.blending);
    renderer->apply();
    EXPECT_FALSE(glIsEnabled(GL_FRAGMENT_PROGRAM_ARB));
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_PROGRAM_ARB));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
    // Removed after the apply above has switched vertex programs off, so the program is no longer
    // in use.
    renderer->removeVertexShader(v);
}

// Foreign drawing that binds its own texture on unit 0, blends, changes the
// environment mode, and leaves all of it behind: the check sees it and its
// read-back makes the cache true again.
TEST_F(StateTest, ResynchronisingAfterForeignDrawingKeepsTheCacheTrue)
{
    const TextureID font = add2D();
    renderer->setTexture(0, font);
    renderer->setCombine(0, ENV_REPLACE, ENV_REPLACE);
    renderer->setBlending(BLEND_SRC_ALPHA, BLEND_ONE_MINUS_SRC_ALPHA);
    renderer->apply();

    renderer->beginExternalDrawing();
    EXPECT_EQ(0, renderer->activeUnit);
    GLint unit = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &unit);
    EXPECT_EQ(GL_TEXTURE0_ARB, unit);
    // Made directly in OpenGL, so the renderer has no index for it.
    GLuint foreign = 0;
    glGenTextures(1, &foreign);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, foreign);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glActiveTextureARB(GL_TEXTURE1_ARB);
    EXPECT_FALSE(renderer->cacheMatchesAPI());
    // Asked twice on purpose: the first answer is false and corrects the cache, the second must
    // find nothing left to differ.
    EXPECT_TRUE(renderer->cacheMatchesAPI()) << "the read-back corrected the cache";

    // The foreign texture is not the renderer's: switched off, not named.
    EXPECT_EQ(-1, renderer->current.textures[0]);
    glActiveTextureARB(GL_TEXTURE0_ARB);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    glActiveTextureARB(GL_TEXTURE0_ARB + renderer->activeUnit);

    // The overlay's state is issued in full again where GL differs.
    renderer->setTexture(0, font);
    renderer->setCombine(0, ENV_REPLACE, ENV_REPLACE);
    renderer->setBlending(BLEND_SRC_ALPHA, BLEND_ONE_MINUS_SRC_ALPHA);
    renderer->apply();
    // All reads below concern unit 0, while the apply may have ended on another unit.
    glActiveTextureARB(GL_TEXTURE0_ARB);
    GLint value = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
    EXPECT_EQ(GLint(renderer->textures[unsigned(font)].handle), value);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &value);
    EXPECT_EQ(GL_REPLACE, value);
    glGetIntegerv(GL_BLEND_SRC, &value);
    EXPECT_EQ(GL_SRC_ALPHA, value);
    glGetIntegerv(GL_BLEND_DST, &value);
    EXPECT_EQ(GL_ONE_MINUS_SRC_ALPHA, value);
    // Deleting waits until the font is bound in its place. Deleting a texture that is still bound
    // sets the binding to 0, which would change the unit behind the cache.
    glDeleteTextures(1, &foreign);

    // Foreign drawing that restores everything costs nothing afterwards.
    renderer->setTexture(0, font);
    renderer->setCombine(0, ENV_REPLACE, ENV_REPLACE);
    renderer->setBlending(BLEND_SRC_ALPHA, BLEND_ONE_MINUS_SRC_ALPHA);
    renderer->apply();
    renderer->beginExternalDrawing();
    renderer->endExternalDrawing();
    EXPECT_TRUE(renderer->cacheMatchesAPI());
    // Started after both external drawing calls, so whatever they issue themselves is not counted.
    GLCallTrace &trace = startTrace();
    renderer->apply();
    EXPECT_TRUE(trace.empty()) << describe(trace);
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

// The state of one unit as OpenGL holds it.
struct UnitInGL {
    GLint texture, combineRgb, combineAlpha, texGenMode;
    bool texGen;
};

// Leaves the unit it read selected. Callers must put renderer->activeUnit back afterwards, or the
// cache would be wrong about it. Coordinate S stands for all four, as they are switched together.
UnitInGL readUnit(int unit)
{
    UnitInGL u = {};
    glActiveTextureARB(GL_TEXTURE0_ARB + unsigned(unit));
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &u.texture);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, &u.combineRgb);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_COMBINE_ALPHA_ARB, &u.combineAlpha);
    u.texGen = glIsEnabled(GL_TEXTURE_GEN_S);
    glGetTexGeniv(GL_S, GL_TEXTURE_GEN_MODE, &u.texGenMode);
    return u;
}

// One field of one unit changed while another unit is the selected one: the
// change reaches that unit in OpenGL, the other keeps its state, and the
// same state applied again issues nothing (the cache holds what OpenGL does).
TEST_F(StateTest, AChangeOfOneFieldOnAnUnselectedUnitReachesThatUnitOnly)
{
    ASSERT_GE(renderer->unitCount, 2);
    const TextureID a = add2D(), b = add2D();
    struct Unit {
        TextureID texture;
        int colorMode, alphaMode, texGen;
    };
    // Colour and alpha modes differ here and in each case below, so the combiner stages are always
    // in use and the functions read back are the ones in force. A case differs from this state in
    // one field only.
    const Unit before = {a, ENV_MODULATE, ENV_REPLACE, TEXGEN_NONE};
    const struct {
        const char *field;
        Unit after;
    } cases[] = {
        {"texture", {b, ENV_MODULATE, ENV_REPLACE, TEXGEN_NONE}},
        {"colour mode", {a, ENV_ADD, ENV_REPLACE, TEXGEN_NONE}},
        {"alpha mode", {a, ENV_MODULATE, ENV_ADD, TEXGEN_NONE}},
        {"texture coordinate generation", {a, ENV_MODULATE, ENV_REPLACE, TEXGEN_OBJECT_LINEAR}},
    };
    // Fills pending for both units in full before applying. apply empties pending, so a field left
    // out would fall back to its default and count as a second change.
    auto applyUnits = [&](const Unit &first, const Unit &second) {
        const Unit *units[2] = {&first, &second};
        for (int u = 0; u < 2; u++) {
            renderer->setTexture(u, units[u]->texture);
            renderer->setCombine(u, units[u]->colorMode, units[u]->alphaMode);
            renderer->setTexGen(u, units[u]->texGen);
        }
        renderer->apply();
    };
    renderer->apply(); // the first apply sets every unit
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        applyUnits(before, before);
        // The precondition of the case: unit 0, which changes next, must not be the selected one,
        // or no selection would be needed and the check of trace[0] would prove nothing.
        ASSERT_EQ(1, renderer->activeUnit) << "unit 1 changed last, so it is the selected one";
        GLCallTrace &trace = startTrace();
        applyUnits(c.after, before);
        ASSERT_FALSE(trace.empty());
        // The first call must select unit 0. Anything issued before it would reach unit 1.
        EXPECT_TRUE(sameCall(trace[0], "glActiveTextureARB", GL_TEXTURE0_ARB)) << describe(trace);

        trace.clear();
        applyUnits(c.after, before);
        // An empty trace here shows that the cache took over the changed field; otherwise the same
        // change would be issued again.
        EXPECT_TRUE(trace.empty()) << describe(trace);
        // Detached, so the reset at the end of the pass is not recorded. startTrace attaches it
        // again for the next case.
        renderer->trace = nullptr;

        const UnitInGL first = readUnit(0), second = readUnit(1);
        // readUnit(1) left unit 1 selected, so the cached unit is put back before the renderer
        // issues anything more.
        glActiveTextureARB(GL_TEXTURE0_ARB + unsigned(renderer->activeUnit));
        EXPECT_EQ(GLint(renderer->textures[unsigned(c.after.texture)].handle), first.texture);
        EXPECT_EQ(c.after.colorMode == ENV_ADD ? GL_ADD : GL_MODULATE, first.combineRgb);
        EXPECT_EQ(c.after.alphaMode == ENV_ADD ? GL_ADD : GL_REPLACE, first.combineAlpha);
        EXPECT_EQ(c.after.texGen != TEXGEN_NONE, first.texGen);
        // Unit 1 must still match before: texture a, modulated colour, replaced alpha and no
        // generated coordinates.
        EXPECT_EQ(GLint(renderer->textures[unsigned(a)].handle), second.texture);
        EXPECT_EQ(GL_MODULATE, second.combineRgb);
        EXPECT_EQ(GL_REPLACE, second.combineAlpha);
        EXPECT_FALSE(second.texGen);
        // Back to the state of the next case's first apply.
        renderer->resetState();
        renderer->apply();
    }
}

TEST_F(StateTest, AChangeOfOnlyOneBlendFactorIsIssued)
{
    const struct {
        const char *factor;
        int src, dst;
    } cases[] = {
        {"destination", BLEND_SRC_ALPHA, BLEND_ONE},
        {"source", BLEND_ONE, BLEND_ONE_MINUS_SRC_ALPHA},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.factor);
        // Each case starts from this pair, also after the one before has changed a factor. The
        // trace is detached by then, so the way back is not counted.
        renderer->setBlending(BLEND_SRC_ALPHA, BLEND_ONE_MINUS_SRC_ALPHA);
        renderer->apply();
        GLCallTrace &trace = startTrace();
        renderer->setBlending(c.src, c.dst);
        renderer->apply();
        // glBlendFunc takes both factors, so one call carries the changed one together with the
        // unchanged one. Comparing only the source, or only the destination, would leave one of
        // the two cases with no call at all.
        ASSERT_EQ(1u, trace.size()) << describe(trace);
        EXPECT_TRUE(sameCall(trace[0], "glBlendFunc", unsigned(c.src), unsigned(c.dst)));
        renderer->trace = nullptr;
        GLint src = 0, dst = 0;
        glGetIntegerv(GL_BLEND_SRC, &src);
        glGetIntegerv(GL_BLEND_DST, &dst);
        // The factors compare directly with OpenGL's answer because the BLEND_ constants have the
        // values of the OpenGL enums.
        EXPECT_EQ(c.src, src);
        EXPECT_EQ(c.dst, dst);
    }
}

// The first index past each table names nothing: the unit is left without a
// texture and no program is bound, as for any unknown index. Both tables are
// filled to their capacity, so a look at that index reads past the storage
// (which the sanitized build reports) instead of at a spare entry.
TEST_F(StateTest, AnIndexEqualToTheTableSizeNamesNothing)
{
    ASSERT_TRUE(GL_ARB_fragment_program);
    const std::string program = writeTempFile("past.fp", fragmentProgramText);
    // Ends when an add fails with -1 or the table is full. The asserts after both loops rule out
    // the first, so from there on the count equals the capacity.
    TextureID t = -1;
    do
        t = add2D();
    while (t != -1 && renderer->textures.getCount() < renderer->textures.getCapacity());
    // The same file is added over and over. The loop relies on each call taking a new entry; if
    // equal paths shared one, the count would never reach the capacity.
    ShaderID fp = -1;
    do
        fp = renderer->addShader(GL_FRAGMENT_PROGRAM_ARB, program.c_str());
    while (fp != -1 && renderer->shaders.getCount() < renderer->shaders.getCapacity());
    ASSERT_NE(-1, t);
    ASSERT_NE(-1, fp);
    renderer->setTexture(0, t);
    renderer->setShader(fp);
    // Binds the last valid entries first. Without this the unit would be empty from the start, and
    // the checks below would hold even if the second apply did nothing.
    renderer->apply();

    // Valid indices run from 0 to count - 1, so the count itself is the first one past the end. A
    // bounds test written with <= instead of < would let exactly this index through.
    renderer->setTexture(0, TextureID(renderer->textures.getCount()));
    renderer->setShader(ShaderID(renderer->shaders.getCount()));
    renderer->apply();
    EXPECT_EQ(-1, renderer->current.textures[0]);
    EXPECT_EQ(-1, renderer->current.shader);
    glActiveTextureARB(GL_TEXTURE0_ARB);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_FRAGMENT_PROGRAM_ARB));
    // Back to the unit the renderer believes active, after the direct selection for the reads.
    glActiveTextureARB(GL_TEXTURE0_ARB + unsigned(renderer->activeUnit));
}

// The renderer's tables (reuse, stable indices, iteration), texture flags,
// the falloff texture, programs, and uploads of every image format read back
// from OpenGL.
#include "GLTestFixture.h"

#include <fstream>
#include <string>
#include <vector>

namespace {

// Reads the texture bound to target on the active unit, so bindForQuery or a glBindTexture has to
// come first. The zero start matters because OpenGL writes nothing when a query fails: the caller
// then compares against 0 rather than a stray value.
GLint levelParameter(GLenum target, int level, GLenum name)
{
    GLint value = 0;
    glGetTexLevelParameteriv(target, level, name, &value);
    return value;
}

// Asks for the state of the texture object as a whole (wrapping, filters, highest level), where
// levelParameter asks about one level of it.
GLint textureParameter(GLenum target, GLenum name)
{
    GLint value = 0;
    glGetTexParameteriv(target, name, &value);
    return value;
}

// Binds entry t on unit 0 the way OpenGL sees it, for the queries.
void bindForQuery(const GLRenderer &renderer, TextureID t, GLenum target = GL_TEXTURE_2D)
{
    // These calls go straight to OpenGL, so the renderer's own record of its units does not learn
    // of them. The queries look at the active unit, hence unit 0 is selected before the bind.
    glActiveTextureARB(GL_TEXTURE0_ARB);
    glBindTexture(target, renderer.textures[unsigned(t)].handle);
}

} // namespace

using TableTest = GLTest;

// A removal from the middle leaves a hole instead of moving later entries down: index 1 becomes
// free, the count stays 3 and c is still index 2. The next texture added fills the hole rather
// than growing the table.
TEST_F(TableTest, FreedEntriesAreReusedAndIndicesStayStable)
{
    const TextureID a = renderer->addTexture(makeImage(FORMAT_I8, 2, 2), 0);
    const TextureID b = renderer->addTexture(makeImage(FORMAT_I8, 2, 2), 0);
    const TextureID c = renderer->addTexture(makeImage(FORMAT_I8, 2, 2), 0);
    ASSERT_EQ(0, a);
    ASSERT_EQ(1, b);
    ASSERT_EQ(2, c);
    // Kept to show at the end that filling the hole at index 1 left its neighbour's OpenGL texture
    // alone.
    const unsigned handleOfC = renderer->textures[2].handle;

    renderer->removeTexture(b);
    EXPECT_EQ(3u, renderer->textures.getCount());
    EXPECT_EQ(0u, renderer->textures[1].handle);
    // Passing -1 starts the walk and getting -1 ends it. From 0 it goes directly to 2, since entry
    // 1 has no texture now.
    EXPECT_EQ(0, renderer->nextTexture(-1));
    EXPECT_EQ(2, renderer->nextTexture(0));
    EXPECT_EQ(-1, renderer->nextTexture(2));

    EXPECT_EQ(1, renderer->addTexture(makeImage(FORMAT_I8, 2, 2), 0));
    EXPECT_EQ(3u, renderer->textures.getCount());
    EXPECT_EQ(handleOfC, renderer->textures[2].handle);

    // Index 1 is left free again, so releaseAll has to cope with a hole in the table as well as
    // with live entries.
    renderer->removeTexture(1);
    renderer->removeTexture(1);  // already free: nothing
    renderer->removeTexture(17); // no such entry: nothing
    renderer->releaseAll();
    EXPECT_EQ(-1, renderer->nextTexture(-1));
}

// Since indices are reused, an index left behind in the renderer's state could pass for the new
// texture that later gets the same number. Unit 1 would then seem to hold the right texture
// already, and the bind would be skipped.
TEST_F(TableTest, RemovingATextureInUseTakesItOffItsUnit)
{
    const TextureID a = renderer->addTexture(makeImage(FORMAT_I8, 2, 2), 0);
    renderer->setTexture(1, a);
    renderer->apply();
    renderer->removeTexture(a);
    EXPECT_EQ(-1, renderer->current.textures[1]);
    // The freed index is reused; putting it on the unit binds the new texture.
    const TextureID b = renderer->addTexture(makeImage(FORMAT_I8, 2, 2), 0);
    ASSERT_EQ(a, b);
    renderer->setTexture(1, b);
    renderer->apply();
    // The binding query reports the active unit only, so unit 1 is selected first. OpenGL is asked
    // here, because the renderer's own record could agree with itself and still be wrong.
    glActiveTextureARB(GL_TEXTURE1_ARB);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLint(renderer->textures[unsigned(b)].handle), bound);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
}

TEST_F(TableTest, AddingATextureKeepsTheBoundOneBound)
{
    const TextureID a = renderer->addTexture(makeImage(FORMAT_I8, 2, 2), 0);
    renderer->setTexture(0, a);
    renderer->apply();
    // The upload borrows the binding of the unit OpenGL has active: unit 0's.
    renderer->setActiveUnit(0);
    // Brings OpenGL's active unit in line with the one just chosen; both the upload and the
    // binding query below work on that unit.
    renderer->commitActiveUnit();
    renderer->addTexture(makeImage(FORMAT_I8, 2, 2), 0);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLint(renderer->textures[unsigned(a)].handle), bound);
}

// A failed load returns -1 and leaves no entry behind, so the count is still 0 after a file with
// unusable contents, a missing file and a name that is no picture.
TEST_F(TableTest, FilesThatCannotBeLoadedAddNothing)
{
    const std::string bad = std::string(VELTRA_BINARY_DIR) + "/not-an-image.tga";
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before addTexture opens the file.
    std::ofstream(bad, std::ios::binary) << "no picture here";
    EXPECT_EQ(-1, renderer->addTexture(bad.c_str(), 0));
    EXPECT_EQ(-1, renderer->addTexture("/no/such/file.png", 0));
    EXPECT_EQ(-1, renderer->addTexture("readme.txt", 0));
    EXPECT_EQ(0u, renderer->textures.getCount());
}

TEST_F(TableTest, TextureFromFileHasItsWholeChain)
{
    const std::string path = std::string(VELTRA_BINARY_DIR) + "/render-test.tga";
    std::unique_ptr<Image> source(makeImage(FORMAT_RGB8, 8, 4));
    ASSERT_TRUE(source->saveImage(path.c_str(), true)) << Image::getLastError();
    const TextureID t = renderer->addTexture(path.c_str(), 0);
    ASSERT_NE(-1, t);
    // The levels of an 8 x 4 picture are 8x4, 4x2, 2x1 and 1x1, which makes 4. The shorter side
    // stays at 1 once it gets there.
    EXPECT_EQ(4, renderer->textures[unsigned(t)].image(0)->mipCount);
    bindForQuery(*renderer, t);
    // Level 3 is the 1x1 end of the chain. A level that was never uploaded would report width 0.
    EXPECT_EQ(1, levelParameter(GL_TEXTURE_2D, 3, GL_TEXTURE_WIDTH));
    EXPECT_EQ(GL_LINEAR_MIPMAP_LINEAR, textureParameter(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER));

    // A height map becomes a normal map with mipmaps.
    const TextureID n = renderer->addTexture(path.c_str(), TEX_NORMAL_MAP);
    ASSERT_NE(-1, n);
    EXPECT_EQ(FORMAT_RGB8, renderer->textures[unsigned(n)].image(0)->format);
    EXPECT_EQ(4, renderer->textures[unsigned(n)].image(0)->mipCount);
}

// One row of the flag table: the first two fields are the input, the others what the record and
// OpenGL should then hold. A texelBits of 0 means that no depth was asked for.
struct FlagCase {
    unsigned flags;
    bool mipmaps;
    int texelBits;
    GLint wrapS, wrapT, magFilter, minFilter, internalFormat;
};

class FlagTest : public GLTest, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(FlagTest, FlagsBecomeRecordFieldsAndSamplingParameters)
{
    const FlagCase c = GetParam();
    // The image brings its own levels or has just one. Flags of 0 with a single level expect plain
    // GL_LINEAR minification, so addTexture is not expected to build a chain for an image handed
    // to it.
    const TextureID t = renderer->addTexture(makeImage(FORMAT_RGBA8, 8, 8, c.mipmaps), c.flags);
    ASSERT_NE(-1, t);
    const TextureRecord &record = renderer->textures[unsigned(t)];
    EXPECT_EQ(c.texelBits, record.texelBits);
    // Comparing the masked bit with 0 turns it into a bool, which can be set against the record's
    // field whatever the value of the flag.
    EXPECT_EQ((c.flags & TEX_CLAMP_S) != 0, record.clampS);
    EXPECT_EQ((c.flags & TEX_CLAMP_T) != 0, record.clampT);
    EXPECT_EQ((c.flags & TEX_NEAREST) != 0, record.nearest);
    // No row asks for clamping in the third direction, so the field has to stay false.
    EXPECT_FALSE(record.clampR);
    bindForQuery(*renderer, t);
    EXPECT_EQ(c.wrapS, textureParameter(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S));
    EXPECT_EQ(c.wrapT, textureParameter(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T));
    EXPECT_EQ(c.magFilter, textureParameter(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER));
    EXPECT_EQ(c.minFilter, textureParameter(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER));
    EXPECT_EQ(c.internalFormat, levelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT));
}

// The plain numbers 32, 64 and 128 are depth flags whose value is the bit count itself: 128 | 64
// is expected to give texelBits 128. The internal format stays GL_RGBA8 for these.
INSTANTIATE_TEST_SUITE_P(
    Flags, FlagTest,
    ::testing::Values(
        FlagCase{0, false, 0, GL_REPEAT, GL_REPEAT, GL_LINEAR, GL_LINEAR, GL_RGBA8},
        FlagCase{TEX_NEAREST, false, 0, GL_REPEAT, GL_REPEAT, GL_NEAREST, GL_NEAREST, GL_RGBA8},
        // With mipmaps, nearest changes magnification only.
        FlagCase{TEX_NEAREST, true, 0, GL_REPEAT, GL_REPEAT, GL_NEAREST, GL_LINEAR_MIPMAP_LINEAR,
                 GL_RGBA8},
        FlagCase{TEX_CLAMP_S, false, 0, GL_CLAMP_TO_EDGE, GL_REPEAT, GL_LINEAR, GL_LINEAR,
                 GL_RGBA8},
        FlagCase{TEX_CLAMP_T, true, 0, GL_REPEAT, GL_CLAMP_TO_EDGE, GL_LINEAR,
                 GL_LINEAR_MIPMAP_LINEAR, GL_RGBA8},
        // 16-bit texels drop alpha, whatever the image holds.
        FlagCase{TEX_16_BIT, false, 16, GL_REPEAT, GL_REPEAT, GL_LINEAR, GL_LINEAR, GL_RGB5},
        // The highest depth request wins; only 16 changes the upload.
        FlagCase{TEX_16_BIT | 32, false, 32, GL_REPEAT, GL_REPEAT, GL_LINEAR, GL_LINEAR, GL_RGBA8},
        FlagCase{128 | 64, false, 128, GL_REPEAT, GL_REPEAT, GL_LINEAR, GL_LINEAR, GL_RGBA8}));

// An RGB image has no alpha to fade, so the stored image is expected as RGBA8. With levels 4x4,
// 2x2 and 1x1, alpha goes from 255 on the first to 0 on the last; byte 3 of a pixel is its alpha.
TEST_F(TableTest, MipmapAlphaFadeGivesAnAlphaRamp)
{
    const TextureID t =
        renderer->addTexture(makeImage(FORMAT_RGB8, 4, 4, true), TEX_MIPMAP_ALPHA_FADE);
    ASSERT_NE(-1, t);
    const Image *image = renderer->textures[unsigned(t)].image(0);
    ASSERT_EQ(FORMAT_RGBA8, image->format);
    EXPECT_EQ(255, image->getPixels(0)[3]);
    EXPECT_EQ(0, image->getPixels(image->mipCount - 1)[3]);
}

TEST_F(TableTest, FalloffTextureIsARadialRamp)
{
    const TextureID t = renderer->addFalloffTexture(64, 0);
    ASSERT_NE(-1, t);
    const Image *image = renderer->textures[unsigned(t)].image(0);
    ASSERT_EQ(FORMAT_I8, image->format);
    // Halving 64 down to 1 gives 64, 32, 16, 8, 4, 2, 1: seven levels.
    EXPECT_EQ(7, image->mipCount);
    const unsigned char *p = image->getPixels(0);
    // A corner is 31.5 * sqrt(2) = 44.5 texels from the centre, beyond the radius of 31.5. The
    // ramp would be negative there (1 - 1.414), so it has to be cut off at 0 and not wrap round to
    // a bright byte.
    EXPECT_EQ(0, p[0]);
    EXPECT_EQ(0, p[63 * 64 + 63]);
    unsigned char largest = 0;
    for (int i = 0; i < 64 * 64; i++)
        largest = std::max(largest, p[i]);
    // Each texel is compared with its mirror image left to right and top to bottom. ASSERT ends
    // the test at the first mismatch instead of printing thousands.
    for (int y = 0; y < 64; y++) {
        for (int x = 0; x < 64; x++) {
            ASSERT_EQ(p[y * 64 + x], p[y * 64 + 63 - x]) << x << "," << y;
            ASSERT_EQ(p[y * 64 + x], p[(63 - y) * 64 + x]) << x << "," << y;
        }
    }
    // With an even size the centre lies between texels, so the four middle ones share the peak and
    // none of them reaches 255.
    for (int i : {31 * 64 + 31, 31 * 64 + 32, 32 * 64 + 31, 32 * 64 + 32})
        EXPECT_EQ(largest, p[i]);
    // d = 0.5 * sqrt(2) from the centre: (1 - 0.7071 / 31.5) * 255 = 249.27.
    EXPECT_EQ(249, largest);

    const TextureID single = renderer->addFalloffTexture(8, TEX_NO_MIPMAPS);
    ASSERT_NE(-1, single);
    EXPECT_EQ(1, renderer->textures[unsigned(single)].image(0)->mipCount);
    EXPECT_EQ(-1, renderer->addFalloffTexture(0, 0));
    // For size 1 the radius (size - 1) / 2 is 0, so the ramp's division would be 0 / 0. The single
    // texel is expected at full strength instead.
    const TextureID one = renderer->addFalloffTexture(1, 0);
    ASSERT_NE(-1, one);
    EXPECT_EQ(255, renderer->textures[unsigned(one)].image(0)->pixels[0]);
}

TEST_F(TableTest, ProgramsFromFilesAndWithoutText)
{
    ASSERT_TRUE(GL_ARB_fragment_program);
    const std::string path = std::string(VELTRA_BINARY_DIR) + "/render-test.fp";
    std::ofstream(path, std::ios::binary) << "!!ARBfp1.0\nMOV result.color, fragment.color;\nEND\n";

    // As with textures, a file that cannot be read takes no entry, so the first good program below
    // still gets index 0.
    EXPECT_EQ(-1, renderer->addShader(GL_FRAGMENT_PROGRAM_ARB, "/no/such/program.fsh"));
    EXPECT_EQ(0u, renderer->shaders.getCount());
    GLint programs = 0;

    const ShaderID s = renderer->addShader(GL_FRAGMENT_PROGRAM_ARB, path.c_str());
    ASSERT_EQ(0, s);
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
    GLint errorPosition = 0;
    // OpenGL sets this position on each program load, and -1 means that the latest text was
    // accepted. It is read before another program is added for that reason.
    glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &errorPosition);
    EXPECT_EQ(-1, errorPosition);
    // The text is gone from the record after loading, but its length stays.
    EXPECT_EQ(nullptr, renderer->shaders[0].text);
    EXPECT_GT(renderer->shaders[0].length, 0);
    glGetProgramivARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_LENGTH_ARB, &programs);

    // A null path is not a failure: it gives an entry of its own with length 0.
    const ShaderID empty = renderer->addShader(GL_FRAGMENT_PROGRAM_ARB, nullptr);
    ASSERT_EQ(1, empty);
    EXPECT_EQ(0, renderer->shaders[1].length);

    renderer->setShader(s);
    renderer->apply();
    renderer->setShader(s);
    renderer->removeShader(s); // in use: switched off first
    EXPECT_EQ(-1, renderer->current.shader);
    EXPECT_FALSE(glIsEnabled(GL_FRAGMENT_PROGRAM_ARB));
    // Index 0 was freed and is handed out again. The empty program still holds index 1, so the
    // count remains 2.
    EXPECT_EQ(0, renderer->addShader(GL_FRAGMENT_PROGRAM_ARB, path.c_str()));
    EXPECT_EQ(2u, renderer->shaders.getCount());
}

// Uploads, read back with glGetTexImage.
using UploadTest = GLTest;

TEST_F(UploadTest, EightBitFormatsArriveUnchangedOnEveryLevel)
{
    struct Case {
        int format;
        GLenum readFormat;
        int channels;
        // I8 is stored as intensity and read as luminance. Luminance readback adds red, green and
        // blue, and an intensity texture delivers its value in red alone, so each byte comes back
        // once and unchanged.
        GLint internal;
    } cases[] = {{FORMAT_I8, GL_LUMINANCE, 1, GL_INTENSITY},
                 {FORMAT_RGB8, GL_RGB, 3, GL_RGB8},
                 {FORMAT_RGBA8, GL_RGBA, 4, GL_RGBA8}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format);
        // 5 x 3: rows of odd length, levels 5x3, 2x1, 1x1.
        const TextureID t = renderer->addTexture(makeImage(c.format, 5, 3, true), 0);
        ASSERT_NE(-1, t);
        const Image *image = renderer->textures[unsigned(t)].image(0);
        ASSERT_EQ(3, image->mipCount);
        bindForQuery(*renderer, t);
        EXPECT_EQ(c.internal, levelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT));
        // The highest level is the level count less one. Without that limit OpenGL would expect
        // its default range of levels.
        EXPECT_EQ(2, textureParameter(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL));
        // OpenGL pads rows to 4 bytes by default. A 5-texel RGB row has 15 bytes and would be
        // written as 16, which shifts later rows and can run past the tightly sized buffer.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        for (int level = 0; level < 3; level++) {
            const int bytes = image->getWidth(level) * image->getHeight(level) * c.channels;
            std::vector<unsigned char> back(static_cast<size_t>(bytes));
            glGetTexImage(GL_TEXTURE_2D, level, c.readFormat, GL_UNSIGNED_BYTE, back.data());
            EXPECT_EQ(0, std::memcmp(back.data(), image->getPixels(level), size_t(bytes)))
                << "level " << level;
        }
    }
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

TEST_F(UploadTest, FloatFormatsKeepTheirValues)
{
    struct Case {
        int format;
        GLenum readFormat;
        int channels;
    } cases[] = {
        {FORMAT_I32F, GL_LUMINANCE, 1}, {FORMAT_RGB32F, GL_RGB, 3}, {FORMAT_RGBA32F, GL_RGBA, 4}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format);
        const int count = 4 * 4 * c.channels;
        // Neither this block nor the image is freed here: the block is handed to the image, and
        // the image to the renderer.
        float *values = static_cast<float *>(std::malloc(sizeof(float) * count));
        // With 4 channels the values run from -3 to 0.25 * 63 - 3 = 12.75. A fixed-point format
        // would clamp them to 0..1, and quarters are exact in floating point, so rounding cannot
        // blur the result.
        for (int i = 0; i < count; i++)
            values[i] = 0.25f * i - 3.0f; // also outside 0..1
        Image *image = new Image();
        image->setPixels(reinterpret_cast<unsigned char *>(values), 4, 4, c.format, true, false);
        const TextureID t = renderer->addTexture(image, 0);
        ASSERT_NE(-1, t);
        bindForQuery(*renderer, t);
        std::vector<float> back(static_cast<size_t>(count));
        glGetTexImage(GL_TEXTURE_2D, 0, c.readFormat, GL_FLOAT, back.data());
        for (int i = 0; i < count; i++)
            ASSERT_FLOAT_EQ(0.25f * i - 3.0f, back[size_t(i)]) << i;
    }
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

TEST_F(UploadTest, SixteenBitRgb565Texels)
{
    // Pure red, green, blue and white words.
    uint16_t *words = static_cast<uint16_t *>(std::malloc(8));
    // The fields are 5 bits red, 6 green and 5 blue from the top. Each is either empty or full,
    // which expands to exactly 0 or 255 and leaves no room for rounding differences.
    words[0] = 0xF800, words[1] = 0x07E0, words[2] = 0x001F, words[3] = 0xFFFF;
    Image *image = new Image();
    image->setPixels(reinterpret_cast<unsigned char *>(words), 2, 2, FORMAT_RGB565, true, false);
    const TextureID t = renderer->addTexture(image, 0);
    ASSERT_NE(-1, t);
    bindForQuery(*renderer, t);
    unsigned char back[12];
    // Rows are 2 * 3 = 6 bytes. Padded to 8, the two rows would need 14 bytes, more than back
    // holds.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, back);
    const unsigned char expected[12] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    EXPECT_EQ(0, std::memcmp(expected, back, 12));
}

// A DXT1 block whose texels use only its two end colours (indices 0 and 1),
// so that every decoder agrees on them: red and blue, rows alternate.
Image *makeDXTImage(int format)
{
    // The picture is 4 x 4 and so exactly one block: 8 bytes of colour, preceded by 8 bytes of
    // alpha in DXT3 and DXT5.
    const int blockBytes = format == FORMAT_DXT1 ? 8 : 16;
    unsigned char *data = static_cast<unsigned char *>(std::malloc(size_t(blockBytes)));
    // The colour part is the last 8 bytes: offset 0 in DXT1, offset 8 in the others.
    unsigned char *colour = data + blockBytes - 8;
    if (format != FORMAT_DXT1)
        std::memset(data, 0xFF, 8); // DXT3: alpha 15 everywhere; DXT5: alpha0 = alpha1 = 255
    if (format == FORMAT_DXT5)
        std::memset(data + 2, 0, 6);    // indices 0: alpha0
    // The two end colours are 16-bit words with the low byte first, so 0xF800 is stored as 00 F8.
    colour[0] = 0x00, colour[1] = 0xF8; // colour 0: red (0xF800)
    colour[2] = 0x1F, colour[3] = 0x00; // colour 1: blue; c0 > c1, so four-colour mode
    // One byte per row, two bits per texel: 0x55 is 01 four times, so the whole row takes colour
    // 1.
    colour[4] = 0x00, colour[5] = 0x55, colour[6] = 0x00, colour[7] = 0x55; // rows 0,1,0,1
    Image *image = new Image();
    image->setPixels(data, 4, 4, format, true, false);
    return image;
}

// A full 5-bit channel reads 248 (the image library shifts) or 255 (drivers
// replicate the high bits).
void expectRedBlueRows(const unsigned char *rgba)
{
    for (int y = 0; y < 4; y++) {
        for (int x = 0; x < 4; x++) {
            const unsigned char *p = rgba + (y * 4 + x) * 4;
            // Even rows are red and odd rows blue, so the full channel is 0 or 2 and the opposite
            // one has to be exactly 0.
            const bool red = y % 2 == 0;
            EXPECT_GE(p[red ? 0 : 2], 248) << x << "," << y;
            EXPECT_EQ(0, p[red ? 2 : 0]) << x << "," << y;
            EXPECT_EQ(0, p[1]);
            EXPECT_EQ(255, p[3]);
        }
    }
}

TEST_F(UploadTest, CompressedFormatsUploadCompressedWhenTheDriverHasS3TC)
{
    ASSERT_TRUE(GL_ARB_texture_compression && GL_EXT_texture_compression_s3tc);
    const struct {
        int format;
        GLint internal;
    } cases[] = {{FORMAT_DXT1, GL_COMPRESSED_RGB_S3TC_DXT1_EXT},
                 {FORMAT_DXT3, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT},
                 {FORMAT_DXT5, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.format);
        const TextureID t = renderer->addTexture(makeDXTImage(c.format), 0);
        ASSERT_NE(-1, t);
        bindForQuery(*renderer, t);
        // Asked of OpenGL because a driver may accept compressed data for a level and the format
        // alone shows which kind it kept.
        EXPECT_EQ(GL_TRUE, levelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED_ARB));
        EXPECT_EQ(c.internal, levelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT));
        // 4 x 4 texels of 4 bytes. The 16-byte rows already fit the default alignment, so none is
        // set here.
        unsigned char back[64];
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, back);
        expectRedBlueRows(back);
    }
}

TEST_F(UploadTest, CompressedFormatsAreDecompressedWithoutS3TC)
{
    const bool hadS3TC = GL_EXT_texture_compression_s3tc;
    GL_EXT_texture_compression_s3tc = false;
    const TextureID t1 = renderer->addTexture(makeDXTImage(FORMAT_DXT1), 0);
    const TextureID t5 = renderer->addTexture(makeDXTImage(FORMAT_DXT5), 0);
    // Put back before the assertions, since a failing ASSERT leaves the function at once and later
    // tests would find the extension switched off.
    GL_EXT_texture_compression_s3tc = hadS3TC;
    ASSERT_NE(-1, t1);
    ASSERT_NE(-1, t5);
    // The image kept in the record is itself replaced by the decompressed one. DXT1 becomes RGB8
    // and DXT5, which carries alpha, RGBA8.
    EXPECT_EQ(FORMAT_RGB8, renderer->textures[unsigned(t1)].image(0)->format);
    EXPECT_EQ(FORMAT_RGBA8, renderer->textures[unsigned(t5)].image(0)->format);
    bindForQuery(*renderer, t5);
    EXPECT_EQ(GL_FALSE, levelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED_ARB));
    EXPECT_EQ(GL_RGBA8, levelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT));
    unsigned char back[64];
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, back);
    expectRedBlueRows(back);
}

TEST_F(UploadTest, ColorMipMapsTintsTheUploadedLevels)
{
    Image *plain = makeImage(FORMAT_RGB8, 8, 8, true);
    // The reference is a separate copy, made before plain is handed over, and is tinted by the
    // image library directly. The upload then has to match what colorMipMaps does.
    Image reference;
    reference.setPixels(
        static_cast<unsigned char *>(std::malloc(size_t(plain->getMipMappedSize(0, 0x7FFFFFFF)))),
        8, 8, FORMAT_RGB8, true, true);
    std::memcpy(reference.pixels, plain->pixels, size_t(plain->getMipMappedSize(0, 0x7FFFFFFF)));
    ASSERT_TRUE(reference.colorMipMaps());

    // Set before addTexture, as the upload happens inside that call.
    renderer->colorMipMaps = true;
    const TextureID t = renderer->addTexture(plain, 0);
    ASSERT_NE(-1, t);
    bindForQuery(*renderer, t);
    unsigned char back[4 * 4 * 3];
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Level 1 of the 8 x 8 image is 4 x 4, which fixes the size of back.
    glGetTexImage(GL_TEXTURE_2D, 1, GL_RGB, GL_UNSIGNED_BYTE, back);
    EXPECT_EQ(0, std::memcmp(back, reference.getPixels(1), sizeof back));
}

TEST_F(UploadTest, CubeAndVolumeRecordsUploadEveryImage)
{
    // The record supports them although nothing in the program adds one.
    TextureRecord cube;
    // Clears the handle, the flags and the image pointers, so unused image slots are null.
    std::memset(&cube, 0, sizeof cube);
    cube.type = TextureCube;
    for (int i = 0; i < 6; i++) {
        Image *face = makeImage(FORMAT_RGBA8, 2, 2);
        // Fills the 2 x 2 x 4 = 16 bytes of each face with one value, 0, 40 and so on up to 200. A
        // face uploaded to the wrong side shows up by its number.
        std::memset(face->pixels, 40 * i, 16);
        cube.images[i] = face;
    }
    renderer->createTexture(cube);
    ASSERT_TRUE(renderer->uploadTexture(cube));
    glBindTexture(GL_TEXTURE_CUBE_MAP_ARB, cube.handle);
    for (int i = 0; i < 6; i++) {
        unsigned char back[16];
        // The six face targets are consecutive constants, so adding i reaches each one.
        glGetTexImage(GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB + i, 0, GL_RGBA, GL_UNSIGNED_BYTE, back);
        EXPECT_EQ(40 * i, back[5]) << "face " << i;
    }
    // The record's clamp flags are all zero, yet a cube map is expected to be clamped.
    EXPECT_EQ(GL_CLAMP_TO_EDGE, textureParameter(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_WRAP_S));
    // Added to the table by hand so that removeTexture can release it at the end.
    const TextureID c = TextureID(renderer->textures.add(cube));

    TextureRecord volume;
    std::memset(&volume, 0, sizeof volume);
    volume.type = Texture3D;
    volume.clampR = true;
    VolumeImage *v = new VolumeImage();
    v->width = v->height = v->depth = 2;
    v->channels = 3;
    v->mipCount = 1;
    // 2 x 2 x 2 texels of 3 channels make 24 bytes; the values go up to 23 * 10 = 230 and fit a
    // byte.
    v->pixels = static_cast<unsigned char *>(std::malloc(24));
    for (int i = 0; i < 24; i++)
        v->pixels[i] = (unsigned char)(i * 10);
    volume.images[0] = v;
    renderer->createTexture(volume);
    ASSERT_TRUE(renderer->uploadTexture(volume));
    glBindTexture(GL_TEXTURE_3D_EXT, volume.handle);
    unsigned char back[24];
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_3D_EXT, 0, GL_RGB, GL_UNSIGNED_BYTE, back);
    EXPECT_EQ(0, std::memcmp(back, v->pixels, 24));
    EXPECT_EQ(GL_CLAMP_TO_EDGE, textureParameter(GL_TEXTURE_3D_EXT, GL_TEXTURE_WRAP_R));
    const TextureID w = TextureID(renderer->textures.add(volume));

    TextureRecord unknownType;
    std::memset(&unknownType, 0, sizeof unknownType);
    // A type that uploadTexture does not handle has to be reported as false.
    unknownType.type = 7;
    EXPECT_FALSE(renderer->uploadTexture(unknownType));

    // removeTexture frees all six faces and the volume (checked by the sanitisers).
    renderer->removeTexture(c);
    renderer->removeTexture(w);
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

TEST_F(UploadTest, AnisotropicFilteringFollowsTheSetting)
{
    ASSERT_TRUE(GL_EXT_texture_filter_anisotropic);
    GLfloat maximum = 0;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maximum);
    // Both settings come before addTexture, which applies them to the texture it creates.
    renderer->anisotropic = true;
    renderer->anisotropyLevel = int(maximum);
    const TextureID t = renderer->addTexture(makeImage(FORMAT_RGB8, 4, 4, true), 0);
    bindForQuery(*renderer, t);
    GLfloat value = 0;
    glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &value);
    EXPECT_EQ(maximum, value);
    for (TextureID i = renderer->nextTexture(-1); i != -1; i = renderer->nextTexture(i))
        renderer->setAnisotropic(i, false);
    // Bound again so that the query does not depend on what the loop left bound.
    bindForQuery(*renderer, t);
    glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &value);
    // 1 is OpenGL's value for no anisotropy.
    EXPECT_EQ(1.0f, value);
}

// A chosen level is taken up to the driver's largest; 0 takes the default,
// which is 1 on a software rasteriser, where any anisotropy costs a
// multiple of the frame, else the largest.
TEST_F(UploadTest, AnisotropyLevelIsTheChosenOneUpToTheDriversLargest)
{
    ASSERT_TRUE(GL_EXT_texture_filter_anisotropic);
    GLfloat maximum = 0;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maximum);
    // The first case below expects exactly 2, which only a driver that allows at least 2 can give.
    ASSERT_GE(maximum, 2.0f);
    EXPECT_EQ(renderer->maxAnisotropyLevel(), int(maximum));
    const std::string name = reinterpret_cast<const char *>(glGetString(GL_RENDERER));
    const bool software =
        name.find("llvmpipe") != std::string::npos || name.find("softpipe") != std::string::npos;
    EXPECT_EQ(renderer->defaultAnisotropyLevel(), software ? 1 : int(maximum)) << name;

    renderer->anisotropic = true;
    const struct {
        int level;
        float expected;
    } cases[] = {{2, 2.0f}, {0, float(renderer->defaultAnisotropyLevel())}, {1024, maximum}};
    for (const auto &c : cases) {
        renderer->anisotropyLevel = c.level;
        // Each case adds a texture of its own after changing the level, so the value read belongs
        // to that level. For example, 1024 has to come back as the driver's maximum.
        const TextureID t = renderer->addTexture(makeImage(FORMAT_RGB8, 4, 4, true), 0);
        bindForQuery(*renderer, t);
        GLfloat value = 0;
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &value);
        EXPECT_EQ(c.expected, value) << "level " << c.level;
    }
}

// Text overlay, screenshots and OpenGL error names.
#include "render/Overlay.h"

#include "image/Image.h"
#include "platform/Desktop.h"
#include "platform/LastError.h"
#include "render/Extensions.h"
#include "render/RenderTarget.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

// Draws one textured quad per character, corners in the order top left, top right, bottom right,
// bottom left, then moves x on by charWidth. text must not be null; an empty string draws nothing.
// Lines are not wrapped, so what runs past the right edge at 1 is clipped.
void drawOverlayText(const char *text, float x, float y, float charWidth, float charHeight)
{
    // One sixteenth, the side of a font cell in texture coordinates. Code 65 ('A') is in column 65
    // % 16 = 1 and row 65 / 16 = 4, so its quad samples from (0.0625, 0.25) to (0.125, 0.3125).
    const float cell = 0.0625f;
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // glOrtho multiplies the current matrix, hence the identity loaded before it. Bottom 1 and top
    // 0 turn the y axis over.
    glOrtho(0, 1, 1, 0, -1, 100);

    glBegin(GL_QUADS);
    const float startX = x;
    // Read as unsigned, codes from 128 up reach the lower half of the font; as negative values
    // they would give negative columns and rows.
    for (const unsigned char *c = reinterpret_cast<const unsigned char *>(text); *c; c++) {
        if (*c == '\n') {
            y += charHeight;
            x = startX;
            continue;
        }
        const float s = (*c % 16) * cell;
        const float t = (*c / 16) * cell;
        glTexCoord2f(s, t);
        glVertex2f(x, y);
        glTexCoord2f(s + cell, t);
        glVertex2f(x + charWidth, y);
        glTexCoord2f(s + cell, t + cell);
        glVertex2f(x + charWidth, y + charHeight);
        glTexCoord2f(s, t + cell);
        glVertex2f(x, y + charHeight);
        x += charWidth;
    }
    glEnd();
}

// Adds no separator; collectErrorNames puts the commas between names. A code without a case, such
// as 0x506, is appended as "Unknown error: 0x506".
void appendGLErrorName(String &names, unsigned code)
{
    switch (code) {
    case GL_INVALID_ENUM: names.append("GL_INVALID_ENUM"); break;
    case GL_INVALID_VALUE: names.append("GL_INVALID_VALUE"); break;
    case GL_INVALID_OPERATION: names.append("GL_INVALID_OPERATION"); break;
    case GL_STACK_OVERFLOW: names.append("GL_STACK_OVERFLOW"); break;
    case GL_STACK_UNDERFLOW: names.append("GL_STACK_UNDERFLOW"); break;
    case GL_OUT_OF_MEMORY: names.append("GL_OUT_OF_MEMORY"); break;
    default: names.appendFormat("Unknown error: 0x%X", code); break;
    }
}

String collectErrorNames(unsigned (*nextError)())
{
    String names;
    // A lost context may report an error on every call; no driver holds
    // more distinct error flags than this.
    for (int i = 0; i < 32; i++) {
        const unsigned code = nextError();
        if (code == GL_NO_ERROR)
            break;
        // Codes 0x500, 0x502, 0 give "GL_INVALID_ENUM,GL_INVALID_OPERATION"; a first answer of 0
        // gives an empty string.
        if (i > 0)
            names.append(",");
        appendGLErrorName(names, code);
    }
    return names;
}

namespace {

// glGetError has its own calling convention on Windows, so its address does not fit the plain
// function pointer collectErrorNames takes.
unsigned nextGLError()
{
    return glGetError();
}

} // namespace

// Not for use between glBegin and glEnd, where glGetError is itself an error.
String collectGLErrors()
{
    return collectErrorNames(nextGLError);
}

bool nextScreenshotName(const std::string &folder, const std::string &prefix, std::string &name)
{
    // Without this an empty folder would yield "/PREFIX00.png", a name in the root directory.
    if (folder.empty())
        return false;
    for (int n = 0; n < 100; n++) {
        char number[8];
        // Two separate digits keep the leading zero: n = 7 gives "07.png". With its NUL that is 7
        // of the 8 bytes.
        std::snprintf(number, sizeof number, "%d%d.png", n / 10, n % 10);
        const std::string candidate = folder + "/" + prefix + number;
        std::error_code error;
        // A name that exists in any form (also unreadable, or a dangling
        // link) is taken: it is never overwritten.
        if (!std::filesystem::exists(std::filesystem::symlink_status(candidate, error))) {
            name = candidate;
            return true;
        }
    }
    return false;
}

bool saveScreenshot(const char *fileName, bool frontBuffer)
{
    // The zeros stand if the query fails, and the area test below then rejects them.
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const int width = viewport[2], height = viewport[3];
    if (width <= 0 || height <= 0) {
        platform::setLastError(std::string("Screenshot not saved: the window has no area"));
        return false;
    }
    const size_t rowBytes = size_t(width) * 3;
    unsigned char *pixels = static_cast<unsigned char *>(std::malloc(rowBytes * height));
    unsigned char *flipped = static_cast<unsigned char *>(std::malloc(rowBytes * height));
    if (!pixels || !flipped) {
        std::free(pixels);
        std::free(flipped);
        platform::setLastError(std::string("Screenshot not saved: out of memory"));
        return false;
    }

    GLint packAlignment = 4, readBuffer = GL_BACK;
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    // GL_FRONT and GL_BACK name buffers of the window only. While a render target is current its
    // own read buffer stays selected and frontBuffer has no effect.
    const bool window = PbufferRenderTarget::currentTarget() == nullptr;
    if (window) {
        glGetIntegerv(GL_READ_BUFFER, &readBuffer);
        glReadBuffer(frontBuffer ? GL_FRONT : GL_BACK);
    }
    // Rows must be packed without padding to match rowBytes. At width 1366 a row is 4098 bytes;
    // with the usual alignment of 4 OpenGL would write 4100 and run past the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(viewport[0], viewport[1], width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels);
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    if (window)
        glReadBuffer(GLenum(readBuffer));

    // OpenGL's rows run bottom-up; the file's top-down.
    for (int row = 0; row < height; row++)
        std::memcpy(flipped + rowBytes * row, pixels + rowBytes * (height - 1 - row), rowBytes);
    std::free(pixels);

    Image image;
    image.setPixels(flipped, width, height, FORMAT_RGB8, true, false);
    if (!image.saveImage(fileName, true, 75)) {
        platform::setLastError(std::string("Screenshot not saved: ") + Image::getLastError());
        return false;
    }
    return true;
}

// Call it after drawing and before the swap, as it reads the back buffer. savedName is written
// only on success.
bool saveNumberedScreenshot(const std::string &prefix, std::string *savedName)
{
    const std::string folder = platform::desktopFolder();
    if (folder.empty()) {
        platform::setLastError("Screenshot not saved: no desktop or home folder was found");
        return false;
    }
    std::string name;
    if (!nextScreenshotName(folder, prefix, name)) {
        platform::setLastError("Screenshot not saved: " + prefix + "00.png to " + prefix +
                               "99.png all exist in " + folder);
        return false;
    }
    // saveScreenshot has already set the last error, so its reason is passed on unchanged.
    if (!saveScreenshot(name.c_str(), false))
        return false;
    if (savedName)
        *savedName = name;
    return true;
}

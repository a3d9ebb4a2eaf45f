// Text overlay, screenshots and OpenGL error names: the work behind GLApp's
// drawText, writeScreenshot and getErrors, kept as free functions so that
// the tests reach them without an application.
#pragma once

#include "core/String.h"

#include <string>

// Glyph quads from a 16 x 16-cell font texture (cell of code c: column c % 16,
// row c / 16, row 0 at t = 0) in overlay coordinates: 0..1 across the
// viewport, y growing downwards. A line feed starts a new line at x. The
// caller binds the font and sets blending. Leaves the modelview identity
// and the projection an overlay ortho, with the projection matrix selected.
void drawOverlayText(const char *text, float x, float y, float charWidth, float charHeight);

// The names of all pending OpenGL errors, comma-separated; clears them.
String collectGLErrors();
// The same for any source of error codes, read until it answers 0.
String collectErrorNames(unsigned (*nextError)());
// "GL_INVALID_ENUM" ... "GL_OUT_OF_MEMORY", else "Unknown error: 0x%X".
void appendGLErrorName(String &names, unsigned code);

// The first of folder/PREFIX00.png ... PREFIX99.png that does not exist;
// false when folder is empty or all 100 exist.
bool nextScreenshotName(const std::string &folder, const std::string &prefix, std::string &name);
// Writes the window's viewport as an RGB image, the format chosen by the
// file's extension. frontBuffer: the frame last presented, else the frame
// being drawn (drivers keep no promise about the back buffer after a swap,
// nor all about reading the front one). False, with the layer's last error
// set, when nothing could be written.
bool saveScreenshot(const char *fileName, bool frontBuffer);
// Saves the frame being drawn as the next free PREFIXNN.png in the desktop
// folder, whose path savedName (when not null) receives; when there is none
// the layer's last error says why.
bool saveNumberedScreenshot(const std::string &prefix, std::string *savedName = nullptr);

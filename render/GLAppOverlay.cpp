// GLApp's text, screenshot and error hooks, on the shared overlay code.
#include "render/GLApp.h"
#include "render/Overlay.h"

void GLApp::drawText(const char *text, float x, float y, float charWidth, float charHeight)
{
    drawOverlayText(text, x, y, charWidth, charHeight);
}

// Written at the end of this frame's overlays (FrameworkApp::drawFrameOverlays).
void GLApp::snapshot()
{
    requestScreenshot(nullptr);
}

String GLApp::getErrors()
{
    return collectGLErrors();
}

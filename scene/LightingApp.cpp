// LightingApp: the pixel format it asks for and its frame.
#include "scene/LightingApp.h"

#include <GL/gl.h>

PixelFormatRequest LightingApp::selectPixelFormat()
{
    PixelFormatRequest request;
    request.redBits = 8;
    request.greenBits = 8;
    request.blueBits = 8;
    request.alphaBits = 8;
    request.depthBits = 16;
    return request;
}

bool LightingApp::drawFrame()
{
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return true;
}

// LightingApp: the lighting demonstration. For now it opens the window,
// clears the screen every frame and keeps running.
#pragma once

#include "render/GLApp.h"

class LightingApp : public GLApp {
public:
    PixelFormatRequest selectPixelFormat() override;
    bool drawFrame() override;
};

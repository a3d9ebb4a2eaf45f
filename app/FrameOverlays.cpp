// The frame overlays: the frame-rate counter and the error overlay, drawn
// over every frame between drawFrame and swapBuffers.
#include "app/FrameworkApp.h"

void FrameworkApp::drawFrameOverlays() {}

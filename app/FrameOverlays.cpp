// The frame overlays: the frame-rate counter and the error overlay, drawn
// over every frame between drawFrame and swapBuffers in the overlay font.
// Neither allocates while nothing goes wrong: the counter's text lives on
// the stack, and the error text is only built when there is an error.
#include "app/FrameOverlays.h"

#include "app/FrameworkApp.h"
#include "platform/LastError.h"
#include "renderer/Renderer.h"

#include <cstdio>

float fpsRing[FPS_RING_SIZE];
int fpsRingIndex;

namespace {

const float noRate = 1e30f;
const char *const noErrorsText = "Errors: none";

// Unit 0 shows the font as it is, blended over the frame by its alpha.
void setOverlayState(Renderer &renderer, TextureID font)
{
    renderer.setTexture(0, font);
    renderer.setCombine(0, ENV_REPLACE, ENV_REPLACE);
    renderer.setBlending(BLEND_SRC_ALPHA, BLEND_ONE_MINUS_SRC_ALPHA, BLENDEQ_ADD);
    renderer.apply();
}

} // namespace

void addFrameRate(float rate)
{
    fpsRing[fpsRingIndex] = rate;
    if (++fpsRingIndex > FPS_RING_SIZE - 1)
        fpsRingIndex = 0;
}

int displayedFrameRate(const float ring[FPS_RING_SIZE])
{
    // Eight passes, each finding the smallest entry above the previous
    // result: duplicates count once and never-written zeros never count.
    float m = 0;
    for (int pass = 0; pass < 8; pass++) {
        float best = noRate;
        for (int i = 0; i < FPS_RING_SIZE; i++) {
            if (ring[i] > m && ring[i] < best)
                best = ring[i];
        }
        m = best;
    }
    return m >= noRate ? 0 : int(m + 0.5f);
}

void FrameworkApp::drawFrameOverlays()
{
    if (!renderer)
        return;
    if (fontTexture != -1) {
        if (showFps) {
            setOverlayState(*renderer, fontTexture);
            addFrameRate(1.0f / frameTime);
            // With --fixed-step every rate in the ring is the same, and the
            // median of distinct rates would find none: the step gives it.
            const int rate = options.fixedStep > 0 ? int(1.0f / options.fixedStep + 0.5f)
                                                   : displayedFrameRate(fpsRing);
            char text[16];
            std::snprintf(text, sizeof text, "%d", rate);
            drawText(text, 0.02f, 0.02f, 0.035f, 0.05f);
        }
        if (showDebugInfo) {
            setOverlayState(*renderer, fontTexture);
            String errors = getErrors();
            if (platform::hasLastError()) {
                const std::string message = platform::takeLastError();
                if (errors.length > 0)
                    errors.append(",");
                errors.append(message.c_str());
            }
            // While there is nothing to show, the overlay still shows that
            // it is on.
            if (errors.length > 0)
                drawText(("Errors:\n" + errors).data, 0.02f, 0.6f, 0.025f, 0.04f);
            else
                drawText(noErrorsText, 0.02f, 0.6f, 0.025f, 0.04f);
        }
    }
    if (fontTexture != -1 && !notice.empty() && time < noticeUntil) {
        setOverlayState(*renderer, fontTexture);
        drawText(notice.c_str(), 0.02f, 0.1f, 0.025f, 0.04f);
    }
    // The frame is complete now, before the menu is drawn over it.
    if (screenshotRequested) {
        screenshotRequested = false;
        if (writeScreenshot(nullptr)) {
            showNotice("Saved " + screenshotWritten);
            printToConsole(notice.c_str());
        } else {
            showNotice(platform::takeLastError());
            reportProblem(notice);
        }
    }
}

// Keyboard and mouse in the main window: keys through onKey, Escape, the
// console key, Alt+Enter once per press, mouse look after a left click. The
// movement the held keys make is FrameworkApp's (FreeFlight.cpp).
#include "app/FrameworkApp.h"
#include "app/MainFrame.h"
#include "platform/Keys.h"

void MainFrame::onKeyDown(unsigned key, unsigned)
{
    app->onKey(key, true);
    if (key == platform::KEY_ESCAPE) {
        if (fullscreen || !mouseCaptured) {
            platform::postMessage(this, platform::MSG_CLOSE);
        } else {
            captureMouse(false);
            mouseCaptured = false;
        }
    } else if (static_cast<int>(key) == app->consoleKey) {
        toggleConsole();
    }
}

bool MainFrame::keyOpensTextControl(unsigned key) const
{
    return static_cast<int>(key) == app->consoleKey && !consoleVisible && !fullscreen &&
           consoleInput.created;
}

void MainFrame::onKeyUp(unsigned key, unsigned)
{
    app->onKey(key, false);
}

void MainFrame::onSysKeyDown(unsigned key, unsigned flags)
{
    // Only the first press of Alt+Enter: auto-repeats carry the
    // previous-state bit. Every other system key is consumed.
    if (key != platform::KEY_RETURN || !(flags & platform::KEYDATA_ALT_DOWN) ||
        (flags & platform::KEYDATA_PREVIOUSLY_DOWN))
        return;
    if (fullscreen) {
        displayModes->restoreMode();
        app->restartMode = RestartWindowed;
    } else {
        app->restartMode = RestartFullscreen;
    }
    platform::postMessage(this, platform::MSG_CLOSE);
}

void MainFrame::onLButtonDown(int, int)
{
    if (mouseCaptured)
        return;
    mouseCaptured = true;
    captureMouse(true);
}

void MainFrame::onMouseMove(const platform::Message &message)
{
    if (!mouseCaptured)
        return;
    // The layer holds the captured cursor and reports relative motion, which
    // stands for the cursor's offset from (centreX, centreY).
    const int offsetX = -message.dx;
    const int offsetY = -message.dy;
    const float k = mouseSpeed * 0.0005f;
    const float s = invertMouse ? 1.0f : -1.0f;
    app->rotateView(s * offsetY * k, offsetX * k, 0.0f);
    // Re-centring the cursor every second move is the layer's job with
    // relative motion; the toggle keeps its rhythm.
    recentreToggle = !recentreToggle;
}

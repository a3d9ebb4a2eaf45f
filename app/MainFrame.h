// MainFrame: the program's one top-level window, windowed (with the menu bar)
// or fullscreen. Construction reads the display settings, builds the display
// modes and switches to fullscreen; creation builds the menu, asks the
// application for the graphics context and the scene; the close handler
// releases them and saves the window settings. The menu commands change and
// store the preferences, or ask the application's loop for a new window.
// Keyboard and mouse handling is in MainFrameInput.cpp, the console in
// MainFrameConsole.cpp.
#pragma once

#include "app/DisplayModes.h"
#include "core/String.h"
#include "platform/ConsoleView.h"
#include "platform/FrameWindow.h"

#include <string>
#include <vector>

class FrameworkApp;
class SettingsStore;

// Menu command ids.
enum {
    ID_EXIT = 100,
    ID_RESTART_GRAPHICS = 101,
    ID_TOGGLE_CONSOLE = 102,
    ID_FULLSCREEN = 200,
    ID_FIRST_MODE = 201, // 201..299: display mode number id - 201
    ID_LAST_MODE = 299,
    ID_CONFIGURE_CONTROLS = 300,
    ID_INVERT_MOUSE = 301,
    ID_VSYNC = 302,
    ID_ANISOTROPIC = 303,
    ID_SHOW_DEBUG_INFO = 304,
    ID_FSAA_DISABLED = 305,
    ID_FSAA_2X = 306,
    ID_FSAA_4X = 307,
    ID_FSAA_6X = 308,
    ID_ANISOTROPY_AUTOMATIC = 309,
    ID_ANISOTROPY_2X = 310, // 310..313: 2x, 4x, 8x, 16x
    ID_ANISOTROPY_16X = 313,
    ID_ABOUT = 400,
};

// Control ids of the console's two text controls.
enum {
    ID_CONSOLE_INPUT = 1000,
    ID_CONSOLE_OUTPUT = 1001,
};

// One of the console's text controls: where it sits in the client area
// (pixels, y growing downwards) and whether it is shown. The console draws
// them with ImGui.
struct ConsoleControl {
    int id = 0;
    bool created = false;
    bool visible = false;
    bool wantsFocus = false; // give it the keyboard when it is next drawn
    int x = 0, y = 0, width = 0, height = 0;
};

class MainFrame : public platform::FrameWindow {
public:
    MainFrame(FrameworkApp *application, int restartMode);
    ~MainFrame() override;

    bool onCreate() override;
    void onDisplayModeFailed() override;
    void onSize(int width, int height) override;
    void onWindowPosChanged(const platform::Message &message) override;
    void onClose() override;
    void onCommand(int id) override;
    void onKeyDown(unsigned key, unsigned flags) override;
    void onKeyUp(unsigned key, unsigned flags) override;
    void onSysKeyDown(unsigned key, unsigned flags) override;
    void onLButtonDown(int x, int y) override;
    void onMouseMove(const platform::Message &message) override;
    bool keyOpensTextControl(unsigned key) const override;

    // An 800 x 600 rectangle centred on a screen of this size, clipped to it.
    static platform::Rect defaultWindowRect(int screenWidth, int screenHeight);
    // The level of an "Anisotropy level" item: 0 for the automatic one, 2, 4,
    // 8 or 16 for the others.
    static int anisotropyLevelOf(int id);
    // The stored windowed rectangle, or fallback (with one warning on
    // standard error) when the stored one cannot be shown.
    static platform::Rect storedWindowRect(const SettingsStore &key,
                                           const platform::Rect &fallback);

    // Command 102; also the console key and the console's "exit" command.
    void toggleConsole();

    // The console (MainFrameConsole.cpp): key notifications of its two
    // controls (the result is always 0: the control processes the key too),
    // the interpreter, and one line run as if typed, with the text it adds
    // to the history.
    void onNotify(const platform::Message &message) override;
    int onConsoleKey(const platform::Message &message);
    void executeConsoleLine(const char *line, String &history, String &result);
    void executeInputLine();
    void runConsoleLine(const char *line, String &added);
    // Lines the program prints to the console while runConsoleLine runs a
    // line (a map's missing textures): they follow that line's answer.
    bool runningConsoleLine = false;
    std::string printedDuringLine;
    // --exec: each line as if typed, its echo and result on standard output.
    void executeCommandLineLines(const std::vector<std::string> &lines);
    void drawConsole();

    // Everything ImGui draws in a frame: the menu bar, the About box, the
    // console controls, the controls dialog. Called by the frame after the
    // overlays and before swapBuffers.
    void drawControls();

    FrameworkApp *app;
    DisplayModeList *displayModes;
    int currentModeItem;
    ConsoleControl consoleInput;
    ConsoleControl consoleOutput;
    platform::ConsoleView consoleView; // the two controls' texts and drawing
    platform::Rect windowRect;
    int modeWidth, modeHeight, modeBits, modeRefreshRate;
    int centreX, centreY;
    bool fullscreen;
    bool mouseCaptured;
    int mouseSpeed;
    int fsaaLevel;
    bool colorMipMaps, invertMouse, vSync, anisotropic, showDebugInfo;
    // The AnisotropyLevel setting: 0 for the renderer's default, else 2..16.
    int anisotropyLevel;
    bool graphicsReady;

    static bool consoleVisible;
    static bool recentreToggle;

private:
    void reportDisplayModeFailure();
    void buildMenu();
    void createConsoleControls();
    void placeConsoleControls(int clientWidth, int clientHeight);
    void chooseResolution(int id);
    void togglePreference(int id);
    void chooseMultisampleLevel(int id);
    void offerAnisotropyLevels(int largest);
    void chooseAnisotropyLevel(int id);
    void requestRestart(int mode);
    void captureMouse(bool on);

    void openControlsDialog();
    void drawControlsDialog();
};

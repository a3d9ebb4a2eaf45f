// ControlsDialog: the "Controls" dialog (template 101) that rebinds the
// framework's eleven keys and sets the main window's mouse speed. It is drawn
// by the main window in every frame while open; the frames go on behind it.
// OK writes the bindings and the speed, Cancel writes nothing.
#pragma once

#include "platform/DialogWindow.h"

class FrameworkApp;

// Control ids of template 101.
enum {
    IDD_CONTROLS = 101,
    IDC_LEFT = 1004,
    IDC_RIGHT = 1005,
    IDC_FORWARDS = 1006,
    IDC_BACKWARDS = 1007,
    IDC_UP = 1008,
    IDC_DOWN = 1009,
    IDC_RESET = 1010,
    IDC_SCREENSHOT = 1011,
    IDC_SHOWFPS = 1012,
    IDC_CONSOLE = 1013,
    IDC_DEMOTOGGLE = 1014,
    IDC_MOUSESPEED = 1015,
};

// The template, as data.
extern const platform::DialogTemplate controlsDialogTemplate;

class ControlsDialog {
public:
    // The application is not owned; the main window is reached through it
    // whenever the mouse speed is read or written.
    explicit ControlsDialog(FrameworkApp *application);

    // Fills the eleven lists with KeyNameTable's rows and selects in each the
    // row of its binding's code (none when the table lacks the code); sets
    // the trackbar to 1..10 at the main window's mouse speed.
    bool onInitDialog();
    // Copies each list's selection into its binding (a list without one
    // keeps its binding's code) and the trackbar into the main window's
    // mouseSpeed (kept as stored when no main window exists), and ends.
    void onOK();
    // Ends; nothing changes.
    void onCancel();

    // Draws the dialog in the current GUI frame and acts on OK or Cancel.
    // False once the dialog has ended.
    bool draw();
    void bringToFront() { window.bringToFront(); }
    bool isOpen() const { return open; }

    // The controls, as the user would set them.
    platform::DialogWindow &controls() { return window; }

private:
    FrameworkApp *app;
    platform::DialogWindow window;
    bool open;
};

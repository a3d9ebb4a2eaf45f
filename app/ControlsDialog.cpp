// ControlsDialog: template 101 as data, the initialisation of its lists and
// trackbar from the current bindings, and OK and Cancel.
#include "app/ControlsDialog.h"

#include "app/FrameworkApp.h"
#include "app/KeyNames.h"
#include "app/MainFrame.h"

namespace {

using platform::DialogControl;

// Lays out the key-binding dialog as a table and moves values between its controls and the
// application. The constructor only sets up the window; onInitDialog then fills the lists and
// selects the current keys. draw, called once a frame, passes the window's answer to onOK or
// onCancel, and both end the dialog by clearing open. Filling and saving both loop over
// listBindings, and both count on a list's row number being the index into KeyNameTable. Edits
// stay in the controls until onOK copies them out.
const DialogControl controlsDialogControls[] = {
    {platform::DIALOG_OK, platform::DIALOG_DEFAULT_BUTTON, "OK", 172, 7, 50, 14},
    {platform::DIALOG_CANCEL, platform::DIALOG_BUTTON, "Cancel", 172, 24, 50, 14},
    {platform::DIALOG_STATIC, platform::DIALOG_GROUP_BOX, "Basic controls", 7, 7, 142, 103},
    {platform::DIALOG_STATIC, platform::DIALOG_LABEL, "Forwards", 52, 23, 30, 8},
    {IDC_FORWARDS, platform::DIALOG_DROPDOWN_LIST, nullptr, 52, 33, 52, 128},
    {platform::DIALOG_STATIC, platform::DIALOG_LABEL, "Left", 13, 49, 13, 8},
    {IDC_LEFT, platform::DIALOG_DROPDOWN_LIST, nullptr, 13, 60, 52, 131},
    {platform::DIALOG_STATIC, platform::DIALOG_LABEL, "Right", 92, 49, 18, 8},
    {IDC_RIGHT, platform::DIALOG_DROPDOWN_LIST, nullptr, 91, 60, 52, 131},
    {platform::DIALOG_STATIC, platform::DIALOG_LABEL, "Backwards", 52, 79, 36, 8},
    {IDC_BACKWARDS, platform::DIALOG_DROPDOWN_LIST, nullptr, 52, 89, 52, 161},
    {platform::DIALOG_STATIC, platform::DIALOG_GROUP_BOX, "Extended controls", 153, 41, 69, 68},
    {platform::DIALOG_STATIC, platform::DIALOG_LABEL, "Up", 160, 49, 10, 8},
    {IDC_UP, platform::DIALOG_DROPDOWN_LIST, nullptr, 160, 60, 52, 131},
    {platform::DIALOG_STATIC, platform::DIALOG_LABEL, "Down", 160, 79, 20, 8},
    {IDC_DOWN, platform::DIALOG_DROPDOWN_LIST, nullptr, 160, 89, 52, 131},
    {platform::DIALOG_STATIC, platform::DIALOG_GROUP_BOX, "Miscellaneous", 7, 113, 215, 64},
    {platform::DIALOG_STATIC, platform::DIALOG_LABEL, "Reset", 13, 122, 20, 8},
    {IDC_RESET, platform::DIALOG_DROPDOWN_LIST, nullptr, 13, 132, 52, 131},
    {platform::DIALOG_STATIC, platform::DIALOG_LABEL, "Toggle demo/free flight", 75, 121, 74, 8},
    {IDC_DEMOTOGGLE, platform::DIALOG_DROPDOWN_LIST, nullptr, 74, 132, 52, 131},
    {platform::DIALOG_STATIC, platform::DIALOG_LABEL, "Console", 13, 146, 26, 8},
    {IDC_CONSOLE, platform::DIALOG_DROPDOWN_LIST, nullptr, 13, 157, 52, 131},
    {platform::DIALOG_STATIC, platform::DIALOG_LABEL, "Screenshot", 74, 146, 37, 8},
    {IDC_SCREENSHOT, platform::DIALOG_DROPDOWN_LIST, nullptr, 74, 156, 52, 131},
    {platform::DIALOG_STATIC, platform::DIALOG_LABEL, "Framerate counter", 135, 146, 58, 8},
    {IDC_SHOWFPS, platform::DIALOG_DROPDOWN_LIST, nullptr, 135, 156, 52, 131},
    {platform::DIALOG_STATIC, platform::DIALOG_GROUP_BOX, "Mouse speed", 7, 181, 215, 42},
    {IDC_MOUSESPEED, platform::DIALOG_TRACKBAR, "Slider1", 13, 195, 201, 22},
};

// Which list edits which binding, in the order OK writes them.
struct ListBinding {
    int list;
    // A pointer to member names a field without naming an object, so the table can be constant and
    // is applied to whichever application the dialog was given, as app->*binding.
    int FrameworkApp::*binding;
};

// One entry for each drop-down list in the template. A list added there without an entry here
// would stay empty and its choice would not be saved.
const ListBinding listBindings[] = {
    {IDC_LEFT, &FrameworkApp::leftKey},
    {IDC_RIGHT, &FrameworkApp::rightKey},
    {IDC_UP, &FrameworkApp::upKey},
    {IDC_DOWN, &FrameworkApp::downKey},
    {IDC_FORWARDS, &FrameworkApp::forwardsKey},
    {IDC_BACKWARDS, &FrameworkApp::backwardsKey},
    {IDC_RESET, &FrameworkApp::resetKey},
    {IDC_SCREENSHOT, &FrameworkApp::screenshotKey},
    {IDC_SHOWFPS, &FrameworkApp::showFpsKey},
    {IDC_CONSOLE, &FrameworkApp::consoleKey},
    {IDC_DEMOTOGGLE, &FrameworkApp::demoToggleKey},
};

// The main window's default, for a dialog opened while there is none.
const int defaultMouseSpeed = 5;

} // namespace

// The count is computed from the array, so adding or removing a control cannot leave it stale. The
// header's extern declaration is what makes this const object visible to other sources.
const platform::DialogTemplate controlsDialogTemplate = {
    "Controls", 229, 230, controlsDialogControls,
    sizeof controlsDialogControls / sizeof controlsDialogControls[0]};

// Keeps the pointer without reading through it; the bindings are first read in onInitDialog.
ControlsDialog::ControlsDialog(FrameworkApp *application)
    : app(application), window(controlsDialogTemplate), open(true)
{
}

bool ControlsDialog::onInitDialog()
{
    // The outer loop runs over the keys, so every list receives its rows in table order. onOK
    // turns a row straight back into a table index and would store wrong keys if a list were
    // filled in another order.
    for (int row = 0; row < KEY_NAME_COUNT; ++row) {
        const KeyName &key = KeyNameTable[row];
        for (const ListBinding &entry : listBindings) {
            // The row's value is its code: an open list takes the key pressed.
            window.setItemData(entry.list, window.addString(entry.list, key.name), key.code);
            // The row was added just above, so it can be selected at once. Were two rows to share
            // a code, the later one would be selected last.
            if (app->*entry.binding == key.code)
                window.setCurSel(entry.list, row);
        }
    }

    // The range is set before the position, so 1 to 10 is already in force when the speed arrives.
    window.setRange(IDC_MOUSESPEED, 1, 10);
    const MainFrame *frame = app->mainFrame();
    window.setPos(IDC_MOUSESPEED, frame ? frame->mouseSpeed : defaultMouseSpeed);
    return true;
}

// Each binding is written independently of the others, so two actions may end up on the same key.
void ControlsDialog::onOK()
{
    for (const ListBinding &entry : listBindings) {
        // For example, row 3 in the IDC_LEFT list stores KeyNameTable[3].code in leftKey.
        const int row = window.getCurSel(entry.list);
        // No selection names no row: the binding keeps a code the table lacks.
        if (row >= 0 && row < KEY_NAME_COUNT)
            app->*entry.binding = KeyNameTable[row].code;
    }
    // While the main window is being made anew there is none to take the
    // speed; the new one reads the stored value.
    if (MainFrame *frame = app->mainFrame())
        frame->mouseSpeed = window.getPos(IDC_MOUSESPEED);
    open = false;
}

// The edits exist only in the controls, so there is nothing to undo.
void ControlsDialog::onCancel()
{
    open = false;
}

bool ControlsDialog::draw()
{
    // Keeps an ended dialog from being drawn again and from acting on a second answer.
    if (!open)
        return false;
    switch (window.draw()) {
    case platform::DIALOG_OK: onOK(); break;
    case platform::DIALOG_CANCEL: onCancel(); break;
    default: break;
    }
    // Read after the handlers, so the caller learns of OK or Cancel in the same frame.
    return open;
}

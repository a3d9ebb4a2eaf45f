// A dialog described by a template, as the system's dialog resources
// describe theirs: a caption, a size and controls placed in dialog units.
// The window keeps the controls' contents (list rows, selections, slider
// range and position) itself, so a program fills and reads them without any
// drawing; draw() shows it as an ImGui window in the current GUI frame.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace platform {

enum DialogControlKind {
    DIALOG_DEFAULT_BUTTON, // pressed by Enter as well
    DIALOG_BUTTON,
    DIALOG_GROUP_BOX, // a frame with its text in the top edge
    DIALOG_LABEL,
    DIALOG_DROPDOWN_LIST, // unsorted; the height includes the open list
    DIALOG_TRACKBAR,      // horizontal, ticks on top
};

// The ids the system gives the OK and Cancel buttons. Closing the dialog by
// its title bar or by Escape reports DIALOG_CANCEL.
enum { DIALOG_OK = 1, DIALOG_CANCEL = 2, DIALOG_STATIC = -1 };

// One control of a DialogTemplate: its id, kind, text and place.
struct DialogControl {
    int id; // DIALOG_STATIC for group boxes and labels
    DialogControlKind kind;
    const char *text;
    int x, y, width, height; // dialog units, from the client area's corner
};

// A dialog's caption, client size and controls, as a resource describes it.
struct DialogTemplate {
    const char *caption;
    int width, height; // client area, dialog units
    const DialogControl *controls;
    size_t controlCount;
};

// Dialog units to pixels: a horizontal unit is a quarter of the font's
// average character width, a vertical one an eighth of its height, rounded
// to the nearest pixel.
struct DialogBaseUnits {
    int charWidth = 0;
    int charHeight = 0;
    int x(int units) const { return (units * charWidth + 2) / 4; }
    int y(int units) const { return (units * charHeight + 4) / 8; }
};

// The base units of a font from the summed width of the 52 letters
// "A".."Z", "a".."z" and the font's line height.
DialogBaseUnits dialogBaseUnits(float letterWidths, float fontHeight);

// A dialog made from a DialogTemplate, keeping its controls' contents.
class DialogWindow {
public:
    explicit DialogWindow(const DialogTemplate &dialogTemplate);

    const DialogTemplate &dialogTemplate() const { return layout; }
    // True when the template holds a control with this id.
    bool hasControl(int id) const;

    // Drop-down lists. addString appends a row and returns its index, -1
    // when id names no list. setCurSel with -1 clears the selection; an index
    // outside the rows clears it too and returns false. getCurSel is -1 when
    // nothing is selected.
    int addString(int id, const char *text);
    bool setCurSel(int id, int index);
    int getCurSel(int id) const;
    int getCount(int id) const;
    const char *getString(int id, int index) const; // null outside the rows
    // A value kept with a row (0 until set). While a list is open, a key
    // pressed into the dialog selects the row whose value is the key's
    // system code and closes the list, so a key is chosen by pressing it.
    bool setItemData(int id, int index, int value);
    int getItemData(int id, int index) const;
    // The next draw() opens list id, as a click on it does.
    void openList(int id);

    // Trackbars: the range is 0..100 until set; the position is kept inside it.
    void setRange(int id, int minimum, int maximum);
    void setPos(int id, int position);
    int getPos(int id) const;
    int getRangeMin(int id) const;
    int getRangeMax(int id) const;

    // Draws the dialog in the current ImGui frame (between FrameWindow's
    // beginGui and renderGui) and returns the id of the push button pressed
    // in it, DIALOG_CANCEL when it was closed, 0 when nothing ended it.
    // While the dialog has the focus, ImGui reports that it wants the keyboard.
    int draw();
    // The next draw() puts the dialog in front of the other windows and gives
    // it the focus.
    void bringToFront() { raise = true; }

private:
    struct ControlState {
        std::vector<std::string> rows;
        std::vector<int> data; // one per row
        int selection = -1;
        bool opening = false;
        int rangeMin = 0, rangeMax = 100, position = 0;
    };
    ControlState *state(int id, DialogControlKind kind);
    const ControlState *state(int id, DialogControlKind kind) const;

    DialogTemplate layout;
    std::vector<ControlState> states; // one per control of the template
    bool raise;
    bool hadFocus; // the dialog (or a list it opened) had the focus last frame
};

} // namespace platform

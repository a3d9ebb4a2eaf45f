// The console's two text controls as ImGui widgets: a one-line input and a
// read-only multi-line history with a vertical scroll bar, each at a
// rectangle of the client area. The view keeps both texts and the history's
// scroll position itself, so the program reads and writes them whether or not
// they are drawn; draw() shows them in the window's current GUI frame.
// While a control has the keyboard, FrameWindow::keyboardControl holds its
// id, and the window delivers its key events as MSG_NOTIFY messages. Up and
// Down in the input line recall the lines handed to rememberInput.
#pragma once

#include <string>
#include <vector>

struct ImGuiInputTextCallbackData;

namespace platform {

class FrameWindow;

// Where a text control sits (client coordinates, y growing downwards) and
// whether it is shown.
struct TextControlPlace {
    int id = 0;
    bool visible = false;
    int x = 0, y = 0, width = 0, height = 0;
};

// The console's input line and history, kept and drawn as described above.
class ConsoleView {
public:
    ConsoleView();

    const std::string &inputText() const { return input; }
    void setInputText(const char *text);
    // A line run from the input line, for recall; the same line twice in a
    // row is kept once. Recall starts again after the newest line.
    void rememberInput(const std::string &line);
    const std::string &outputText() const { return output; }
    void setOutputText(const char *text);

    // The history's lines (one more than its line breaks), the index of the
    // first line in view, and scrolling by whole lines (positive: towards
    // the end), clamped to the text.
    int lineCount() const { return lines; }
    int firstVisibleLine() const { return firstLine; }
    void lineScroll(int count);

    // Draws the visible controls in window's current ImGui frame (between
    // beginGui and renderGui) and updates window.keyboardControl. With
    // focusInput set, the input line takes the keyboard and focusInput is
    // cleared once it has.
    void draw(FrameWindow &window, const TextControlPlace &inputPlace,
              const TextControlPlace &outputPlace, bool &focusInput);

private:
    static int inputCallback(ImGuiInputTextCallbackData *data);

    std::string input;
    std::vector<std::string> recall; // earlier input lines, oldest first
    size_t recallPosition;           // recall.size(): the line being typed
    std::string output;
    std::string shownOutput; // output with every line break as "\n"
    bool replaceInput;       // input was set while the widget may hold an edit of its own
    int lines;
    int firstLine;
    bool scrollPending; // firstLine was changed by the program, not yet by the widget
};

} // namespace platform

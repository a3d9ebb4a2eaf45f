// The main window's console: key notifications from its two text controls,
// execution of the input line with the echo into the history, the
// interpreter's link to the window and the application, the drawing of the
// controls, and the command line's --exec lines.
#include "app/FrameworkApp.h"
#include "app/MainFrame.h"
#include "console/Console.h"
#include "platform/Keys.h"

#include <algorithm>
#include <cstdio>

namespace {

// Keys the input line needs for typing and editing, and the history's
// scroll keys. A console key that is one of them (bound to a letter, say)
// is left to the line while the console has the keyboard; any other closes
// the console from there too.
bool editsTheConsole(unsigned key)
{
    using namespace platform;
    const bool types = key == KEY_SPACE || (key >= KEY_0 && key < KEY_0 + 10) ||
                       (key >= KEY_A && key < KEY_A + 26) ||
                       (key >= KEY_NUMPAD0 && key <= KEY_DIVIDE) || (key >= 186 && key <= 192) ||
                       (key >= 219 && key <= 222); // punctuation
    const bool edits = key == KEY_BACK || key == KEY_RETURN || key == KEY_INSERT ||
                       key == KEY_DELETE || (key >= KEY_PRIOR && key <= KEY_DOWN);
    return types || edits;
}

// What "exit", "quit" and the application's commands do from this window.
class MainFrameConsoleHost : public ConsoleHost {
public:
    explicit MainFrameConsoleHost(MainFrame &frame) : frame(frame) {}
    // "exit" closes the console: from the command line's --exec, with the
    // console hidden, it leaves it hidden.
    void toggleConsole() override
    {
        if (MainFrame::consoleVisible)
            frame.toggleConsole();
    }
    void closeMainWindow() override { platform::postMessage(&frame, platform::MSG_CLOSE); }
    bool processCommand(const char *line, String &result) override
    {
        return frame.app->processCommand(line, result);
    }

private:
    MainFrame &frame;
};

platform::TextControlPlace placeOf(const ConsoleControl &control)
{
    platform::TextControlPlace place;
    place.id = control.id;
    place.visible = control.created && control.visible;
    place.x = control.x;
    place.y = control.y;
    place.width = control.width;
    place.height = control.height;
    return place;
}

// Standard output takes the history's line breaks as "\n".
void printHistoryText(const String &text)
{
    for (unsigned i = 0; i < text.length; ++i) {
        const char c = text.data[i];
        if (c == '\r') {
            if (i + 1 < text.length && text.data[i + 1] == '\n')
                ++i;
            putchar('\n');
        } else {
            putchar(c);
        }
    }
}

} // namespace

void MainFrame::onNotify(const platform::Message &message)
{
    if (message.id == ID_CONSOLE_INPUT || message.id == ID_CONSOLE_OUTPUT)
        onConsoleKey(message);
}

int MainFrame::onConsoleKey(const platform::Message &message)
{
    if (message.keyMessage == platform::MSG_KEYDOWN) {
        const unsigned key = message.key;
        // Tab completes a name in the input line first; with nothing to
        // complete it is the console key it may be.
        std::string line = consoleView.inputText();
        if (key == platform::KEY_TAB && message.id == ID_CONSOLE_INPUT &&
            completeConsoleLine(line)) {
            consoleView.setInputText(line.c_str());
        } else if (key == platform::KEY_ESCAPE ||
                   (static_cast<int>(key) == app->consoleKey && !editsTheConsole(key))) {
            toggleConsole();
        } else if (message.id == ID_CONSOLE_INPUT && key == platform::KEY_RETURN) {
            executeInputLine();
        } else if (key == platform::KEY_PRIOR) {
            consoleView.lineScroll(-CONSOLE_VISIBLE_LINES);
        } else if (key == platform::KEY_NEXT) {
            // No further than the last page: the view ends with the last line.
            const int toLastPage =
                consoleScrollAmount(consoleView.firstVisibleLine(), consoleView.lineCount());
            consoleView.lineScroll(std::min<int>(CONSOLE_VISIBLE_LINES, std::max(0, toLastPage)));
        }
    }
    // The control goes on to process the key itself.
    return 0;
}

void MainFrame::executeInputLine()
{
    const std::string line = consoleView.inputText();
    if (blankConsoleLine(line.c_str()))
        return;
    consoleView.setInputText("");
    consoleView.rememberInput(line);
    String added;
    runConsoleLine(line.c_str(), added);
}

void MainFrame::runConsoleLine(const char *line, String &added)
{
    String history;
    history.assign(consoleView.outputText().c_str());
    String result;
    runningConsoleLine = true;
    printedDuringLine.clear();
    executeConsoleLine(line, history, result);
    runningConsoleLine = false;
    // After clear the history stays empty: clear answers nothing.
    if (!consoleLineClears(line)) {
        appendConsoleEcho(history, line, result, added);
        added.append(printedDuringLine.c_str());
        history.append(printedDuringLine.c_str());
    }
    printedDuringLine.clear();
    consoleView.setOutputText(history.data);
    consoleView.lineScroll(
        consoleScrollAmount(consoleView.firstVisibleLine(), consoleView.lineCount()));
}

void MainFrame::executeConsoleLine(const char *line, String &history, String &result)
{
    MainFrameConsoleHost host(*this);
    ::executeConsoleLine(line, history, result, host);
}

void MainFrame::executeCommandLineLines(const std::vector<std::string> &lines)
{
    for (const std::string &line : lines) {
        // As typed: a blank line does nothing.
        if (blankConsoleLine(line.c_str()))
            continue;
        String added;
        runConsoleLine(line.c_str(), added);
        printHistoryText(added);
        fflush(stdout);
    }
    if (!lines.empty()) {
        putchar('\n');
        fflush(stdout);
    }
}

void MainFrame::drawConsole()
{
    consoleView.draw(*this, placeOf(consoleInput), placeOf(consoleOutput), consoleInput.wantsFocus);
}

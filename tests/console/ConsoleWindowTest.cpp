// The console in a real window, fed with SDL events as a keyboard sends them:
// typed lines reach the interpreter whole and echo into the history, Escape
// hides, keys typed there do not fly the camera, the history scrolls to its
// last 15 lines, and consoleVisible outlives a re-created window.
#include "tests/support/SdlEvents.h"
#include "tests/support/ShellTestSupport.h"

#include "console/Console.h"

#include <SDL.h>

#include <cctype>

// The console's cases start in a window whatever FullScreen holds.
class ConsoleApp : public ShellApp {
public:
    ConsoleApp() { options.fullscreen = 0; }
};

using ConsoleAppTest = ShellTest;

namespace {

void tapKey(MainFrame *window, SDL_Keycode key)
{
    pushKey(window, true, key);
    pushKey(window, false, key);
}

// Each character as a keyboard types it: key down, the text, key up; all of
// it before the next frame, as a fast typist or a slow frame gives it.
void type(MainFrame *window, const std::string &text)
{
    for (char c : text) {
        const SDL_Keycode key = std::isalpha(static_cast<unsigned char>(c))
                                    ? SDL_Keycode(std::tolower(static_cast<unsigned char>(c)))
                                    : SDL_Keycode(c);
        pushKey(window, true, key);
        SDL_Event event;
        SDL_zero(event);
        event.type = SDL_TEXTINPUT;
        event.text.windowID = windowId(window);
        event.text.text[0] = c;
        SDL_PushEvent(&event);
        pushKey(window, false, key);
    }
}

std::string trimmedHelp()
{
    std::string help = consoleHelpText;
    while (!help.empty() && (help.back() == '\r' || help.back() == '\n'))
        help.pop_back();
    return help;
}

} // namespace

TEST_F(ConsoleAppTest, TypedLinesRunWholeAndEchoIntoTheHistory)
{
    ConsoleApp app;
    const std::string helpEcho = "\r\n> help\r\n" + trimmedHelp();
    const std::string secondEcho = "\r\n> SETPOS 1 2 3\r\nCommand OK"
                                   "\r\n> pos\r\n(1.000000, 2.000000, 3.000000)";
    int step = 0;
    bool focusKeptAfterEnter = false;
    std::string input = "unset";
    app.script = [&](long) {
        MainFrame *window = app.mainFrame();
        const std::string &history = window->consoleView.outputText();
        switch (step) {
        case 0:
            tapKey(window, SDLK_TAB); // the console key
            ++step;
            break;
        case 1: // the shown console takes the keyboard
            if (window->keyboardControl == ID_CONSOLE_INPUT) {
                type(window, "help");
                tapKey(window, SDLK_RETURN);
                ++step;
            }
            break;
        case 2:
            if (!history.empty()) {
                EXPECT_EQ(history, helpEcho);
                focusKeptAfterEnter = window->keyboardControl == ID_CONSOLE_INPUT;
                type(window, "SETPOS 1 2 3");
                tapKey(window, SDLK_RETURN);
                type(window, "pos");
                tapKey(window, SDLK_RETURN);
                ++step;
            }
            break;
        case 3:
            if (history.size() > helpEcho.size() + secondEcho.size() / 2 &&
                history.find("(1.0") != std::string::npos) {
                EXPECT_EQ(history, helpEcho + secondEcho);
                input = window->consoleView.inputText();
                ++step;
                platform::postMessage(window, platform::MSG_CLOSE);
            }
            break;
        default: break;
        }
    };
    app.run(300);

    EXPECT_EQ(step, 4) << "the typed lines did not all arrive";
    EXPECT_TRUE(focusKeptAfterEnter) << "Enter leaves the keyboard in the input line";
    EXPECT_EQ(input, "");
    EXPECT_TRUE(MainFrame::consoleVisible);
}

// A key of the history control as the window delivers it while that control
// has the keyboard. (Clicking it needs the pointer, which tests running side
// by side on one X display share.)
void postHistoryKey(MainFrame *window, unsigned key)
{
    platform::Message message;
    message.type = platform::MSG_NOTIFY;
    message.window = window->serial();
    message.id = ID_CONSOLE_OUTPUT;
    message.keyMessage = platform::MSG_KEYDOWN;
    message.key = key;
    platform::postMessage(message);
}

TEST_F(ConsoleAppTest, EscapeInEitherControlHidesTheConsoleAndEnterInTheHistoryRunsNothing)
{
    ConsoleApp app;
    int step = 0;
    long waitUntil = 0;
    std::string textKeptOnEscape = "unset", historyAfterEnter = "unset";
    app.script = [&](long frame) {
        MainFrame *window = app.mainFrame();
        switch (step) {
        case 0:
            window->onCommand(ID_TOGGLE_CONSOLE);
            ++step;
            break;
        case 1:
            if (window->keyboardControl == ID_CONSOLE_INPUT) {
                type(window, "half typed");
                tapKey(window, SDLK_ESCAPE);
                ++step;
            }
            break;
        case 2:
            if (!MainFrame::consoleVisible) {
                EXPECT_FALSE(window->consoleInput.visible);
                textKeptOnEscape = window->consoleView.inputText();
                window->onCommand(ID_TOGGLE_CONSOLE);
                // The input line still holds "half typed": Enter in the
                // history must not run it.
                postHistoryKey(window, 13);
                waitUntil = frame + 3;
                ++step;
            }
            break;
        case 3:
            if (frame >= waitUntil) {
                historyAfterEnter = window->consoleView.outputText();
                postHistoryKey(window, 27);
                ++step;
            }
            break;
        case 4:
            if (!MainFrame::consoleVisible) {
                EXPECT_FALSE(window->consoleOutput.visible);
                ++step;
                platform::postMessage(window, platform::MSG_CLOSE);
            }
            break;
        default: break;
        }
    };
    app.run(300);

    EXPECT_EQ(step, 5);
    EXPECT_EQ(textKeptOnEscape, "half typed") << "Escape hides; it does not revert the line";
    EXPECT_EQ(historyAfterEnter, "") << "Enter in the history executes nothing";
}

TEST_F(ConsoleAppTest, KeysTypedIntoTheConsoleDoNotFlyTheCamera)
{
    ConsoleApp app;
    bool forwardsHeldBeforeShow = false;
    unsigned char forwardsAfterRelease = 1, forwardsTyped = 1, leftTyped = 1;
    Vec3 before(0, 0, 0), after(0, 0, 0);
    app.script = [&](long frame) {
        MainFrame *window = app.mainFrame();
        switch (frame) {
        case 1: pushKey(window, true, SDLK_UP); break;
        case 2:
            forwardsHeldBeforeShow = app.keys[38] != 0;
            window->onCommand(ID_TOGGLE_CONSOLE);
            break;
        case 5:
            // Released while the console has the keyboard: the view must see it.
            pushKey(window, false, SDLK_UP);
            break;
        case 7:
            forwardsAfterRelease = app.keys[38];
            before = app.position;
            pushKey(window, true, SDLK_UP);
            pushKey(window, true, SDLK_LEFT);
            break;
        case 12:
            forwardsTyped = app.keys[38];
            leftTyped = app.keys[37];
            after = app.position;
            platform::postMessage(window, platform::MSG_CLOSE);
            break;
        default: break;
        }
    };
    app.run(30);

    EXPECT_TRUE(forwardsHeldBeforeShow);
    EXPECT_EQ(forwardsAfterRelease, 0);
    EXPECT_EQ(forwardsTyped, 0);
    EXPECT_EQ(leftTyped, 0);
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.y, before.y);
    EXPECT_EQ(after.z, before.z);
}

TEST_F(ConsoleAppTest, AfterTwentyCommandsTheHistoryShowsItsLastFifteenLines)
{
    ConsoleApp app;
    int lines = 0, first = -1;
    app.script = [&](long frame) {
        MainFrame *window = app.mainFrame();
        if (frame == 1) {
            window->onCommand(ID_TOGGLE_CONSOLE);
        } else if (frame == 3) {
            for (int i = 0; i < 20; ++i) {
                String added;
                window->runConsoleLine("pos", added);
            }
        } else if (frame == 8) {
            lines = window->consoleView.lineCount();
            // Read back from the widget's own scroll position.
            first = window->consoleView.firstVisibleLine();
            platform::postMessage(window, platform::MSG_CLOSE);
        }
    };
    app.run(30);

    EXPECT_EQ(lines, 41); // the leading line break, then two lines per command
    EXPECT_EQ(first, lines - 15);
}

TEST_F(ConsoleAppTest, ConsoleVisibleOutlivesARecreatedWindowWhoseControlsStartHidden)
{
    ConsoleApp app;
    bool hiddenButVisibleFlag = false, firstToggleHides = false, secondToggleShows = false;
    std::string historyAfterRestart = "unset";
    app.script = [&](long frame) {
        MainFrame *window = app.mainFrame();
        switch (frame) {
        case 1: {
            window->onCommand(ID_TOGGLE_CONSOLE);
            String added;
            window->runConsoleLine("pos", added);
            break;
        }
        case 3: window->onCommand(ID_RESTART_GRAPHICS); break;
        case 6:
            hiddenButVisibleFlag = MainFrame::consoleVisible && !window->consoleInput.visible &&
                                   !window->consoleOutput.visible;
            historyAfterRestart = window->consoleView.outputText();
            window->toggleConsole();
            firstToggleHides = !MainFrame::consoleVisible && !window->consoleInput.visible;
            window->toggleConsole();
            secondToggleShows = MainFrame::consoleVisible && window->consoleInput.visible;
            platform::postMessage(window, platform::MSG_CLOSE);
            break;
        default: break;
        }
    };
    app.run(30);

    EXPECT_TRUE(hiddenButVisibleFlag);
    EXPECT_EQ(historyAfterRestart, "") << "new controls, new history";
    EXPECT_TRUE(firstToggleHides);
    EXPECT_TRUE(secondToggleShows);
}

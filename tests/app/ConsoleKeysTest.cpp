// The console's keys through the real window layer: the console key closes
// it also while typing, Up and Down recall earlier lines, PageUp and
// PageDown scroll the history, and a line typed between two slow frames
// arrives whole and in order, and no key press is lost between two slow
// frames.
#include "tests/support/SdlEvents.h"
#include "tests/support/ShellTestSupport.h"

#include <string>

namespace {

// The console opened with its key and the input line given the keyboard.
std::vector<Step> openConsole(ShellApp &app, SDL_Keycode consoleKey = SDLK_TAB)
{
    return {
        [&app, consoleKey] { pushKeyPress(app.mainFrame(), consoleKey); },
        until([&app] { return app.mainFrame()->keyboardControl == ID_CONSOLE_INPUT; }),
    };
}

std::vector<Step> operator+(std::vector<Step> first, const std::vector<Step> &second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

bool historyHas(ShellApp &app, const std::string &text)
{
    return app.mainFrame()->consoleView.outputText().find(text) != std::string::npos;
}

} // namespace

// Tab closes the console from its input line too. A console key that types
// (bound to a letter) types there instead.
TEST_F(ShellTest, TheConsoleKeyClosesTheConsoleWhileTyping)
{
    struct Case {
        const char *name;
        uint32_t binding; // 0: the default, Tab
        SDL_Keycode key;
        bool closes;
    };
    const Case cases[] = {
        {"Tab", 0, SDLK_TAB, true},
        {"a letter", 'C', SDLK_c, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        remove(settingsFile.c_str());
        MainFrame::consoleVisible = false;
        if (c.binding)
            store("ConsoleKey", c.binding);
        ShellApp app;
        bool shown = c.closes;
        std::string typed;
        app.runAllSteps(openConsole(app, c.key) + std::vector<Step>{
                                                      [&] {
                                                          pushTyping(app.mainFrame(), "x");
                                                          if (c.closes)
                                                              pushKeyPress(app.mainFrame(), c.key);
                                                          else
                                                              pushTyping(app.mainFrame(), "c");
                                                      },
                                                      skipFrames(4),
                                                      [&] {
                                                          MainFrame *window = app.mainFrame();
                                                          shown = MainFrame::consoleVisible &&
                                                                  window->consoleInput.visible;
                                                          typed = window->consoleView.inputText();
                                                      },
                                                  });
        EXPECT_EQ(shown, !c.closes);
        EXPECT_EQ(typed, c.closes ? "x" : "xc");
    }
}

TEST_F(ShellTest, UpAndDownRecallTheEarlierInputLines)
{
    ShellApp app;
    std::vector<std::string> recalled;
    auto run = [&](const char *line) {
        return std::vector<Step>{
            [&app, line] {
                app.mainFrame()->consoleView.setInputText(line);
                pushKeyPress(app.mainFrame(), SDLK_RETURN);
            },
            until([&app, line] { return historyHas(app, std::string("> ") + line); }),
        };
    };
    auto press = [&](SDL_Keycode key) {
        return std::vector<Step>{
            [&app, key] { pushKeyPress(app.mainFrame(), key); },
            skipFrames(3),
            [&] { recalled.push_back(app.mainFrame()->consoleView.inputText()); },
        };
    };
    app.runAllSteps(openConsole(app) + run("pos") + run("angles") + press(SDLK_UP) +
                    press(SDLK_UP) + press(SDLK_UP) + press(SDLK_DOWN) + press(SDLK_DOWN));
    EXPECT_EQ(recalled, (std::vector<std::string>{"angles", "pos", "pos", "angles", ""}));
}

TEST_F(ShellTest, PageUpAndPageDownScrollTheHistoryByItsVisibleLines)
{
    ShellApp app;
    int lines = 0;
    std::vector<int> firstLines;
    auto press = [&](SDL_Keycode key) {
        return std::vector<Step>{
            [&app, key] { pushKeyPress(app.mainFrame(), key); },
            skipFrames(3),
            [&] { firstLines.push_back(app.mainFrame()->consoleView.firstVisibleLine()); },
        };
    };
    const std::vector<Step> fill = {
        [&] {
            for (int i = 0; i < 30; ++i) {
                String added;
                app.mainFrame()->runConsoleLine("pos", added);
            }
            lines = app.mainFrame()->consoleView.lineCount();
        },
        skipFrames(2),
        [&] { firstLines.push_back(app.mainFrame()->consoleView.firstVisibleLine()); },
    };
    app.runAllSteps(openConsole(app) + fill + press(SDLK_PAGEUP) + press(SDLK_PAGEUP) +
                    press(SDLK_PAGEDOWN) + press(SDLK_PAGEDOWN) + press(SDLK_PAGEDOWN));
    ASSERT_GT(lines, 3 * 15);
    const int last = lines - 15;
    EXPECT_EQ(firstLines, (std::vector<int>{last, last - 15, last - 30, last - 15, last, last}));
}

// At a low frame rate a whole line is typed between two frames: it must be
// taken in one go (not a key a frame), with its editing keys in order.
TEST_F(ShellTest, ALineTypedBetweenTwoFramesArrivesWholeAndInOrder)
{
    struct Case {
        const char *name;
        std::function<void(MainFrame *)> type;
        const char *echo;
        int frames; // at most, until the line has run
    };
    const Case cases[] = {
        {"letters", [](MainFrame *w) { pushTyping(w, "angles"); }, "> angles\r\n", 3},
        {"with editing keys",
         [](MainFrame *w) {
             pushTyping(w, "ab");
             pushKeyPress(w, SDLK_BACKSPACE);
             pushTyping(w, "c");
             pushKeyPress(w, SDLK_LEFT);
             pushTyping(w, "d");
         },
         "> adc\r\n", 8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MainFrame::consoleVisible = false;
        ShellApp app;
        int frames = 0;
        app.runAllSteps(openConsole(app) +
                        std::vector<Step>{
                            [&] {
                                c.type(app.mainFrame());
                                pushKeyPress(app.mainFrame(), SDLK_RETURN);
                            },
                            until([&] { return ++frames > 20 || historyHas(app, c.echo); }),
                        });
        EXPECT_LE(frames, c.frames);
        EXPECT_TRUE(frames <= 20) << "the line never ran as typed";
    }
}

// Key presses are events: at two frames a second, a line typed right after
// the console key, in the same frame and with that key still down, reaches
// the input line whole, and a
// key tapped between two frames counts (Enter resets the camera, the
// forwards key moves it for one frame).
TEST_F(ShellTest, NoKeyPressIsLostBetweenTwoSlowFrames)
{
    ShellApp app;
    app.options.fixedStep = 0.01f;
    app.beforeSwap = [] { SDL_Delay(500); };
    int resets = -1, frames = 0;
    float z = 0;
    std::string history;
    bool reset = false, moved = false;
    app.runAllSteps({
        [&] {
            app.position = Vec3(5, 5, 5);
            resets = app.resetCount;
            pushKeyPress(app.mainFrame(), SDLK_RETURN);
        },
        [&] {
            reset = app.resetCount == resets + 1 && app.position.x == 0;
            z = app.position.z;
            pushKeyPress(app.mainFrame(), SDLK_UP);
        },
        [&] {
            moved = app.position.z != z;
            pushKey(app.mainFrame(), true, SDLK_TAB);
            pushTyping(app.mainFrame(), "pos");
            pushKeyPress(app.mainFrame(), SDLK_RETURN);
        },
        [&] { pushKey(app.mainFrame(), false, SDLK_TAB); },
        until([&] {
            history = app.mainFrame()->consoleView.outputText();
            return ++frames > 6 || historyHas(app, "> pos\r\n(");
        }),
    });
    EXPECT_TRUE(reset) << "the tap of Enter between two frames was lost";
    EXPECT_TRUE(moved) << "the tap of the forwards key between two frames was lost";
    EXPECT_LE(frames, 6) << "the line typed with the console key held was lost: " << history;
}

// Enter on a blank line runs nothing and echoes nothing; clear leaves the
// history empty, with no answer in it.
TEST_F(ShellTest, ABlankLineDoesNothingAndClearAnswersNothing)
{
    ShellApp app;
    std::vector<std::string> histories;
    auto enter = [&](const char *line) {
        return std::vector<Step>{
            [&app, line] {
                app.mainFrame()->consoleView.setInputText(line);
                pushKeyPress(app.mainFrame(), SDLK_RETURN);
            },
            skipFrames(3),
            [&] { histories.push_back(app.mainFrame()->consoleView.outputText()); },
        };
    };
    app.runAllSteps(openConsole(app) + enter("pos") + enter("   ") + enter("\t") + enter("clear") +
                    enter(""));
    ASSERT_EQ(histories.size(), 5u);
    EXPECT_EQ(histories[0].compare(0, 8, "\r\n> pos\r"), 0) << histories[0];
    EXPECT_EQ(histories[1], histories[0]);
    EXPECT_EQ(histories[2], histories[0]);
    EXPECT_EQ(histories[3], "");
    EXPECT_EQ(histories[4], "");
}

// Tab completes the input line's word; with nothing to complete it is the
// console key again and closes the console.
TEST_F(ShellTest, TabCompletesTheInputLineElseClosesTheConsole)
{
    ShellApp app;
    std::string completed;
    bool shownAfterCompletion = false, shownAtEnd = true;
    app.runAllSteps(openConsole(app) + std::vector<Step>{
                                           [&] {
                                               pushTyping(app.mainFrame(), "dem");
                                               pushKeyPress(app.mainFrame(), SDLK_TAB);
                                           },
                                           skipFrames(4),
                                           [&] {
                                               completed = app.mainFrame()->consoleView.inputText();
                                               shownAfterCompletion = MainFrame::consoleVisible;
                                               pushKeyPress(app.mainFrame(), SDLK_TAB);
                                           },
                                           skipFrames(4),
                                           [&] { shownAtEnd = MainFrame::consoleVisible; },
                                       });
    EXPECT_EQ(completed, "demo");
    EXPECT_TRUE(shownAfterCompletion);
    EXPECT_FALSE(shownAtEnd);
}

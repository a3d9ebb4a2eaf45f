// The controls dialog: the key-name table, the template in pixels, filling
// the lists from the bindings, OK and Cancel, and rebinding a key in a
// running program (real windows, like the shell's tests).
#include "tests/support/SdlEvents.h"
#include "tests/support/ShellTestSupport.h"

#include "app/ControlsDialog.h"
#include "app/KeyNames.h"
#include "platform/Keys.h"

#include <SDL.h>

#include <iterator>
#include <utility>
#include <vector>

namespace {

// Checks the controls dialog from its data up to its effect on a running program. The key-name
// table, the template and a dialog without a window are called directly; the other tests hand a
// list of steps to a ShellApp, which runs them one after another as its frames go by, so a command
// or key sent in one step shows its effect in a later one. Steps copy what they see into locals of
// the test, and many of these are checked once the run has ended. The table listCases ties each
// list to its binding for the loops.
struct ListCase {
    int list;
    // A pointer to member, so that one constant table serves every test's own application:
    // app.*entry.binding reads the field in whichever app is at hand.
    int FrameworkApp::*binding;
    const char *defaultName; // the row selected for the default binding
    int defaultCode;
};

// Every list, the binding it edits and what it shows for the default bindings.
const ListCase listCases[] = {
    {IDC_LEFT, &FrameworkApp::leftKey, "Left", 37},
    {IDC_RIGHT, &FrameworkApp::rightKey, "Right", 39},
    {IDC_FORWARDS, &FrameworkApp::forwardsKey, "Up", 38},
    {IDC_BACKWARDS, &FrameworkApp::backwardsKey, "Down", 40},
    {IDC_UP, &FrameworkApp::upKey, "Ctrl", 17},
    {IDC_DOWN, &FrameworkApp::downKey, "Shift", 16},
    {IDC_RESET, &FrameworkApp::resetKey, "Enter", 13},
    {IDC_SCREENSHOT, &FrameworkApp::screenshotKey, "F9", 120},
    {IDC_SHOWFPS, &FrameworkApp::showFpsKey, "Space", 32},
    {IDC_CONSOLE, &FrameworkApp::consoleKey, "Tab", 9},
    {IDC_DEMOTOGGLE, &FrameworkApp::demoToggleKey, "F", 70},
};

// With no row selected getCurSel gives a negative row, which must not reach getString; the empty
// string then fails the comparison with a default name.
const char *selectedName(ControlsDialog &dialog, int list)
{
    const int row = dialog.controls().getCurSel(list);
    return row < 0 ? "" : dialog.controls().getString(list, row);
}

// An application with no window: the dialog's logic needs none.
class WindowlessApp : public FrameworkApp {
public:
    PixelFormatRequest selectPixelFormat() override { return PixelFormatRequest(); }
};

class ControlsDialogTest : public ShellTest {};

} // namespace

// The expected rows are built group by group, 14 + 10 + 26 + 10 + 6 + 12 + 4 = 82, and compared by
// position, because a row number is also the index of that key in the dialog's lists.
TEST(KeyNameTable, HoldsTheEightyTwoKeysInTheirShownOrder)
{
    std::vector<std::pair<int, std::string>> expected = {
        {9, "Tab"},    {16, "Shift"}, {17, "Ctrl"}, {13, "Enter"},  {8, "Backspace"},
        {32, "Space"}, {36, "Home"},  {35, "End"},  {45, "Insert"}, {46, "Delete"},
        {37, "Left"},  {39, "Right"}, {38, "Up"},   {40, "Down"},
    };
    for (int i = 0; i < 10; ++i)
        expected.push_back({48 + i, std::to_string(i)});
    for (int i = 0; i < 26; ++i)
        expected.push_back({65 + i, std::string(1, static_cast<char>('A' + i))});
    for (int i = 0; i < 10; ++i)
        expected.push_back({96 + i, "Numpad " + std::to_string(i)});
    // The keypad operators are shown "+", "-", "*", "/", not in code order.
    expected.insert(
        expected.end(),
        {{107, "+"}, {109, "-"}, {106, "*"}, {111, "/"}, {108, "Separator"}, {110, "Decimal"}});
    for (int i = 1; i <= 12; ++i)
        expected.push_back({111 + i, "F" + std::to_string(i)});
    expected.insert(expected.end(),
                    {{19, "Pause"}, {20, "Caps Lock"}, {144, "Num Lock"}, {145, "Scroll Lock"}});

    // Has to stop the test on a mismatch: the loop runs to KEY_NAME_COUNT and would index past the
    // end of a shorter expected.
    ASSERT_EQ(expected.size(), static_cast<size_t>(KEY_NAME_COUNT));
    for (int row = 0; row < KEY_NAME_COUNT; ++row) {
        SCOPED_TRACE("row " + std::to_string(row));
        ASSERT_NE(KeyNameTable[row].name, nullptr);
        EXPECT_EQ(KeyNameTable[row].code, expected[row].first);
        EXPECT_EQ(KeyNameTable[row].name, expected[row].second);
        // Looking the code up must lead back to the same row, so a code that appeared twice in the
        // table would fail at one of its two rows.
        EXPECT_EQ(findKeyName(expected[row].first), row);
    }
    EXPECT_EQ(findKeyName(platform::KEY_ESCAPE), -1);
    EXPECT_EQ(findKeyName(0), -1);
}

TEST(ControlsDialogTemplate, PlacesItsControlsInDialogUnitsOfTheFont)
{
    // A font whose 52 letters are 7 pixels wide on average, 13 pixels high.
    const platform::DialogBaseUnits units = platform::dialogBaseUnits(52 * 7.2f, 13.0f);
    // The width passed in is that of all 52 letters: 374.4 / 52 = 7.2, and the fraction is gone
    // before any conversion, since 229 units at 7.2 would give 412 pixels and not 401.
    EXPECT_EQ(units.charWidth, 7);
    EXPECT_EQ(units.charHeight, 13);
    // Dialog size 229 x 230 and the OK button at 172, 7, 50 x 14.
    EXPECT_EQ(units.x(229), 401);
    // Horizontal units are quarters of the character width, vertical ones eighths of its height:
    // 229 x 7 / 4 = 400.75 gives 401 and 230 x 13 / 8 = 373.75 gives 374.
    EXPECT_EQ(units.y(230), 374);
    EXPECT_EQ(units.x(172), 301);
    EXPECT_EQ(units.y(7), 11);
    EXPECT_EQ(units.x(50), 88);
    EXPECT_EQ(units.y(14), 23);
    // The system's own font: 6 x 13 base units round half-way pixels up.
    const platform::DialogBaseUnits system = platform::dialogBaseUnits(52 * 6.0f, 13.0f);
    EXPECT_EQ(system.x(229), 344);
    EXPECT_EQ(system.y(1), 2);

    const platform::DialogTemplate &layout = controlsDialogTemplate;
    EXPECT_STREQ(layout.caption, "Controls");
    EXPECT_EQ(layout.width, 229);
    EXPECT_EQ(layout.height, 230);
    platform::DialogWindow window(layout);
    // A new list numbers its first row 0, so this shows both that the template has the list and
    // that it starts empty.
    for (const ListCase &entry : listCases)
        EXPECT_EQ(window.addString(entry.list, "x"), 0) << entry.list;
    EXPECT_EQ(window.addString(IDC_MOUSESPEED, "x"), -1);
    EXPECT_TRUE(window.hasControl(platform::DIALOG_OK));
    EXPECT_TRUE(window.hasControl(platform::DIALOG_CANCEL));
    window.setRange(IDC_MOUSESPEED, 1, 10);
    // A position past the range is held at its upper end.
    window.setPos(IDC_MOUSESPEED, 12);
    EXPECT_EQ(window.getPos(IDC_MOUSESPEED), 10);
}

TEST(ControlsDialogLogic, WorksWithoutAMainWindow)
{
    WindowlessApp app;
    ControlsDialog dialog(&app);
    // Fills the lists and sets the mouse speed, so it comes before any selection is made or read.
    ASSERT_TRUE(dialog.onInitDialog());
    EXPECT_EQ(dialog.controls().getPos(IDC_MOUSESPEED), 5);
    EXPECT_TRUE(dialog.controls().setCurSel(IDC_RESET, findKeyName('R')));
    dialog.controls().setPos(IDC_MOUSESPEED, 2);
    dialog.onOK();
    EXPECT_FALSE(dialog.isOpen());
    EXPECT_EQ(app.resetKey, 'R');
    EXPECT_EQ(app.leftKey, 37);
}

// The dialog opened from the menu, as the first step of a script.
const Step openDialog = [] { platform::postCommand(nullptr, ID_CONFIGURE_CONTROLS); };

TEST_F(ControlsDialogTest, ShowsTheCurrentBindingsAndMouseSpeed)
{
    // Stored before the app runs, and different from the default 5, so that an 8 in the dialog can
    // only come from the settings.
    store("MouseSpeed", 8);
    ShellApp app;
    app.runAllSteps({openDialog, [&] {
                         ControlsDialog *dialog = app.controlsDialog.get();
                         // A failed ASSERT in a step returns from that lambda only, not from the
                         // test; here it keeps the loop from using a null dialog.
                         ASSERT_NE(dialog, nullptr);
                         for (const ListCase &entry : listCases) {
                             SCOPED_TRACE(entry.list);
                             EXPECT_EQ(dialog->controls().getCount(entry.list), KEY_NAME_COUNT);
                             EXPECT_STREQ(dialog->controls().getString(entry.list, 81),
                                          "Scroll Lock");
                             EXPECT_STREQ(selectedName(*dialog, entry.list), entry.defaultName);
                         }
                         EXPECT_EQ(dialog->controls().getRangeMin(IDC_MOUSESPEED), 1);
                         EXPECT_EQ(dialog->controls().getRangeMax(IDC_MOUSESPEED), 10);
                         EXPECT_EQ(dialog->controls().getPos(IDC_MOUSESPEED), 8);
                     }});
}

TEST_F(ControlsDialogTest, DefaultMouseSpeedShowsFive)
{
    ShellApp app;
    // Starts outside the range 1 to 10, so a step that never got to read the position cannot pass.
    int position = 0;
    app.runAllSteps({openDialog, [&] {
                         ASSERT_NE(app.controlsDialog, nullptr);
                         position = app.controlsDialog->controls().getPos(IDC_MOUSESPEED);
                     }});
    EXPECT_EQ(position, 5);
}

TEST_F(ControlsDialogTest, OpeningAgainKeepsTheOneDialogAndItsChoices)
{
    ShellApp app;
    ControlsDialog *first = nullptr;
    app.runAllSteps({
        openDialog,
        [&] {
            first = app.controlsDialog.get();
            ASSERT_NE(first, nullptr);
            // An unsaved choice marks this dialog: a second one, filled from the bindings, would
            // show Left again, even if it were created at the same address.
            first->controls().setCurSel(IDC_LEFT, findKeyName('A'));
            post(ID_CONFIGURE_CONTROLS);
        },
        skipFrames(1),
        [&] {
            EXPECT_EQ(app.controlsDialog.get(), first);
            ASSERT_NE(app.controlsDialog, nullptr);
            EXPECT_EQ(app.controlsDialog->controls().getCurSel(IDC_LEFT), findKeyName('A'));
        },
    });
}

TEST_F(ControlsDialogTest, OkWritesEveryBindingAndTheSpeedWhichAreSavedAtExit)
{
    ShellApp app;
    std::vector<int> chosen;
    int speedAfterOk = 0;
    bool closedAfterOk = false;
    app.runAllSteps({
        openDialog,
        [&] {
            ControlsDialog *dialog = app.controlsDialog.get();
            ASSERT_NE(dialog, nullptr);
            // A different row for every list: letters A, B, C, ...
            for (size_t i = 0; i < std::size(listCases); ++i) {
                // The 11 lists get the codes 65 ('A') to 75 ('K'), all different, so two bindings
                // written to each other's field would not go unnoticed.
                const int row = findKeyName('A' + static_cast<int>(i));
                ASSERT_TRUE(dialog->controls().setCurSel(listCases[i].list, row));
                chosen.push_back('A' + static_cast<int>(i));
            }
            dialog->controls().setPos(IDC_MOUSESPEED, 9);
            dialog->onOK();
            speedAfterOk = app.mainFrame()->mouseSpeed;
        },
        // The ended dialog is gone after the frame that drew it last.
        [&] { closedAfterOk = app.controlsDialog == nullptr; },
    });
    // If the step returned early, chosen is too short for the loop below, which indexes it by
    // list.
    ASSERT_EQ(chosen.size(), std::size(listCases));
    for (size_t i = 0; i < std::size(listCases); ++i)
        EXPECT_EQ(app.*listCases[i].binding, chosen[i]) << listCases[i].list;
    EXPECT_EQ(speedAfterOk, 9);
    EXPECT_TRUE(closedAfterOk);

    // The script has ended the program by now, and the settings it saved on the way out are read
    // back here.
    const auto values = stored();
    EXPECT_EQ(values.at("MouseSpeed"), 9u);
    EXPECT_EQ(values.at("LeftKey"), static_cast<uint32_t>(app.leftKey));
    EXPECT_EQ(values.at("ForwardsKey"), static_cast<uint32_t>(app.forwardsKey));
    EXPECT_EQ(values.at("ConsoleKey"), static_cast<uint32_t>(app.consoleKey));
    // The demo toggle was rebound in the app like the others, but it is not among the stored
    // values.
    EXPECT_EQ(values.count("DemoToggleKey"), 0u);
}

TEST_F(ControlsDialogTest, StaysOpenThroughARestartAndSetsTheNewWindowsSpeed)
{
    ShellApp app;
    unsigned firstWindow = 0;
    int speed = 0;
    app.runAllSteps({
        [&] {
            // The serial tells the windows apart; a pointer could not, as a new window may get the
            // address of the old one.
            firstWindow = app.mainFrame()->serial();
            post(ID_CONFIGURE_CONTROLS);
        },
        [] { post(ID_RESTART_GRAPHICS); },
        skipFrames(1),
        [&] {
            EXPECT_NE(app.mainFrame()->serial(), firstWindow);
            ControlsDialog *dialog = app.controlsDialog.get();
            ASSERT_NE(dialog, nullptr) << "the dialog did not survive the restart";
            dialog->controls().setPos(IDC_MOUSESPEED, 3);
            dialog->onOK();
            // Asks the app for its main window afresh, so the speed comes from the window made by
            // the restart.
            speed = app.mainFrame()->mouseSpeed;
        },
    });
    EXPECT_EQ(speed, 3);
    EXPECT_EQ(stored().at("MouseSpeed"), 3u);
}

TEST_F(ControlsDialogTest, CancelWritesNothing)
{
    ShellApp app;
    bool closed = false;
    app.runAllSteps({
        openDialog,
        [&] {
            ControlsDialog *dialog = app.controlsDialog.get();
            ASSERT_NE(dialog, nullptr);
            // Neither Q nor speed 1 is a default here, so anything written by mistake would change
            // a value checked below.
            for (const ListCase &entry : listCases)
                dialog->controls().setCurSel(entry.list, findKeyName('Q'));
            dialog->controls().setPos(IDC_MOUSESPEED, 1);
            dialog->onCancel();
        },
        [&] { closed = app.controlsDialog == nullptr; },
    });
    EXPECT_TRUE(closed);
    for (const ListCase &entry : listCases)
        EXPECT_EQ(app.*entry.binding, entry.defaultCode) << entry.list;
    EXPECT_EQ(stored().at("MouseSpeed"), 5u);
}

TEST_F(ControlsDialogTest, ACodeOutsideTheTableShowsNoRowAndSurvivesOk)
{
    // Escape (27) is a valid stored binding, but no row of the table.
    store("ForwardsKey", platform::KEY_ESCAPE);
    ShellApp app;
    int selection = 0;
    app.runAllSteps({openDialog, [&] {
                         ControlsDialog *dialog = app.controlsDialog.get();
                         ASSERT_NE(dialog, nullptr);
                         // The code 27 has no row, so the list opens with nothing selected; OK has
                         // to take that as "keep the binding" and not look up a code for row -1.
                         selection = dialog->controls().getCurSel(IDC_FORWARDS);
                         // Changing a second list shows that OK did write, so the unchanged
                         // forwards binding is no sign of an OK without effect.
                         dialog->controls().setCurSel(IDC_BACKWARDS, findKeyName('S'));
                         dialog->onOK();
                     }});
    EXPECT_EQ(selection, -1);
    EXPECT_EQ(app.forwardsKey, platform::KEY_ESCAPE);
    EXPECT_EQ(app.backwardsKey, 'S');
    EXPECT_EQ(stored().at("ForwardsKey"), static_cast<uint32_t>(platform::KEY_ESCAPE));
}

// Numpad 5 held from the start: it moves the camera only from the frame
// after OK (or never, after Cancel). Free flight runs first in each frame,
// the script's step in drawFrame.
class RebindTest : public ControlsDialogTest, public ::testing::WithParamInterface<bool> {};

// The four samples of z follow the order of work in a frame. Flight in the second step's frame
// still used the old binding, and the dialog ends only after it, so z[1] is 0; after OK the next
// two frames add one movement each, giving 0, 0, step and 2 x step. After Cancel all four stay 0.
TEST_P(RebindTest, NumpadFiveFliesForwardsFromTheNextFrameOn)
{
    const bool pressOk = GetParam();
    const unsigned numpad5 = platform::KEY_NUMPAD0 + 5;
    ShellApp app;
    app.options.fixedStep = 0.01f;
    std::vector<float> z; // camera z at each script step; forwards is +z
    const Step recordZ = [&] { z.push_back(app.position.z); };
    app.runAllSteps({
        [&] {
            z.push_back(app.position.z);
            // The key goes down once and is not released, so it counts as held in the later
            // frames.
            postKey(platform::MSG_KEYDOWN, numpad5);
            post(ID_CONFIGURE_CONTROLS);
        },
        [&] {
            z.push_back(app.position.z);
            ControlsDialog *dialog = app.controlsDialog.get();
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(app.keys[numpad5], 1);
            ASSERT_TRUE(dialog->controls().setCurSel(IDC_FORWARDS, findKeyName(101)));
            if (pressOk)
                dialog->onOK();
            else
                dialog->onCancel();
        },
        recordZ,
        recordZ,
    });
    // Needed before z[3] is read: a step that did not run leaves fewer samples.
    ASSERT_EQ(z.size(), 4u);
    const float step = app.moveSpeed * 0.01f;
    // Free flight normalises its direction with the fast reciprocal square root.
    const float tolerance = step * 0.01f;
    EXPECT_EQ(z[0], 0.0f);
    EXPECT_EQ(z[1], 0.0f);
    EXPECT_NEAR(z[2], pressOk ? step : 0.0f, tolerance);
    // The error of each movement can add up, so two of them get twice the tolerance.
    EXPECT_NEAR(z[3], pressOk ? 2 * step : 0.0f, 2 * tolerance);
    EXPECT_EQ(app.forwardsKey, pressOk ? 101 : 38);
}

INSTANTIATE_TEST_SUITE_P(OkAndCancel, RebindTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? "Ok" : "Cancel";
                         });

namespace {

struct DialogKeyCase {
    const char *name;
    SDL_Keycode key;
    bool writes; // Enter presses OK, Escape cancels
};

class DialogKeyTest : public ControlsDialogTest,
                      public ::testing::WithParamInterface<DialogKeyCase> {};

} // namespace

// The dialog has the focus when it opens: keys typed then are the dialog's,
// so neither the camera nor Escape's close nor Enter's camera reset sees
// them. Once it has ended, the keys are the view's again.
TEST_P(DialogKeyTest, TheOpenDialogTakesTheKeys)
{
    const DialogKeyCase &param = GetParam();
    ShellApp app;
    app.options.fixedStep = 0.01f;
    // Each flag starts at the value its expectation rejects, so a step that never ran cannot pass.
    bool upSeen = true, stillOpen = false, ended = false, upAfter = false;
    int resets = -1;
    // Escape must not close the program: every step runs.
    app.runAllSteps({
        [] { post(ID_CONFIGURE_CONTROLS); },
        [&] {
            ASSERT_NE(app.controlsDialog, nullptr);
            app.controlsDialog->controls().setCurSel(IDC_LEFT, findKeyName('A'));
            // Compared with the count at the end: the reset binding defaults to Enter, the very
            // key one of the cases presses.
            resets = app.resetCount;
        },
        [&] { pushKey(app.mainFrame(), true, SDLK_UP); },
        [&] { pushKey(app.mainFrame(), false, SDLK_UP); },
        [&] {
            // The key is up again by now, so the array alone could miss it; a camera that moved
            // while it was down would still show.
            upSeen = app.keys[platform::KEY_UP] != 0 || app.position.z != 0.0f;
            stillOpen = app.controlsDialog != nullptr;
            pushKey(app.mainFrame(), true, param.key);
        },
        [&] { pushKey(app.mainFrame(), false, param.key); },
        skipFrames(1),
        [&] {
            ended = app.controlsDialog == nullptr;
            // The same key again, now without a dialog. If it never reached the view at all, the
            // first check would pass for the wrong reason.
            pushKey(app.mainFrame(), true, SDLK_UP);
        },
        [&] {
            upAfter = app.keys[platform::KEY_UP] != 0;
            pushKey(app.mainFrame(), false, SDLK_UP);
        },
    });
    EXPECT_FALSE(upSeen);
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(ended);
    EXPECT_TRUE(upAfter);
    EXPECT_EQ(app.resetCount, resets);
    EXPECT_EQ(app.leftKey, param.writes ? 'A' : 37);
}

INSTANTIATE_TEST_SUITE_P(EnterAndEscape, DialogKeyTest,
                         ::testing::Values(DialogKeyCase{"Enter", SDLK_RETURN, true},
                                           DialogKeyCase{"Escape", SDLK_ESCAPE, false}),
                         [](const ::testing::TestParamInfo<DialogKeyCase> &info) {
                             return std::string(info.param.name);
                         });

// A key is chosen by pressing it: while a list is open, the key pressed
// selects its own row and closes the list, and the view does not see it; a
// key pressed after that chooses nothing; Enter then presses OK.
TEST_F(ControlsDialogTest, AnOpenListTakesTheKeyPressedAsItsChoice)
{
    ShellApp app;
    app.options.fixedStep = 0.01f;
    int chosen = -1, afterwards = -1;
    bool viewSawIt = true;
    app.runAllSteps({
        [] { post(ID_CONFIGURE_CONTROLS); },
        [&] {
            ASSERT_NE(app.controlsDialog, nullptr);
            app.controlsDialog->controls().openList(IDC_FORWARDS);
        },
        skipFrames(1),
        [&] { pushKey(app.mainFrame(), true, SDLK_KP_5); },
        [&] {
            viewSawIt = app.keys[101] != 0;
            pushKey(app.mainFrame(), false, SDLK_KP_5);
        },
        [&] {
            chosen = app.controlsDialog->controls().getCurSel(IDC_FORWARDS);
            pushKey(app.mainFrame(), true, SDLK_a);
        },
        [&] { pushKey(app.mainFrame(), false, SDLK_a); },
        [&] {
            // Still the row of 101 if the list closed on its choice; an open list would have moved
            // on to A.
            afterwards = app.controlsDialog->controls().getCurSel(IDC_FORWARDS);
            pushKey(app.mainFrame(), true, SDLK_RETURN);
        },
        [&] { pushKey(app.mainFrame(), false, SDLK_RETURN); },
        skipFrames(1),
    });
    EXPECT_EQ(chosen, findKeyName(101)) << "Numpad 5";
    EXPECT_FALSE(viewSawIt);
    EXPECT_EQ(afterwards, chosen) << "the list closed with its choice";
    EXPECT_EQ(app.controlsDialog, nullptr);
    EXPECT_EQ(app.forwardsKey, 101);
    EXPECT_EQ(app.leftKey, 37) << "the other lists keep their bindings";
}

// MainFrame: construction from the settings, creation, layout and close
// handlers, the menu and its commands.
#include "app/MainFrame.h"

#include "app/ControlsDialog.h"
#include "app/FrameworkApp.h"
#include "console/SettingDefaults.h"
#include "core/Ascii.h"
#include "platform/Display.h"
#include "platform/MessageBox.h"
#include "platform/Settings.h"
#include "renderer/Renderer.h"

#include <algorithm>
#include <climits>
#include <cstdio>

bool MainFrame::consoleVisible = false;
bool MainFrame::recentreToggle = false;

namespace {

int32_t readValue(const SettingsStore &key, const char *name, int32_t fallback)
{
    // The success flag of readDword is not looked at: value already holds the fallback, so a name
    // that is not stored comes back as the fallback.
    int32_t value = fallback;
    key.readDword(value, name);
    return value;
}

// The main window's settings with a fixed default, listed by "ls" (Width,
// Height and RefreshRate default to the screen's mode, the window's
// rectangle to a centred window).
const SettingDefault frameSettings[] = {
    {"FullScreen", 0},  {"VSync", 0},        {"Anisotropic", 0},   {"AnisotropyLevel", 0},
    {"FSAALevel", 0},   {"InvertMouse", 0},  {"ColorMipMaps", 0},  {"ShowDebugInfo", 0},
    {"MouseSpeed", 5},
};

// A setting of frameSettings, its default when it is not stored.
int32_t readValue(const SettingsStore &key, const char *name)
{
    // The table is both the list registered for the console and the source of the fallbacks here,
    // so a default is changed in one place. The row's name is matched without regard to case.
    for (const SettingDefault &row : frameSettings)
        if (equalsIgnoringCase(row.name, name))
            return readValue(key, name, row.dword);
    // A name without a row falls back to 0, which the callers read as "off" or "none". A setting
    // with another default therefore needs a row above.
    return readValue(key, name, 0);
}

// The four values in their stored order, each with the side it sets.
struct RectSetting {
    const char *name;
    int platform::Rect::*side;
};
// storedWindowRect reads through this table and onClose writes through it, so each name stays tied
// to the same side in both directions.
const RectSetting windowedRectSettings[] = {
    {"WindowedLeft", &platform::Rect::left},
    {"WindowedRight", &platform::Rect::right},
    {"WindowedTop", &platform::Rect::top},
    {"WindowedBottom", &platform::Rect::bottom},
};

} // namespace

// Starts from fallback and lets each stored value replace its own side, so a partly stored
// rectangle is a mix. With a default of 560 to 1360 and only WindowedLeft stored as 100, the
// window runs from 100 to 1360. The mix is then checked as a whole.
platform::Rect MainFrame::storedWindowRect(const SettingsStore &key, const platform::Rect &fallback)
{
    platform::Rect rect = fallback;
    bool stored = false;
    // The read stands to the left of ||, so it runs for each side. The other way round, the first
    // value found would stop the remaining sides from being read.
    for (const RectSetting &setting : windowedRectSettings)
        stored = key.readDword(rect.*setting.side, setting.name) || stored;
    // With nothing stored, rect is still the fallback and is returned without the placement check,
    // so the message below is only printed for values that came from the store.
    if (!stored || platform::rectCanBePlaced(rect))
        return rect;
    // A window that cannot be shown would end the program at every start
    // while the values stay stored; the default rectangle replaces them at
    // the close.
    fprintf(stderr,
            "lighting-demo: %s: the stored window rectangle (left %d, top %d, right %d, "
            "bottom %d) cannot be shown on the screen; the default %lld x %lld window is used\n",
            platform::settingsPath().c_str(), rect.left, rect.top, rect.right, rect.bottom,
            static_cast<long long>(fallback.width()), static_cast<long long>(fallback.height()));
    return fallback;
}

// Centres an 800 x 600 window and clips it to the screen. A 1920 x 1080 screen gives left 560,
// right 1360, top 240, bottom 840. On 640 x 480 the raw left and right would be -80 and 720, so
// the limits make it 0 and 640, and the window fills the screen.
platform::Rect MainFrame::defaultWindowRect(int sw, int sh)
{
    platform::Rect rect;
    rect.left = std::max(0, (sw - 800) / 2);
    rect.right = std::min(sw, (sw + 800) / 2);
    rect.top = std::max(0, (sh - 600) / 2);
    rect.bottom = std::min(sh, (sh + 600) / 2);
    return rect;
}

// Settles everything the window depends on before create is called: first the stored settings and
// command-line override, then the list of modes, then the switch to fullscreen, which can still
// fall back to a window. A restart builds a new MainFrame, so preferences reach the next window
// through the settings store and not through these fields.
MainFrame::MainFrame(FrameworkApp *application, int restartMode)
    : app(application), displayModes(nullptr), currentModeItem(0), modeWidth(1024), modeHeight(768),
      modeBits(32), modeRefreshRate(85), centreX(0), centreY(0),
      fullscreen(restartMode == RestartFullscreen), mouseCaptured(false), mouseSpeed(5),
      fsaaLevel(0), colorMipMaps(false), invertMouse(false), vSync(false), anisotropic(false),
      showDebugInfo(false), anisotropyLevel(0), graphicsReady(false)
{
    consoleInput.id = ID_CONSOLE_INPUT;
    consoleOutput.id = ID_CONSOLE_OUTPUT;

    int screenWidth = 0, screenHeight = 0;
    platform::primaryScreenSize(screenWidth, screenHeight);
    const platform::Rect defaultRect = defaultWindowRect(screenWidth, screenHeight);
    windowRect = defaultRect;

    // --windowed and --fullscreen stand in for the stored FullScreen.
    const bool startOverride = restartMode == RestartFromSettings && app->options.fullscreen >= 0;
    // Registered before the store is opened, so the defaults are known to the console even when
    // there is no store to read.
    registerSettingDefaults(frameSettings, sizeof frameSettings / sizeof frameSettings[0]);
    SettingsStore key;
    if (key.open()) {
        // An explicit restart mode keeps the value from the initialiser list. The closing window
        // has just stored its own state: on a change from windowed to fullscreen, onClose writes
        // FullScreen as 0, and reading that here would undo the request.
        if (restartMode == RestartFromSettings)
            fullscreen = readValue(key, "FullScreen") != 0;
        if (startOverride)
            fullscreen = app->options.fullscreen != 0;
        vSync = readValue(key, "VSync") != 0;
        anisotropic = readValue(key, "Anisotropic") != 0;
        anisotropyLevel = readValue(key, "AnisotropyLevel");
        fsaaLevel = readValue(key, "FSAALevel");
        invertMouse = readValue(key, "InvertMouse") != 0;
        colorMipMaps = readValue(key, "ColorMipMaps") != 0;
        showDebugInfo = readValue(key, "ShowDebugInfo") != 0;
        // Size and rate have no row in frameSettings. Their fallbacks are the values from the
        // initialiser list, 1024 x 768 at 85 Hz.
        modeWidth = readValue(key, "Width", modeWidth);
        modeHeight = readValue(key, "Height", modeHeight);
        modeRefreshRate = readValue(key, "RefreshRate", modeRefreshRate);
        // A fullscreen start leaves windowRect at the default rectangle, so a failed mode switch
        // opens a centred window and not the stored one.
        if (!fullscreen)
            windowRect = storedWindowRect(key, defaultRect);
        mouseSpeed = readValue(key, "MouseSpeed");
        key.close();
    } else if (startOverride) {
        // Without a store the other fields keep their initial values, but the command line must
        // still have its say about fullscreen.
        fullscreen = app->options.fullscreen != 0;
    }

    // The modes are listed for a windowed start too, because buildMenu offers them as resolutions.
    displayModes = new DisplayModeList();
    // Filtering has to come before the choice of rates. If a resolution had 85 Hz only at 16 bits
    // and 75 Hz at 32 bits, choosing first would keep the 16-bit mode alone, and the filter would
    // then drop the resolution altogether.
    displayModes->filterModes(640, 480, 32, INT_MAX, INT_MAX, INT_MAX, 0, INT_MAX);
    // Of 60, 75 and 100 Hz at one resolution, 75 stays, being 10 away from 85 where 100 is 15
    // away.
    displayModes->chooseRefreshRates(85);

    if (fullscreen) {
        mouseCaptured = true;
        // The hook gets the four values by reference and may replace them before the switch. Its
        // default leaves them as they are.
        app->selectDisplayMode(modeWidth, modeHeight, modeBits, modeRefreshRate);
        if (displayModes->setMode(modeWidth, modeHeight, modeBits, modeRefreshRate)) {
            windowRect.left = 0;
            windowRect.top = 0;
            windowRect.right = modeWidth;
            windowRect.bottom = modeHeight;
        } else {
            reportDisplayModeFailure();
            windowRect = defaultRect;
        }
    } else {
        mouseCaptured = false;
    }

    // The sum is taken in 64 bits because two large coordinates can exceed an int before the
    // division brings them back into range.
    centreX = int((int64_t(windowRect.left) + windowRect.right) / 2);
    centreY = int((int64_t(windowRect.top) + windowRect.bottom) / 2);

    // Creation comes last: onCreate reads fullscreen, the mode list and the preference fields, so
    // they must have their final values by now.
    create(app->program.title.c_str(),
           fullscreen ? platform::WINDOW_POPUP : platform::WINDOW_OVERLAPPED, windowRect);
}

MainFrame::~MainFrame()
{
    // onClose has already deleted the list and set the pointer to null for a window that was
    // closed; this covers a frame that never got that far.
    delete displayModes;
}

// Builds the windowed controls, then brings up the graphics layer, hands it the preferences and
// loads the scene. A graphics failure still returns true: the window exists, and the posted close
// message takes it through onClose, which calls closeAPI and saves the settings.
bool MainFrame::onCreate()
{
    if (!FrameWindow::onCreate())
        return false;
    if (!fullscreen) {
        buildMenu();
        createConsoleControls();
    }
    // The request is fulfilled, so it is cleared; otherwise FrameworkApp::Run would destroy and
    // re-create the window on every pass. Clearing it before initAPI also means that a failure
    // below ends the program instead of starting another attempt.
    app->restartMode = RestartNone;
    showWindow();

    graphicsReady = app->initAPI(this, fsaaLevel, fullscreen, modeRefreshRate);
    // Without a native window nothing can be shown at all: the program ends
    // as a failure (initAPI has said why on standard error).
    if (!graphicsReady && !nativeWindow())
        app->failureStatus = 1;
    if (graphicsReady) {
        setForeground();
        // The renderer gets its settings before load, so that textures made while loading already
        // have the chosen filtering and level. The largest level is only known once initAPI has
        // made the renderer, which is why the menu is trimmed here and not in buildMenu.
        if (app->renderer) {
            app->renderer->setVSync(vSync);
            app->renderer->anisotropic = anisotropic;
            app->renderer->anisotropyLevel = anisotropyLevel;
            offerAnisotropyLevels(app->renderer->maxAnisotropyLevel());
            app->renderer->colorMipMaps = colorMipMaps;
        }
        app->showDebugInfo = showDebugInfo;
        // From here on graphicsReady means that load succeeded. onClose relies on this and calls
        // unload only then.
        graphicsReady = app->load();
    }
    if (!graphicsReady)
        platform::postMessage(this, platform::MSG_CLOSE);
    else if (mouseCaptured)
        captureMouse(true);
    return true;
}

// The display mode is only switched when the native window is made, in the
// middle of the creation handler: the window is then turned into the one
// construction would have made had the switch failed there.
void MainFrame::onDisplayModeFailed()
{
    reportDisplayModeFailure();
    int screenWidth = 0, screenHeight = 0;
    platform::primaryScreenSize(screenWidth, screenHeight);
    windowRect = defaultWindowRect(screenWidth, screenHeight);
    centreX = (windowRect.left + windowRect.right) / 2;
    centreY = (windowRect.top + windowRect.bottom) / 2;
    moveWindow(windowRect);
    // onCreate passed over these two steps because fullscreen was still true when it tested it.
    buildMenu();
    createConsoleControls();
}

// Mouse look stays as it was asked for: the window opens windowed with the
// cursor captured.
void MainFrame::reportDisplayModeFailure()
{
    platform::showMessageBox("Error", "Could not set display mode", platform::MESSAGEBOX_ERROR);
    // onClose tests this flag: it now stores the window's rectangle and FullScreen as 0, so the
    // next start from the settings opens a window.
    fullscreen = false;
}

// Makes the whole menu with its check marks taken from the current fields, so they must be loaded
// first. Only windowed frames have a menu, so code that updates a check mark has to cope with
// getMenu returning null.
void MainFrame::buildMenu()
{
    std::unique_ptr<platform::Menu> menu(new platform::Menu);

    platform::Menu &file = menu->appendPopup("&File");
    file.appendItem(ID_RESTART_GRAPHICS, "&Restart graphics");
    file.appendSeparator();
    file.appendItem(ID_TOGGLE_CONSOLE, "Toggle &console");
    file.appendSeparator();
    file.appendItem(ID_EXIT, "E&xit");

    platform::Menu &modes = menu->appendPopup("Fullscreen");
    modes.appendItem(ID_FULLSCREEN, "Fullscreen mode\tAlt-Enter");
    modes.appendSeparator();
    // The resolution commands are the ids 201..299: 99 modes at most.
    const unsigned count = std::min(displayModes->getModeCount(), 99u);
    // Without a mode of the requested size, fullscreen switches to the
    // closest one: that is the resolution in use, and it is marked.
    bool exact = false;
    // This pass must finish before items are added: whether an entry is marked by size or by
    // closeness depends on whether any listed mode fits exactly.
    for (unsigned i = 0; i < count; ++i) {
        const DisplayMode &mode = displayModes->getMode(i);
        exact = exact || (mode.width == modeWidth && mode.height == modeHeight);
    }
    const int closest =
        exact ? -1
              : displayModes->findClosestMode(modeWidth, modeHeight, modeBits, modeRefreshRate);
    for (unsigned i = 0; i < count; ++i) {
        const DisplayMode &mode = displayModes->getMode(i);
        // Large enough for any pair of ints: twice 11 characters, 3 for the separator and the
        // terminator make 26.
        char text[32];
        snprintf(text, sizeof text, "%d x %d", mode.width, mode.height);
        const int id = ID_FIRST_MODE + static_cast<int>(i);
        const bool current = exact ? mode.width == modeWidth && mode.height == modeHeight
                                   : static_cast<int>(i) == closest;
        modes.appendItem(id, text, current);
        // Remembered so that chooseResolution can take the mark off again.
        if (current)
            currentModeItem = id;
    }

    platform::Menu &preferences = menu->appendPopup("&Preferences");
    preferences.appendItem(ID_CONFIGURE_CONTROLS, "Configure controls ...");
    preferences.appendItem(ID_INVERT_MOUSE, "Invert mouse", invertMouse);
    preferences.appendSeparator();
    preferences.appendItem(ID_VSYNC, "VSync", vSync);
    preferences.appendItem(ID_ANISOTROPIC, "Anisotropic", anisotropic);
    // Levels the driver does not offer leave once the renderer is made.
    platform::Menu &levels = preferences.appendPopup("Anisotropy level");
    levels.appendItem(ID_ANISOTROPY_AUTOMATIC, "Automatic", anisotropyLevel == 0);
    levels.appendSeparator();
    for (int id = ID_ANISOTROPY_2X; id <= ID_ANISOTROPY_16X; ++id) {
        const int level = anisotropyLevelOf(id);
        const std::string text = std::to_string(level) + "x";
        levels.appendItem(id, text.c_str(), anisotropyLevel == level);
    }
    platform::Menu &fsaa = preferences.appendPopup("Multisample FSAA");
    fsaa.appendItem(ID_FSAA_DISABLED, "Disabled", fsaaLevel == 0);
    fsaa.appendSeparator();
    fsaa.appendItem(ID_FSAA_2X, "2x", fsaaLevel == 2);
    fsaa.appendItem(ID_FSAA_4X, "4x", fsaaLevel == 4);
    fsaa.appendItem(ID_FSAA_6X, "6x", fsaaLevel == 6);
    preferences.appendSeparator();
    preferences.appendItem(ID_SHOW_DEBUG_INFO, "Show debug info", showDebugInfo);

    platform::Menu &help = menu->appendPopup("&Help");
    help.appendItem(ID_ABOUT, "&About");

    setMenu(std::move(menu));
}

void MainFrame::createConsoleControls()
{
    consoleInput.created = true;
    consoleOutput.created = true;
    consoleInput.visible = false;
    consoleOutput.visible = false;
    int width = 0, height = 0;
    getClientSize(width, height);
    placeConsoleControls(width, height);
}

// Stacks the two controls at the bottom edge without a gap. In a client area 600 high the input
// line starts at 576 and the output at 374, ending at 576 where the input begins.
void MainFrame::placeConsoleControls(int clientWidth, int clientHeight)
{
    consoleInput.x = 0;
    consoleInput.y = clientHeight - 24;
    consoleInput.width = clientWidth;
    consoleInput.height = 24;
    consoleOutput.x = 0;
    consoleOutput.y = clientHeight - 24 - 202;
    consoleOutput.width = clientWidth;
    consoleOutput.height = 202;
}

void MainFrame::onSize(int width, int height)
{
    app->setViewport(width, height);
}

void MainFrame::onWindowPosChanged(const platform::Message &message)
{
    // The centre is updated before the size test because a mere move shifts it as well. The
    // viewport, by contrast, depends on the size alone, and is taken from the client area without
    // the frame and menu.
    centreX = message.x + message.width / 2;
    centreY = message.y + message.height / 2;
    if (message.flags & platform::WINDOWPOS_NOSIZE)
        return;
    int width = 0, height = 0;
    getClientSize(width, height);
    app->setViewport(width, height);
    if (!fullscreen)
        placeConsoleControls(width, height);
}

// Shuts down in dependency order: the scene is unloaded while the graphics layer is still up, the
// layer is closed while the window still exists, and the rectangle is read before destroyWindow. A
// restart passes through here as well, so the next MainFrame finds these values in the store.
void MainFrame::onClose()
{
    if (graphicsReady)
        app->unload();
    app->closeAPI(this);

    SettingsStore key;
    const bool stored = key.create();
    // A fullscreen window leaves the stored rectangle alone, so the last windowed position
    // survives a fullscreen session.
    if (fullscreen) {
        displayModes->restoreMode();
    } else {
        windowRect = getWindowRect();
        if (stored)
            for (const RectSetting &setting : windowedRectSettings)
                key.writeDword(static_cast<uint32_t>(windowRect.*setting.side), setting.name);
    }
    if (stored) {
        key.writeDword(fullscreen ? 1 : 0, "FullScreen");
        key.writeDword(static_cast<uint32_t>(mouseSpeed), "MouseSpeed");
        key.close();
    }

    delete displayModes;
    // Cleared because the destructor deletes the pointer again and chooseResolution tests it.
    displayModes = nullptr;

    if (mouseCaptured)
        captureMouse(false);
    destroyWindow();
}

// Asks for a new window by closing this one. The mode is recorded first: once the queue is
// drained, FrameworkApp::Run finds it set, discards the quit message and creates the next
// MainFrame with it. With RestartNone the same close would end the program.
void MainFrame::requestRestart(int mode)
{
    app->restartMode = mode;
    platform::postMessage(this, platform::MSG_CLOSE);
}

void MainFrame::onCommand(int id)
{
    if (id >= ID_FIRST_MODE && id <= ID_LAST_MODE) {
        chooseResolution(id);
        return;
    }
    switch (id) {
    case ID_EXIT: platform::postMessage(this, platform::MSG_CLOSE); break;
    case ID_RESTART_GRAPHICS:
        requestRestart(fullscreen ? RestartFullscreen : RestartWindowed);
        break;
    case ID_TOGGLE_CONSOLE: toggleConsole(); break;
    case ID_FULLSCREEN: requestRestart(RestartFullscreen); break;
    case ID_CONFIGURE_CONTROLS: openControlsDialog(); break;
    case ID_INVERT_MOUSE:
    case ID_VSYNC:
    case ID_ANISOTROPIC:
    case ID_SHOW_DEBUG_INFO: togglePreference(id); break;
    case ID_FSAA_DISABLED:
    case ID_FSAA_2X:
    case ID_FSAA_4X:
    case ID_FSAA_6X: chooseMultisampleLevel(id); break;
    case ID_ANISOTROPY_AUTOMATIC:
    case ID_ANISOTROPY_2X:
    case ID_ANISOTROPY_2X + 1:
    case ID_ANISOTROPY_2X + 2:
    case ID_ANISOTROPY_16X: chooseAnisotropyLevel(id); break;
    case ID_ABOUT: showInformationBox("About", aboutText(app->program).c_str()); break;
    default: break;
    }
}

// Only stores the choice and moves the check mark. The display does not change now; the
// constructor of the next window reads Width, Height and RefreshRate.
void MainFrame::chooseResolution(int id)
{
    const unsigned index = static_cast<unsigned>(id - ID_FIRST_MODE);
    // The id range has room for 99 modes but the list may hold fewer, so an id in range can still
    // have no mode behind it.
    if (!displayModes || index >= displayModes->getModeCount())
        return;
    const DisplayMode &mode = displayModes->getMode(index);

    SettingsStore key;
    if (key.create()) {
        key.writeDword(static_cast<uint32_t>(mode.width), "Width");
        key.writeDword(static_cast<uint32_t>(mode.height), "Height");
        char name[48];
        snprintf(name, sizeof name, "RefreshRate_%dx%d", mode.width, mode.height);
        // The mode's own rate is the fallback. A rate stored for just this resolution, for 1280 x
        // 720 under RefreshRate_1280x720, takes precedence over it.
        int32_t rate = mode.refreshRate;
        key.readDword(rate, name);
        key.writeDword(static_cast<uint32_t>(rate), "RefreshRate");
        key.close();
    }
    if (platform::Menu *menu = getMenu()) {
        // Unchecking comes first, so that choosing the current resolution again leaves it marked.
        menu->checkItem(currentModeItem, false);
        menu->checkItem(id, true);
    }
    currentModeItem = id;
}

// The first switch picks the field and its setting name, the shared middle flips, stores and marks
// it, and the second applies what must change at once. A new preference needs a case in the first
// switch, or it is ignored. Inverting the mouse needs no second step.
void MainFrame::togglePreference(int id)
{
    bool *field = nullptr;
    const char *name = nullptr;
    switch (id) {
    case ID_INVERT_MOUSE:
        field = &invertMouse;
        name = "InvertMouse";
        break;
    case ID_VSYNC:
        field = &vSync;
        name = "VSync";
        break;
    case ID_ANISOTROPIC:
        field = &anisotropic;
        name = "Anisotropic";
        break;
    case ID_SHOW_DEBUG_INFO:
        field = &showDebugInfo;
        name = "ShowDebugInfo";
        break;
    default: return;
    }
    *field = !*field;
    const bool value = *field;
    SettingsStore key;
    if (key.create()) {
        key.writeDword(value ? 1 : 0, name);
        key.close();
    }
    if (platform::Menu *menu = getMenu())
        menu->checkItem(id, value);

    switch (id) {
    case ID_VSYNC:
        if (app->renderer)
            app->renderer->setVSync(value);
        break;
    case ID_ANISOTROPIC:
        // Only the existing textures change; the renderer's anisotropic field,
        // which governs textures made later, is set when the window is created.
        if (app->renderer)
            for (TextureID t = app->renderer->nextTexture(-1); t != -1;
                 t = app->renderer->nextTexture(t))
                app->renderer->setAnisotropic(t, value);
        break;
    case ID_SHOW_DEBUG_INFO: app->showDebugInfo = value; break;
    default: break;
    }
}

// Maps consecutive menu ids to powers of two: the 2x id gives 2 << 0 = 2, the next ones 4 and 8,
// and the 16x id 2 << 3 = 16. Automatic is level 0. The ids must stay in this order.
int MainFrame::anisotropyLevelOf(int id)
{
    return id == ID_ANISOTROPY_AUTOMATIC ? 0 : 2 << (id - ID_ANISOTROPY_2X);
}

void MainFrame::offerAnisotropyLevels(int largest)
{
    platform::Menu *menu = getMenu();
    // With a largest level of 8 only the 16x entry goes. A fullscreen frame has no menu, and the
    // loop then does nothing.
    for (int id = ID_ANISOTROPY_2X; menu && id <= ID_ANISOTROPY_16X; ++id)
        if (anisotropyLevelOf(id) > largest)
            menu->removeItem(id);
}

// Takes effect at once: the textures made later get the level, and with
// anisotropic filtering on the existing ones change too.
void MainFrame::chooseAnisotropyLevel(int id)
{
    if (platform::Menu *menu = getMenu()) {
        // A level that offerAnisotropyLevels has removed is refused before anything is changed or
        // stored. Without a menu there is nothing to check against, and the level is taken as
        // given.
        if (!menu->findItem(id))
            return;
        for (int item = ID_ANISOTROPY_AUTOMATIC; item <= ID_ANISOTROPY_16X; ++item)
            menu->checkItem(item, item == id);
    }
    anisotropyLevel = anisotropyLevelOf(id);
    SettingsStore key;
    if (key.create()) {
        key.writeDword(static_cast<uint32_t>(anisotropyLevel), "AnisotropyLevel");
        key.close();
    }
    if (!app->renderer)
        return;
    app->renderer->anisotropyLevel = anisotropyLevel;
    if (anisotropic)
        for (TextureID t = app->renderer->nextTexture(-1); t != -1;
             t = app->renderer->nextTexture(t))
            app->renderer->setAnisotropic(t, true);
}

void MainFrame::chooseMultisampleLevel(int id)
{
    // Depends on the four ids being consecutive: Disabled gives 0, and the following three give 2,
    // 4 and 6.
    fsaaLevel = 2 * (id - ID_FSAA_DISABLED);
    SettingsStore key;
    if (key.create()) {
        key.writeDword(static_cast<uint32_t>(fsaaLevel), "FSAALevel");
        key.close();
    }
    // The new window builds its menu, and its check marks, from the stored level.
    requestRestart(fullscreen ? RestartFullscreen : RestartWindowed);
}

void MainFrame::toggleConsole()
{
    // The console controls are only created for a windowed frame, so there is nothing to show in
    // fullscreen.
    if (fullscreen)
        return;
    if (consoleVisible) {
        consoleOutput.visible = false;
        consoleInput.visible = false;
    } else {
        consoleOutput.visible = true;
        consoleInput.visible = true;
        consoleInput.wantsFocus = true;
    }
    consoleVisible = !consoleVisible;
}

void MainFrame::captureMouse(bool on)
{
    setMouseLook(on);
}

void MainFrame::openControlsDialog()
{
    // One dialog at a time: the command again brings the open one to the front.
    std::unique_ptr<ControlsDialog> &dialog = app->controlsDialog;
    // The dialog object can outlast its closing until drawControlsDialog drops it, so the pointer
    // alone does not tell whether it is open. A closed one is replaced below.
    if (dialog && dialog->isOpen()) {
        dialog->bringToFront();
        return;
    }
    dialog.reset(new ControlsDialog(app));
    dialog->onInitDialog();
}

void MainFrame::drawControlsDialog()
{
    std::unique_ptr<ControlsDialog> &dialog = app->controlsDialog;
    // draw returning false means that the dialog is finished. It is destroyed here, after its own
    // call has returned, and not from inside it.
    if (dialog && !dialog->draw())
        dialog.reset();
}

void MainFrame::drawControls()
{
    // When no interface frame could be begun, nothing may be added to it or rendered, so the whole
    // step is left out.
    if (!beginGui())
        return;
    if (!fullscreen)
        drawMenuBar();
    drawInformationBox();
    drawConsole();
    drawControlsDialog();

    // ImGui's backend changes OpenGL state behind the renderer's cache.
    if (app->renderer)
        app->renderer->beginExternalDrawing();
    renderGui();
    if (app->renderer)
        app->renderer->endExternalDrawing();
}

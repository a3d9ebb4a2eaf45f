// The frame window on SDL, with its OpenGL context and its ImGui context.
// Implemented: deferred native window made with the pixel format's GL
// attributes, fullscreen in the chosen display mode (an ordinary window, its
// owner told, when the display refuses it), translation of SDL events into
// messages (keys as virtual-key codes with Alt and auto-repeat key data,
// mouse in client coordinates and relative motion, size, position, close,
// focus), the menu as ImGui's main menu bar (Escape closes an open menu or
// popup and does nothing else; clicks on the GUI's windows are not the
// view's), an information box, relative-mouse mouse look, a new window's
// own area placed where it was asked for under a window manager.
// Not implemented: child windows, non-client messages, keyboard navigation
// of the menu bar with Alt or F10.
#include "platform/FrameWindow.h"

#include "platform/Display.h"
#include "platform/Keys.h"
#include "platform/LastError.h"

#include <SDL.h>
#include <algorithm>
#include <backends/imgui_impl_opengl2.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <climits>
#include <map>
#include <string>

namespace platform {

namespace {

unsigned nextSerial = 1;
std::map<unsigned, FrameWindow *> liveWindows;

FrameWindow *windowOfSdlId(Uint32 id)
{
    for (auto &entry : liveWindows) {
        SDL_Window *native = entry.second->nativeWindow();
        if (native && SDL_GetWindowID(native) == id)
            return entry.second;
    }
    return nullptr;
}

FrameWindow *mainOrAny()
{
    if (Application *app = currentApplication())
        if (app->mainWindow)
            return app->mainWindow;
    return liveWindows.empty() ? nullptr : liveWindows.begin()->second;
}

void applyPixelFormat(const PixelFormat &format)
{
    // No version or profile request: the driver's compatibility context.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, format.redBits);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, format.greenBits);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, format.blueBits);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, format.alphaBits);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, format.depthBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, format.stencilBits);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, format.doubleBuffer ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_ACCELERATED_VISUAL, format.accelerated ? 1 : -1);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, format.sampleBuffers);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, format.samples);
}

// Keys typed into a text control keep their order with what the program does
// between them. ImGui reads editing keys (Backspace, arrows, Enter, Ctrl+V,
// ...) as key states once a frame, after the characters typed in it: such a
// key waits while characters typed before it are still queued for the
// control's next frame (Enter must see the whole line), and the events after
// its notification wait until the GUI has drawn a frame (ImGui must see it
// down, and its handler may have set the control's text). Keys that only
// type their character need neither, so a line typed between two slow
// frames arrives whole. Should no frame come, the events are taken after
// 100 ms.
// After a key that opens a text control the events wait, for at most three
// GUI frames, until the control has the keyboard.
// The last key pressed into ImGui controls, until the GUI frame that can
// take it has ended.
unsigned guiKeyPress = 0;

struct GuiHold {
    ImGuiContext *gui = nullptr;
    int frame = -1;
    Uint32 start = 0;
    const FrameWindow *awaitingControl = nullptr;
};
GuiHold guiHold;
const int framesAwaitingControl = 3;

void holdUntilNextGuiFrame(ImGuiContext *gui)
{
    ImGui::SetCurrentContext(gui);
    guiHold.gui = gui;
    guiHold.frame = ImGui::GetFrameCount();
    guiHold.start = SDL_GetTicks();
    guiHold.awaitingControl = nullptr;
}

bool heldForGuiFrame(ImGuiContext *gui)
{
    if (guiHold.gui != gui)
        return false;
    ImGui::SetCurrentContext(gui);
    if (const FrameWindow *window = guiHold.awaitingControl) {
        if (window->keyboardControl == 0 &&
            ImGui::GetFrameCount() - guiHold.frame <= framesAwaitingControl)
            return true;
    } else if (ImGui::GetFrameCount() == guiHold.frame && SDL_GetTicks() - guiHold.start < 100) {
        return true;
    }
    guiHold.gui = nullptr;
    guiHold.awaitingControl = nullptr;
    return false;
}

bool typedTextQueued(ImGuiContext *gui)
{
    ImGui::SetCurrentContext(gui);
    return ImGui::GetIO().InputQueueCharacters.Size > 0;
}

// Enter and Escape in a text control belong to the frame, which gets them as
// notifications; ImGui would end the edit, or revert it.
bool isFrameKeyOfTextControl(const SDL_Event &event)
{
    if (event.type != SDL_KEYDOWN && event.type != SDL_KEYUP)
        return false;
    const SDL_Keycode key = event.key.keysym.sym;
    return key == SDLK_RETURN || key == SDLK_KP_ENTER || key == SDLK_ESCAPE;
}

// A key press that only types its character (which arrives as text input):
// printable keys and the keypad's, without Ctrl, Alt or the system key.
bool typesText(const SDL_Event &event)
{
    if (event.key.keysym.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI))
        return false;
    const SDL_Keycode key = event.key.keysym.sym;
    if (key >= SDLK_KP_DIVIDE && key <= SDLK_KP_PERIOD)
        return key != SDLK_KP_ENTER;
    return key >= SDLK_SPACE && key != SDLK_DELETE && !(key & SDLK_SCANCODE_MASK);
}

// Escape with a menu or popup open closes the topmost one, as menus do.
bool closeTopPopup(ImGuiContext *gui)
{
    ImGui::SetCurrentContext(gui);
    if (gui->OpenPopupStack.Size == 0)
        return false;
    ImGui::ClosePopupToLevel(gui->OpenPopupStack.Size - 1, true);
    return true;
}

// Whether a window point lies on a window the GUI drew in its last frame
// (the menu bar, a menu, a dialog, the console). ImGui only learns where the
// pointer is at its next frame: a pointer that jumps onto the menu bar and
// clicks at once is not yet its.
bool guiWindowAt(ImGuiContext *gui, int x, int y)
{
    const ImVec2 point{float(x), float(y)};
    for (const ImGuiWindow *window : gui->Windows) {
        const bool takesClicks = !(window->Flags & ImGuiWindowFlags_NoMouseInputs);
        if (window->Active && !window->Hidden && takesClicks &&
            window->OuterRectClipped.Contains(point))
            return true;
    }
    return false;
}

// The decorations a window manager draws around a window, left and top.
struct WindowFrame {
    int left = 0, top = 0;
};
WindowFrame simulatedFrame;
bool refuseSurfaces = false;     // test seam
bool ignoreFocusChanges = false; // test seam

WindowFrame frameOf(SDL_Window *window)
{
    if (simulatedFrame.left != 0 || simulatedFrame.top != 0)
        return simulatedFrame;
    WindowFrame frame;
    int bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(window, &frame.top, &frame.left, &bottom, &right) != 0)
        frame = WindowFrame();
    return frame;
}

// A window manager places a new window within moments of its mapping.
const Uint32 placementWatch = 2000;

// The client point of a window point: the client area starts below the menu bar.
int clientY(FrameWindow *target, int y)
{
    return y - target->menuBarHeight();
}

} // namespace

bool rectCanBePlaced(const Rect &rect)
{
    if (rect.width() <= 0 || rect.height() <= 0 || !startVideo())
        return false;
    const int displays = SDL_GetNumVideoDisplays();
    SDL_Rect desktop = {0, 0, 0, 0};
    for (int i = 0; i < displays; ++i) {
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(i, &bounds) == 0)
            SDL_UnionRect(&desktop, &bounds, &desktop);
    }
    if (rect.width() > desktop.w || rect.height() > desktop.h)
        return false;
    // No larger than the desktop, so its sizes are ints.
    const SDL_Rect window = {rect.left, rect.top, int(rect.width()), int(rect.height())};
    for (int i = 0; i < displays; ++i) {
        SDL_Rect bounds, overlap;
        if (SDL_GetDisplayBounds(i, &bounds) == 0 && SDL_IntersectRect(&window, &bounds, &overlap))
            return true;
    }
    return false;
}

void FrameWindow::ignoreFocusChangesForTesting(bool ignore)
{
    ignoreFocusChanges = ignore;
}

void FrameWindow::refuseSurfacesForTesting(bool refuse)
{
    refuseSurfaces = refuse;
}

void FrameWindow::simulateWindowFrameForTesting(int left, int top)
{
    simulatedFrame.left = left;
    simulatedFrame.top = top;
}

FrameWindow::FrameWindow()
    : keyboardControl(0), serialNumber(nextSerial++), created(false), destroyed(false),
      dispatchDepth(0), style(WINDOW_OVERLAPPED), visible(false), window(nullptr), context(nullptr),
      gui(nullptr), mouseLook(false), placing(false), placingSince(0)
{
    liveWindows[serialNumber] = this;
}

FrameWindow::~FrameWindow()
{
    if (!destroyed) {
        // Deleted without destroyWindow: release what the window holds.
        destroyGLSurface();
        if (window)
            SDL_DestroyWindow(window);
        window = nullptr;
        if (Application *app = currentApplication())
            if (app->mainWindow == this)
                app->mainWindow = nullptr;
    }
    liveWindows.erase(serialNumber);
}

FrameWindow *FrameWindow::fromSerial(unsigned serial)
{
    if (serial == 0) {
        Application *app = currentApplication();
        return app ? app->mainWindow : nullptr;
    }
    auto found = liveWindows.find(serial);
    if (found == liveWindows.end() || found->second->destroyed)
        return nullptr;
    return found->second;
}

std::string FrameWindow::shownTitle() const
{
    return window ? SDL_GetWindowTitle(window) : "";
}

bool FrameWindow::create(const char *windowTitle, WindowStyle windowStyle, const Rect &rect)
{
    if (!startVideo())
        return false;
    title = windowTitle ? windowTitle : "";
    style = windowStyle;
    requestedRect = rect;
    created = true;
    ++dispatchDepth;
    const bool ok = onCreate();
    --dispatchDepth;
    if (!ok) {
        created = false;
        destroyWindow();
        return false;
    }
    return true;
}

void FrameWindow::destroyWindow()
{
    if (destroyed)
        return;
    destroyed = true;
    if (mouseLook)
        setMouseLook(false);
    destroyGLSurface();
    if (window) {
        SDL_DestroyWindow(window);
        window = nullptr;
    }
    if (Application *app = currentApplication()) {
        if (app->mainWindow == this) {
            app->mainWindow = nullptr;
            postQuitMessage(0);
        }
    }
    if (dispatchDepth == 0)
        delete this;
}

void FrameWindow::dispatch(const Message &message)
{
    ++dispatchDepth;
    switch (message.type) {
    case MSG_SIZE: onSize(message.width, message.height); break;
    case MSG_WINDOWPOSCHANGED: onWindowPosChanged(message); break;
    case MSG_CLOSE: onClose(); break;
    case MSG_KEYDOWN: onKeyDown(message.key, message.flags); break;
    case MSG_KEYUP: onKeyUp(message.key, message.flags); break;
    case MSG_SYSKEYDOWN: onSysKeyDown(message.key, message.flags); break;
    case MSG_LBUTTONDOWN: onLButtonDown(message.x, message.y); break;
    case MSG_LBUTTONUP: onLButtonUp(message.x, message.y); break;
    case MSG_RBUTTONDOWN: onRButtonDown(message.x, message.y); break;
    case MSG_RBUTTONUP: onRButtonUp(message.x, message.y); break;
    case MSG_MOUSEMOVE: onMouseMove(message); break;
    case MSG_KILLFOCUS: onKillFocus(); break;
    case MSG_COMMAND: onCommand(message.id); break;
    case MSG_NOTIFY: onNotify(message); break;
    default: break;
    }
    --dispatchDepth;
    if (destroyed && dispatchDepth == 0)
        delete this;
}

bool FrameWindow::onCreate()
{
    return true;
}
void FrameWindow::onDisplayModeFailed() {}
void FrameWindow::onSize(int, int) {}
void FrameWindow::onWindowPosChanged(const Message &) {}
void FrameWindow::onClose()
{
    destroyWindow();
}
void FrameWindow::onKeyDown(unsigned, unsigned) {}
void FrameWindow::onKeyUp(unsigned, unsigned) {}
void FrameWindow::onSysKeyDown(unsigned, unsigned) {}
void FrameWindow::onLButtonDown(int, int) {}
void FrameWindow::onLButtonUp(int, int) {}
void FrameWindow::onRButtonDown(int, int) {}
void FrameWindow::onRButtonUp(int, int) {}
void FrameWindow::onMouseMove(const Message &) {}
void FrameWindow::onKillFocus() {}
void FrameWindow::onCommand(int) {}
void FrameWindow::onNotify(const Message &) {}

void FrameWindow::showWindow()
{
    visible = true;
    if (window)
        SDL_ShowWindow(window);
}

void FrameWindow::setForeground()
{
    if (window) {
        SDL_RaiseWindow(window);
        SDL_SetWindowInputFocus(window);
    }
}

void FrameWindow::setMenu(std::unique_ptr<Menu> newMenu)
{
    menu = std::move(newMenu);
    if (window)
        postClientSize();
}

int FrameWindow::menuBarHeight() const
{
    if (!menu || style == WINDOW_POPUP)
        return 0;
    // ImGui's main menu bar: one line of the default 13-pixel font plus the
    // frame padding above and below it.
    const float padding = ImGui::GetCurrentContext() ? ImGui::GetStyle().FramePadding.y : 3.0f;
    return 13 + static_cast<int>(2.0f * padding);
}

Rect FrameWindow::getWindowRect() const
{
    if (!window)
        return requestedRect;
    Rect rect;
    int width = 0, height = 0;
    SDL_GetWindowPosition(window, &rect.left, &rect.top);
    SDL_GetWindowSize(window, &width, &height);
    rect.right = rect.left + width;
    rect.bottom = rect.top + height;
    return rect;
}

void FrameWindow::getClientSize(int &width, int &height) const
{
    if (window) {
        SDL_GL_GetDrawableSize(window, &width, &height);
    } else {
        width = requestedRect.width();
        height = requestedRect.height();
    }
    height -= menuBarHeight();
    if (height < 0)
        height = 0;
}

void FrameWindow::postClientSize()
{
    int width = 0, height = 0;
    getClientSize(width, height);
    Message size;
    size.type = MSG_SIZE;
    size.window = serialNumber;
    size.width = width;
    size.height = height;
    postMessage(size);
    postWindowPosition(0);
}

void FrameWindow::postWindowPosition(unsigned flags)
{
    const Rect rect = getWindowRect();
    Message position;
    position.type = MSG_WINDOWPOSCHANGED;
    position.window = serialNumber;
    position.flags = flags;
    position.x = rect.left;
    position.y = rect.top;
    position.width = rect.width();
    position.height = rect.height();
    postMessage(position);
}

bool FrameWindow::createGLSurface(const PixelFormat &format)
{
    if (context)
        destroyGLSurface();
    if (!startVideo())
        return false;

    const bool fullscreen = style == WINDOW_POPUP;
    DeviceMode mode;
    const bool haveMode = fullscreen && chosenDisplayMode(mode);
    int width = 800, height = 600;
    if (haveMode) {
        width = mode.width;
        height = mode.height;
    } else if (requestedRect.width() > 0 && requestedRect.height() > 0 &&
               requestedRect.width() <= INT_MAX && requestedRect.height() <= INT_MAX) {
        width = int(requestedRect.width());
        height = int(requestedRect.height());
    }

    // The X11 visual is fixed when the native window is made: a window made
    // for another format is made anew.
    if (window) {
        SDL_DestroyWindow(window);
        window = nullptr;
    }
    if (refuseSurfaces) {
        setLastError("Could not create an OpenGL window: no drawable of any format (test seam)");
        return false;
    }
    applyPixelFormat(format);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= fullscreen ? SDL_WINDOW_BORDERLESS : SDL_WINDOW_RESIZABLE;
    const int x = fullscreen ? 0 : requestedRect.left;
    const int y = fullscreen ? 0 : requestedRect.top;
    window = SDL_CreateWindow(title.c_str(), x, y, width, height, flags);
    if (window) {
        context = SDL_GL_CreateContext(window);
        if (!context) {
            SDL_DestroyWindow(window);
            window = nullptr;
        }
    }
    if (!context) {
        setLastError(std::string("Could not create an OpenGL window: ") + SDL_GetError());
        return false;
    }
    SDL_GL_MakeCurrent(window, context);
    if (!fullscreen) {
        placing = true;
        placingSince = SDL_GetTicks();
        // The simulated window manager frames the window at the corner.
        if (simulatedFrame.left != 0 || simulatedFrame.top != 0)
            SDL_SetWindowPosition(window, x + simulatedFrame.left, y + simulatedFrame.top);
    }

    if (haveMode && !enterFullscreen(window, mode)) {
        // A borderless window in the desktop mode would only pretend to be
        // fullscreen: it becomes an ordinary window, and its owner is told.
        leaveFullscreen();
        style = WINDOW_OVERLAPPED;
        SDL_SetWindowBordered(window, SDL_TRUE);
        SDL_SetWindowResizable(window, SDL_TRUE);
        onDisplayModeFailed();
    }
    if (visible)
        SDL_ShowWindow(window);

    ImGuiContext *previous = ImGui::GetCurrentContext();
    gui = ImGui::CreateContext();
    ImGui::SetCurrentContext(gui);
    ImGui::GetIO().IniFilename = nullptr; // nothing of the GUI is stored
    ImGui::GetIO().UserData = this;       // the dialogs' Escape is the window's
    dialogEscape = DialogEscape();
    dialogEscape.drawn.reserve(4);
    dialogEscape.drawing.reserve(4);
    ImGui::StyleColorsDark();
    ImGui_ImplSDL2_InitForOpenGL(window, context);
    ImGui_ImplOpenGL2_Init();
    if (previous)
        ImGui::SetCurrentContext(previous);

    postClientSize();
    return true;
}

void FrameWindow::destroyGLSurface()
{
    if (guiHold.gui == gui) {
        guiHold.gui = nullptr;
        guiHold.awaitingControl = nullptr;
    }
    if (gui) {
        ImGui::SetCurrentContext(gui);
        if (context)
            SDL_GL_MakeCurrent(window, context);
        // The backend's font texture belongs to this window's context.
        ImGui_ImplOpenGL2_Shutdown();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext(gui);
        gui = nullptr;
    }
    if (context) {
        if (SDL_GL_GetCurrentContext() == context)
            SDL_GL_MakeCurrent(window, nullptr);
        SDL_GL_DeleteContext(context);
        context = nullptr;
    }
}

int FrameWindow::sampleBuffers() const
{
    if (!context)
        return 0;
    return currentSampleBuffers();
}

void FrameWindow::swapBuffers()
{
    if (window && context)
        SDL_GL_SwapWindow(window);
}

void FrameWindow::leaveFullscreen()
{
    if (window && (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN))
        SDL_SetWindowFullscreen(window, 0);
}

void FrameWindow::moveWindow(const Rect &rect)
{
    requestedRect = rect;
    if (!window || rect.width() <= 0 || rect.height() <= 0 || rect.width() > INT_MAX ||
        rect.height() > INT_MAX)
        return;
    SDL_SetWindowPosition(window, rect.left, rect.top);
    SDL_SetWindowSize(window, int(rect.width()), int(rect.height()));
}

void FrameWindow::setMouseLook(bool on)
{
    mouseLook = on;
    if (window && on)
        SDL_SetWindowGrab(window, SDL_TRUE);
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE);
    if (window && !on)
        SDL_SetWindowGrab(window, SDL_FALSE);
    if (gui) {
        // Keep ImGui from showing its cursor while the view has the mouse.
        ImGuiIO &io = ImGui::GetIO();
        if (on)
            io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
        else
            io.ConfigFlags &= ~ImGuiConfigFlags_NoMouseCursorChange;
    }
}

bool FrameWindow::beginGui()
{
    if (!gui || !context)
        return false;
    ImGui::SetCurrentContext(gui);
    ImGui_ImplOpenGL2_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();

    // An Escape since the last frame goes to the dialog drawn on top of the
    // others then: gui->Windows runs from the back to the front.
    DialogEscape &dialogs = dialogEscape;
    dialogs.drawn.swap(dialogs.drawing);
    dialogs.drawing.clear();
    dialogs.target = 0;
    if (dialogs.pending) {
        dialogs.pending = false;
        for (const ImGuiWindow *shown : gui->Windows)
            if (std::find(dialogs.drawn.begin(), dialogs.drawn.end(), shown->ID) !=
                dialogs.drawn.end())
                dialogs.target = shown->ID;
    }
    return true;
}

bool FrameWindow::keyOpensTextControl(unsigned) const
{
    return false;
}

bool FrameWindow::dialogTakesEscape()
{
    ImGuiContext *current = ImGui::GetCurrentContext();
    if (!current || !current->CurrentWindow)
        return false;
    FrameWindow *owner = static_cast<FrameWindow *>(ImGui::GetIO().UserData);
    if (!owner || owner->gui != current)
        return false;
    const ImGuiID id = current->CurrentWindow->ID;
    owner->dialogEscape.drawing.push_back(id);
    if (id == 0 || owner->dialogEscape.target != id)
        return false;
    owner->dialogEscape.target = 0;
    return true;
}

void FrameWindow::drawMenu(const Menu &items)
{
    for (const Menu::Item &item : items.items()) {
        if (item.separator) {
            ImGui::Separator();
        } else if (item.submenu) {
            const std::string label = menuLabel(item.text);
            if (item.text == menuToOpen) {
                ImGui::OpenPopup(label.c_str());
                menuToOpen.clear();
            }
            if (ImGui::BeginMenu(label.c_str())) {
                drawMenu(*item.submenu);
                ImGui::EndMenu();
            }
        } else {
            ImGui::PushID(item.id);
            const std::string shortcut = menuShortcut(item.text);
            if (ImGui::MenuItem(menuLabel(item.text).c_str(),
                                shortcut.empty() ? nullptr : shortcut.c_str(), item.checked))
                postCommand(this, item.id);
            ImGui::PopID();
        }
    }
}

void FrameWindow::drawMenuBar()
{
    if (!menu || style == WINDOW_POPUP || !gui)
        return;
    if (ImGui::BeginMainMenuBar()) {
        drawMenu(*menu);
        ImGui::EndMainMenuBar();
    }
}

void FrameWindow::showInformationBox(const char *boxTitle, const char *text)
{
    infoTitle = boxTitle ? boxTitle : "";
    infoText = text ? text : "";
}

void FrameWindow::drawInformationBox()
{
    if (infoTitle.empty() || !gui)
        return;
    const ImGuiViewport *viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(ImVec2(viewport->Pos.x + viewport->Size.x * 0.5f,
                                   viewport->Pos.y + viewport->Size.y * 0.5f),
                            ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    bool open = true;
    const bool shown =
        ImGui::Begin(infoTitle.c_str(), &open,
                     ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoCollapse |
                         ImGuiWindowFlags_NoSavedSettings);
    if (dialogTakesEscape())
        open = false;
    if (shown) {
        ImGui::TextUnformatted(infoText.c_str());
        ImGui::Spacing();
        if (ImGui::Button("OK", ImVec2(80, 0)))
            open = false;
    }
    ImGui::End();
    if (!open)
        infoTitle.clear();
}

bool FrameWindow::popupOpen() const
{
    return gui && gui->OpenPopupStack.Size > 0;
}

void FrameWindow::renderGui()
{
    if (!gui || !context)
        return;
    ImGui::Render();
    ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
    guiKeyPress = 0;
}

unsigned FrameWindow::keyPressedInGui()
{
    return guiKeyPress;
}

// A window manager that puts a new window's frame, not its own area, at the
// asked-for corner (X11 window managers honour the position hint so) moves
// the window by its decorations; each store and restore of its rectangle
// would move it once more. Once the frame is known the window is moved back:
// SDL's moves allow for the frame.
void FrameWindow::completePlacement()
{
    if (!placing || !window)
        return;
    if (SDL_GetTicks() - placingSince > placementWatch) {
        placing = false;
        return;
    }
    const WindowFrame frame = frameOf(window);
    if (frame.left == 0 && frame.top == 0)
        return; // not framed, or not yet
    int x = 0, y = 0;
    SDL_GetWindowPosition(window, &x, &y);
    if (int64_t(x) == int64_t(requestedRect.left) + frame.left &&
        int64_t(y) == int64_t(requestedRect.top) + frame.top) {
        placing = false;
        SDL_SetWindowPosition(window, requestedRect.left, requestedRect.top);
    }
}

namespace {

// The window an event is addressed to, or null.
FrameWindow *targetOf(const SDL_Event &event)
{
    switch (event.type) {
    case SDL_WINDOWEVENT: return windowOfSdlId(event.window.windowID);
    case SDL_KEYDOWN:
    case SDL_KEYUP: return windowOfSdlId(event.key.windowID);
    case SDL_TEXTINPUT: return windowOfSdlId(event.text.windowID);
    case SDL_MOUSEMOTION: return windowOfSdlId(event.motion.windowID);
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return windowOfSdlId(event.button.windowID);
    case SDL_MOUSEWHEEL: return windowOfSdlId(event.wheel.windowID);
    default: return nullptr;
    }
}

} // namespace

// Escape with a menu or popup open closes it; with a dialog open, the
// topmost dialog takes it in the next frame. Nothing else sees the key.
bool FrameWindow::escapeClosesGui(const SDL_Event &event)
{
    if (!gui || event.type != SDL_KEYDOWN || event.key.keysym.sym != SDLK_ESCAPE)
        return false;
    if (closeTopPopup(gui))
        return true;
    if (dialogEscape.drawn.empty())
        return false;
    if (!event.key.repeat)
        dialogEscape.pending = true;
    return true;
}

FrameWindow::GuiWants FrameWindow::passToGui(const SDL_Event &event)
{
    GuiWants wants;
    if (!gui)
        return wants;
    ImGui::SetCurrentContext(gui);
    if (keyboardControl == 0 || !isFrameKeyOfTextControl(event))
        ImGui_ImplSDL2_ProcessEvent(&event);
    const ImGuiIO &io = ImGui::GetIO();
    wants.mouse = io.WantCaptureMouse && !mouseLook;
    wants.text = io.WantTextInput;
    wants.keys = io.WantCaptureKeyboard;
    return wants;
}

void FrameWindow::translateWindowEvent(const SDL_Event &event, Message &message)
{
    completePlacement();
    switch (event.window.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED: postClientSize(); break;
    case SDL_WINDOWEVENT_MOVED: postWindowPosition(WINDOWPOS_NOSIZE); break;
    case SDL_WINDOWEVENT_CLOSE:
        message.type = MSG_CLOSE;
        postMessage(message);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        message.type = MSG_KILLFOCUS;
        postMessage(message);
        break;
    default: break;
    }
}

void FrameWindow::translateKey(const SDL_Event &event, const GuiWants &wants, Message &message)
{
    const bool down = event.type == SDL_KEYDOWN;
    message.key = virtualKeyFromSdlKey(event.key.keysym.sym);
    if (message.key == 0)
        return;
    const bool alt = (event.key.keysym.mod & KMOD_ALT) != 0;
    if (alt)
        message.flags |= KEYDATA_ALT_DOWN;
    if (event.key.repeat)
        message.flags |= KEYDATA_PREVIOUSLY_DOWN;
    // Keys pressed with Alt held, Alt itself and F10 are system keys, in a
    // text control too: Alt+Enter there runs no line and Alt+Escape does not
    // hide the console.
    const bool system = alt || message.key == KEY_MENU || message.key == KEY_F1 + 9;
    if (down && keyboardControl != 0 && wants.text) {
        message.type = MSG_NOTIFY;
        message.id = keyboardControl;
        message.keyMessage = system ? MSG_SYSKEYDOWN : MSG_KEYDOWN;
    } else if (down && wants.keys) {
        guiKeyPress = message.key; // typed into another ImGui control: not a key of the view
        return;
    } else if (down) {
        message.type = system ? MSG_SYSKEYDOWN : MSG_KEYDOWN;
    } else {
        // Every release is a key-up, Alt held or not and typed into a text
        // control or not, so that no key stays down in the system's key array.
        message.type = MSG_KEYUP;
    }
    postMessage(message);
}

void FrameWindow::translateButton(const SDL_Event &event, const GuiWants &wants, Message &message)
{
    if (wants.mouse)
        return;
    if (!mouseLook && gui && guiWindowAt(gui, event.button.x, event.button.y))
        return;
    const bool down = event.type == SDL_MOUSEBUTTONDOWN;
    if (event.button.button == SDL_BUTTON_LEFT)
        message.type = down ? MSG_LBUTTONDOWN : MSG_LBUTTONUP;
    else if (event.button.button == SDL_BUTTON_RIGHT)
        message.type = down ? MSG_RBUTTONDOWN : MSG_RBUTTONUP;
    else
        return;
    message.x = event.button.x;
    message.y = clientY(this, event.button.y);
    postMessage(message);
}

// Posts the messages of one event; message is left as the last one posted
// (its type MSG_NONE when none was).
void FrameWindow::translateEvent(const SDL_Event &event, const GuiWants &wants, Message &message)
{
    message.window = serialNumber;
    switch (event.type) {
    case SDL_QUIT:
        message.type = MSG_CLOSE;
        postMessage(message);
        break;
    case SDL_WINDOWEVENT: translateWindowEvent(event, message); break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: translateKey(event, wants, message); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: translateButton(event, wants, message); break;
    case SDL_MOUSEMOTION:
        message.type = MSG_MOUSEMOVE;
        message.x = event.motion.x;
        message.y = clientY(this, event.motion.y);
        message.dx = event.motion.xrel;
        message.dy = event.motion.yrel;
        postMessage(message);
        break;
    default: break;
    }
}

void FrameWindow::translateEvents(bool holdForGui)
{
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return;
    if (!holdForGui)
        guiHold.gui = nullptr;
    SDL_Event event;
    SDL_PumpEvents();
    while (SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        FrameWindow *target = targetOf(event);
        if (!target)
            target = mainOrAny();
        const bool editingKeyDown = event.type == SDL_KEYDOWN && !typesText(event);
        if (holdForGui && target && target->gui) {
            if (heldForGuiFrame(target->gui))
                break; // left queued until the next frame
            if (target->keyboardControl != 0 && editingKeyDown && typedTextQueued(target->gui)) {
                holdUntilNextGuiFrame(target->gui);
                break;
            }
        }
        SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
        if (!target)
            continue;
        if (ignoreFocusChanges && event.type == SDL_WINDOWEVENT &&
            (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ||
             event.window.event == SDL_WINDOWEVENT_FOCUS_LOST))
            continue;
        if (target->escapeClosesGui(event))
            continue;

        Message message;
        target->translateEvent(event, target->passToGui(event), message);
        if (holdForGui && message.type == MSG_NOTIFY && editingKeyDown) {
            holdUntilNextGuiFrame(target->gui);
            break;
        }
        if (holdForGui && target->gui && message.type == MSG_KEYDOWN &&
            target->keyOpensTextControl(message.key)) {
            holdUntilNextGuiFrame(target->gui);
            guiHold.awaitingControl = target;
            break;
        }
    }
}

} // namespace platform

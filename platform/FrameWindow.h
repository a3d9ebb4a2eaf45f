// The frame window: what CFrameWnd gives the main window. create() runs the
// creation handler at once; the native SDL window is made later, by
// createGLSurface, because on X11 the pixel format is fixed with the native
// window. Messages addressed to the window reach its virtual handlers;
// destroyWindow() clears the application's main-window pointer, posts the
// quit message and deletes the object, as the system's loop relies on.
// An ImGui context belongs to each native window; beginGui/renderGui wrap
// one ImGui frame, in which the attached menu is drawn as the main menu bar.
#pragma once

#include "platform/Application.h"
#include "platform/GLContext.h"
#include "platform/Menu.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct ImGuiContext;
union SDL_Event;

namespace platform {

// The sides may be any int (stored settings are): the size is taken in 64
// bits, where right - left cannot overflow.
struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int64_t width() const { return int64_t(right) - left; }
    int64_t height() const { return int64_t(bottom) - top; }
};

// Whether a window with this rectangle (its own area) can be shown: not
// empty, no larger than the desktop (all displays together) and at least
// partly on one display.
bool rectCanBePlaced(const Rect &rect);

enum WindowStyle {
    WINDOW_OVERLAPPED, // a resizable window with decorations (and the menu bar)
    WINDOW_POPUP,      // fullscreen in the chosen display mode (platform/Display.h)
};

// A top-level window with its messages, menu, GL surface and GUI frames.
class FrameWindow {
public:
    FrameWindow();
    FrameWindow(const FrameWindow &) = delete;
    FrameWindow &operator=(const FrameWindow &) = delete;
    virtual ~FrameWindow();

    // Records title, style and rectangle (screen coordinates; the window's
    // own area, decorations outside) and runs onCreate. False when the video
    // system is missing or onCreate fails; the window is then destroyed.
    bool create(const char *title, WindowStyle style, const Rect &rect);
    // The title the window shows; empty before create.
    std::string shownTitle() const;
    // Closes the native window; when this is the main window, clears the
    // application's pointer and posts the quit message. The object is deleted
    // (after the handler that called this returns, when called from one).
    void destroyWindow();
    bool isCreated() const { return created; }

    void showWindow();
    void setForeground();

    // The menu is drawn as the main menu bar; the client area lies below it.
    void setMenu(std::unique_ptr<Menu> menu);
    Menu *getMenu() const { return menu.get(); }
    int menuBarHeight() const;

    Rect getWindowRect() const;
    void getClientSize(int &width, int &height) const;
    WindowStyle getStyle() const { return style; }
    unsigned serial() const { return serialNumber; }

    // Makes the native window with a drawable of this format and its OpenGL
    // context, current on this thread, and the window's ImGui context. A popup
    // window goes fullscreen in the chosen display mode. False when the
    // window system refuses the format (no native window is left; the last
    // error says why): the caller may try another format.
    bool createGLSurface(const PixelFormat &format);
    // Deletes the ImGui context and the OpenGL context; the native window stays.
    void destroyGLSurface();
    SDL_Window *nativeWindow() const { return window; }
    GLContextHandle glContext() const { return context; }
    int sampleBuffers() const;
    void swapBuffers();
    // Returns the window to the desktop display mode when it is fullscreen.
    void leaveFullscreen();
    // Moves and sizes the window (screen coordinates, its own area).
    void moveWindow(const Rect &rect);

    // Mouse look: the cursor is hidden and held, and moves arrive as motion.
    void setMouseLook(bool on);

    // One ImGui frame. beginGui is false when the window has no ImGui
    // context; drawMenuBar and the program's own windows go between the two.
    bool beginGui();
    void drawMenuBar();
    void renderGui();
    // A small window with a text and an OK button, drawn by
    // drawInformationBox in every GUI frame until OK is pressed; frames go on
    // meanwhile. A second call replaces the text.
    void showInformationBox(const char *title, const char *text);
    void drawInformationBox();
    bool informationBoxOpen() const { return !infoTitle.empty(); }
    // Escape closes the topmost dialog as its Cancel button does, and does
    // nothing else. Each dialog drawn in a window's GUI (the information box,
    // a DialogWindow) calls this right after beginning its ImGui window, in
    // every frame: true in the frame after an Escape when that dialog was the
    // topmost one drawn.
    static bool dialogTakesEscape();
    // The system's code of the last key pressed into the window's ImGui
    // controls (a dialog that has the keyboard) since the last GUI frame
    // ended, 0 for none. A drop-down list that is open binds it (see
    // DialogWindow's item data).
    static unsigned keyPressedInGui();
    const std::string &informationBoxText() const { return infoText; }
    // Whether a menu of the menu bar, or another GUI popup, is open.
    bool popupOpen() const;
    // Test seam: the menu-bar menu with this text ("&File") opens in the
    // next GUI frame as if it had been clicked.
    void openMenuForTesting(const char *text) { menuToOpen = text; }
    // The id of the text control that has the keyboard (set while drawing
    // it), 0 for none: key presses then arrive as MSG_NOTIFY for that
    // control (releases stay key-ups), and Enter and Escape go to the frame
    // only, not to the control.
    int keyboardControl;

    // Whether a key press gives one of the window's text controls the
    // keyboard (the console key opening the console). The events after it
    // wait until the control has it, so that nothing typed at once is lost.
    virtual bool keyOpensTextControl(unsigned key) const;

    // Message handlers. The defaults do nothing, except onClose, which
    // destroys the window.
    virtual bool onCreate();
    // A popup window whose native window could not go fullscreen is called
    // here while createGLSurface makes it, already in the overlapped style
    // with its decorations; the display keeps the desktop mode. The handler
    // may place the window with moveWindow and attach a menu before the
    // window is shown and its first size is posted.
    virtual void onDisplayModeFailed();
    virtual void onSize(int width, int height);
    virtual void onWindowPosChanged(const Message &message);
    virtual void onClose();
    virtual void onKeyDown(unsigned key, unsigned flags);
    virtual void onKeyUp(unsigned key, unsigned flags);
    virtual void onSysKeyDown(unsigned key, unsigned flags);
    virtual void onLButtonDown(int x, int y);
    virtual void onLButtonUp(int x, int y);
    virtual void onRButtonDown(int x, int y);
    virtual void onRButtonUp(int x, int y);
    virtual void onMouseMove(const Message &message);
    virtual void onKillFocus();
    virtual void onCommand(int id);
    virtual void onNotify(const Message &message);

    // Sends a message to its handler now.
    void dispatch(const Message &message);

    // The live window with this serial (0: the main window); null when gone.
    static FrameWindow *fromSerial(unsigned serial);
    // Moves SDL's pending events into the message queue. With holdForGui,
    // events that must wait for a GUI frame (see FrameWindow.cpp) stay in
    // SDL's queue; without, everything is taken.
    static void translateEvents(bool holdForGui = true);

    // Test seam: from now on new overlapped windows are framed as by a
    // window manager with decorations of these sizes, which puts a new
    // window's frame, not its own area, at the requested corner (all 0:
    // no window manager, as on the test server).
    static void simulateWindowFrameForTesting(int left, int top);
    // Test seam: while on, createGLSurface fails as if the window system had
    // no drawable of any format.
    static void refuseSurfacesForTesting(bool refuse);
    // Test seam: while on, the window system's focus changes are not passed
    // on. Tests running side by side on one display take the focus from each
    // other, and ImGui forgets the keys held when its window loses it.
    static void ignoreFocusChangesForTesting(bool ignore);

private:
    // What the window's ImGui controls take of an event passed to them.
    struct GuiWants {
        bool mouse = false, text = false, keys = false;
    };

    void postClientSize();
    void postWindowPosition(unsigned flags);
    void drawMenu(const Menu &menu);
    void completePlacement();
    // The steps of translateEvents for one event taken from SDL's queue.
    bool escapeClosesGui(const SDL_Event &event);
    GuiWants passToGui(const SDL_Event &event);
    void translateEvent(const SDL_Event &event, const GuiWants &wants, Message &message);
    void translateWindowEvent(const SDL_Event &event, Message &message);
    void translateKey(const SDL_Event &event, const GuiWants &wants, Message &message);
    void translateButton(const SDL_Event &event, const GuiWants &wants, Message &message);

    unsigned serialNumber;
    bool created;
    bool destroyed;
    int dispatchDepth;
    WindowStyle style;
    Rect requestedRect;
    std::string title;
    bool visible;
    std::unique_ptr<Menu> menu;
    SDL_Window *window;
    GLContextHandle context;
    ImGuiContext *gui;
    bool mouseLook;
    // A new overlapped window is watched until its window manager has
    // placed it, for a while after it is made (SDL ticks).
    bool placing;
    uint32_t placingSince;
    std::string infoTitle, infoText;
    // The ImGui windows of the dialogs drawn in the last GUI frame and in
    // this one, an Escape waiting for the next frame, and the dialog that
    // takes it in this frame (0: none).
    struct DialogEscape {
        std::vector<unsigned> drawn, drawing;
        bool pending = false;
        unsigned target = 0;
    } dialogEscape;
    std::string menuToOpen;
};

} // namespace platform

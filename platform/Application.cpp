// The application object, the message queue and the program's run.
// Implemented: the four steps with the platform's default loop, one queue
// that SDL events and posted messages share, dispatch to the addressed
// window, the quit message.
// Not implemented: message filters and hooks, posting from other threads
// (the program runs on one thread: the dialogs are drawn by the frames).
#include "platform/Application.h"

#include "platform/FrameWindow.h"
#include "platform/LastError.h"

#include <SDL.h>

#include <cstdio>
#include <deque>
#include <string>

namespace platform {

namespace {

Application *theApplication = nullptr;

std::deque<Message> queue;

bool takeMessage(Message &message)
{
    if (queue.empty())
        return false;
    message = queue.front();
    queue.pop_front();
    return true;
}

} // namespace

namespace {

// Video drivers that show nothing: SDL falls back to them when no display
// can be opened, and the program would then draw unseen for ever. They are
// used only when asked for by name (SDL_VIDEODRIVER).
const char *const invisibleVideoDrivers[] = {"offscreen", "dummy", "evdev"};

bool isInvisibleVideoDriver(const char *name)
{
    for (const char *invisible : invisibleVideoDrivers)
        if (SDL_strcasecmp(name, invisible) == 0)
            return true;
    return false;
}

// The drivers SDL may choose from when the user named none: every one built
// in that shows a window, in SDL's order of preference.
std::string visibleVideoDrivers()
{
    std::string list;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const char *name = SDL_GetVideoDriver(i);
        if (isInvisibleVideoDriver(name))
            continue;
        if (!list.empty())
            list += ",";
        list += name;
    }
    return list;
}

// Why no display could be opened, for the message that ends the program.
std::string displayFailureReason()
{
    const char *x11 = SDL_getenv("DISPLAY");
    const char *wayland = SDL_getenv("WAYLAND_DISPLAY");
    if ((!x11 || !*x11) && (!wayland || !*wayland))
        return "neither DISPLAY nor WAYLAND_DISPLAY is set";
    std::string reason = SDL_GetError();
    if (x11 && *x11)
        reason += std::string(" (DISPLAY=") + x11 + ")";
    return reason;
}

} // namespace

bool startVideo()
{
    static bool started = false;
    if (!started) {
        // A driver asked for in the environment (an off-screen one, say) is
        // SDL's to honour; otherwise only drivers that show a window.
        const char *asked = SDL_getenv("SDL_VIDEODRIVER");
        const bool chosenByUser = asked && *asked;
        if (!chosenByUser)
            SDL_SetHint(SDL_HINT_VIDEODRIVER, visibleVideoDrivers().c_str());
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            if (chosenByUser)
                fprintf(stderr, "%s: cannot start the video driver %s: %s\n", programName(), asked,
                        SDL_GetError());
            else
                fprintf(stderr, "%s: cannot open the display: %s\n", programName(),
                        displayFailureReason().c_str());
            return false;
        }
        started = true;
    }
    return true;
}

void postMessage(const Message &message)
{
    queue.push_back(message);
}

void postMessage(FrameWindow *window, MessageType type)
{
    Message message;
    message.type = type;
    message.window = window ? window->serial() : 0;
    postMessage(message);
}

void postCommand(FrameWindow *window, int id)
{
    Message message;
    message.type = MSG_COMMAND;
    message.window = window ? window->serial() : 0;
    message.id = id;
    postMessage(message);
}

void postQuitMessage(int exitCode)
{
    Message message;
    message.type = MSG_QUIT;
    message.id = exitCode;
    postMessage(message);
}

void clearMessageQueue()
{
    queue.clear();
}

Application::Application() : mainWindow(nullptr), failureStatus(0), lastMouseX(-1), lastMouseY(-1)
{
    theApplication = this;
}

Application::~Application()
{
    if (theApplication == this)
        theApplication = nullptr;
}

Application *currentApplication()
{
    return theApplication;
}

bool Application::InitInstance()
{
    return true;
}

int Application::Run()
{
    bool idle = true;
    long idleCount = 0;
    for (;;) {
        while (idle && !peekMessage()) {
            if (!OnIdle(idleCount++))
                idle = false;
        }
        do {
            if (!PumpMessage())
                return ExitInstance();
            if (IsIdleMessage(currentMessage)) {
                idle = true;
                idleCount = 0;
            }
        } while (peekMessage());
    }
}

bool Application::OnIdle(long)
{
    return false;
}

int Application::ExitInstance()
{
    return 0;
}

bool Application::peekMessage()
{
    FrameWindow::translateEvents();
    return !queue.empty();
}

bool Application::PumpMessage()
{
    Message message;
    while (!takeMessage(message)) {
        // Nothing queued, and only this thread posts: the next message can
        // only come from SDL, so sleep until an event arrives. No GUI frame
        // is drawn meanwhile, so events held for one are taken at once.
        if (!startVideo()) {
            currentMessage = Message();
            currentMessage.type = MSG_QUIT;
            return false;
        }
        SDL_WaitEvent(nullptr);
        FrameWindow::translateEvents(false);
    }
    currentMessage = message;
    if (message.type == MSG_QUIT)
        return false;
    if (FrameWindow *target = FrameWindow::fromSerial(message.window))
        target->dispatch(message);
    return true;
}

bool Application::IsIdleMessage(const Message &message)
{
    if (message.type == MSG_MOUSEMOVE) {
        if (message.x == lastMouseX && message.y == lastMouseY && message.dx == 0 &&
            message.dy == 0)
            return false;
        lastMouseX = message.x;
        lastMouseY = message.y;
    }
    return true;
}

int runApplication(Application &application)
{
    if (!startVideo())
        return 1;
    if (!application.InitInstance()) {
        if (application.mainWindow)
            application.mainWindow->destroyWindow();
        // The program could not start: a failure even when ExitInstance,
        // whose result is the exit status of a run, has nothing to add.
        const int status = application.ExitInstance();
        return status != 0 ? status : 1;
    }
    const int status = application.Run();
    return status != 0 ? status : application.failureStatus;
}

} // namespace platform

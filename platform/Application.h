// The application object and the thread's message queue: what CWinApp gives
// the framework. One Application exists; runApplication drives its four
// overridable steps. Messages are posted by the program or translated from
// SDL events, and dispatched to the frame window they are addressed to.
#pragma once

namespace platform {

class FrameWindow;

enum MessageType {
    MSG_NONE,
    MSG_SIZE,             // width, height: the new client size
    MSG_WINDOWPOSCHANGED, // x, y, width, height of the window; flags WINDOWPOS_*
    MSG_CLOSE,
    MSG_KEYDOWN, // key: virtual-key code; flags: key data
    MSG_KEYUP,
    MSG_SYSKEYDOWN,  // a key pressed while Alt is held (and Alt itself, F10)
    MSG_LBUTTONDOWN, // x, y: client point
    MSG_LBUTTONUP,
    MSG_RBUTTONDOWN,
    MSG_RBUTTONUP,
    MSG_MOUSEMOVE, // x, y: client point; dx, dy: motion since the last move
    MSG_KILLFOCUS,
    MSG_COMMAND, // id: command id (menu items post theirs)
    MSG_NOTIFY,  // id: text control with the keyboard; keyMessage (MSG_KEYDOWN or
                 // MSG_SYSKEYDOWN), key, flags
    MSG_QUIT,    // id: exit code
};

// Key data bits of key messages.
enum : unsigned {
    KEYDATA_ALT_DOWN = 0x2000,        // Alt was held when the key went down
    KEYDATA_PREVIOUSLY_DOWN = 0x4000, // an auto-repeat: the key was already down
};

// Bits of a MSG_WINDOWPOSCHANGED message.
enum : unsigned {
    WINDOWPOS_NOSIZE = 1,
    WINDOWPOS_NOMOVE = 2,
};

// One queued message: its type, the window it is for and its parameters.
struct Message {
    MessageType type = MSG_NONE;
    unsigned window = 0; // serial of the target window (FrameWindow::serial); 0: the main window
    unsigned key = 0;
    unsigned flags = 0;
    int x = 0, y = 0;
    int dx = 0, dy = 0;
    int width = 0, height = 0;
    int id = 0;
    MessageType keyMessage = MSG_NONE;
};

// The one application object: runApplication calls its steps, and it
// holds the message queue and the main window.
class Application {
public:
    Application();
    Application(const Application &) = delete;
    Application &operator=(const Application &) = delete;
    virtual ~Application();

    // The four steps; the defaults mirror the platform's own.
    virtual bool InitInstance();
    virtual int Run();
    virtual bool OnIdle(long count);
    virtual int ExitInstance();

    // Takes the next message into currentMessage (waiting for one when the
    // queue is empty) and dispatches it. False when it was the quit message
    // (or when no video system exists to wait on).
    bool PumpMessage();
    // False for messages that do not end idle processing (a mouse move that
    // did not move).
    bool IsIdleMessage(const Message &message);
    // Whether a message is waiting; SDL's pending events are translated
    // into the queue first. Nothing is removed.
    bool peekMessage();

    FrameWindow *mainWindow; // cleared when that window is destroyed
    Message currentMessage;
    // Non-zero when the run failed at what it was started for (no main
    // window could be made); runApplication returns it when Run returns 0.
    int failureStatus;

private:
    int lastMouseX, lastMouseY;
};

Application *currentApplication();

// Starts the video system, runs InitInstance and then Run and returns the
// exit code: Run's, or failureStatus when that is 0. When InitInstance fails
// it runs ExitInstance instead and the exit code is never 0.
int runApplication(Application &application);

// Adds to the end of the queue. The program has one thread: its dialogs are
// drawn by the frames, so nothing posts from elsewhere.
void postMessage(const Message &message);
void postMessage(FrameWindow *window, MessageType type);
void postCommand(FrameWindow *window, int id);
void postQuitMessage(int exitCode);
// Drops every queued message (tests start from an empty queue).
void clearMessageQueue();

// SDL's video system, started once for the process.
bool startVideo();

} // namespace platform

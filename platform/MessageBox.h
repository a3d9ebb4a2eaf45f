// Message boxes: the text always goes to standard error as well; in batch
// mode (non-interactive runs, tests) the box itself is skipped.
#pragma once

namespace platform {

enum MessageBoxIcon {
    MESSAGEBOX_ERROR,
    MESSAGEBOX_WARNING,
    MESSAGEBOX_INFORMATION,
};

class FrameWindow;

// Shows a modal box owned by owner (may be null) and returns when it is dismissed.
void showMessageBox(const char *title, const char *text, MessageBoxIcon icon,
                    FrameWindow *owner = nullptr);

void setBatchMode(bool batch);

} // namespace platform

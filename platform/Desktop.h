// The user's desktop folder, where screenshots go.
#pragma once

#include <string>

namespace platform {

// XDG_DESKTOP_DIR from $XDG_CONFIG_HOME/user-dirs.dirs (else
// ~/.config/user-dirs.dirs), else ~/Desktop, when that folder exists; else
// the home folder. Empty when there is no home folder either.
std::string desktopFolder();

} // namespace platform

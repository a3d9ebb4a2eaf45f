// The layer's last-error slot: a failed platform call of the layer (a
// settings write, a screenshot write, a display-mode switch) leaves a message
// here; the error overlay reads and clears it. And the program's name, which
// begins every line on standard error.
#pragma once

#include <string>

namespace platform {

void setLastError(const std::string &message);
// Returns the message and clears the slot; empty when nothing failed.
std::string takeLastError();
bool hasLastError();

// The name the program was started under ("lighting-demo"), which begins
// every line it writes to standard error: "program: file: reason".
const char *programName();

} // namespace platform

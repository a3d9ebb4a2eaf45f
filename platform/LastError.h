// The layer's last-error slot: a failed platform call of the layer (a
// settings write, a screenshot write, a display-mode switch) leaves a message
// here; the error overlay reads and clears it.
#pragma once

#include <string>

namespace platform {

void setLastError(const std::string &message);
// Returns the message and clears the slot; empty when nothing failed.
std::string takeLastError();
bool hasLastError();

} // namespace platform

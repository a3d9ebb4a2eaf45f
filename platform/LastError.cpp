// The layer's last-error slot: one message for the whole process, set and
// taken on the program's one thread.
// Implemented: set, take (read and clear), test. Not implemented: a history
// of earlier messages (a new failure replaces the one not yet shown), use
// from other threads.
#include "platform/LastError.h"

#include <cerrno> // program_invocation_short_name

namespace platform {

namespace {

std::string slot;

} // namespace

void setLastError(const std::string &message)
{
    slot = message;
}

std::string takeLastError()
{
    std::string message;
    message.swap(slot);
    return message;
}

bool hasLastError()
{
    return !slot.empty();
}

const char *programName()
{
    return program_invocation_short_name;
}

} // namespace platform

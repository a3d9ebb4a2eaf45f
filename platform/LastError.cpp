// The layer's last-error slot: one message for the whole process, guarded so
// a worker thread may set it while the main thread's overlay takes it.
// Implemented: set, take (read and clear), test. Not implemented: a history
// of earlier messages (a new failure replaces the one not yet shown).
#include "platform/LastError.h"

#include <mutex>

namespace platform {

namespace {

std::mutex slotMutex;
std::string slot;

} // namespace

void setLastError(const std::string &message)
{
    std::lock_guard<std::mutex> guard(slotMutex);
    slot = message;
}

std::string takeLastError()
{
    std::lock_guard<std::mutex> guard(slotMutex);
    std::string message;
    message.swap(slot);
    return message;
}

bool hasLastError()
{
    std::lock_guard<std::mutex> guard(slotMutex);
    return !slot.empty();
}

} // namespace platform

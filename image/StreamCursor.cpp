// The bounded cursor over a file that the streamed readers read through.
#include "image/detail/StreamCursor.h"

#include <algorithm>
#include <cstring>

using imagedetail::StreamCursor;

// No seek is made here, so file must already stand at its start to match fileOffset 0.
StreamCursor::StreamCursor(FILE *file, uint64_t size, size_t window)
    : at(buffer), end(buffer), file(file), dataSize(size), windowOffset(0), fileOffset(0),
      window(std::min(std::max(window, MIN_WINDOW), WINDOW_SIZE)), readError(false)
{
}

// Slides the unread bytes to the front, then reads as much as the window has room for, not just n.
// With a window of 16 and 5 bytes unread, ensure(10) keeps the 5 and asks for 11. Pointers into
// the window are stale afterwards.
size_t StreamCursor::fill(size_t n)
{
    // Without this limit a larger n would loop for ever on a full window: want would be 0, so got
    // < want could not end it.
    n = std::min(n, window);
    size_t kept = size_t(end - at);
    if (at != buffer) {
        std::memmove(buffer, at, kept);
        // Moves with at, so offset() is unchanged.
        windowOffset += uint64_t(at - buffer);
        at = buffer;
        end = buffer + kept;
    }
    while (kept < n && fileOffset < dataSize && !readError) {
        size_t want = size_t(std::min<uint64_t>(window - kept, dataSize - fileOffset));
        size_t got = std::fread(buffer + kept, 1, want, file);
        fileOffset += got;
        kept += got;
        end = buffer + kept;
        if (got < want) {
            // The file is shorter than it was, or unreadable.
            readError = std::ferror(file) != 0;
            dataSize = fileOffset;
        }
    }
    return kept;
}

size_t StreamCursor::read(unsigned char *out, size_t n)
{
    size_t done = 0;
    while (done < n) {
        size_t have = size_t(end - at);
        // Buffered bytes go out first: with 100 left, a read of 10000 copies those, then takes
        // 9900 directly.
        if (have == 0) {
            // Large reads go straight to out, small ones through the window.
            if (n - done >= 4096)
                return done + readDirect(out + done, n - done);
            have = fill(1);
            if (have == 0)
                break;
        }
        size_t k = std::min(have, n - done);
        std::memcpy(out + done, at, k);
        at += k;
        done += k;
    }
    return done;
}

// Expects a used-up window, since unread bytes would be dropped.
size_t StreamCursor::readDirect(unsigned char *out, size_t n)
{
    windowOffset = fileOffset;
    at = end = buffer;
    size_t want = size_t(std::min<uint64_t>(n, dataSize - fileOffset));
    size_t got = want && !readError ? std::fread(out, 1, want, file) : 0;
    fileOffset += got;
    windowOffset = fileOffset;
    if (got < want) {
        readError = std::ferror(file) != 0;
        dataSize = fileOffset;
    }
    return got;
}

void StreamCursor::seek(uint64_t position)
{
    position = std::min(position, dataSize);
    // The window's end counts as inside: 200 bytes held from offset 1000 serve positions 1000 to
    // 1200.
    if (position >= windowOffset && position <= windowOffset + uint64_t(end - buffer)) {
        at = buffer + (position - windowOffset);
        return;
    }
    at = end = buffer;
    windowOffset = fileOffset = position;
    if (std::fseek(file, long(position), SEEK_SET) != 0) {
        readError = true;
        dataSize = position;
    }
}

void StreamCursor::truncate(uint64_t newSize)
{
    // The data can only shrink.
    dataSize = std::min(dataSize, newSize);
    if (windowOffset + uint64_t(end - buffer) > dataSize)
        end = buffer + std::max<uint64_t>(dataSize - windowOffset, uint64_t(at - buffer));
}

// The bounded cursor every streamed reader reads its file through: a fixed
// window over the file, reads that cannot pass the end of the data, and
// missing bytes that read as zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace imagedetail {

// A bounded cursor over a file, read through a fixed window: get8 returns 0
// past the end, as a truncated file's missing bytes read as zero. Decoders
// may also consume the window [at, end) directly; bulk reads of pixel data
// go straight from the file into the caller's buffer.
class StreamCursor {
public:
    static constexpr size_t WINDOW_SIZE = 64 * 1024;
    static constexpr size_t MIN_WINDOW = 16;

    // Reads file from its start; size is its length. window (MIN_WINDOW to
    // WINDOW_SIZE) is how many bytes one refill asks for: the fuzz targets
    // make it small so that packets and rows straddle refills.
    StreamCursor(FILE *file, uint64_t size, size_t window = WINDOW_SIZE);
    StreamCursor(const StreamCursor &) = delete;
    StreamCursor &operator=(const StreamCursor &) = delete;

    const unsigned char *at;  // the next byte of the window
    const unsigned char *end; // the end of the bytes read so far

    uint64_t size() const { return dataSize; }
    uint64_t offset() const { return windowOffset + uint64_t(at - buffer); }
    // True after a read error: the load must fail rather than pass missing
    // bytes off as a truncated file.
    bool failed() const { return readError; }

    unsigned get8() { return at < end || fill(1) ? *at++ : 0u; }
    bool atEnd() { return at >= end && !fill(1); }
    // Makes at least n bytes available at `at` unless the data end first or
    // n is more than the window holds (MIN_WINDOW always fits); returns how
    // many are available.
    size_t ensure(size_t n) { return size_t(end - at) >= n ? size_t(end - at) : fill(n); }
    // Copies up to n bytes to out; returns how many there were.
    size_t read(unsigned char *out, size_t n);
    void skip(uint64_t n) { seek(offset() + n); }
    // Moves to an offset from the start of the file (clamped to the size).
    void seek(uint64_t position);
    // Ends the data at newSize: bytes from there on read as missing. The
    // cursor must not be past newSize.
    void truncate(uint64_t newSize);

private:
    size_t fill(size_t n);
    size_t readDirect(unsigned char *out, size_t n);

    FILE *file;
    uint64_t dataSize;
    uint64_t windowOffset; // file offset of buffer[0]
    uint64_t fileOffset;   // file offset of the next fread
    size_t window;
    bool readError;
    unsigned char buffer[WINDOW_SIZE];
};

} // namespace imagedetail

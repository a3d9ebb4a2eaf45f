// A named pipe standing where a program expects a file, and a watchdog for a
// reader that would wait on it: after a few seconds the watchdog opens the
// pipe's writing end and closes it, which releases an open or a read blocked
// on it, so a test fails instead of hanging.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <string>

// Makes a FIFO at path (replacing what is there); false when it cannot.
inline bool makeFifo(const std::string &path)
{
    std::remove(path.c_str());
    return mkfifo(path.c_str(), 0600) == 0;
}

// Runs read; true when it returned within seconds without help.
inline bool returnsWithoutAWriter(const std::string &fifo, const std::function<void()> &read,
                                  int seconds = 5)
{
    std::future<void> done = std::async(std::launch::async, read);
    if (done.wait_for(std::chrono::seconds(seconds)) == std::future_status::ready)
        return true;
    for (;;) {
        const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            close(fd);
        if (done.wait_for(std::chrono::milliseconds(50)) == std::future_status::ready)
            return false;
    }
}

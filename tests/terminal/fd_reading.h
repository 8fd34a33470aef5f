// Reading the far side of a pipe or a pseudo-terminal, for the tests and the benchmark.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <thread>

namespace kr::test {

// Reads fd until stop is set, handing each chunk to got(data, size). It looks at stop every
// 20 ms, and naps after a hang-up so a closed far side does not spin the loop.
template <class Got>
void readUntilStopped(int fd, const std::atomic<bool>& stop, Got got) {
    char buf[65536];
    while (!stop) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0) continue;
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) {
            if (p.revents & (POLLHUP | POLLERR))
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        got(buf, static_cast<std::size_t>(n));
    }
}

// Everything fd gives until its end; closes it.
inline std::string readToEndAndClose(int fd) {
    std::string all;
    char buf[512];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;)
        all.append(buf, static_cast<std::size_t>(n));
    close(fd);
    return all;
}

}  // namespace kr::test

/*
 * Keeps a nonblocking eventfd's counter at 1 while pending and 0 otherwise; raised_ follows only a
 * successful write or read, so a failed one is retried at the next update.
 */
#include "ready_signal.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace sc504 {

ReadySignal::ReadySignal() : fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

ReadySignal::~ReadySignal() {
    if (fd_ >= 0)
        ::close(fd_);
}

void ReadySignal::update(bool pending) {
    if (fd_ < 0 || pending == raised_)
        return;
    std::uint64_t value = 1;
    const ssize_t done =
        pending ? ::write(fd_, &value, sizeof value) : ::read(fd_, &value, sizeof value);
    if (done == sizeof value)
        raised_ = pending;
}

}  // namespace sc504

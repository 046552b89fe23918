// A service manager's notification socket, as systemd opens it for a Type=notify service: a
// datagram socket bound to a path a child is given as NOTIFY_SOCKET; the test reads what the
// child tells it ("READY=1", "WATCHDOG=1").
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#include "tests/support/wait.h"

namespace taliv::tests {

class NotifySocket {
  public:
    explicit NotifySocket(std::filesystem::path path);
    ~NotifySocket();
    NotifySocket(const NotifySocket&) = delete;
    NotifySocket& operator=(const NotifySocket&) = delete;

    // The next message, or "" when none came within `limit`.
    std::string receive(std::chrono::milliseconds limit = kPatience);
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
    int fd_ = -1;
};

}  // namespace taliv::tests

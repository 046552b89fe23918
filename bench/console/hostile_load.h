// Hostile load for the scan-latency bench: one attack from the hostile-peers list, kept up on a
// thread of its own with blocking sockets from loopback addresses of its own (127.0.3.x,
// 127.0.4.x) until stop().
#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace bench {

class HostileLoad {
  public:
    // Names: none, replies, same-address, flood-one-host, flood-64-hosts, no-hello, control-codes.
    static const std::vector<std::string>& names();

    // False for an unknown name.
    bool start(const std::string& name, int port);
    void stop();
    ~HostileLoad() { stop(); }

  private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace bench

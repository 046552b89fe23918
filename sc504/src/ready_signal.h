// The wake-up descriptor of tc_wakeupfd: an eventfd that is readable exactly while the console
// has replies or scanned codes waiting (level-triggered). The registry raises it when an event is
// queued and drains it when the last one is taken, under the lock that guards its queues, so the
// descriptor's state never disagrees with the queues. The console only polls it.
#pragma once

namespace sc504 {

class ReadySignal {
  public:
    ReadySignal();  // -1 as the descriptor when the system gives no eventfd
    ~ReadySignal();
    ReadySignal(const ReadySignal&) = delete;
    ReadySignal& operator=(const ReadySignal&) = delete;

    int descriptor() const { return fd_; }
    // Readable from now on while `pending`, not readable while not.
    void update(bool pending);

  private:
    int fd_ = -1;
    bool raised_ = false;
};

}  // namespace sc504

// Pauses the console's roster timer for the life of a command handler and starts it again on
// every way out, an error included; the media list request alone leaves it stopped on purpose.
#pragma once

#include "admin/console_access.h"

namespace taliv {

class RosterTimerPause {
  public:
    explicit RosterTimerPause(ConsoleAccess& console) : console_(console) { console_.StopTimer1(); }
    ~RosterTimerPause() {
        if (!keepStopped_)
            console_.StartTimer1();
    }
    RosterTimerPause(const RosterTimerPause&) = delete;
    RosterTimerPause& operator=(const RosterTimerPause&) = delete;

    // The roster stays stopped until someone else starts it (reply 98 does).
    void KeepStopped() { keepStopped_ = true; }

  private:
    ConsoleAccess& console_;
    bool keepStopped_ = false;
};

}  // namespace taliv

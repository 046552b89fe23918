// Tells a service manager (systemd, Type=notify) that the console is ready and still alive: one
// datagram to the socket named in $NOTIFY_SOCKET per message. Without that variable nothing is
// sent.
#pragma once

#include <string_view>

class QObject;

namespace taliv {

// Sends `state` (e.g. "READY=1"); false when no manager listens or the datagram was refused.
bool notifyServiceManager(std::string_view state);

// When the manager watches this process ($WATCHDOG_USEC, and $WATCHDOG_PID naming this process
// if set), a timer on `owner`'s thread sends "WATCHDOG=1" at half that interval: a hung event
// loop stops the messages and the manager restarts the program.
void startServiceWatchdog(QObject* owner);

}  // namespace taliv

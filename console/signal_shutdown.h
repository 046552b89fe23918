// SIGTERM and SIGINT close the window through its normal unload: the signal handler only writes
// one byte to a pipe, and a socket notifier on the window's thread reads it and runs the action.
#pragma once

#include <functional>

class QObject;

namespace taliv {

// Installs the handlers for SIGTERM and SIGINT; `action` runs on the thread of `owner` (the window
// thread) once per signal. Call once, after the application object exists.
void installSignalShutdown(QObject* owner, std::function<void()> action);

}  // namespace taliv

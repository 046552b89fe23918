/*
 * Turns SIGTERM and SIGINT into a call on the owner's thread through a socket pair. The handler
 * writes to one end, and a QSocketNotifier reading the other end runs the action.
 */
#include "console/signal_shutdown.h"

#include <sys/socket.h>
#include <unistd.h>
#include <QSocketNotifier>
#include <csignal>

namespace taliv {
namespace {

// File-scope because a signal handler gets no context; a second installation overwrites both ends.
int signalPair[2] = {-1, -1};

void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPair[0], &byte, 1);
}

}  // namespace

void installSignalShutdown(QObject* owner, std::function<void()> action) {
    // If the pair cannot be made, no handler is installed and the signals keep their default
    // action.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPair) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalPair[1], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [action = std::move(action)] {
        char byte = 0;
        [[maybe_unused]] const ssize_t readBytes = ::read(signalPair[1], &byte, 1);
        action();
    });
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
}

}  // namespace taliv

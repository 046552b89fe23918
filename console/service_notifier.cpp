/*
 * Speaks the service manager's notify protocol over a Unix datagram socket and keeps its watchdog
 * fed. notifyServiceManager opens, sends and closes a socket for each message.
 * startServiceWatchdog reads the watchdog variables once and, when they apply, starts a timer that
 * calls notifyServiceManager.
 */
#include "console/service_notifier.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QObject>
#include <QTimer>
#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

namespace taliv {

namespace {

// A positive whole number from the environment, or 0.
unsigned long long environmentNumber(const char* name) {
    const char* text = std::getenv(name);
    if (!text)
        return 0;
    unsigned long long value = 0;
    const char* end = text + std::strlen(text);
    auto [ptr, ec] = std::from_chars(text, end, value);
    // Only a text that is wholly a number counts: "12s", "-5" or a value past unsigned long long
    // all give 0.
    return ec == std::errc() && ptr == end ? value : 0;
}

}  // namespace

bool notifyServiceManager(std::string_view state) {
    const char* path = std::getenv("NOTIFY_SOCKET");
    if (!path || (path[0] != '/' && path[0] != '@'))
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t length = std::strlen(path);
    if (length >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, path, length);
    if (path[0] == '@')
        address.sun_path[0] = '\0';  // an abstract socket
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // The length counts no terminating zero, since every byte of an abstract name is part of the
    // name.
    const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + length);
    // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE.
    const ssize_t sent = ::sendto(fd, state.data(), state.size(), MSG_NOSIGNAL,
                                  reinterpret_cast<const sockaddr*>(&address), size);
    ::close(fd);
    // True only when the whole datagram went out.
    return sent == static_cast<ssize_t>(state.size());
}

void startServiceWatchdog(QObject* owner) {
    const unsigned long long microseconds = environmentNumber("WATCHDOG_USEC");
    const unsigned long long pid = environmentNumber("WATCHDOG_PID");
    if (microseconds == 0 || !std::getenv("NOTIFY_SOCKET") ||
        (pid != 0 && pid != static_cast<unsigned long long>(::getpid())))
        return;
    // 30000000 microseconds give 15000 ms. Under 2000 microseconds gives 0, which the clamp lifts
    // to 1, and the upper bound keeps the interval within int.
    const unsigned long long half = microseconds / 2000;  // milliseconds
    // Owned by owner, so the timer goes when the owner is destroyed.
    auto* timer = new QTimer(owner);
    timer->setInterval(static_cast<int>(std::clamp<unsigned long long>(half, 1, 3600000)));
    QObject::connect(timer, &QTimer::timeout, [] { notifyServiceManager("WATCHDOG=1"); });
    timer->start();
}

}  // namespace taliv

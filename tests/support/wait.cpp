/*
 * Polls a condition until it holds or its limit passes, pausing through the installed event pump,
 * which defaults to a one-millisecond sleep.
 */
#include "tests/support/wait.h"

#include <thread>

namespace taliv::tests {
namespace {

void sleepBriefly(std::chrono::milliseconds) {
    std::this_thread::sleep_for(1ms);
}

EventPump eventPump = sleepBriefly;

}  // namespace

void setEventPump(EventPump pump) {
    // Null restores the sleeping default, so eventPump is never null.
    eventPump = pump ? pump : sleepBriefly;
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        eventPump(5ms);
    }
    return true;
}

}  // namespace taliv::tests

// The one way tests wait: look at a condition until it holds, within a generous time-out.
// Between two looks the suite's event pump runs (the Qt events, in suites started by
// qt_test_main.cpp), so windows and timers of the test's own process keep working.
#pragma once

#include <chrono>
#include <functional>

namespace taliv::tests {

using namespace std::chrono_literals;

// Long enough for a loaded machine; a test that passes never waits for it.
inline constexpr std::chrono::milliseconds kPatience = 20s;

// True as soon as `condition` holds; false when `limit` passed first.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = kPatience);

// Runs pending events for at most the given time; installed once by a suite's main.
using EventPump = void (*)(std::chrono::milliseconds);
void setEventPump(EventPump pump);

}  // namespace taliv::tests

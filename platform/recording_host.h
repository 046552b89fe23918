// RecordingHost: the Host of tests. Records every box and answers from a queue (default answer
// when the queue is empty); a fake monotonic clock that advances on sleep and on every pump, and
// a wall clock that stands at `now` until the test moves it;
// endProgram throws ProgramEnded so a test sees where the program would have stopped.
#pragma once

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/host.h"

namespace taliv {

struct ProgramEnded : std::runtime_error {
    explicit ProgramEnded(int code) : std::runtime_error("program ended"), exitCode(code) {}
    int exitCode;
};

class RecordingHost : public Host {
  public:
    struct Box {
        std::string text;
        MsgIcon icon;
        MsgButtons buttons;
        std::string title;   // as shown: the program's title when the caller gave none
        bool waited = true;  // false: shown without holding the window thread
    };

    MsgAnswer messageBox(const std::string& text, MsgIcon icon, MsgButtons buttons,
                         const std::string& title) override {
        boxes.push_back({text, icon, buttons, title.empty() ? programTitle() : title, boxesWait()});
        if (answers.empty() || !boxesWait())
            return defaultAnswer(buttons);
        MsgAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    [[noreturn]] void endProgram(int exitCode) override {
        ended = true;
        throw ProgramEnded(exitCode);
    }
    void pumpEvents() override {
        ++pumps;
        clock += pumpAdvance;
        if (onPump)
            onPump();
    }
    void sleepMs(int milliseconds) override {
        sleeps.push_back(milliseconds);
        clock += std::chrono::milliseconds(milliseconds);
    }
    std::chrono::steady_clock::time_point monotonicNow() override { return clock; }
    std::chrono::system_clock::time_point wallNow() override { return instantOf(now); }
    DateTime localNow() override { return now; }
    std::string programTitle() override { return title; }

    std::vector<Box> boxes;
    std::deque<MsgAnswer> answers;
    std::vector<int> sleeps;
    int pumps = 0;
    bool ended = false;
    std::chrono::steady_clock::time_point clock{};
    std::chrono::milliseconds pumpAdvance{10};
    std::function<void()> onPump;
    DateTime now = DateTime::fromParts(2026, 12, 14, 10, 30, 0);
    std::string title = "servidor-tc506m";
};

}  // namespace taliv

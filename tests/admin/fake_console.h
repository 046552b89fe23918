// Test doubles at the boundary of the admin commands: a link library function table that records
// every call into one sequence (with the console's timer calls in between) and answers from a
// table of results, and a console over a RecordingHost. One FakeLink is live at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "admin/console_access.h"
#include "platform/recording_host.h"

namespace taliv::tests {

struct LinkCall {
    LinkCall(std::string n, int32_t i = 0, std::vector<std::string> t = {},
             std::vector<int32_t> v = {})
        : name(std::move(n)), id(i), texts(std::move(t)), numbers(std::move(v)) {}

    std::string name;
    int32_t id;
    std::vector<std::string> texts;  // text arguments, as the library got them (ANSI bytes)
    std::vector<int32_t> numbers;    // number arguments after the id
};

class FakeLink {
  public:
    FakeLink();
    ~FakeLink();
    FakeLink(const FakeLink&) = delete;
    FakeLink& operator=(const FakeLink&) = delete;

    const LinkOperations& table() const { return table_; }
    // Names of the recorded calls, in order.
    std::vector<std::string> Names() const;
    // Result of an operation: the table below, or the library's success value.
    int32_t Result(const std::string& name) const;
    void Record(LinkCall call) { calls.push_back(std::move(call)); }

    std::vector<LinkCall> calls;
    std::map<std::string, int32_t> results;
    // What the terminal answers to get calls.
    int32_t volume = 0, brightness = 0, sensor = 0;
    int16_t audio = 0;
    // Bytes copied into the media list buffer (at most 8000).
    std::vector<uint8_t> mediaList;
    bool mediaBufferWasZero = false;     // the 8001 bytes were zero when handed over
    std::vector<uint8_t> savedPlaylist;  // the 8001 bytes given to tc_savemedias

    static FakeLink* current;

  private:
    LinkOperations table_;
};

class FakeConsole : public ConsoleAccess {
  public:
    explicit FakeConsole(FakeLink& link) : link_(link) {}

    int16_t TerminalSelecionado() const override { return terminal; }
    void StopTimer1() override {
        link_.Record({"StopTimer1"});
        timer1Active = false;
        if (onStopTimer1)
            onStopTimer1();
    }
    void StartTimer1() override {
        link_.Record({"StartTimer1"});
        timer1Active = true;
    }
    void AddLogLine(const std::string& line) override { log.push_back(line); }
    const LinkOperations& Link() override { return link_.table(); }
    Host& host() override { return recordingHost; }
    std::string ProgramFolder() const override { return folder; }

    int16_t terminal = 2;
    bool timer1Active = true;
    std::vector<std::string> log;
    std::string folder = "/opt/taliv/bin";
    std::function<void()> onStopTimer1;
    RecordingHost recordingHost;

  private:
    FakeLink& link_;
};

}  // namespace taliv::tests

// A fake link library at the console's boundary: a LinkOperations table whose operations read and
// record the state of the one live FakeLink. It stands in for the terminals where a test needs
// exact control of the roster table, the replies, the scanned codes and the answers to the
// settings and media requests.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "link/library_loader.h"

namespace taliv::tests {

// One call as it was made: into the library, or into the console by a console double.
struct LinkCall {
    std::string name;
    std::optional<int32_t> id;       // the terminal, for the operations that take one
    std::vector<std::string> texts;  // text arguments, as the library got them (ANSI bytes)
    std::vector<int32_t> numbers;    // number arguments after the id

    // "name[ id][ number...]", as in "ClearDisplay 3 271".
    std::string line() const;
};

// A text record the console sent, with the terminal it went to.
struct SentText {
    int32_t id;
    RegistroTexto record;
};

class FakeLink {
  public:
    FakeLink();  // std::logic_error while another FakeLink lives
    ~FakeLink();
    FakeLink(const FakeLink&) = delete;
    FakeLink& operator=(const FakeLink&) = delete;

    // The function table as it stands: tc_wakeupfd and tc_sendtexts only once enabled.
    std::shared_ptr<const LinkOperations> operations() const;

    // The table GetTabConectados copies: slot n holds a.b.c.d after use(n, "a.b.c.d").
    void use(int slot, const std::string& address);
    void release(int slot);
    // A reply code and a scanned code, for tc_TemResposta and GetSerial to take in order.
    void reply(uint8_t code, int32_t id = 1);
    void scan(const std::string& bytes, int32_t id = 1);
    // From now on the table has tc_wakeupfd: an eventfd readable while a reply or a code waits.
    void enableWakeup();
    // From now on the table has tc_sendtexts (an answer's texts in one piece).
    void enableTextBatches() { textBatches_ = true; }

    void record(LinkCall call) { calls.push_back(std::move(call)); }
    // The recorded calls' names, and their lines, in order.
    std::vector<std::string> names() const;
    std::vector<std::string> lines() const;
    // An operation's result: the one in `results`, else the library's success value.
    int32_t result(const std::string& name) const;
    // Keeps tc_wakeupfd's descriptor readable exactly while something waits.
    void updateWakeup();
    int wakeupDescriptor() const { return wakeupFd_; }

    std::vector<LinkCall> calls;  // every operation but tc_sendlive, which keepAlives records
    std::map<std::string, int32_t> results;
    std::array<uint8_t, SC504_TABLE_SIZE> connected{};
    std::deque<std::pair<int32_t, uint8_t>> replies;
    std::deque<std::pair<int32_t, std::string>> codes;
    int32_t* windowAddress = nullptr;  // what tc_startserver was handed
    std::string workFolder;            // what tc_setWorkDir was handed
    std::vector<uint32_t> keepAlives;
    std::vector<SentText> sentTexts;
    std::function<void()> onClearDisplay;

    // What the terminal answers to the settings and media requests.
    int32_t volume = 0, brightness = 0, sensor = 0;
    int16_t audio = 0;
    std::string mediaList;               // bytes copied into the media list buffer (at most 8000)
    bool mediaBufferWasZero = false;     // its 8001 bytes were zero when handed over
    std::vector<uint8_t> savedPlaylist;  // the 8001 bytes given to tc_savemedias

  private:
    int wakeupFd_ = -1;  // -1 until enableWakeup
    bool wakeupRaised_ = false;
    bool textBatches_ = false;
};

}  // namespace taliv::tests

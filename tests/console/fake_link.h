// A fake link library at the console's boundary: a LinkOperations function table whose operations
// read and record the state of one FakeLink object (the current one). It stands in for the
// terminals where a test needs exact control of the table, the replies and the scanned codes.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/connected_table.h"
#include "link/library_loader.h"

namespace taliv::tests {

struct SentText {
    int32_t id;
    RegistroTexto record;
};

struct FakeLink {
    FakeLink();
    ~FakeLink();

    // The table GetTabConectados copies; slot n holds `a.b.c.d` after use(n, "a.b.c.d").
    void use(int slot, const std::string& address);
    void release(int slot);
    void reply(uint8_t code, int32_t id = 1) {
        replies.push_back({id, code});
        updateWakeup();
    }
    void scan(const std::string& bytes, int32_t id = 1) {
        codes.push_back({id, bytes});
        updateWakeup();
    }
    // From now on the table has tc_wakeupfd: an eventfd readable while a reply or a code waits.
    void enableWakeup();
    // From now on the table has tc_sendtexts (texts in one piece).
    void enableTextBatches() { textBatches = true; }
    void updateWakeup();

    std::shared_ptr<const LinkOperations> table() const;

    int32_t startResult = 1;
    ConnectedTableBytes connected{};
    std::deque<std::pair<int32_t, uint8_t>> replies;
    std::deque<std::pair<int32_t, std::string>> codes;

    // What the console did, in order ("tc_TemResposta", "GetSerial", "ClearDisplay 3 271", ...).
    std::vector<std::string> calls;
    int32_t* windowAddress = nullptr;
    std::string workFolder;
    std::vector<uint32_t> keepAlives;
    std::vector<SentText> texts;
    std::function<void()> onClearDisplay;

    // What the terminal answered to the settings and media requests.
    int32_t volume = 0, brightness = 0, sensor = 0;
    int16_t audio = 0;
    std::string mediaList;  // bytes of the media list
    int wakeupFd = -1;      // the eventfd of tc_wakeupfd; -1 without one
    bool wakeupRaised = false;
    bool textBatches = false;
};

}  // namespace taliv::tests

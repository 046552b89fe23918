/*
 * Routes the link library's entry points to one live FakeLink: each operation in the table
 * `operations()` builds is a plain function or a lambda that captures nothing, and it finds its
 * object through the file's `current` pointer. Most operations append a LinkCall to `calls` and
 * then return `result(name)`. The queue operations `tc_TemResposta` and `GetSerial` take items
 * from `replies` and `codes`, which a test fills with `reply()` and `scan()`. Every push or pop
 * calls `updateWakeup()`, so the optional eventfd stays in step with the queues. A table is usable
 * only while the FakeLink that `current` points to is alive.
 */
#include "tests/support/fake_link.h"

#include <arpa/inet.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <tuple>

namespace taliv::tests {
namespace {

// Set by the constructor and cleared by the destructor; it is the only path from the table's
// functions to the test's object.
FakeLink* current = nullptr;

FakeLink& fake() {
    return *current;
}

// The helpers below record the call first and then look up the result, so a test sees the call in
// `calls` even when the configured result is a failure.
int32_t named(const char* name, int32_t id) {
    fake().record({name, id});
    return fake().result(name);
}
int32_t withValue(const char* name, int32_t id, int32_t value) {
    fake().record({name, id, {}, {value}});
    return fake().result(name);
}
int32_t withPath(const char* name, int32_t id, const char* path) {
    fake().record({name, id, {path}});
    return fake().result(name);
}

// Keeps the window pointer so a test can check what the console handed over; the two int16_t
// arguments are ignored.
int32_t startserver(int32_t* window, int16_t, int16_t) {
    fake().record({"tc_startserver"});
    fake().windowAddress = window;
    return fake().result("tc_startserver");
}
// Always returns 1 and does not consult `results`, like `tc_finishserver`.
int32_t setWorkDir(const char* folder) {
    fake().record({"tc_setWorkDir"});
    fake().workFolder = folder;
    return 1;
}
int32_t finishserver() {
    fake().record({"tc_finishserver"});
    return 1;
}
// Copies the whole `connected` array, so slots never set by `use()` arrive as zero bytes.
int32_t getTabConectados(uint8_t* table) {
    fake().record({"GetTabConectados"});
    std::memcpy(table, fake().connected.data(), fake().connected.size());
    return 1;
}
int32_t sendlive(uint32_t address) {
    fake().keepAlives.push_back(address);
    return 1;
}
// Returns 0 on an empty queue without writing `*id` or `*code`. After the pop, `updateWakeup`
// lowers the descriptor if this was the last reply and no code waits.
int32_t takeReply(int32_t* id, uint8_t* code, int32_t*, int32_t*) {
    fake().record({"tc_TemResposta"});
    if (fake().replies.empty())
        return 0;
    std::tie(*id, *code) = fake().replies.front();
    fake().replies.pop_front();
    fake().updateWakeup();
    return 1;
}
int32_t getSerial(int32_t* id, int32_t*, uint8_t* buffer, int32_t*) {
    fake().record({"GetSerial"});
    if (fake().codes.empty())
        return 0;
    // `bytes` refers into the deque's front element, so the copy has to happen before `pop_front`
    // destroys it.
    const auto& [terminal, bytes] = fake().codes.front();
    *id = terminal;
    // At most SC504_SERIAL_SIZE bytes are copied, and no terminator is added; a shorter code
    // leaves the rest of the caller's buffer as it was.
    std::memcpy(buffer, bytes.data(), std::min<size_t>(bytes.size(), SC504_SERIAL_SIZE));
    fake().codes.pop_front();
    fake().updateWakeup();
    return 1;
}
int32_t clearDisplay(int32_t id, int32_t colour) {
    fake().record({"ClearDisplay", id, {}, {colour}});
    // The hook runs after the call is recorded, so inside it `calls` already ends with this
    // ClearDisplay.
    if (fake().onClearDisplay)
        fake().onClearDisplay();
    return 1;
}
int32_t sendtext(int32_t id, const RegistroTexto* record) {
    fake().record({"tc_sendtext", id});
    fake().sentTexts.push_back({id, *record});
    return 1;
}
// One LinkCall carries the count, while each record becomes its own SentText; a batch of 3 adds
// three entries, just as three `tc_sendtext` calls would.
int32_t sendtexts(int32_t id, const RegistroTexto* records, int32_t count) {
    fake().record({"tc_sendtexts", id, {}, {count}});
    for (int32_t i = 0; i < count; ++i)
        fake().sentTexts.push_back({id, records[i]});
    return 1;
}
int32_t getallmedias(int32_t id, uint8_t* list, int32_t maximum) {
    fake().record({"tc_getallmedias", id, {}, {maximum}});
    // Checked before the fill below overwrites the buffer, so it reports the state the console
    // handed over.
    fake().mediaBufferWasZero =
        std::all_of(list, list + SC504_MEDIA_LIST_SIZE, [](uint8_t b) { return b == 0; });
    const std::string& media = fake().mediaList;
    // Copies at most SC504_MEDIA_LIST_FILL bytes of `mediaList` and appends no terminator.
    std::copy_n(media.begin(), std::min<size_t>(media.size(), SC504_MEDIA_LIST_FILL), list);
    return fake().result("tc_getallmedias");
}
int32_t sendfileStatus(int32_t id, const char* local, const char* terminal, int32_t replace) {
    fake().record({"tc_sendfileStatus", id, {local, terminal}, {replace}});
    return fake().result("tc_sendfileStatus");
}
int32_t savemedias(const uint8_t* lines, int32_t count, const char* file) {
    // No id is recorded, so the line reads "tc_savemedias <count>". The whole SC504_PLAYLIST_SIZE
    // buffer is kept whatever `count` says.
    fake().record({"tc_savemedias", std::nullopt, {file}, {count}});
    fake().savedPlaylist.assign(lines, lines + SC504_PLAYLIST_SIZE);
    return fake().result("tc_savemedias");
}
int32_t wakeupfd() {
    return fake().wakeupDescriptor();
}

}  // namespace

// Text arguments are left out: a call recorded as {"tc_ShowLocalMedia", 2, {path}} gives
// "tc_ShowLocalMedia 2".
std::string LinkCall::line() const {
    std::string text = name;
    if (id)
        text += " " + std::to_string(*id);
    for (const int32_t number : numbers)
        text += " " + std::to_string(number);
    return text;
}

FakeLink::FakeLink() {
    // A second live FakeLink would redirect the shared `current`, so its construction fails
    // instead.
    if (current != nullptr)
        throw std::logic_error("one FakeLink at a time");
    current = this;
}

FakeLink::~FakeLink() {
    if (wakeupFd_ >= 0)
        close(wakeupFd_);
    current = nullptr;
}

// Builds a fresh table on each call. The two optional entries depend on the state at that moment,
// so `enableWakeup()` or `enableTextBatches()` must come before the table is taken.
std::shared_ptr<const LinkOperations> FakeLink::operations() const {
    auto link = std::make_shared<LinkOperations>();
    link->tc_startserver = startserver;
    link->tc_setWorkDir = setWorkDir;
    link->tc_finishserver = finishserver;
    link->GetTabConectados = getTabConectados;
    link->tc_sendlive = sendlive;
    link->tc_TemResposta = takeReply;
    link->GetSerial = getSerial;
    link->ClearDisplay = clearDisplay;
    link->tc_sendtext = sendtext;
    link->tc_pedevolume = [](int32_t id) { return named("tc_pedevolume", id); };
    link->tc_pedebrightness = [](int32_t id) { return named("tc_pedebrightness", id); };
    link->tc_pedeaudiostatus = [](int32_t id) { return named("tc_pedeaudiostatus", id); };
    link->tc_pedesensorstatus = [](int32_t id) { return named("tc_pedesensorstatus", id); };
    link->tc_getvolume = [](int32_t id) {
        fake().record({"tc_getvolume", id});
        return fake().volume;
    };
    link->tc_getbrightness = [](int32_t id) {
        fake().record({"tc_getbrightness", id});
        return fake().brightness;
    };
    link->tc_getsensorstatus = [](int32_t id) {
        fake().record({"tc_getsensorstatus", id});
        return fake().sensor;
    };
    link->tc_getaudiostatus = [](int32_t id) {
        fake().record({"tc_getaudiostatus", id});
        return fake().audio;
    };
    link->tc_setvolume = [](int32_t id, int32_t v) { return withValue("tc_setvolume", id, v); };
    link->tc_setbrightness = [](int32_t id, int32_t v) {
        return withValue("tc_setbrightness", id, v);
    };
    link->tc_setaudio = [](int32_t id, int32_t v) { return withValue("tc_setaudio", id, v); };
    link->tc_setsensor = [](int32_t id, int32_t v) { return withValue("tc_setsensor", id, v); };
    link->tc_pedeallmedias = [](int32_t id) { return named("tc_pedeallmedias", id); };
    link->tc_getallmedias = getallmedias;
    link->tc_sendfileStatus = sendfileStatus;
    link->tc_ShowLocalMedia = [](int32_t id, const char* path) {
        return withPath("tc_ShowLocalMedia", id, path);
    };
    link->tc_DeleteLocalMedia = [](int32_t id, const char* path) {
        return withPath("tc_DeleteLocalMedia", id, path);
    };
    link->tc_CleanInternalMem = [](int32_t id) { return named("tc_CleanInternalMem", id); };
    link->tc_savemedias = savemedias;
    link->tc_sendmediaconf = [](int32_t id, const char* path) {
        return withPath("tc_sendmediaconf", id, path);
    };
    link->tc_sendpresencesensorconf = [](int32_t id, const char* path) {
        return withPath("tc_sendpresencesensorconf", id, path);
    };
    if (wakeupFd_ >= 0)
        link->tc_wakeupfd = wakeupfd;
    if (textBatches_)
        link->tc_sendtexts = sendtexts;
    return link;
}

void FakeLink::use(int slot, const std::string& address) {
    in_addr addr{};
    inet_pton(AF_INET, address.c_str(), &addr);
    // `inet_pton` yields network byte order; slot n occupies the 4 bytes at SC504_TABLE_IP_OFFSET
    // + 4n, so slot 2 starts 8 bytes past the offset.
    std::memcpy(connected.data() + SC504_TABLE_IP_OFFSET + 4 * slot, &addr.s_addr, 4);
}

void FakeLink::release(int slot) {
    std::memset(connected.data() + SC504_TABLE_IP_OFFSET + 4 * slot, 0, 4);
}

void FakeLink::reply(uint8_t code, int32_t id) {
    replies.push_back({id, code});
    updateWakeup();
}

void FakeLink::scan(const std::string& bytes, int32_t id) {
    codes.push_back({id, bytes});
    updateWakeup();
}

void FakeLink::enableWakeup() {
    // Nonblocking, so the `read` in `updateWakeup` on a zero counter returns at once rather than
    // hanging the test.
    wakeupFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    updateWakeup();
}

// An eventfd counter is readable while it is nonzero. `wakeupRaised_` records whether it is
// nonzero, and only a change in "something waits" touches it. Example: the first `reply()` writes
// 1, a second `reply()` does nothing, and the pop that empties both queues reads the counter back
// to 0. If the write or read does not complete, the flag stays as it was, and the next call tries
// again.
void FakeLink::updateWakeup() {
    const bool waiting = !replies.empty() || !codes.empty();
    if (wakeupFd_ < 0 || waiting == wakeupRaised_)
        return;
    uint64_t value = 1;
    const ssize_t done =
        waiting ? write(wakeupFd_, &value, sizeof value) : read(wakeupFd_, &value, sizeof value);
    if (done == sizeof value)
        wakeupRaised_ = waiting;
}

std::vector<std::string> FakeLink::names() const {
    std::vector<std::string> names;
    for (const LinkCall& call : calls)
        names.push_back(call.name);
    return names;
}

std::vector<std::string> FakeLink::lines() const {
    std::vector<std::string> lines;
    for (const LinkCall& call : calls)
        lines.push_back(call.line());
    return lines;
}

// An entry in `results` overrides every default. Without one, "tc_pedevolume" gives
// SC504_REQUEST_SENT and "tc_setaudio" gives SC504_SETTING_ACCEPTED. "tc_pedeallmedias", although
// it starts with "tc_pede", falls through to 1.
int32_t FakeLink::result(const std::string& name) const {
    if (const auto it = results.find(name); it != results.end())
        return it->second;
    if (name.starts_with("tc_pede") && name != "tc_pedeallmedias")
        return SC504_REQUEST_SENT;
    if (name == "tc_setvolume" || name == "tc_setbrightness" || name == "tc_setaudio" ||
        name == "tc_setsensor")
        return SC504_SETTING_ACCEPTED;
    return 1;
}

}  // namespace taliv::tests

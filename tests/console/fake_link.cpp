/*
 * Stands in for the link library as plain functions that LinkOperations entries point at, all
 * acting through one file-scope pointer to the live FakeLink. The FakeLink constructor sets that
 * pointer and the destructor clears it. Each function appends its name (and its ids) to calls,
 * answers from fields the test has set, and takes queued replies and scanned codes front first.
 * updateWakeup keeps an eventfd readable exactly while either queue holds something. table()
 * builds the function table from the flags as they are when it is called, so enableWakeup and
 * enableTextBatches must come before it.
 */
#include "fake_link.h"

#include <arpa/inet.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace taliv::tests {
namespace {

// The one FakeLink every function below dereferences without a check, so they may only run while a
// FakeLink exists.
FakeLink* current = nullptr;

int32_t startserver(int32_t* window, int16_t, int16_t) {
    current->calls.push_back("tc_startserver");
    current->windowAddress = window;
    // A test sets startResult to choose what the console's start gets back.
    return current->startResult;
}
int32_t setWorkDir(const char* folder) {
    current->calls.push_back("tc_setWorkDir");
    current->workFolder = folder;
    return 1;
}
int32_t finishserver() {
    current->calls.push_back("tc_finishserver");
    return 1;
}
int32_t getTabConectados(uint8_t* table) {
    current->calls.push_back("GetTabConectados");
    // Copies the whole connected array, so the caller's buffer must hold at least connected.size()
    // bytes.
    std::memcpy(table, current->connected.data(), current->connected.size());
    return 1;
}
int32_t sendlive(uint32_t address) {
    current->keepAlives.push_back(address);
    return 1;
}
int32_t takeReply(int32_t* id, uint8_t* code, int32_t*, int32_t*) {
    current->calls.push_back("tc_TemResposta");
    // With no reply waiting it returns 0 and leaves id and code as they were.
    if (current->replies.empty())
        return 0;
    *id = current->replies.front().first;
    *code = current->replies.front().second;
    current->replies.pop_front();
    // Runs after the pop so that taking the last queued item drains the eventfd.
    current->updateWakeup();
    return 1;
}
int32_t getSerial(int32_t* id, int32_t*, uint8_t* buffer, int32_t*) {
    current->calls.push_back("GetSerial");
    if (current->codes.empty())
        return 0;
    const auto& [terminal, bytes] = current->codes.front();
    *id = terminal;
    // Copies at most SC504_SERIAL_SIZE bytes; a shorter code leaves the rest of the buffer as it
    // was, with no zero fill.
    std::memcpy(buffer, bytes.data(), std::min<size_t>(bytes.size(), SC504_SERIAL_SIZE));
    current->codes.pop_front();
    current->updateWakeup();
    return 1;
}
int32_t clearDisplay(int32_t id, int32_t colour) {
    current->calls.push_back("ClearDisplay " + std::to_string(id) + " " + std::to_string(colour));
    // Lets a test act in the middle of the console's call, before it returns.
    if (current->onClearDisplay)
        current->onClearDisplay();
    return 1;
}
int32_t sendtext(int32_t id, const RegistroTexto* record) {
    current->calls.push_back("tc_sendtext " + std::to_string(id));
    current->texts.push_back({id, *record});
    return 1;
}

int32_t sendtexts(int32_t id, const RegistroTexto* records, int32_t count) {
    current->calls.push_back("tc_sendtexts " + std::to_string(id) + " " + std::to_string(count));
    for (int32_t i = 0; i < count; ++i)
        current->texts.push_back({id, records[i]});
    return 1;
}

int32_t getvolume(int32_t id) {
    current->calls.push_back("tc_getvolume " + std::to_string(id));
    return current->volume;
}
int32_t getbrightness(int32_t id) {
    current->calls.push_back("tc_getbrightness " + std::to_string(id));
    return current->brightness;
}
int32_t getsensorstatus(int32_t id) {
    current->calls.push_back("tc_getsensorstatus " + std::to_string(id));
    return current->sensor;
}
int16_t getaudiostatus(int32_t id) {
    current->calls.push_back("tc_getaudiostatus " + std::to_string(id));
    return current->audio;
}
int32_t getallmedias(int32_t id, uint8_t* list, int32_t) {
    current->calls.push_back("tc_getallmedias " + std::to_string(id));
    // Copies at most 8000 bytes of mediaList, whatever the third argument says.
    std::memcpy(list, current->mediaList.data(), std::min<size_t>(current->mediaList.size(), 8000));
    return 1;
}

}  // namespace

FakeLink::FakeLink() {
    // A second live FakeLink would take over the shared pointer, so constructing one throws
    // instead.
    if (current != nullptr)
        throw std::logic_error("one FakeLink at a time");
    current = this;
}

namespace {
// Answers with the descriptor as it is at the time of the call.
int32_t wakeupfd() {
    return current->wakeupFd;
}
}  // namespace

FakeLink::~FakeLink() {
    // Only a descriptor that enableWakeup opened is closed; -1 means none.
    if (wakeupFd >= 0)
        close(wakeupFd);
    current = nullptr;
}

void FakeLink::enableWakeup() {
    // The counter starts at 0 and is non-blocking; updateWakeup raises it at once if replies or
    // codes were queued before this call.
    wakeupFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    updateWakeup();
}

void FakeLink::updateWakeup() {
    const bool pending = !replies.empty() || !codes.empty();
    // Acts only when pending differs from wakeupRaised, so the counter stays 0 or 1. Example: two
    // reply() calls make one write. Of two takeReply calls, only the second, which empties the
    // queue, makes a read.
    if (wakeupFd < 0 || pending == wakeupRaised)
        return;
    uint64_t value = 1;
    const ssize_t done =
        pending ? write(wakeupFd, &value, sizeof value) : read(wakeupFd, &value, sizeof value);
    // A failed write or read leaves wakeupRaised unchanged, so the next call tries again.
    if (done == sizeof value)
        wakeupRaised = pending;
}

void FakeLink::use(int slot, const std::string& address) {
    in_addr addr{};
    inet_pton(AF_INET, address.c_str(), &addr);
    // Writes the four bytes of the address in network order at SC504_TABLE_IP_OFFSET + 4 * slot.
    // Slot 2, for example, fills bytes offset+8 to offset+11.
    std::memcpy(connected.data() + SC504_TABLE_IP_OFFSET + 4 * slot, &addr.s_addr, 4);
}

void FakeLink::release(int slot) {
    // Zeroing the slot's four bytes is what marks it free in the table.
    std::memset(connected.data() + SC504_TABLE_IP_OFFSET + 4 * slot, 0, 4);
}

std::shared_ptr<const LinkOperations> FakeLink::table() const {
    // Builds a new table on each call, so a later enable call does not change a table already
    // handed out.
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
    link->tc_getvolume = getvolume;
    link->tc_getbrightness = getbrightness;
    link->tc_getsensorstatus = getsensorstatus;
    link->tc_getaudiostatus = getaudiostatus;
    link->tc_getallmedias = getallmedias;
    // Without enableWakeup the entry stays unset, so the console sees a library with no wake-up
    // descriptor.
    if (wakeupFd >= 0)
        link->tc_wakeupfd = wakeupfd;
    // Likewise tc_sendtexts is present only after enableTextBatches, and the console must then
    // fall back to tc_sendtext.
    if (textBatches)
        link->tc_sendtexts = sendtexts;
    return link;
}

}  // namespace taliv::tests

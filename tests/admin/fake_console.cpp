/*
 * Fills a LinkOperations table with captureless lambdas that append a LinkCall to the live
 * FakeLink and answer either with a value set by the test or through Result. Since the lambdas
 * capture nothing, they reach the fake through the static current, which the constructor sets and
 * the destructor resets to null. A FakeLink must therefore be alive for any table call, and the
 * one constructed last receives the calls. Tests steer answers through results and the public
 * value fields, then read calls or Names.
 */
#include "fake_console.h"

#include <algorithm>
#include <cstring>

namespace taliv::tests {

FakeLink* FakeLink::current = nullptr;

namespace {

// Dereferences current, so it holds only while a FakeLink exists.
FakeLink& F() {
    return *FakeLink::current;
}

// Shared body of the id-only requests: records name and id, then answers through Result.
int32_t Pedido(const char* name, int32_t id) {
    F().Record({name, id});
    return F().Result(name);
}

// Setters keep their value in numbers, after the id, with no texts.
int32_t Ajuste(const char* name, int32_t id, int32_t value) {
    F().Record({name, id, {}, {value}});
    return F().Result(name);
}

int32_t Texto(const char* name, int32_t id, const char* text) {
    F().Record({name, id, {text}});
    return F().Result(name);
}

}  // namespace

FakeLink::FakeLink() {
    current = this;
    auto& t = table_;
    t.tc_pedeaudiostatus = [](int32_t id) { return Pedido("tc_pedeaudiostatus", id); };
    t.tc_pedevolume = [](int32_t id) { return Pedido("tc_pedevolume", id); };
    t.tc_pedebrightness = [](int32_t id) { return Pedido("tc_pedebrightness", id); };
    t.tc_pedesensorstatus = [](int32_t id) { return Pedido("tc_pedesensorstatus", id); };
    // Get operations answer with the terminal value set by the test, so an entry in results does
    // not change them.
    t.tc_getvolume = [](int32_t id) {
        F().Record({"tc_getvolume", id});
        return F().volume;
    };
    t.tc_getbrightness = [](int32_t id) {
        F().Record({"tc_getbrightness", id});
        return F().brightness;
    };
    t.tc_getsensorstatus = [](int32_t id) {
        F().Record({"tc_getsensorstatus", id});
        return F().sensor;
    };
    t.tc_getaudiostatus = [](int32_t id) {
        F().Record({"tc_getaudiostatus", id});
        return F().audio;
    };
    t.tc_setaudio = [](int32_t id, int32_t v) { return Ajuste("tc_setaudio", id, v); };
    t.tc_setvolume = [](int32_t id, int32_t v) { return Ajuste("tc_setvolume", id, v); };
    t.tc_setsensor = [](int32_t id, int32_t v) { return Ajuste("tc_setsensor", id, v); };
    t.tc_setbrightness = [](int32_t id, int32_t v) { return Ajuste("tc_setbrightness", id, v); };
    t.tc_pedeallmedias = [](int32_t id) { return Pedido("tc_pedeallmedias", id); };
    t.tc_getallmedias = [](int32_t id, uint8_t* list, int32_t maximum) {
        F().Record({"tc_getallmedias", id, {}, {maximum}});
        // All 8001 bytes are checked before anything is written, so a test can see whether the
        // panel zeroed the buffer; at most 8000 bytes of mediaList are then copied in.
        F().mediaBufferWasZero = std::all_of(list, list + 8001, [](uint8_t b) { return b == 0; });
        const std::size_t n = std::min<std::size_t>(F().mediaList.size(), 8000);
        std::copy_n(F().mediaList.begin(), n, list);
        return F().Result("tc_getallmedias");
    };
    t.tc_sendfileStatus = [](int32_t id, const char* local, const char* terminal, int32_t r) {
        F().Record({"tc_sendfileStatus", id, {local, terminal}, {r}});
        return F().Result("tc_sendfileStatus");
    };
    t.tc_ShowLocalMedia = [](int32_t id, const char* c) {
        return Texto("tc_ShowLocalMedia", id, c);
    };
    t.tc_DeleteLocalMedia = [](int32_t id, const char* c) {
        return Texto("tc_DeleteLocalMedia", id, c);
    };
    t.tc_CleanInternalMem = [](int32_t id) { return Pedido("tc_CleanInternalMem", id); };
    t.tc_savemedias = [](const uint8_t* lines, int32_t n, const char* file) {
        // There is no terminal id here, so 0 is recorded; n, the line count, goes into numbers,
        // and all 8001 bytes are kept for byte-level checks.
        F().Record({"tc_savemedias", 0, {file}, {n}});
        F().savedPlaylist.assign(lines, lines + 8001);
        return F().Result("tc_savemedias");
    };
    t.tc_sendmediaconf = [](int32_t id, const char* c) { return Texto("tc_sendmediaconf", id, c); };
    t.tc_sendpresencesensorconf = [](int32_t id, const char* c) {
        return Texto("tc_sendpresencesensorconf", id, c);
    };
}

FakeLink::~FakeLink() {
    current = nullptr;
}

std::vector<std::string> FakeLink::Names() const {
    std::vector<std::string> names;
    for (const auto& c : calls)
        names.push_back(c.name);
    return names;
}

// An entry in results wins. Otherwise tc_pede requests other than tc_pedeallmedias get
// SC504_REQUEST_SENT, tc_set calls get SC504_SETTING_ACCEPTED, and everything else gets 1. For
// example, with an empty map tc_pedevolume answers SC504_REQUEST_SENT, while tc_pedeallmedias and
// tc_savemedias answer 1.
int32_t FakeLink::Result(const std::string& name) const {
    if (auto it = results.find(name); it != results.end())
        return it->second;
    if (name.starts_with("tc_pede") && name != "tc_pedeallmedias")
        return SC504_REQUEST_SENT;
    if (name.starts_with("tc_set"))
        return SC504_SETTING_ACCEPTED;
    return 1;
}

}  // namespace taliv::tests

/*
 * Runs one named misbehaving-client pattern against a loopback server port on its own thread, to
 * test the console under hostile load. Each pattern is a plain function over an Attack, which
 * opens sockets from chosen 127.x source addresses so the server sees distinct hosts. An Attack
 * writes frames without checking errors and polls the shared stop flag between rounds. start looks
 * the pattern up by name and launches the thread; stop sets the flag and joins.
 */
#include "hostile_load.h"

#include <algorithm>
#include <asio.hpp>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>

#include "frame.h"

namespace bench {
namespace {

namespace protocol = sc504::protocol;
using protocol::Kind;
using Socket = std::unique_ptr<asio::ip::tcp::socket>;

// There is one per thread, and the io_context is never run, because every socket call here is
// synchronous.
struct Attack {
    asio::io_context io;
    int port = 0;
    const std::atomic<bool>* stop = nullptr;

    Socket open(const std::string& from, bool hello = true) {
        auto s = std::make_unique<asio::ip::tcp::socket>(io);
        std::error_code ec;
        s->open(asio::ip::tcp::v4(), ec);
        // Binding before connecting fixes the source address the server will see; port 0 lets the
        // system choose the local port.
        s->bind({asio::ip::make_address(from), 0}, ec);
        s->connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)}, ec);
        // A null socket means no connection was made: replies and controlCodes then end at once,
        // flood skips it, and the other patterns store it as it is.
        if (ec)
            return nullptr;
        if (hello)
            send(*s, protocol::encodeHello());
        return s;
    }
    static void send(asio::ip::tcp::socket& s, const std::vector<std::uint8_t>& frame) {
        std::error_code ec;
        asio::write(s, asio::buffer(frame), ec);
    }
    void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    bool running() const { return !*stop; }
};

// Every reply kind, unrequested, 100 times a second.
void replies(Attack& a) {
    auto s = a.open("127.0.3.1");
    while (s && a.running()) {
        for (Kind k : {Kind::MediaShown, Kind::MediaDeleted, Kind::MemoryCleared})
            Attack::send(*s, protocol::encode(k));
        for (Kind k : {Kind::Volume, Kind::Brightness, Kind::AudioStatus, Kind::SensorStatus})
            Attack::send(*s, protocol::encodeInt32(k, 1));
        Attack::send(*s, protocol::encodeText(Kind::MediaList, "INT_MEM\\x"));
        a.pause(10);
    }
}

// 256 connections from one address, each saying hello; the oldest is replaced all the time.
void sameAddress(Attack& a) {
    std::deque<Socket> open;
    while (a.running()) {
        // Once 257 sockets are held, the oldest is dropped and closed, so about 256 stay open
        // while one is replaced every 4 ms.
        open.push_back(a.open("127.0.3.2"));
        if (open.size() > 256)
            open.pop_front();
        a.pause(4);
    }
}

// Connections that flood scans without reading what comes back.
void flood(Attack& a, int hosts, int connectionsPerHost) {
    std::vector<Socket> open;
    for (int h = 1; h <= hosts; ++h) {
        for (int c = 0; c < connectionsPerHost; ++c) {
            if (auto s = a.open("127.0.4." + std::to_string(h)))
                open.push_back(std::move(s));
        }
    }
    // The frame is built once and reused for every write.
    const auto scan = protocol::encodeText(Kind::Scan, "999");
    while (a.running()) {
        for (auto& s : open)
            Attack::send(*s, scan);
        a.pause(5);
    }
}

// 1000 connections that never say hello, reopened as the server closes them.
void noHello(Attack& a) {
    std::deque<Socket> open;
    while (a.running()) {
        // Refills to 1000 sockets, then closes the 100 oldest every 20 ms.
        while (open.size() < 1000 && a.running())
            open.push_back(a.open("127.0.3.3", false));
        open.erase(open.begin(), open.begin() + 100);
        a.pause(20);
    }
}

// Codes that would forge log lines and drive a terminal, 20 a second.
void controlCodes(Attack& a) {
    auto s = a.open("127.0.3.4");
    const char* codes[] = {"1\r\nSERVIDOR INICIALIZADO COM SUCESSO!", "\x1b[2J\x1b]0;x\x07"};
    // i alternates between the two payloads, one every 50 ms.
    for (int i = 0; s && a.running(); ++i) {
        Attack::send(*s, protocol::encodeText(Kind::Scan, codes[i % 2]));
        a.pause(50);
    }
}

// Built once on first use. The keys are the names the bench accepts, and "none" does nothing, so
// its thread ends at once.
const std::map<std::string, std::function<void(Attack&)>>& attacks() {
    static const std::map<std::string, std::function<void(Attack&)>> table = {
        {"none", [](Attack&) {}},
        {"replies", replies},
        {"same-address", sameAddress},
        {"flood-one-host", [](Attack& a) { flood(a, 1, 64); }},
        {"flood-64-hosts", [](Attack& a) { flood(a, 64, 1); }},
        {"no-hello", noHello},
        {"control-codes", controlCodes},
    };
    return table;
}

}  // namespace

// The names come out in std::map key order, which is sorted.
const std::vector<std::string>& HostileLoad::names() {
    static const std::vector<std::string> list = [] {
        std::vector<std::string> out;
        for (const auto& [name, attack] : attacks())
            out.push_back(name);
        return out;
    }();
    return list;
}

// For an unknown name, returns false and starts no thread.
bool HostileLoad::start(const std::string& name, int port) {
    const auto found = attacks().find(name);
    if (found == attacks().end())
        return false;
    stop_ = false;
    // The std::function is copied into the thread, and stop_ was reset first so the new run does
    // not see an earlier stop. Any earlier thread must have been joined by stop() before start
    // runs again, because assigning over a joinable std::thread calls std::terminate.
    thread_ = std::thread([this, port, attack = found->second] {
        Attack a;
        a.port = port;
        a.stop = &stop_;
        attack(a);
    });
    return true;
}

void HostileLoad::stop() {
    stop_ = true;
    // Waits until the pattern function returns after seeing the flag; when no thread was started,
    // joinable is false and nothing is joined.
    if (thread_.joinable())
        thread_.join();
}

}  // namespace bench

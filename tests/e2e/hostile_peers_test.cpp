// Hostile peers on the store's network against the servidor-tc506m process: each row of the
// table is an attack, and every row is checked the same way. A well-behaved terminal on another
// address (tc506m-terminal) is still answered with the right texts, a terminal that has been
// connected all along gets one keep-alive per roster tick, the console's descriptors and memory
// return to their level once the attack ends, and its log holds no forged line.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "frame.h"
#include "link_test_support.h"
#include "tests/support/child_process.h"
#include "tests/support/installed_console.h"
#include "websocket_peer.h"

namespace taliv {
namespace {

namespace fs = std::filesystem;
using sc504::protocol::Kind;
using tests::ChildProcess;
using tests::waitUntil;
using namespace std::chrono_literals;
using sc504::testing::answerOf;
using sc504::testing::bytesOf;
using sc504::testing::RawPeer;
using Peers = std::vector<std::unique_ptr<RawPeer>>;

const char* const kNotFoundAnswer =
    "CLEAR 271\n"
    "TEXT x=65 y=100 font=Vera.ttf size=26 fg=260 bg=271 text=Produto não encontrado!\n";

std::unique_ptr<RawPeer> rawTerminal(int port, const std::string& source, bool hello = true) {
    auto peer = std::make_unique<RawPeer>(static_cast<std::uint16_t>(port), source.c_str());
    if (hello)
        peer->hello();
    return peer;
}

// The console's status page (HTTP on 127.0.0.1, password set): its port, known once the console
// has started, and requests to it from a given address, answered until the console closes.
int statusPagePort = 0;
const char* const kRightPassword = "Z2VyZW50ZTpzZWdyZWRvLWRhLWxvamE=";  // gerente:segredo-da-loja
const char* const kWrongPassword = "Z2VyZW50ZTplcnJhZGE=";              // gerente:errada

std::string askPage(const char* source, const char* credentials) {
    RawPeer peer(static_cast<std::uint16_t>(statusPagePort), source);
    peer.sendBytes(bytesOf(std::string("GET /metrics HTTP/1.1\r\nConnection: close\r\n") +
                           "Authorization: Basic " + credentials + "\r\n\r\n"));
    return answerOf(peer);
}

bool startsWith(const std::string& text, const std::string& start) {
    return text.rfind(start, 0) == 0;
}

// The console's WebSocket port (the fixture picks a free one), for the rows that attack it.
std::uint16_t webSocketPort = 0;

// Sends 125-byte pings without reading until `stop`, and at least `atLeast` of them (enough to
// show on the console's memory were a pong kept for each); false when the server closed it.
bool pingWithoutReading(sc504::testing::WebSocketPeer& peer, std::atomic<bool>& stop, long& sent,
                        long atLeast) {
    const std::vector<std::uint8_t> ping(125, 'p');
    for (; !stop || sent < atLeast; ++sent) {
        if (!peer.sendMessage(ping, sc504::testing::WebSocketPeer::Ping))
            return false;
    }
    return true;
}

// An attack: opens its peers (and may keep a thread sending) until `stop` is set.
struct Attack {
    const char* name;
    std::function<void(int port, Peers& peers, std::atomic<bool>& stop)> run;
};

const Attack kAttacks[] = {
    {"every unrequested reply kind, over and over",
     [](int port, Peers& peers, std::atomic<bool>& stop) {
         peers.push_back(rawTerminal(port, "127.0.0.3"));
         RawPeer* p = peers.back().get();
         while (!stop) {
             for (Kind k : {Kind::MediaShown, Kind::MediaDeleted, Kind::MemoryCleared})
                 p->sendBytes(sc504::protocol::encode(k));
             for (Kind k : {Kind::Volume, Kind::Brightness, Kind::AudioStatus, Kind::SensorStatus})
                 p->sendBytes(sc504::protocol::encodeInt32(k, 1));
             p->sendBytes(sc504::protocol::encodeText(Kind::MediaList, "INT_MEM\\x"));
             std::this_thread::sleep_for(std::chrono::milliseconds(100));
         }
     }},
    {"256 connections from one address",
     [](int port, Peers& peers, std::atomic<bool>&) {
         for (int i = 0; i < 256; ++i)
             peers.push_back(rawTerminal(port, "127.0.0.4"));
     }},
    {"64 terminals flooding scans",
     [](int port, Peers& peers, std::atomic<bool>& stop) {
         for (int i = 1; i <= 64; ++i)
             peers.push_back(rawTerminal(port, "127.0.1." + std::to_string(i)));
         while (!stop) {
             for (auto& p : peers)
                 p->sendBytes(sc504::protocol::encodeText(Kind::Scan, "999"));
             std::this_thread::sleep_for(std::chrono::milliseconds(5));
         }
     }},
    {"1000 connections that never say hello",
     [](int port, Peers& peers, std::atomic<bool>&) {
         for (int i = 0; i < 1000; ++i)
             peers.push_back(rawTerminal(port, "127.0.0.6", false));
     }},
    {"codes holding CR, LF and ESC",
     [](int port, Peers& peers, std::atomic<bool>&) {
         peers.push_back(rawTerminal(port, "127.0.0.7"));
         for (const char* code : {"1\r\nSERVIDOR INICIALIZADO COM SUCESSO!", "\x1b[2J\x1b]0;x\x07",
                                  "2\rFALHA NA INICIALIZAÇÃO DO SERVIDOR!\n"}) {
             peers.back()->sendBytes(sc504::protocol::encodeText(Kind::Scan, code));
         }
     }},
    {"endless header lines to the status page",
     [](int, Peers&, std::atomic<bool>& stop) {
         const auto lines = bytesOf([] {
             std::string text;
             for (int i = 0; i < 8; ++i)
                 text += "X-Enche: " + std::string(8000, 'a') + "\r\n";
             return text;
         }());
         int refused = 0;
         while (!stop) {
             RawPeer peer(static_cast<std::uint16_t>(statusPagePort), "127.0.0.12");
             peer.sendBytes(bytesOf("GET /metrics HTTP/1.1\r\n"));
             while (!stop && peer.sendBytes(lines)) {
             }
             const std::string answer = answerOf(peer);
             refused += startsWith(answer, "HTTP/1.1 431 ");
         }
         EXPECT_GE(refused, 1);
     }},
    {"slow requests holding the status page",
     [](int, Peers& peers, std::atomic<bool>& stop) {
         for (int i = 0; i < 16; ++i) {
             peers.push_back(std::make_unique<RawPeer>(static_cast<std::uint16_t>(statusPagePort),
                                                       "127.0.0.13"));
             peers.back()->sendBytes(bytesOf("GET /metrics HTTP/1.1\r\nX-Devagar: "));
         }
         std::atomic<bool> answered{false};
         std::thread dribble([&] {
             while (!stop && !answered) {
                 for (auto& p : peers)
                     p->sendBytes({'a'});
                 std::this_thread::sleep_for(std::chrono::seconds(1));
             }
         });
         // A fresh client has the page while the slow ones are still held.
         const std::string answer = askPage("127.0.0.14", kRightPassword);
         answered = true;
         dribble.join();
         EXPECT_TRUE(startsWith(answer, "HTTP/1.1 200 ")) << answer;
         EXPECT_GE(std::count_if(peers.begin(), peers.end(),
                                 [](auto& p) { return !p->closedByServer(10ms); }),
                   1);
         while (!stop) {
             for (auto& p : peers)
                 p->sendBytes({'a'});
             std::this_thread::sleep_for(std::chrono::seconds(1));
         }
     }},
    {"password guessing on the status page",
     [](int, Peers&, std::atomic<bool>& stop) {
         std::string answer;
         int guesses = 0;
         do {
             answer = askPage("127.0.0.15", kWrongPassword);
             ++guesses;
         } while (startsWith(answer, "HTTP/1.1 401 ") && guesses < 20);
         EXPECT_TRUE(startsWith(answer, "HTTP/1.1 429 ")) << answer;
         EXPECT_EQ(guesses, 6) << "five wrong passwords, then the lock-out";
         // The right password: from another address it opens the page, from this one it waits.
         answer = askPage("127.0.0.16", kRightPassword);
         EXPECT_TRUE(startsWith(answer, "HTTP/1.1 200 ")) << answer;
         answer = askPage("127.0.0.15", kRightPassword);
         EXPECT_TRUE(startsWith(answer, "HTTP/1.1 429 ")) << answer;
         while (!stop) {
             answer = askPage("127.0.0.15", kWrongPassword);
             EXPECT_TRUE(startsWith(answer, "HTTP/1.1 429 ")) << answer;
             std::this_thread::sleep_for(std::chrono::milliseconds(100));
         }
     }},
    {"a WebSocket peer pinging without ever reading",
     [](int, Peers&, std::atomic<bool>& stop) {
         sc504::testing::WebSocketPeer peer(webSocketPort, "127.0.0.20");
         peer.hello();
         long sent = 0;
         pingWithoutReading(peer, stop, sent, 1000000);
     }},
    {"WebSocket peers pinging before their hello, after an upgrade that never ends",
     [](int, Peers&, std::atomic<bool>& stop) {
         sc504::testing::WebSocketPeer huge(webSocketPort, "127.0.0.21", false);
         const std::string start = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Grande: ";
         huge.sendBytes(bytesOf(start));
         const std::vector<std::uint8_t> header(64 * 1024, 'a');
         for (int i = 0; i < 64 && huge.sendBytes(header); ++i) {
         }
         EXPECT_TRUE(huge.closedByServer()) << "an upgrade of 4 MiB of headers";
         // Each is closed at the end of its hello time; the next one goes on.
         long sent = 0;
         while (!stop || sent < 1000000) {
             sc504::testing::WebSocketPeer peer(webSocketPort, "127.0.0.21");
             if (!peer.upgraded())
                 break;
             pingWithoutReading(peer, stop, sent, 1000000);
         }
     }},
    {"WebSocket upgrades from a page of another site",
     [](int, Peers&, std::atomic<bool>& stop) {
         sc504::testing::WebSocketPeer foreign(webSocketPort, "127.0.0.22", true, "/",
                                               "http://golpe.example");
         EXPECT_EQ(foreign.answer().rfind("HTTP/1.1 403 ", 0), 0u) << foreign.answer();
         EXPECT_TRUE(foreign.closedByServer());
         // A terminal that is no web page sends no Origin, and is served.
         sc504::testing::WebSocketPeer native(webSocketPort, "127.0.0.22");
         EXPECT_TRUE(native.upgraded()) << native.answer();
         native.hello();
         native.scan("ABC");
         const auto answer = native.readCommand(30s);
         EXPECT_TRUE(answer && answer->kind == Kind::ClearDisplay) << "the native terminal";
         while (!waitUntil([&] { return stop.load(); })) {
         }
     }},
    {"16 terminals scanning flat out and reading 2 KiB now and then",
     [](int port, Peers& peers, std::atomic<bool>& stop) {
         // A second stands for ten. The kernel's socket buffers take the first megabytes of
         // what they leave unread; the library's own backlog for each is bounded (sc504_tests).
         for (int i = 1; i <= 16; ++i)
             peers.push_back(rawTerminal(port, "127.0.2." + std::to_string(i)));
         const auto scan = sc504::protocol::encodeText(Kind::Scan, "999");
         auto nextRead = std::chrono::steady_clock::now();
         while (!stop) {
             for (auto& p : peers)
                 p->sendBytes(scan);
             if (std::chrono::steady_clock::now() >= nextRead) {
                 for (auto& p : peers) {
                     std::vector<std::uint8_t> received;
                     p->receive(received, 1ms, 2048);
                 }
                 nextRead += 1s;
             }
             std::this_thread::sleep_for(std::chrono::milliseconds(1));
         }
     }},
};

long descriptorCount(pid_t pid) {
    long n = 0;
    for ([[maybe_unused]] const auto& e :
         fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd"))
        ++n;
    return n;
}

long residentKb(pid_t pid) {
    std::istringstream status(tests::readFile("/proc/" + std::to_string(pid) + "/status"));
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}

long occurrences(const std::string& text, const std::string& part) {
    long n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Lines of `text` that are exactly `line`.
long linesEqualTo(const std::string& text, const std::string& line) {
    std::istringstream lines(text);
    long n = 0;
    for (std::string l; std::getline(lines, l);)
        n += l == line;
    return n;
}

class HostilePeers : public tests::InstalledConsoleTest {
  protected:
    HostilePeers() : InstalledConsoleTest("hostile") {
        // Attacks open about a thousand sockets from this process.
        rlimit limit{};
        getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 8192);
        setrlimit(RLIMIT_NOFILE, &limit);
        webSocketPort = sc504::testing::freeLoopbackPort();
        setVariable("SC504_WS_PORT", std::to_string(webSocketPort));
    }
};

TEST_F(HostilePeers, NoAttackStopsTheAnswersToAWellBehavedTerminal) {
    ASSERT_EQ(talivDb({"init"}).status, 0);
    writeSettings("[Web]\nPorta=0\n");
    ASSERT_EQ(talivDb({"web-passwd"}, "segredo-da-loja\n").status, 0);
    std::string output, errors;
    const auto started = startServingConsole(output, "Página de status: ");
    ASSERT_FALSE(HasFailure()) << "the console does not serve";
    ChildProcess& console = *started;
    const auto collect = [&] {
        output += console.takeOutput();
        errors += console.takeErrors();
    };
    const int port = linkPort();
    std::smatch page;
    ASSERT_TRUE(
        std::regex_search(output, page, std::regex("Página de status: http://127.0.0.1:([0-9]+)/")))
        << output;
    statusPagePort = std::stoi(page[1]);

    // Connected all along: counts its keep-alives against the roster's ticks.
    auto watcher = rawTerminal(port, "127.0.0.8");
    ASSERT_TRUE(waitUntil([&] {
        collect();
        return output.find("\n127.0.0.8\n") != std::string::npos;
    })) << output;
    // Roster ticks logged from `from` on: the watcher's address, once a tick.
    const auto ticksSince = [&](std::size_t from) {
        return occurrences(output.substr(from > 0 ? from - 1 : 0), "\n127.0.0.8\n");
    };
    const long descriptorsBefore = descriptorCount(console.pid());
    const long residentBefore = residentKb(console.pid());

    for (const Attack& attack : kAttacks) {
        SCOPED_TRACE(attack.name);
        // The stretch starts right after a roster tick, its keep-alive read.
        const std::size_t previous = output.size();
        EXPECT_TRUE(waitUntil([&] {
            collect();
            return ticksSince(previous) >= 1;
        }));
        while (watcher->readFrame(std::chrono::milliseconds(20))) {
        }
        watcher->sendBytes(sc504::protocol::encode(Kind::Alive));
        const std::size_t start = output.size();

        // The watcher speaks as a terminal does, within the link's peer time-out, however long
        // the attack lasts on a busy machine.
        std::atomic<bool> stretchOver{false};
        std::thread heartbeat([&] {
            auto next = std::chrono::steady_clock::now() + 5s;
            while (!stretchOver) {
                std::this_thread::sleep_for(100ms);
                if (std::chrono::steady_clock::now() >= next) {
                    watcher->sendBytes(sc504::protocol::encode(Kind::Alive));
                    next += 5s;
                }
            }
        });
        Peers peers;
        std::atomic<bool> stop{false};
        std::thread attacker([&] { attack.run(port, peers, stop); });

        auto terminal = startTerminal({"7891000100103", "ABC"}, 0,
                                      {"--bind", "127.0.0.2", "--linger-ms", "60000"});
        std::string screen;
        const std::string expected = std::string(kNotFoundAnswer) + kNotFoundAnswer;
        EXPECT_TRUE(waitUntil(
            [&] {
                collect();
                screen += terminal->takeOutput();
                // Answered, and listed by the roster.
                return screen.size() >= expected.size() &&
                       output.find("\n127.0.0.2\n", start) != std::string::npos;
            },
            60s))
            << screen;
        EXPECT_EQ(screen, expected);
        terminal->terminate();
        EXPECT_TRUE(terminal->waitExit());

        stop = true;
        attacker.join();
        const std::size_t stopped = output.size();
        EXPECT_TRUE(waitUntil([&] {
            collect();
            return ticksSince(stopped) >= 2;
        })) << "a few roster ticks after the attack";
        stretchOver = true;
        heartbeat.join();
        const std::string stretch = output.substr(start);
        long keepAlives = 0;
        while (auto frame = watcher->readFrame(std::chrono::milliseconds(20)))
            keepAlives += frame->kind == Kind::KeepAlive;
        const long ticks = occurrences(stretch, "\n127.0.0.8\n");
        EXPECT_GE(ticks, 1);
        // One keep-alive per roster tick; a tick at either end of the stretch may be logged
        // before or after its keep-alive is read, so each end may miss one.
        EXPECT_LE(std::abs(keepAlives - ticks), 2)
            << "keep-alives " << keepAlives << ", ticks " << ticks;

        peers.clear();
        EXPECT_TRUE(waitUntil([&] {
            return descriptorCount(console.pid()) <= descriptorsBefore + 2;
        })) << descriptorCount(console.pid())
            << " descriptors, " << descriptorsBefore << " before";
#ifndef __SANITIZE_ADDRESS__  // the sanitizer holds freed memory back; the plain build checks it
        EXPECT_LE(residentKb(console.pid()), residentBefore + 32 * 1024);
#endif

        EXPECT_EQ(linesEqualTo(output, "SERVIDOR INICIALIZADO COM SUCESSO!"), 1) << stretch;
        EXPECT_EQ(linesEqualTo(output, "FALHA NA INICIALIZAÇÃO DO SERVIDOR!"), 0) << stretch;
        EXPECT_EQ(output.find('\x1b'), std::string::npos) << "no terminal control reaches stdout";
        EXPECT_EQ(errors.find("COM SUCESSO"), std::string::npos) << errors;
    }
    // The escaped codes are in the log as text.
    EXPECT_NE(output.find("Produto não encontrado: 1\\r\\nSERVIDOR INICIALIZADO COM SUCESSO!\n"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("Produto não encontrado: \\x1b[2J\\x1b]0;x\\x07\n"), std::string::npos);
    // The unrequested replies were dropped in the library and noted once for that terminal.
    const std::string notes = tests::readFile(folder_ / "log_dll.txt");
    EXPECT_EQ(occurrences(notes, " 127.0.0.3: descartado resposta "), 1) << notes;
    // The status page's lock-out after the wrong passwords, told once.
    EXPECT_EQ(linesEqualTo(output,
                           "Página de status: 5 senhas erradas seguidas de 127.0.0.15; "
                           "novas tentativas deste endereço recusadas por 60 s."),
              1)
        << output;

    EXPECT_EQ(tests::stopConsole(console), 0);
}

}  // namespace
}  // namespace taliv

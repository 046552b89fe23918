// The status page's server in process, through raw TCP clients on 127.0.0.x: requests past the
// bounds are answered 431/414/413/411/400 at once and 408 at the deadline (over TLS as well), a
// request's body never spills into the next one, one address holds only its share of the
// workers, wrong passwords lock their address out (told once) and no other, and a taken port
// fails start().
#include "web/status_server.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "link_test_support.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait.h"
#include "web/web_password.h"

namespace taliv::web {
namespace {

using sc504::testing::answerOf;
using sc504::testing::bytesOf;
using sc504::testing::RawPeer;
using tests::waitUntil;
using namespace std::chrono_literals;

// Opens one raw connection from the given local source address and sends the whole request in one
// go. It returns whatever answerOf collects from that connection. A failed send is recorded as a
// test failure, and the answer is still read.
std::string exchange(int port, const std::string& request, const char* source = "127.0.0.1") {
    RawPeer peer(static_cast<std::uint16_t>(port), source);
    EXPECT_TRUE(peer.sendBytes(bytesOf(request)));
    return answerOf(peer);
}

// Builds a complete Authorization header line, ending in CRLF, for the user "gerente" and the
// given password. The credentials are encoded in the original Base64 alphabet, with padding.
std::string basic(const std::string& password) {
    const std::string credentials = "gerente:" + password;
    // sodium_base64_ENCODED_LEN counts the terminating NUL, so a 14-byte "gerente:errada" gets a
    // buffer of 21. sodium_bin2base64 fills it with 20 characters and a NUL.
    std::string encoded(
        sodium_base64_ENCODED_LEN(credentials.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(encoded.data(), encoded.size(),
                      reinterpret_cast<const unsigned char*>(credentials.data()),
                      credentials.size(), sodium_base64_VARIANT_ORIGINAL);
    // Cuts the string at the NUL that sodium wrote, so the header carries only the Base64 text.
    encoded.resize(encoded.find('\0'));
    return "Authorization: Basic " + encoded + "\r\n";
}

// rfind from position 0 can only match at the very start, so this is a prefix test that never
// scans the rest of the text.
bool startsWith(const std::string& text, const std::string& start) {
    return text.rfind(start, 0) == 0;
}

// Counts every match, stepping one character past each one so that overlapping matches are counted
// too.
long count(const std::string& text, const std::string& part) {
    long n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// A server with one page, "/eco" (GET and POST), that tells the size of the body it was given.
class Server {
  public:
    explicit Server(const RequestBounds& bounds, std::string verifier = {},
                    const std::string& certificate = {}, const std::string& key = {})
        : server_("127.0.0.1", 0, std::move(verifier), certificate, key, bounds) {
        const auto echo = [](const httplib::Request& request, httplib::Response& answer) {
            answer.set_content("corpo " + std::to_string(request.body.size()) + "\n", "text/plain");
        };
        server_.http().Get("/eco", echo);
        server_.http().Post("/eco", echo);
        // Notices are appended under mutex_ because notices() reads them from the test thread.
        server_.onNotice([this](const std::string& line) {
            std::lock_guard lock(mutex_);
            notices_ += line + "\n";
        });
        std::string error;
        EXPECT_TRUE(server_.start(error)) << error;
    }
    int port() const { return server_.port(); }
    std::string notices() {
        std::lock_guard lock(mutex_);
        return notices_;
    }

  private:
    StatusServer server_;
    std::mutex mutex_;
    std::string notices_;
};

// Shortens the whole-request deadline to 1.5 s and the idle time to 1 s, so the 408 cases end
// quickly. Every other bound keeps its RequestBounds default.
RequestBounds quickBounds() {
    RequestBounds bounds;
    bounds.requestTime = 1500ms;
    bounds.idleTime = 1000ms;
    return bounds;
}

TEST(StatusServerBounds, RequestsPastTheBoundsAreRefusedWithTheirStatus) {
    Server server(quickBounds());
    // Forty lines of about 1013 bytes each, roughly 40 KB in all: no single line is long, but
    // together they pass the header bound. No blank line follows them.
    std::string manyLines;
    for (int i = 0; i < 40; ++i)
        manyLines += "X-Linha-" + std::to_string(i) + ": " + std::string(1000, 'a') + "\r\n";
    const struct {
        const char* what;
        std::string request;
        const char* answer;  // its start
    } cases[] = {
        {"headers past the bound in total, each line short", "GET /eco HTTP/1.1\r\n" + manyLines,
         "HTTP/1.1 431 Request Header Fields Too Large\r\n"},
        {"request line past 8 KiB", "GET /" + std::string(9000, 'a'),
         "HTTP/1.1 414 URI Too Long\r\n"},
        {"GET body past the bound", "GET /eco HTTP/1.1\r\nContent-Length: 16385\r\n\r\n",
         "HTTP/1.1 413 Payload Too Large\r\n"},
        {"POST body past the bound", "POST /eco HTTP/1.1\r\nContent-Length: 99999999999\r\n\r\n",
         "HTTP/1.1 413 Payload Too Large\r\n"},
        {"HEAD body past the bound", "HEAD /eco HTTP/1.1\r\ncontent-length:  20000 \r\n\r\n",
         "HTTP/1.1 413 Payload Too Large\r\n"},
        {"chunked body", "POST /eco HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nabcde\r\n",
         "HTTP/1.1 411 Length Required\r\n"},
        {"length that is no number", "GET /eco HTTP/1.1\r\nContent-Length: 5x\r\n\r\nabcde",
         "HTTP/1.1 400 Bad Request\r\n"},
        {"two lengths", "GET /eco HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab",
         "HTTP/1.1 400 Bad Request\r\n"},
        {"request that stops halfway", "GET /eco HTTP/1.1\r\nHost: loja\r\n",
         "HTTP/1.1 408 Request Timeout\r\n"},
        {"body that never comes", "POST /eco HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc",
         "HTTP/1.1 408 Request Timeout\r\n"},
    };
    // Each case gets a fresh connection. Every refusal must also say it closes, so nothing sent
    // after the refused request is read as another one.
    for (const auto& c : cases) {
        const std::string answer = exchange(server.port(), c.request);
        EXPECT_TRUE(startsWith(answer, c.answer)) << c.what << "\n" << answer;
        EXPECT_NE(answer.find("Connection: close\r\n"), std::string::npos) << c.what;
    }
    // After all ten refusals, a well-formed request still gets 200: no refusal left the server
    // unable to serve.
    EXPECT_TRUE(
        startsWith(exchange(server.port(), "GET /eco HTTP/1.1\r\nConnection: close\r\n\r\n"),
                   "HTTP/1.1 200 OK\r\n"))
        << "the server still answers";
}

TEST(StatusServerBounds, EndlessHeaderLinesAndADribbledRequestEndInTheirAnswer) {
    Server server(quickBounds());
    // Header lines as fast as the connection takes them: refused once the bound is reached,
    // whatever is still being sent.
    RawPeer streaming(static_cast<std::uint16_t>(server.port()), "127.0.0.2");
    // Each line is 8011 bytes and is sent until a send fails, which happens once the server stops
    // taking data. `sent` reports how far the client got.
    streaming.sendBytes(bytesOf("GET /eco HTTP/1.1\r\n"));
    const auto line = bytesOf("X-Enche: " + std::string(8000, 'a') + "\r\n");
    std::size_t sent = 0;
    while (streaming.sendBytes(line))
        sent += line.size();
    EXPECT_TRUE(startsWith(answerOf(streaming), "HTTP/1.1 431 ")) << sent << " bytes sent";

    // A byte at a time, each well within any per-read time-out: the deadline ends it.
    RawPeer dribbling(static_cast<std::uint16_t>(server.port()), "127.0.0.3");
    dribbling.sendBytes(bytesOf("GET /eco HTTP/1.1\r\nX-Devagar: "));
    std::vector<std::uint8_t> answer;
    // One byte, then up to 100 ms waiting for any answer. The loop stops when a send fails or
    // answer bytes arrive, which with a 1.5 s deadline means after about fifteen bytes.
    while (dribbling.sendBytes({'a'}) && !dribbling.receive(answer, 100ms)) {
    }
    // Drains the rest of the answer with the longer patience, so the status line is complete
    // before it is checked.
    while (dribbling.receive(answer, tests::kPatience)) {
    }
    EXPECT_TRUE(startsWith({answer.begin(), answer.end()}, "HTTP/1.1 408 "));
}

// Several requests share one connection. Each answer's body is located after its head's blank
// line, and the number of status lines must equal the number of expected answers, so any request
// hidden in a body would show as an extra answer.
TEST(StatusServerBounds, ARequestsBodyNeverSpillsIntoTheNextRequest) {
    Server server(quickBounds());
    const std::string last = "GET /eco HTTP/1.1\r\nConnection: close\r\n\r\n";
    const std::string smuggled = "GET /eco HTTP/1.1\r\nX: y\r\n\r\n";
    const struct {
        const char* what;
        std::string requests;
        std::vector<std::string> bodies;  // the answers' bodies, in order
    } cases[] = {
        {"a GET's body (httplib reads none), shaped as a request",
         "GET /eco HTTP/1.1\r\nContent-Length: " + std::to_string(smuggled.size()) + "\r\n\r\n" +
             smuggled + last,
         {"corpo 0\n", "corpo 0\n"}},
        {"a POST without a length (its body ends with its head), then a request",
         "POST /eco HTTP/1.1\r\n\r\n" + last,
         {"corpo 0\n", "corpo 0\n"}},
        {"a body at the bound",
         "POST /eco HTTP/1.1\r\nContent-Length: 16384\r\n\r\n" + std::string(16384, 'b') + last,
         {"corpo 16384\n", "corpo 0\n"}},
    };
    for (const auto& c : cases) {
        const std::string answer = exchange(server.port(), c.requests);
        std::size_t at = 0;
        for (const std::string& body : c.bodies) {
            // Searching from just past the previous body finds the next answer's head. No echo
            // body holds a blank line, so the search cannot stop inside a body.
            at = answer.find("\r\n\r\n", at);
            ASSERT_NE(at, std::string::npos) << c.what << "\n" << answer;
            at += 4;
            EXPECT_EQ(answer.substr(at, body.size()), body) << c.what << "\n" << answer;
        }
        // Echo bodies never contain "HTTP/1.1 ", so this counts status lines only.
        EXPECT_EQ(count(answer, "HTTP/1.1 "), static_cast<long>(c.bodies.size())) << answer;
    }
}

TEST(StatusServerBounds, OneAddressHoldsOnlyItsShareOfTheWorkers) {
    RequestBounds bounds;  // a deadline long enough that nothing ends by it while this runs
    bounds.requestTime = 60s;
    Server server(bounds);
    std::vector<std::unique_ptr<RawPeer>> slow;
    // connectionsPerAddress + 1 connections from one address, each sending only a request line and
    // then going quiet. Exactly one of them is past the share.
    for (std::size_t i = 0; i <= bounds.connectionsPerAddress; ++i) {
        slow.push_back(
            std::make_unique<RawPeer>(static_cast<std::uint16_t>(server.port()), "127.0.0.4"));
        slow.back()->sendBytes(bytesOf("GET /eco HTTP/1.1\r\n"));
    }
    // A connection seen closed stays counted, because each poll waits only 10 ms and must not lose
    // an earlier closure.
    std::vector<bool> closed(slow.size(), false);
    const auto closedCount = [&] {
        for (std::size_t i = 0; i < slow.size(); ++i)
            closed[i] = closed[i] || slow[i]->closedByServer(10ms);
        return std::count(closed.begin(), closed.end(), true);
    };
    // Waits until exactly the one connection over the share has been closed by the server.
    ASSERT_TRUE(waitUntil([&] { return closedCount() == 1; })) << closedCount();
    // More than the workers, from other addresses: all answered while the slow ones wait.
    for (int i = 0; i < static_cast<int>(kWorkerThreads) + 4; ++i) {
        // Each request comes from its own 127.0.1.x address, kWorkerThreads + 4 in all. All of
        // them get 200 while the held connections stay open, so the held ones do not tie up every
        // worker.
        const std::string source = "127.0.1." + std::to_string(i + 1);
        EXPECT_TRUE(
            startsWith(exchange(server.port(), "GET /eco HTTP/1.1\r\nConnection: close\r\n\r\n",
                                source.c_str()),
                       "HTTP/1.1 200 OK\r\n"))
            << source;
    }
    // After all of that, no held connection within the share has been closed.
    EXPECT_EQ(closedCount(), 1) << "the others are still held";
}

TEST(StatusServerBounds, OverTlsTheSameBoundsHold) {
    tests::TempFolder folder("status-server-tls");
    const std::string certificate = (folder.path() / "servidor.pem").string();
    const std::string key = (folder.path() / "servidor.key").string();
    const auto made = tests::runProgram(
        "/usr/bin/openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                             "/CN=127.0.0.1", "-keyout", key, "-out", certificate});
    ASSERT_EQ(made.status, 0) << made.err;
    Server server(quickBounds(), {}, certificate, key);
    httplib::SSLClient client("127.0.0.1", server.port());
    // The certificate is self-signed, so the client does not verify it.
    client.enable_server_certificate_verification(false);
    client.set_keep_alive(true);
    // Two POSTs with keep-alive enabled: the second request after a 100-byte body must still be
    // read correctly over TLS.
    for (int i = 0; i < 2; ++i) {
        const auto answer = client.Post("/eco", std::string(100, 'b'), "text/plain");
        ASSERT_TRUE(answer) << httplib::to_string(answer.error());
        EXPECT_EQ(answer->body, "corpo 100\n");
    }
    httplib::Headers many;
    for (int i = 0; i < 40; ++i)
        many.emplace("X-Linha-" + std::to_string(i), std::string(1000, 'a'));
    // The same forty headers of about 1 KB as the plain-text case, now parsed by a real client. It
    // must see 431 and the server's own body text.
    const auto refused = client.Get("/eco", many);
    ASSERT_TRUE(refused) << httplib::to_string(refused.error());
    EXPECT_EQ(refused->status, 431);
    EXPECT_EQ(refused->body, "431 Cabeçalhos grandes demais.\n");
    // A handshake that never ends ends at the deadline.
    RawPeer silent(static_cast<std::uint16_t>(server.port()), "127.0.0.7");
    // Only the start of a TLS record, then silence. The server must close by its deadline, well
    // within kPatience.
    silent.sendBytes({0x16, 0x03, 0x01});
    EXPECT_TRUE(silent.closedByServer(tests::kPatience));
}

TEST(StatusServerPassword, WrongPasswordsLockTheirAddressOutAndNoOther) {
    // Default bounds, plus a verifier made from the store's password, so every request needs
    // credentials.
    Server server(RequestBounds{}, makePasswordVerifier("segredo-da-loja"));
    const auto ask = [&](const char* source, const std::string& credentials) {
        return exchange(server.port(),
                        "GET /eco HTTP/1.1\r\nConnection: close\r\n" + credentials + "\r\n",
                        source);
    };
    // Without credentials (a browser's first request): asked for them, never counted.
    for (int i = 0; i < 2 * GuessLimiter::kFreeGuesses; ++i)
        EXPECT_TRUE(startsWith(ask("127.0.0.5", ""), "HTTP/1.1 401 ")) << i;
    // The kFreeGuesses-th wrong password opens the lock window but is still answered 401. Only a
    // request arriving while locked gets 429.
    for (int i = 0; i < GuessLimiter::kFreeGuesses; ++i)
        EXPECT_TRUE(startsWith(ask("127.0.0.5", basic("errada")), "HTTP/1.1 401 ")) << i;
    const std::string locked = ask("127.0.0.5", basic("errada"));
    EXPECT_TRUE(startsWith(locked, "HTTP/1.1 429 ")) << locked;
    EXPECT_NE(locked.find("Retry-After: 60\r\n"), std::string::npos) << locked;
    EXPECT_TRUE(startsWith(ask("127.0.0.6", basic("segredo-da-loja")), "HTTP/1.1 200 "));
    // The right password from the locked address is refused too, so the lock is checked before the
    // password.
    EXPECT_TRUE(startsWith(ask("127.0.0.5", basic("segredo-da-loja")), "HTTP/1.1 429 "));
    EXPECT_TRUE(startsWith(ask("127.0.0.5", basic("errada")), "HTTP/1.1 429 "));
    // A single notice naming the address and the 60 s window, even though two more requests were
    // refused after it.
    EXPECT_EQ(server.notices(),
              "Página de status: 5 senhas erradas seguidas de 127.0.0.5; novas tentativas deste "
              "endereço recusadas por 60 s.\n");
}

TEST(StatusServerPort, ATakenPortFailsStartNamingIt) {
    // port 0 gives the first server a free port; the second one asks for that same port.
    StatusServer first("127.0.0.1", 0, "");
    std::string error;
    ASSERT_TRUE(first.start(error)) << error;
    StatusServer second("127.0.0.1", first.port(), "");
    EXPECT_FALSE(second.start(error));
    EXPECT_NE(error.find("porta " + std::to_string(first.port()) + " "), std::string::npos)
        << error;
    // A failed start leaves port() at 0.
    EXPECT_EQ(second.port(), 0);
}

}  // namespace
}  // namespace taliv::web

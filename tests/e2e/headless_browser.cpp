/*
 * Launches headless Chromium with a profile of its own, reads the DevTools port from its standard
 * error, finds the page target through the HTTP /json/list endpoint, then opens a WebSocket to
 * that page and waits until it has loaded. Afterwards evaluate, emulateScreen and screenshot each
 * send one DevTools command through call. If any step of construction fails, devtools_ stays null
 * and problem_ holds the reason, so every later command gives nullopt or false.
 */
#include "headless_browser.h"

#include <fstream>
#include <regex>
#include <vector>

namespace taliv::tests {
namespace {

using namespace std::chrono_literals;

// Each alphabet character adds 6 bits, and a byte is emitted once 8 have gathered; other
// characters such as '=' or line breaks are skipped. Example "TQ==": T=19, Q=16, so
// bits=19<<6|16=1232 and count=12, then count drops to 4 and 1232>>4=77 is pushed; the 4 leftover
// bits are dropped. bits is never masked: older bits shift out of the 32-bit word, and only the
// lowest count+8 bits are read.
std::vector<std::uint8_t> fromBase64(const std::string& text) {
    static const std::string alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<std::uint8_t> out;
    std::uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        const auto at = alphabet.find(c);
        if (at == std::string::npos)
            continue;  // padding
        bits = bits << 6 | static_cast<std::uint32_t>(at);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.push_back(static_cast<std::uint8_t>(bits >> count));
        }
    }
    return out;
}

// The length a response's head announces for its body, if it announces one.
std::optional<std::size_t> contentLength(const std::string& head) {
    // Anchored at the start or after CRLF, so a field that merely ends in "content-length" is not
    // taken; icase accepts any casing.
    static const std::regex field(R"((?:^|\r\n)content-length:[ \t]*(\d+))", std::regex::icase);
    std::smatch found;
    if (!std::regex_search(head, found, field))
        return std::nullopt;
    return static_cast<std::size_t>(std::stoull(found[1].str()));
}

// The body of GET `path` from the DevTools HTTP endpoint. Chromium keeps the connection open
// after its answer whatever the request asks, so the body ends where its length says.
std::string httpGet(std::uint16_t port, const std::string& path) {
    sc504::testing::RawPeer peer(port);
    const std::string request =
        "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    peer.sendBytes(sc504::testing::bytesOf(request));
    std::vector<std::uint8_t> response;
    std::string text;
    // After each receive the head and length are checked again, and the body is returned as soon
    // as it holds the announced length, without waiting for a close.
    while (peer.receive(response, 5s)) {
        text.assign(response.begin(), response.end());
        const auto headEnd = text.find("\r\n\r\n");
        if (headEnd == std::string::npos)
            continue;
        const auto length = contentLength(text.substr(0, headEnd));
        if (length && text.size() - (headEnd + 4) >= *length)
            return text.substr(headEnd + 4, *length);
    }
    // Reached when receiving stops before a full body: everything after the head is returned, or
    // empty when no head arrived.
    text.assign(response.begin(), response.end());
    const auto body = text.find("\r\n\r\n");
    return body == std::string::npos ? std::string() : text.substr(body + 4);
}

}  // namespace

// The first of the two fixed paths that exists; empty when neither does.
std::filesystem::path HeadlessBrowser::program() {
    for (const char* candidate : {"/usr/bin/chromium", "/usr/bin/chromium-browser"}) {
        if (std::filesystem::exists(candidate))
            return candidate;
    }
    return {};
}

HeadlessBrowser::HeadlessBrowser(const std::string& url, int width, int height) {
    if (program().empty()) {
        problem_ = "chromium is not installed";
        return;
    }
    // Port 0 lets Chromium choose a free port, which is why the port is then read from its
    // standard error.
    chromium_ = std::make_unique<ChildProcess>(
        program(),
        std::vector<std::string>{
            "--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run",
            "--ignore-certificate-errors",  // the tests' own certificates
            "--disable-dev-shm-usage", "--remote-debugging-port=0",
            "--user-data-dir=" + profile_.path().string(),
            "--window-size=" + std::to_string(width) + "," + std::to_string(height), url});
    // "DevTools listening on ws://127.0.0.1:PORT/devtools/browser/ID" on its standard error.
    std::string errors;
    const std::regex listening(R"(DevTools listening on ws://127\.0\.0\.1:(\d+)/)");
    std::smatch found;
    if (!waitUntil(
            [&] {
                // Standard error is accumulated across polls, so the line matches even when it
                // arrives in pieces.
                errors += chromium_->takeErrors();
                return std::regex_search(errors, found, listening);
            },
            30s)) {
        problem_ = "chromium did not open its DevTools port: " + errors;
        return;
    }
    const auto port = static_cast<std::uint16_t>(std::stoi(found[1].str()));
    std::string pagePath;
    // Retried while the list is not yet valid JSON or holds no page; the result is not checked,
    // and an empty pagePath below reports the failure.
    waitUntil([&] {
        const auto targets = nlohmann::json::parse(httpGet(port, "/json/list"), nullptr, false);
        if (!targets.is_array())
            return false;
        for (const auto& target : targets) {
            if (target.value("type", "") == "page") {
                const std::string ws = target.value("webSocketDebuggerUrl", "");
                pagePath = ws.substr(ws.find("/devtools/"));
                return true;
            }
        }
        return false;
    });
    if (pagePath.empty()) {
        problem_ = "chromium lists no page";
        return;
    }
    auto devtools =
        std::make_unique<sc504::testing::WebSocketPeer>(port, "127.0.0.1", true, pagePath);
    if (!devtools->upgraded()) {
        problem_ = "the page's DevTools socket refused the upgrade";
        return;
    }
    // Set before the wait below, because evaluate goes through call, which needs devtools_.
    devtools_ = std::move(devtools);
    // The page's target is listed while it still shows its first, empty document: the page is
    // there once that one has been replaced and the page has loaded.
    if (!waitUntil(
            [&] {
                return evaluate(
                           "location.href !== 'about:blank' && "
                           "document.readyState === 'complete'") == "true";
            },
            30s)) {
        problem_ = "chromium did not load " + url;
        // Resetting makes ready() report false.
        devtools_.reset();
    }
}

HeadlessBrowser::~HeadlessBrowser() {
    // The socket is closed before the process it talks to is terminated.
    devtools_.reset();
    if (chromium_) {
        chromium_->terminate();
        chromium_->waitExit();
    }
}

std::optional<nlohmann::json> HeadlessBrowser::call(const std::string& method,
                                                    nlohmann::json params) {
    if (!devtools_)
        return std::nullopt;
    // Replies are matched by this increasing id; any message with another id, such as an event or
    // a late reply, is read and discarded.
    const int id = nextId_++;
    const std::string text =
        nlohmann::json{{"id", id}, {"method", method}, {"params", std::move(params)}}.dump();
    devtools_->sendMessage(std::vector<std::uint8_t>(text.begin(), text.end()),
                           sc504::testing::WebSocketPeer::Text);
    for (;;) {
        const auto message = devtools_->readMessage(30s);
        if (!message)
            return std::nullopt;
        const auto reply = nlohmann::json::parse(message->payload, nullptr, false);
        if (reply.is_object() && reply.value("id", 0) == id)
            return reply.contains("result") ? std::optional(reply["result"]) : std::nullopt;
    }
}

std::optional<std::string> HeadlessBrowser::evaluate(const std::string& expression) {
    // Wrapping the expression in String() makes every value come back as text, e.g. the
    // constructor's check compares against "true".
    const auto result = call("Runtime.evaluate", {{"expression", "String(" + expression + ")"},
                                                  {"returnByValue", true}});
    // An exception thrown in the page comes back as exceptionDetails inside a successful reply.
    if (!result || result->contains("exceptionDetails"))
        return std::nullopt;
    return (*result)["result"].value("value", "");
}

bool HeadlessBrowser::emulateScreen(int width, int height, bool mobile) {
    return call(
               "Emulation.setDeviceMetricsOverride",
               {{"width", width}, {"height", height}, {"deviceScaleFactor", 1}, {"mobile", mobile}})
        .has_value();
}

bool HeadlessBrowser::screenshot(const std::filesystem::path& file) {
    const auto result = call("Page.captureScreenshot", {{"format", "png"}});
    if (!result || !result->contains("data"))
        return false;
    // The protocol returns the PNG as base64 text in "data".
    const auto png = fromBase64((*result)["data"].get<std::string>());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    // Success is the stream's state after the flush, so a failed open or write gives false.
    return static_cast<bool>(out.flush());
}

}  // namespace taliv::tests

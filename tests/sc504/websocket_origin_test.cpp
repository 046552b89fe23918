// Which pages may open the terminals' WebSocket port: the status page's own origin (its scheme
// and port, with the host the upgrade was addressed to), the listed ones, and native terminals,
// which send no Origin.
#include <gtest/gtest.h>

#include "websocket_origin.h"

namespace sc504 {
namespace {

TEST(WebSocketOrigin, OnlyThePagesOwnOriginAndTheListedOnesAreLetIn) {
    // With only pagePort set, the allowed page origin is http on port 7580, and its host must
    // match the host of the upgrade's Host header, ignoring case and Host's own port; bracketed
    // IPv6 hosts compare the same way.
    WebSocketOrigins page;
    page.pagePort = 7580;
    WebSocketOrigins httpsPage = page;
    httpsPage.pageTls = true;
    WebSocketOrigins defaultPort;
    defaultPort.pagePort = 80;
    WebSocketOrigins listed;
    // Entries may be split by commas, blanks or both, and a trailing slash is dropped; the cases
    // show that a listed origin matches whatever the Host says.
    listed.exact = originList("https://loja.example/, http://10.0.0.5:8080  http://caixa");
    // Among the refusals: an origin with a path, with user info, "null", an empty port after the
    // colon, and any page origin when the upgrade carried no Host.
    const struct {
        const WebSocketOrigins& allowed;
        const char* origin;
        const char* host;
        bool expected;
    } cases[] = {
        {page, "", "192.168.0.10:7507", true},  // a native terminal
        {page, "http://192.168.0.10:7580", "192.168.0.10:7507", true},
        {page, "HTTP://Servidor.Local:7580", "servidor.local:7507", true},
        {page, "http://[fe80::1]:7580", "[FE80::1]:7507", true},
        {page, "http://192.168.0.10:7580", "192.168.0.10", true},
        {page, "http://evil.example:7580", "192.168.0.10:7507", false},
        {page, "http://192.168.0.10:7581", "192.168.0.10:7507", false},
        {page, "http://192.168.0.10", "192.168.0.10:7507", false},
        {page, "https://192.168.0.10:7580", "192.168.0.10:7507", false},
        {page, "http://192.168.0.10:7580/terminal", "192.168.0.10:7507", false},
        {page, "http://x@192.168.0.10:7580", "192.168.0.10:7507", false},
        {page, "http://192.168.0.10:7580", "", false},
        {page, "null", "192.168.0.10:7507", false},
        {page, "http://192.168.0.10:", "192.168.0.10:7507", false},
        {httpsPage, "https://192.168.0.10:7580", "192.168.0.10:7507", true},
        {httpsPage, "http://192.168.0.10:7580", "192.168.0.10:7507", false},
        {defaultPort, "http://caixa", "caixa:7507", true},
        {WebSocketOrigins{}, "http://192.168.0.10:7580", "192.168.0.10:7507", false},
        {listed, "https://loja.example", "192.168.0.10:7507", true},
        {listed, "https://LOJA.example", "anything", true},
        {listed, "http://10.0.0.5:8080", "192.168.0.10:7507", true},
        {listed, "http://caixa", "192.168.0.10:7507", true},
        {listed, "https://loja.example:444", "192.168.0.10:7507", false},
        {listed, "http://loja.example", "192.168.0.10:7507", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(originAllowed(c.allowed, c.origin, c.host), c.expected)
            << c.origin << " to " << c.host;
    }
    // Three entries come from the one string, so the separators neither merge entries nor leave
    // empty ones.
    EXPECT_EQ(listed.exact.size(), 3u);
}

}  // namespace
}  // namespace sc504

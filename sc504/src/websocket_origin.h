// Which web pages may open the terminals' WebSocket port. A browser names the page it runs in
// by the upgrade's Origin header; any site's page could otherwise act as a terminal from a phone
// on the store's network. A native terminal sends no Origin and is let in as before. This header
// stays within C++17: the WebSocket library's file includes it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sc504 {

struct WebSocketOrigins {
    // The console's status page, whose kiosk page opens the port: its origin is this scheme and
    // port with the host the upgrade was addressed to (its Host header). 0: no page.
    std::uint16_t pagePort = 0;
    bool pageTls = false;  // served over HTTPS
    // Further origins let in exactly (ignoring case), such as "https://loja.example".
    std::vector<std::string> exact;
};

// The origins of a comma- or space-separated list (a final "/" of each dropped).
std::vector<std::string> originList(std::string_view text);

// True when an upgrade with this Origin header (empty: none was sent) and this Host header may
// open a link.
bool originAllowed(const WebSocketOrigins& allowed, std::string_view origin, std::string_view host);

}  // namespace sc504

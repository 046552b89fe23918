/*
 * Decides whether a WebSocket upgrade's Origin header may open a terminal link, and splits the
 * configured origin list into its items. An absent Origin is let in. An origin that matches a
 * configured one exactly is let in. Otherwise only the status page's own origin is accepted: the
 * configured scheme and port, with the host the upgrade was addressed to. All text comparisons
 * ignore ASCII case only.
 */
#include "websocket_origin.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace sc504 {
namespace {

bool sameText(std::string_view a, std::string_view b) {
    // Folds only 'A'..'Z'; any other byte, including non-ASCII, must match as is.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

struct HostPort {
    std::string_view host;
    std::optional<std::uint16_t> port;  // none when not written
};

// "name", "name:port", "[v6]" or "[v6]:port"; nothing for anything else.
std::optional<HostPort> splitHostPort(std::string_view text) {
    std::string_view host = text;
    std::string_view rest;
    // A bracketed IPv6 host keeps its brackets, so "[::1]:8443" gives host "[::1]" and port 8443;
    // both sides of a comparison are split the same way.
    if (text.starts_with('[')) {
        const auto close = text.find(']');
        if (close == std::string_view::npos)
            return std::nullopt;
        host = text.substr(0, close + 1);
        rest = text.substr(close + 1);
    } else if (const auto colon = text.find(':'); colon != std::string_view::npos) {
        host = text.substr(0, colon);
        rest = text.substr(colon);
    }
    if (host.empty() || host.find_first_of("/?#@ ") != std::string_view::npos)
        return std::nullopt;
    if (rest.empty())
        return HostPort{host, std::nullopt};
    std::uint16_t port = 0;
    const char* end = rest.data() + rest.size();
    const auto [at, error] = std::from_chars(rest.data() + 1, end, port);
    // Refuses "name:" (empty port), digits followed by other text, and numbers above 65535, which
    // from_chars reports as out of range.
    if (!rest.starts_with(':') || error != std::errc() || at != end || rest.size() == 1)
        return std::nullopt;
    return HostPort{host, port};
}

}  // namespace

std::vector<std::string> originList(std::string_view text) {
    std::vector<std::string> origins;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto end = std::min(text.find_first_of(", \t", at), text.size());
        std::string_view item = text.substr(at, end - at);
        if (item.ends_with('/'))
            item.remove_suffix(1);
        if (!item.empty())
            origins.emplace_back(item);
        at = end + 1;
    }
    return origins;
}

bool originAllowed(const WebSocketOrigins& allowed, std::string_view origin,
                   std::string_view host) {
    if (origin.empty())
        return true;
    for (const std::string& exact : allowed.exact) {
        if (sameText(origin, exact))
            return true;
    }
    if (allowed.pagePort == 0)
        return false;
    const std::string_view scheme = allowed.pageTls ? "https://" : "http://";
    if (origin.size() <= scheme.size() || !sameText(origin.substr(0, scheme.size()), scheme))
        return false;
    const auto page = splitHostPort(origin.substr(scheme.size()));
    const auto addressed = splitHostPort(host);
    if (!page || !addressed || !sameText(page->host, addressed->host))
        return false;
    return page->port.value_or(allowed.pageTls ? 443 : 80) == allowed.pagePort;
}

}  // namespace sc504

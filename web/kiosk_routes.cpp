/*
 * Registers the kiosk routes on an httplib server and takes the WebSocket port written into the
 * page from the environment. The page and script come from the embedded assets, and the fonts come
 * from one DisplayFonts shared by every font request.
 */
#include "web/kiosk_routes.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "web/display_fonts.h"
#include "web/status_assets.h"

namespace taliv::web {

std::uint16_t webSocketPortFromEnvironment() {
    std::uint16_t port = 7507;
    if (const char* text = std::getenv("SC504_WS_PORT"); text && *text) {
        std::uint16_t value = 0;
        const char* end = text + std::strlen(text);
        // The whole text must parse as a 16-bit number: "7508" gives 7508, while "7508x", "-1" or
        // "70000" keep 7507, and "0" gives 0, which turns the terminals off.
        if (const auto [at, error] = std::from_chars(text, end, value);
            error == std::errc() && at == end)
            port = value;
    }
    return port;
}

void addKioskRoutes(httplib::Server& server, std::uint16_t webSocketPort) {
    server.Get("/terminal", [webSocketPort](const httplib::Request&, httplib::Response& response) {
        // no-store makes the browser fetch the page anew each time, so a changed port or the 503
        // answer is never served from cache.
        response.set_header("Cache-Control", "no-store");
        if (webSocketPort == 0) {
            response.status = 503;
            response.set_content(
                "Os terminais no navegador estão desligados neste servidor (SC504_WS_PORT=0).\n",
                "text/plain; charset=utf-8");
            return;
        }
        std::string page(findAsset("terminal.html")->content);
        const std::string marker = "@WS_PORT@";
        page.replace(page.find(marker), marker.size(), std::to_string(webSocketPort));
        response.set_content(page, "text/html; charset=utf-8");
    });
    server.Get("/terminal/terminal.js", [](const httplib::Request&, httplib::Response& response) {
        const auto script = findAsset("terminal.js");
        response.set_header("Cache-Control", "no-cache");
        response.set_content(std::string(script->content), "text/javascript; charset=utf-8");
    });
    // Made once and kept alive by the handler's copy of the shared pointer for as long as the
    // route exists.
    const auto fonts = std::make_shared<DisplayFonts>();
    // The pattern takes one path segment; DisplayFonts still refuses any name that is not a plain
    // font file name, which is answered with 404 like a missing font.
    server.Get(R"(/terminal/fonts/([^/]+))",
               [fonts](const httplib::Request& request, httplib::Response& response) {
                   const auto content = fonts->read(request.matches[1].str());
                   if (!content) {
                       response.status = 404;
                       response.set_content("Fonte não encontrada.\n", "text/plain; charset=utf-8");
                       return;
                   }
                   response.set_header("Cache-Control", "max-age=86400");
                   response.set_content(*content, "font/ttf");
               });
}

}  // namespace taliv::web

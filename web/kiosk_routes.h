// The kiosk page that turns a browser into a price checker: /terminal (the page, with the port of
// the terminals' WebSocket written in), /terminal/terminal.js, and /terminal/fonts/NAME (the
// display's fonts, see DisplayFonts). The page then speaks to SC504.DLL directly, as a terminal.
#pragma once

#include <httplib.h>

#include <cstdint>

namespace taliv::web {

// SC504_WS_PORT as the link library reads it: 7507 when unset or not a port, 0 when turned off.
std::uint16_t webSocketPortFromEnvironment();

// `webSocketPort` 0: the page says that browser terminals are turned off.
void addKioskRoutes(httplib::Server& server, std::uint16_t webSocketPort);

}  // namespace taliv::web

// Starts servidor-tc506m for the tests whose terminals speak WebSocket: SC504_WS_PORT on a free
// port (another one when something took it before the console bound it), written into the
// options' environment.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tests/support/child_process.h"

namespace taliv::tests {

// The console once it has said "SERVIDOR INICIALIZADO COM SUCESSO!" (its output so far in
// `log`), or nullptr after a few tries.
std::unique_ptr<ChildProcess> startConsoleWithWebSocket(ChildOptions& options,
                                                        std::uint16_t& webSocketPort,
                                                        std::string& log);

}  // namespace taliv::tests

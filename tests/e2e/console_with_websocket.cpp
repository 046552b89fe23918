/*
 * Starts the console with its WebSocket port taken from SC504_WS_PORT. Each of up to five attempts
 * picks a new free loopback port and reads the output until the console reports success or
 * failure. It returns the running console, or null once every attempt has failed, and log then
 * holds only the last attempt's output.
 */
#include "console_with_websocket.h"

#include <vector>

#include "websocket_peer.h"

namespace taliv::tests {

std::unique_ptr<ChildProcess> startConsoleWithWebSocket(ChildOptions& options,
                                                        std::uint16_t& webSocketPort,
                                                        std::string& log) {
    // Any earlier SC504_WS_PORT entry is removed and a single one is appended. Each attempt can
    // then set the port by overwriting the last entry.
    std::erase_if(options.environment, [](const auto& v) { return v.first == "SC504_WS_PORT"; });
    options.environment.emplace_back("SC504_WS_PORT", "");
    for (int attempt = 0; attempt < 5; ++attempt) {
        webSocketPort = sc504::testing::freeLoopbackPort();
        options.environment.back().second = std::to_string(webSocketPort);
        auto console = std::make_unique<ChildProcess>(builtProgram("servidor-tc506m"),
                                                      std::vector<std::string>{}, options);
        log.clear();
        waitUntil([&] {
            log += console->takeOutput();
            return log.find("SERVIDOR INICIALIZADO COM SUCESSO!") != std::string::npos ||
                   log.find("FALHA NA INICIALIZAÇÃO DO SERVIDOR!") != std::string::npos;
        });
        if (log.find("SERVIDOR INICIALIZADO COM SUCESSO!") != std::string::npos)
            return console;
        // A console that failed to start is stopped and awaited before the next attempt picks
        // another port.
        console->terminate();
        console->waitExit();
    }
    return nullptr;
}

}  // namespace taliv::tests

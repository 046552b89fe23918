// What stands behind the C calls of SC504.DLL: the registry, the server and the working folder.
// One instance serves the whole program (exports.cpp); tests may build their own. Console
// thread only, like the C calls.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "SC504.h"
#include "frame.h"
#include "link_server.h"
#include "terminal_registry.h"

namespace sc504 {

// Reads SC504_PORT, SC504_WS_PORT, SC504_WS_CERTIFICATE, SC504_WS_KEY, SC504_WS_PAGE_PORT,
// SC504_WS_PAGE_SCHEME, SC504_WS_ORIGINS, SC504_BIND and SC504_PEER_TIMEOUT_S; unset or invalid
// values keep defaults. The library's log, log_dll.txt, is in the current folder at start.
ServerConfig configFromEnvironment();
// When the environment variable `variable` (SC504_PORT_FILE, SC504_WS_PORT_FILE) names a file,
// writes `port` there (decimal, then a line feed), whole or not at all, so that a program started
// with SC504_PORT=0 can be reached.
void announcePort(const char* variable, std::uint16_t port);

class LinkLibrary {
  public:
    LinkLibrary() : server_(registry_) {}

    bool start(const ServerConfig& config) { return server_.start(config); }
    // Why the last start failed (the address and the system's reason), empty after a success.
    const std::string& startFailure() const { return server_.failure(); }
    void stop() { server_.stop(); }
    std::uint16_t port() const { return server_.port(); }
    std::uint16_t webSocketPort() const { return server_.webSocketPort(); }
    void setWorkDir(std::string_view folder);

    void fillTable(std::uint8_t* table) const { registry_.fillTable(table); }
    bool sendLive(std::uint32_t address);
    bool popReply(std::int32_t& id, std::uint8_t& code) { return registry_.popReply(id, code); }
    int readyDescriptor() const { return registry_.readyDescriptor(); }
    // Fills the 256-byte buffer: the code cut to 255 bytes, then a zero byte.
    bool popScan(std::int32_t& id, std::uint8_t* buffer);

    bool clearDisplay(std::int32_t id, std::int32_t colour);
    bool sendText(std::int32_t id, const RegistroTexto& record);
    bool sendTexts(std::int32_t id, std::span<const RegistroTexto> records);
    bool request(std::int32_t id, protocol::Kind kind);
    bool sendValue(std::int32_t id, protocol::Kind kind, std::int32_t value);
    bool sendPath(std::int32_t id, protocol::Kind kind, std::string_view path);
    std::optional<std::int32_t> setting(std::int32_t id, Setting which) const {
        return registry_.setting(id, which);
    }
    bool copyMediaList(std::int32_t id, std::uint8_t* buffer) const;
    bool sendFile(std::int32_t id, std::string_view localPath, std::string_view terminalPath);
    bool savePlaylist(const std::uint8_t* lines, std::int32_t lineCount, std::string_view path);
    bool sendPlaylist(std::int32_t id, protocol::Kind kind, std::string_view path);

    const TerminalRegistry& registry() const { return registry_; }

  private:
    bool sendFrames(std::int32_t id, std::vector<std::vector<std::uint8_t>> frames,
                    LinkServer::Delivery delivery = LinkServer::Delivery::Queued,
                    Backlog backlog = Backlog::Ordinary);
    // Sends a command whose reply the registry is to accept (see protocol::replyTo).
    bool sendExpectingReply(std::int32_t id, protocol::Kind kind, std::vector<std::uint8_t> frame);
    std::filesystem::path local(std::string_view given) const;

    TerminalRegistry registry_;
    LinkServer server_;
    std::filesystem::path workDir_;
};

}  // namespace sc504

/*
 * Turns each library call into protocol frames for the LinkServer, found through the
 * TerminalRegistry's id-to-slot lookup, and copies waiting scans and media lists out of the
 * registry into caller buffers. It also builds the server configuration from environment variables
 * and writes port files. Relative local paths resolve against the folder given to setWorkDir, or
 * else against the current folder at the moment of the call. A command that has a reply registers
 * its expectation with the registry before the frame is sent.
 */
#include "link_library.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

#include "link_paths.h"
#include "playlist_file.h"

namespace sc504 {
namespace {

using protocol::Kind;

// The whole value must be a base-10 number of type T. An unset or empty variable gives nothing, as
// does a trailing character ("12ab"), a value out of range ("70000" as uint16) or a sign that
// from_chars rejects ("-1" for an unsigned type).
template <typename T>
std::optional<T> envNumber(const char* name) {
    const char* text = std::getenv(name);
    if (!text || !*text)
        return std::nullopt;
    T value{};
    const char* end = text + std::strlen(text);
    auto [ptr, ec] = std::from_chars(text, end, value);
    if (ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

}  // namespace

// Each variable overrides only its own field. A port of 0 is accepted. Any scheme other than
// exactly "https" clears pageTls. A set but empty certificate or key variable still replaces its
// field. A timeout of 0 or less is ignored. notesFile keeps its default when the current folder
// cannot be read.
ServerConfig configFromEnvironment() {
    ServerConfig config;
    if (auto port = envNumber<std::uint16_t>("SC504_PORT"))
        config.port = *port;
    if (auto port = envNumber<std::uint16_t>("SC504_WS_PORT"))
        config.webSocketPort = *port;
    if (const char* file = std::getenv("SC504_WS_CERTIFICATE"))
        config.webSocketTls.certificateFile = file;
    if (const char* file = std::getenv("SC504_WS_KEY"))
        config.webSocketTls.keyFile = file;
    if (auto port = envNumber<std::uint16_t>("SC504_WS_PAGE_PORT"))
        config.webSocketOrigins.pagePort = *port;
    if (const char* scheme = std::getenv("SC504_WS_PAGE_SCHEME"))
        config.webSocketOrigins.pageTls = std::string_view(scheme) == "https";
    if (const char* origins = std::getenv("SC504_WS_ORIGINS"))
        config.webSocketOrigins.exact = originList(origins);
    if (const char* bind = std::getenv("SC504_BIND"); bind && *bind)
        config.bindAddress = bind;
    if (auto seconds = envNumber<int>("SC504_PEER_TIMEOUT_S"); seconds && *seconds > 0) {
        config.peerTimeout = std::chrono::seconds(*seconds);
    }
    std::error_code ec;
    const auto folder = std::filesystem::current_path(ec);
    if (!ec)
        config.notesFile = folder / "log_dll.txt";
    return config;
}

void announcePort(const char* variable, std::uint16_t port) {
    const char* file = std::getenv(variable);
    if (!file || !*file)
        return;
    // Whole or not at all, never through a link; the server serves whether or not the file could
    // be written.
    writeFileReplacing(file, std::to_string(port) + "\n");
}

void LinkLibrary::setWorkDir(std::string_view folder) {
    workDir_ = resolveLocalPath(folder, std::filesystem::current_path());
}

// With no working folder set, the current folder is read at each call, so changing it moves later
// lookups.
std::filesystem::path LinkLibrary::local(std::string_view given) const {
    return resolveLocalPath(given, workDir_.empty() ? std::filesystem::current_path() : workDir_);
}

// An id with no slot fails without touching the server.
bool LinkLibrary::sendFrames(std::int32_t id, std::vector<std::vector<std::uint8_t>> frames,
                             LinkServer::Delivery delivery, Backlog backlog) {
    const auto ref = registry_.slotForId(id);
    return ref && server_.send(*ref, std::move(frames), delivery, backlog);
}

bool LinkLibrary::sendLive(std::uint32_t address) {
    // One session per address, so one keep-alive per terminal whatever the caller's table held.
    const auto ref = registry_.slotWithAddress(address);
    return ref && server_.send(*ref, {protocol::encode(Kind::KeepAlive)});
}

// The code is cut to SC504_SERIAL_SIZE-1 bytes and a zero byte follows. For example, a 300-byte
// code leaves 255 bytes and the terminator. The buffer is untouched when no scan waits.
bool LinkLibrary::popScan(std::int32_t& id, std::uint8_t* buffer) {
    std::string code;
    if (!registry_.popScan(id, code))
        return false;
    const std::size_t n = std::min<std::size_t>(code.size(), SC504_SERIAL_SIZE - 1);
    std::memcpy(buffer, code.data(), n);
    buffer[n] = 0;
    return true;
}

bool LinkLibrary::clearDisplay(std::int32_t id, std::int32_t colour) {
    // The display commands answer a scan: they leave at once.
    return sendFrames(id, {protocol::encodeInt32(Kind::ClearDisplay, colour)},
                      LinkServer::Delivery::AtOnce);
}

bool LinkLibrary::sendText(std::int32_t id, const RegistroTexto& record) {
    return sendTexts(id, std::span(&record, 1));
}

bool LinkLibrary::sendTexts(std::int32_t id, std::span<const RegistroTexto> records) {
    static_assert(sizeof(RegistroTexto) == protocol::kTextRecordBytes);
    // The record's layout is the wire layout (packed, little-endian on every host we build for).
    std::vector<std::vector<std::uint8_t>> frames;
    frames.reserve(records.size());
    for (const RegistroTexto& record : records) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&record);
        frames.push_back(protocol::encode(Kind::Text, std::span(bytes, sizeof record)));
    }
    // The display commands answer a scan: they leave at once.
    return sendFrames(id, std::move(frames), LinkServer::Delivery::AtOnce);
}

// RequestVolume, for example, maps to the Volume reply, whose enum value is the reply code. A kind
// with no reply skips the registry. If expectReply refuses, nothing is sent. If the send fails,
// the expectation is withdrawn so that it neither takes up one of the kind's outstanding places
// nor lets a later stray reply through.
bool LinkLibrary::sendExpectingReply(std::int32_t id, Kind kind, std::vector<std::uint8_t> frame) {
    const auto ref = registry_.slotForId(id);
    if (!ref)
        return false;
    // The expectation goes first: the reply may arrive before send() returns.
    const auto reply = protocol::replyTo(kind);
    const auto code = reply ? static_cast<std::uint8_t>(*reply) : std::uint8_t{0};
    if (reply && !registry_.expectReply(*ref, code))
        return false;
    if (server_.send(*ref, {std::move(frame)}))
        return true;
    if (reply)
        registry_.withdrawExpectation(*ref, code);
    return false;
}

bool LinkLibrary::request(std::int32_t id, Kind kind) {
    return sendExpectingReply(id, kind, protocol::encode(kind));
}

// No reply is expected, so nothing is registered.
bool LinkLibrary::sendValue(std::int32_t id, Kind kind, std::int32_t value) {
    return sendFrames(id, {protocol::encodeInt32(kind, value)});
}

bool LinkLibrary::sendPath(std::int32_t id, Kind kind, std::string_view path) {
    if (path.size() > protocol::kMaxPathBytes)
        return false;
    return sendExpectingReply(id, kind, protocol::encodeText(kind, path));
}

// Copies at most SC504_MEDIA_LIST_SIZE-1 bytes and zero-fills the rest. The whole buffer is always
// written and always ends in zero.
bool LinkLibrary::copyMediaList(std::int32_t id, std::uint8_t* buffer) const {
    std::vector<std::uint8_t> list;
    if (!registry_.mediaList(id, list))
        return false;
    const std::size_t n = std::min<std::size_t>(list.size(), SC504_MEDIA_LIST_SIZE - 1);
    std::memcpy(buffer, list.data(), n);
    std::memset(buffer + n, 0, SC504_MEDIA_LIST_SIZE - n);
    return true;
}

// The path and the id are checked before the file is read. FileBegin carries the content size and
// the terminal path, followed by chunks of at most kFileChunkBytes and then FileEnd. A 40,000-byte
// file gives chunks of 16384, 16384 and 7232 bytes, five frames in all. An empty file sends only
// FileBegin and FileEnd. The read cap keeps the size within int32.
bool LinkLibrary::sendFile(std::int32_t id, std::string_view localPath,
                           std::string_view terminalPath) {
    if (terminalPath.empty() || terminalPath.size() > protocol::kMaxPathBytes)
        return false;
    if (!registry_.slotForId(id))
        return false;
    const auto content = readSmallFile(local(localPath), kMaxTransferFileBytes);
    if (!content)
        return false;

    std::vector<std::vector<std::uint8_t>> frames;
    std::vector<std::uint8_t> begin;
    protocol::appendInt32(begin, static_cast<std::int32_t>(content->size()));
    begin.insert(begin.end(), terminalPath.begin(), terminalPath.end());
    frames.push_back(protocol::encode(Kind::FileBegin, begin));
    for (std::size_t at = 0; at < content->size(); at += kFileChunkBytes) {
        const std::size_t n = std::min(kFileChunkBytes, content->size() - at);
        frames.push_back(
            protocol::encodeText(Kind::FileChunk, std::string_view(*content).substr(at, n)));
    }
    frames.push_back(protocol::encode(Kind::FileEnd));
    return sendFrames(id, std::move(frames), LinkServer::Delivery::Queued, Backlog::FileTransfer);
}

bool LinkLibrary::savePlaylist(const std::uint8_t* lines, std::int32_t lineCount,
                               std::string_view path) {
    // The file is written only when the lines convert, and it is replaced whole.
    const auto content = playlistLines(lines, lineCount);
    return content && writeFileReplacing(local(path), *content);
}

// An unknown id fails before the file is read. A file over kMaxPlaylistBytes is not sent.
bool LinkLibrary::sendPlaylist(std::int32_t id, Kind kind, std::string_view path) {
    if (!registry_.slotForId(id))
        return false;
    const auto content = readSmallFile(local(path), protocol::kMaxPlaylistBytes);
    return content && sendFrames(id, {protocol::encodeText(kind, *content)});
}

}  // namespace sc504

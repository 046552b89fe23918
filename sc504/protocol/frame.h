// Frame codec of the terminal link protocol (docs/terminal-protocol.md), shared by SC504.DLL and
// the virtual terminal. A frame is a 4-byte little-endian payload length, a 1-byte kind and the
// payload. The codec knows every kind, the direction it travels in and the payload sizes it may
// carry; anything else is rejected so the receiver can close that peer. No I/O, no threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "SC504.h"

namespace sc504::protocol {

constexpr std::size_t kHeaderSize = 5;
constexpr std::size_t kMaxPayload = 16 * 1024;
constexpr std::uint16_t kProtocolVersion = 1;
constexpr std::string_view kHelloMagic = "TC506M";

// Server to terminal: one kind per link operation. Terminal to server: hello, alive, scan, and
// one kind per reply code, whose value is the reply code itself.
enum class Kind : std::uint8_t {
    KeepAlive = 1,
    ClearDisplay = 2,
    Text = 3,
    RequestVolume = 4,
    RequestBrightness = 5,
    RequestAudio = 6,
    RequestSensor = 7,
    SetVolume = 8,
    SetBrightness = 9,
    SetAudio = 10,
    SetSensor = 11,
    RequestMediaList = 12,
    FileBegin = 13,
    FileChunk = 14,
    FileEnd = 15,
    ShowMedia = 16,
    DeleteMedia = 17,
    CleanMemory = 18,
    SlideShowPlaylist = 19,
    SensorPlaylist = 20,

    Hello = 64,
    Alive = 65,
    Scan = 66,
    MediaList = SC504_REPLY_MEDIA_LIST,
    MediaShown = SC504_REPLY_MEDIA_SHOWN,
    SensorStatus = SC504_REPLY_SENSOR_STATUS,
    AudioStatus = SC504_REPLY_AUDIO_STATUS,
    Volume = SC504_REPLY_VOLUME,
    Brightness = SC504_REPLY_BRIGHTNESS,
    MediaDeleted = SC504_REPLY_MEDIA_DELETED,
    MemoryCleared = SC504_REPLY_MEMORY_CLEARED,
};

enum class Direction { ToTerminal, ToServer };

struct Frame {
    Kind kind{};
    std::vector<std::uint8_t> payload;
};

// Largest payloads of the variable kinds.
constexpr std::size_t kMaxPathBytes = 255;
constexpr std::size_t kMaxScanBytes = 1024;
constexpr std::size_t kMaxMediaListBytes = SC504_MEDIA_LIST_FILL;
constexpr std::size_t kMaxPlaylistBytes = SC504_PLAYLIST_FILL;
constexpr std::size_t kTextRecordBytes = SC504_TEXT_RECORD_SIZE;

// True when `kind` exists, travels in `direction` and may carry `size` payload bytes.
bool isValid(Kind kind, Direction direction, std::size_t size);
const char* kindName(Kind kind);
// The reply a terminal sends to a server request, or nothing for commands it does not answer.
std::optional<Kind> replyTo(Kind request);

std::vector<std::uint8_t> encode(Kind kind, std::span<const std::uint8_t> payload = {});
std::vector<std::uint8_t> encodeInt32(Kind kind, std::int32_t value);
std::vector<std::uint8_t> encodeText(Kind kind, std::string_view bytes);
std::vector<std::uint8_t> encodeHello();

std::int32_t readInt32(std::span<const std::uint8_t> payload);  // payload of 4 bytes
void appendInt32(std::vector<std::uint8_t>& out, std::int32_t value);
bool isHello(const Frame& frame);

// Incremental decoder for one direction of one connection. Holds at most one frame's bytes.
// After a rejection it stays failed; the owner closes the connection.
class FrameDecoder {
  public:
    enum class Status { NeedMore, Ready, Rejected };

    explicit FrameDecoder(Direction incoming) : incoming_(incoming) {}

    // Takes bytes; returns how many were consumed (stops after a complete frame or a rejection).
    std::size_t feed(std::span<const std::uint8_t> bytes);
    Status status() const { return status_; }
    // The completed frame; the decoder then waits for the next one.
    Frame take();
    const std::string& error() const { return error_; }

  private:
    void reject(std::string why);

    Direction incoming_;
    Status status_ = Status::NeedMore;
    std::uint8_t header_[kHeaderSize]{};
    std::size_t headerFill_ = 0;
    std::size_t payloadSize_ = 0;
    Frame frame_;
    std::string error_;
};

}  // namespace sc504::protocol

/*
 * Defines the terminal wire format and its checks. A frame is a 4-byte little-endian payload
 * length, one kind byte, and then the payload. encode builds frames, and FrameDecoder rebuilds
 * them from a byte stream, checking each header against kRules before it takes the payload. kRules
 * gives each kind its direction and its payload size limits, and replyTo pairs each request with
 * the answer kind a terminal sends back.
 */
#include "frame.h"

#include <cstring>
#include <utility>

namespace sc504::protocol {
namespace {

struct KindRule {
    Kind kind;
    Direction direction;
    std::size_t minSize;
    std::size_t maxSize;
    const char* name;
};

// Each kind has one entry, searched linearly; a kind missing from the table is invalid in both
// directions and is named "Unknown". Where the minimum equals the maximum the size is fixed:
// ClearDisplay carries exactly one 4-byte integer.
constexpr KindRule kRules[] = {
    {Kind::KeepAlive, Direction::ToTerminal, 0, 0, "KeepAlive"},
    {Kind::ClearDisplay, Direction::ToTerminal, 4, 4, "ClearDisplay"},
    {Kind::Text, Direction::ToTerminal, kTextRecordBytes, kTextRecordBytes, "Text"},
    {Kind::RequestVolume, Direction::ToTerminal, 0, 0, "RequestVolume"},
    {Kind::RequestBrightness, Direction::ToTerminal, 0, 0, "RequestBrightness"},
    {Kind::RequestAudio, Direction::ToTerminal, 0, 0, "RequestAudio"},
    {Kind::RequestSensor, Direction::ToTerminal, 0, 0, "RequestSensor"},
    {Kind::SetVolume, Direction::ToTerminal, 4, 4, "SetVolume"},
    {Kind::SetBrightness, Direction::ToTerminal, 4, 4, "SetBrightness"},
    {Kind::SetAudio, Direction::ToTerminal, 4, 4, "SetAudio"},
    {Kind::SetSensor, Direction::ToTerminal, 4, 4, "SetSensor"},
    {Kind::RequestMediaList, Direction::ToTerminal, 0, 0, "RequestMediaList"},
    {Kind::FileBegin, Direction::ToTerminal, 5, 4 + kMaxPathBytes, "FileBegin"},
    {Kind::FileChunk, Direction::ToTerminal, 1, kMaxPayload, "FileChunk"},
    {Kind::FileEnd, Direction::ToTerminal, 0, 0, "FileEnd"},
    {Kind::ShowMedia, Direction::ToTerminal, 0, kMaxPathBytes, "ShowMedia"},
    {Kind::DeleteMedia, Direction::ToTerminal, 0, kMaxPathBytes, "DeleteMedia"},
    {Kind::CleanMemory, Direction::ToTerminal, 0, 0, "CleanMemory"},
    {Kind::SlideShowPlaylist, Direction::ToTerminal, 0, kMaxPlaylistBytes, "SlideShowPlaylist"},
    {Kind::SensorPlaylist, Direction::ToTerminal, 0, kMaxPlaylistBytes, "SensorPlaylist"},
    {Kind::Hello, Direction::ToServer, kHelloMagic.size() + 2, kHelloMagic.size() + 2, "Hello"},
    {Kind::Alive, Direction::ToServer, 0, 0, "Alive"},
    {Kind::Scan, Direction::ToServer, 0, kMaxScanBytes, "Scan"},
    {Kind::MediaList, Direction::ToServer, 0, kMaxMediaListBytes, "MediaList"},
    {Kind::MediaShown, Direction::ToServer, 0, 0, "MediaShown"},
    {Kind::SensorStatus, Direction::ToServer, 4, 4, "SensorStatus"},
    {Kind::AudioStatus, Direction::ToServer, 4, 4, "AudioStatus"},
    {Kind::Volume, Direction::ToServer, 4, 4, "Volume"},
    {Kind::Brightness, Direction::ToServer, 4, 4, "Brightness"},
    {Kind::MediaDeleted, Direction::ToServer, 0, 0, "MediaDeleted"},
    {Kind::MemoryCleared, Direction::ToServer, 0, 0, "MemoryCleared"},
};

const KindRule* ruleFor(Kind kind) {
    for (const auto& rule : kRules) {
        if (rule.kind == kind)
            return &rule;
    }
    return nullptr;
}

}  // namespace

// A kind is valid only in its own direction: a Volume frame sent to a terminal fails even with the
// right size.
bool isValid(Kind kind, Direction direction, std::size_t size) {
    const KindRule* rule = ruleFor(kind);
    return rule != nullptr && rule->direction == direction && size >= rule->minSize &&
           size <= rule->maxSize;
}

const char* kindName(Kind kind) {
    const KindRule* rule = ruleFor(kind);
    return rule ? rule->name : "Unknown";
}

std::optional<Kind> replyTo(Kind request) {
    // Requests not listed here, such as the Set kinds, get nullopt.
    static constexpr std::pair<Kind, Kind> kAnswers[] = {
        {Kind::RequestVolume, Kind::Volume},       {Kind::RequestBrightness, Kind::Brightness},
        {Kind::RequestAudio, Kind::AudioStatus},   {Kind::RequestSensor, Kind::SensorStatus},
        {Kind::RequestMediaList, Kind::MediaList}, {Kind::ShowMedia, Kind::MediaShown},
        {Kind::DeleteMedia, Kind::MediaDeleted},   {Kind::CleanMemory, Kind::MemoryCleared},
    };
    for (const auto& [asked, answer] : kAnswers) {
        if (asked == request)
            return answer;
    }
    return std::nullopt;
}

void appendInt32(std::vector<std::uint8_t>& out, std::int32_t value) {
    // The value goes through uint32_t, so a negative value is written as its two's complement
    // bytes, lowest first: 258 gives 02 01 00 00.
    const auto u = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(u >> shift));
}

std::int32_t readInt32(std::span<const std::uint8_t> payload) {
    std::uint32_t u = 0;
    // Reads at most four bytes; a shorter payload leaves the missing high bytes zero, so {5} reads
    // as 5.
    for (std::size_t i = 0; i < 4 && i < payload.size(); ++i)
        u |= std::uint32_t{payload[i]} << (8 * i);
    return static_cast<std::int32_t>(u);
}

std::vector<std::uint8_t> encode(Kind kind, std::span<const std::uint8_t> payload) {
    std::vector<std::uint8_t> out;
    out.reserve(kHeaderSize + payload.size());
    // The length counts payload bytes only, not the header.
    appendInt32(out, static_cast<std::int32_t>(payload.size()));
    out.push_back(static_cast<std::uint8_t>(kind));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

std::vector<std::uint8_t> encodeInt32(Kind kind, std::int32_t value) {
    std::vector<std::uint8_t> payload;
    appendInt32(payload, value);
    return encode(kind, payload);
}

std::vector<std::uint8_t> encodeText(Kind kind, std::string_view bytes) {
    return encode(kind,
                  std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::vector<std::uint8_t> encodeHello() {
    std::vector<std::uint8_t> payload(kHelloMagic.begin(), kHelloMagic.end());
    // The version follows the magic as two bytes, low byte first, which is the order isHello
    // checks.
    payload.push_back(static_cast<std::uint8_t>(kProtocolVersion & 0xff));
    payload.push_back(static_cast<std::uint8_t>(kProtocolVersion >> 8));
    return encode(Kind::Hello, payload);
}

bool isHello(const Frame& frame) {
    // The size check comes first so that the memcmp and the version bytes stay inside the payload.
    if (frame.kind != Kind::Hello || frame.payload.size() != kHelloMagic.size() + 2)
        return false;
    if (std::memcmp(frame.payload.data(), kHelloMagic.data(), kHelloMagic.size()) != 0)
        return false;
    const std::size_t v = kHelloMagic.size();
    return (frame.payload[v] | (frame.payload[v + 1] << 8)) == kProtocolVersion;
}

void FrameDecoder::reject(std::string why) {
    status_ = Status::Rejected;
    error_ = std::move(why);
}

std::size_t FrameDecoder::feed(std::span<const std::uint8_t> bytes) {
    std::size_t used = 0;
    // Consuming stops once a frame is ready or the stream is rejected, so the remaining bytes stay
    // with the caller until take() resets the decoder.
    while (status_ == Status::NeedMore && used < bytes.size()) {
        if (headerFill_ < kHeaderSize) {
            // The header is gathered one byte at a time, so it may be split across any number of
            // feed calls.
            header_[headerFill_++] = bytes[used++];
            if (headerFill_ < kHeaderSize)
                continue;
            // A negative length on the wire reads as a large unsigned value, e.g. FF FF FF FF as
            // 4294967295, and the kMaxPayload check rejects it.
            payloadSize_ = static_cast<std::uint32_t>(readInt32(std::span(header_, 4)));
            frame_.kind = static_cast<Kind>(header_[4]);
            if (payloadSize_ > kMaxPayload) {
                reject("frame of " + std::to_string(payloadSize_) + " bytes exceeds the limit");
            } else if (!isValid(frame_.kind, incoming_, payloadSize_)) {
                reject("unexpected frame kind " + std::to_string(header_[4]) + " with " +
                       std::to_string(payloadSize_) + " bytes");
            } else {
                frame_.payload.clear();
                frame_.payload.reserve(payloadSize_);
            }
        } else {
            // Takes only what the current frame still needs; bytes of the next frame are left
            // unconsumed.
            const std::size_t want = payloadSize_ - frame_.payload.size();
            const std::size_t n = std::min(want, bytes.size() - used);
            frame_.payload.insert(frame_.payload.end(), bytes.begin() + used,
                                  bytes.begin() + used + n);
            used += n;
        }
        if (status_ == Status::NeedMore && headerFill_ == kHeaderSize &&
            frame_.payload.size() == payloadSize_) {
            status_ = Status::Ready;
        }
    }
    // A frame with no payload completes with its header.
    if (status_ == Status::NeedMore && headerFill_ == kHeaderSize && payloadSize_ == 0) {
        status_ = Status::Ready;
    }
    // Bytes past this count were not consumed and belong to the next frame.
    return used;
}

Frame FrameDecoder::take() {
    // Resets the header fill, size and status, so the next feed starts a fresh frame.
    Frame out = std::move(frame_);
    frame_ = Frame{};
    headerFill_ = 0;
    payloadSize_ = 0;
    status_ = Status::NeedMore;
    return out;
}

}  // namespace sc504::protocol

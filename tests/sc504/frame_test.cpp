// The frame codec: what goes in comes out, whole or byte by byte, and every malformed header
// is rejected before its payload is read.
#include <gtest/gtest.h>

#include "frame.h"

namespace sc504::protocol {
namespace {

// Builds a payload of n equal bytes.
std::vector<std::uint8_t> bytesOf(std::size_t n, std::uint8_t fill = 'x') {
    return std::vector<std::uint8_t>(n, fill);
}

// Builds a raw header: a 4-byte little-endian length, then one kind byte. Length 8001 (0x1F41)
// gives 0x41 0x1F 0x00 0x00.
std::vector<std::uint8_t> header(std::uint32_t length, std::uint8_t kind) {
    return {static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
            static_cast<std::uint8_t>(length >> 16), static_cast<std::uint8_t>(length >> 24), kind};
}

// The cases include payloads exactly at the kTextRecordBytes, kMaxPayload and kMaxMediaListBytes
// limits. The decoder's direction decides which kinds it accepts.
TEST(FrameCodec, RoundTripsWholeAndByteByByte) {
    const struct {
        Kind kind;
        Direction direction;
        std::vector<std::uint8_t> payload;
    } cases[] = {
        {Kind::KeepAlive, Direction::ToTerminal, {}},
        {Kind::ClearDisplay, Direction::ToTerminal, {0x0f, 0x01, 0, 0}},
        {Kind::Text, Direction::ToTerminal, bytesOf(kTextRecordBytes)},
        {Kind::FileBegin, Direction::ToTerminal, {3, 0, 0, 0, 'I', 'N', 'T'}},
        {Kind::FileChunk, Direction::ToTerminal, bytesOf(kMaxPayload, 0)},
        {Kind::SlideShowPlaylist, Direction::ToTerminal, {}},
        {Kind::Scan, Direction::ToServer, {'7', '8', '9'}},
        {Kind::MediaList, Direction::ToServer, bytesOf(kMaxMediaListBytes, 0)},
        {Kind::Volume, Direction::ToServer, {40, 0, 0, 0}},
        {Kind::MemoryCleared, Direction::ToServer, {}},
    };
    for (const auto& c : cases) {
        const auto wire = encode(c.kind, c.payload);
        ASSERT_EQ(wire.size(), kHeaderSize + c.payload.size()) << kindName(c.kind);

        FrameDecoder whole(c.direction);
        // feed returns how many bytes it consumed, here the whole frame.
        EXPECT_EQ(whole.feed(wire), wire.size()) << kindName(c.kind);
        ASSERT_EQ(whole.status(), FrameDecoder::Status::Ready) << kindName(c.kind);
        const Frame frame = whole.take();
        EXPECT_EQ(frame.kind, c.kind);
        EXPECT_EQ(frame.payload, c.payload) << kindName(c.kind);

        FrameDecoder split(c.direction);
        // Fed one byte at a time, the decoder takes each byte and reports Ready only after the
        // last one.
        for (std::size_t i = 0; i < wire.size(); ++i) {
            ASSERT_NE(split.status(), FrameDecoder::Status::Ready)
                << kindName(c.kind) << " at " << i;
            EXPECT_EQ(split.feed(std::span(&wire[i], 1)), 1u);
        }
        ASSERT_EQ(split.status(), FrameDecoder::Status::Ready) << kindName(c.kind);
        EXPECT_EQ(split.take().payload, c.payload) << kindName(c.kind);
    }
}

TEST(FrameCodec, TwoFramesInOneReadComeOutOneAtATime) {
    // The first frame carries a 4-byte int32 payload, and the second frame follows in the same
    // buffer.
    auto wire = encodeInt32(Kind::Volume, 179);
    const auto second = encode(Kind::Scan, std::vector<std::uint8_t>{'4', '2'});
    wire.insert(wire.end(), second.begin(), second.end());

    FrameDecoder decoder(Direction::ToServer);
    // feed stops at the end of the first frame and leaves the second frame's bytes unread. Those
    // bytes are fed again after take.
    const std::size_t used = decoder.feed(wire);
    EXPECT_EQ(used, kHeaderSize + 4);
    EXPECT_EQ(readInt32(decoder.take().payload), 179);
    decoder.feed(std::span(wire).subspan(used));
    EXPECT_EQ(decoder.take().payload, (std::vector<std::uint8_t>{'4', '2'}));
}

// Each header is refused as soon as its five bytes are in, before any payload is read. The kind is
// checked against the decoder's direction, and the length against that kind's size rules.
TEST(FrameCodec, RejectsMalformedHeaders) {
    const struct {
        const char* what;
        Direction direction;
        std::vector<std::uint8_t> wire;
    } cases[] = {
        {"length over the limit", Direction::ToServer, header(kMaxPayload + 1, 66)},
        {"huge length", Direction::ToServer, header(0xffffffffu, 66)},
        {"unknown kind", Direction::ToServer, header(0, 200)},
        {"kind zero", Direction::ToTerminal, header(0, 0)},
        {"command sent to the server", Direction::ToServer, header(4, 2)},
        {"reply sent to the terminal", Direction::ToTerminal, header(4, 179)},
        {"value of the wrong size", Direction::ToServer, header(3, 179)},
        {"keep-alive answer with payload", Direction::ToServer, header(1, 65)},
        {"text record too short", Direction::ToTerminal, header(169, 3)},
        {"scan over its limit", Direction::ToServer, header(kMaxScanBytes + 1, 66)},
        {"media list over 8000 bytes", Direction::ToServer, header(8001, 98)},
        {"file start without a path", Direction::ToTerminal, header(4, 13)},
        {"empty file chunk", Direction::ToTerminal, header(0, 14)},
        {"playlist over 8000 bytes", Direction::ToTerminal, header(8001, 19)},
    };
    for (const auto& c : cases) {
        FrameDecoder decoder(c.direction);
        auto wire = c.wire;
        // The extra byte must stay unconsumed, so feed reports exactly the header size.
        wire.push_back(0);  // a byte after the header must not be taken
        EXPECT_EQ(decoder.feed(wire), kHeaderSize) << c.what;
        EXPECT_EQ(decoder.status(), FrameDecoder::Status::Rejected) << c.what;
        EXPECT_FALSE(decoder.error().empty()) << c.what;
        // Once rejected, the decoder consumes nothing more, even a valid frame.
        EXPECT_EQ(decoder.feed(encode(Kind::Alive)), 0u) << c.what << ": stays failed";
    }
}

// isHello checks the magic at the start of the payload and the version in its last byte. Changing
// either one fails the check.
TEST(FrameCodec, HelloCarriesMagicAndVersion) {
    FrameDecoder decoder(Direction::ToServer);
    decoder.feed(encodeHello());
    ASSERT_EQ(decoder.status(), FrameDecoder::Status::Ready);
    Frame hello = decoder.take();
    EXPECT_TRUE(isHello(hello));

    Frame wrongMagic = hello;
    wrongMagic.payload[0] = 'X';
    EXPECT_FALSE(isHello(wrongMagic));
    Frame wrongVersion = hello;
    wrongVersion.payload.back() = 9;
    EXPECT_FALSE(isHello(wrongVersion));
}

}  // namespace
}  // namespace sc504::protocol

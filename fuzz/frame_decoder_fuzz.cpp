// The link's frame decoder, fed the bytes of a hostile peer in both directions, in pieces of
// the sizes the input's first byte chooses.
#include <cstddef>
#include <cstdint>
#include <span>

#include "frame.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace sc504::protocol;
    if (size == 0)
        return 0;
    const std::size_t piece = 1 + data[0] % 64;
    std::span<const std::uint8_t> bytes(data + 1, size - 1);
    for (Direction direction : {Direction::ToServer, Direction::ToTerminal}) {
        FrameDecoder decoder(direction);
        std::span<const std::uint8_t> rest = bytes;
        while (!rest.empty() && decoder.status() != FrameDecoder::Status::Rejected) {
            std::span<const std::uint8_t> chunk = rest.first(std::min(piece, rest.size()));
            std::size_t used = decoder.feed(chunk);
            if (decoder.status() == FrameDecoder::Status::Ready) {
                Frame frame = decoder.take();
                if (!isValid(frame.kind, direction, frame.payload.size()))
                    __builtin_trap();  // the decoder let through a frame it should reject
                if (frame.payload.size() == 4)
                    (void)readInt32(frame.payload);
                (void)isHello(frame);
            } else if (used == 0 && decoder.status() == FrameDecoder::Status::NeedMore) {
                __builtin_trap();  // took nothing and wants more: it would spin
            }
            rest = rest.subspan(used);
        }
    }
    return 0;
}

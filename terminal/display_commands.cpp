#include "display_commands.h"

#include "platform/cp1252.h"

namespace tc506m {
namespace {

// Little-endian and signed: the bytes 10 FF give 0xFF10, which is -240.
std::int16_t int16At(const std::vector<std::uint8_t>& p, std::size_t at) {
    return static_cast<std::int16_t>(p[at] | (p[at + 1] << 8));
}

}  // namespace

TextCommand decodeTextCommand(const std::vector<std::uint8_t>& payload) {
    TextCommand t;
    t.x = int16At(payload, 0);
    t.y = int16At(payload, 2);
    // The fixed layout puts the text at bytes 4..131 and the font at 132..163, followed by three
    // 16-bit fields; the last one ends at byte 170, the payload's full size.
    t.text = taliv::readCp1252Field(payload.data() + 4, 128);
    t.font = taliv::readCp1252Field(payload.data() + 132, 32);
    t.size = int16At(payload, 164);
    t.letterColour = int16At(payload, 166);
    t.backgroundColour = int16At(payload, 168);
    return t;
}

std::string clearLine(std::int32_t colour) {
    return "CLEAR " + std::to_string(colour);
}

// The fields come in a fixed order with the text last, so a text containing spaces runs to the end
// of the line.
std::string textLine(const TextCommand& t) {
    return "TEXT x=" + std::to_string(t.x) + " y=" + std::to_string(t.y) + " font=" + t.font +
           " size=" + std::to_string(t.size) + " fg=" + std::to_string(t.letterColour) +
           " bg=" + std::to_string(t.backgroundColour) + " text=" + t.text;
}

}  // namespace tc506m

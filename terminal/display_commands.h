// The two display commands of an answer, as the terminal reads them from their frames, and the
// line the terminal prints for each (docs/terminal-protocol.md, "Standard output"). Shared by the
// virtual terminal and the load tool, which compares answers by these lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tc506m {

struct TextCommand {
    std::int16_t x = 0, y = 0;
    std::string text;  // UTF-8
    std::string font;  // UTF-8 (the file name)
    std::int16_t size = 0;
    std::int16_t letterColour = 0, backgroundColour = 0;
};

// The payload of a Text frame (the 170-byte RegistroTexto; the codec has checked its size).
TextCommand decodeTextCommand(const std::vector<std::uint8_t>& payload);

std::string clearLine(std::int32_t colour);
std::string textLine(const TextCommand& command);

}  // namespace tc506m

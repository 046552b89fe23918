// The terminal's colour codes 256..271 (16 colours) as RGB. Any other code has no colour.
#pragma once

#include <cstdint>
#include <optional>

namespace tc506m {

std::optional<std::uint32_t> colourRgb(std::int32_t code);  // 0xRRGGBB

}  // namespace tc506m

// The colour and font choices of the price display: the 13 colour names of every colour list with
// their terminal colour codes, and the 75 font file names of both font lists, in list order.
#pragma once

#include <array>
#include <cstdint>

namespace taliv {

inline constexpr int kColourCount = 13;
inline constexpr int kFontCount = 75;

const std::array<const char*, kColourCount>& colourNames();  // UTF-8
const std::array<const char*, kFontCount>& fontNames();      // ASCII

// Terminal colour code of the colour at position `Index` of a colour list; 0 outside the list.
int16_t ConverteCor(int16_t Index);

// Default choices set after a successful start.
inline constexpr int kDefaultBackColourIndex = 11;  // "BRANCO", 271
inline constexpr int kDefaultTextColourIndex = 6;   // "AZUL MARINHO", 260
inline constexpr int kDefaultFontIndex = 72;        // "Vera.ttf"

}  // namespace taliv

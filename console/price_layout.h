// The layout of a price answer on the terminal's display: the description split into at most two
// lines of 25 characters, the centring of each text, and the filling of a record's byte fields.
// Texts here are ANSI (Windows-1252) byte strings, one byte per character, so a length is a
// character count. No Qt, no link library: pure functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace taliv {

inline constexpr size_t kDescriptionLineWidth = 25;
inline constexpr size_t kPriceCentreWidth = 20;

struct SplitDescription {
    std::string line1;
    std::string line2;  // empty when the description fits on one line
};

// Splits a description longer than 25 characters at the last space, "-", "." or "/" among its
// characters 4 to 25 (the break character ends line one and starts line two before both are
// trimmed), or hard after character 25. Line two never exceeds 25 characters.
SplitDescription splitDescription(const std::string& description);

// Left edge of a description line of `length` characters: 8 x (28 - n).
int16_t descriptionPosX(size_t length);
// Left edge of the price text: 15 x (20 - n), n the length cut to 20.
int16_t pricePosX(size_t length);

// Fills a byte field from a text: the text's bytes, then zeros; a text as long as the field or
// longer fills it whole, with no zero byte.
void fillField(uint8_t* field, size_t width, const std::string& text);

// Removes every carriage return and line feed.
std::string withoutLineBreaks(const std::string& text);

}  // namespace taliv

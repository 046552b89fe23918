/*
 * Works out where a price answer's texts go on the display and fills fixed byte fields from them.
 * splitDescription cuts a long description into two lines. The two position functions place a line
 * by its length. fillField copies a text into a record field.
 */
#include "console/price_layout.h"

#include <algorithm>
#include <cstring>
#include "platform/text.h"

namespace taliv {
namespace {

bool isBreak(char c) {
    return c == ' ' || c == '-' || c == '.' || c == '/';
}

}  // namespace

SplitDescription splitDescription(const std::string& description) {
    SplitDescription result{description, {}};
    if (description.size() <= kDescriptionLineWidth)
        return result;

    std::string& d = result.line1;
    std::string& l2 = result.line2;
    // Example: "CAFE SOLUVEL TRADICIONAL 200G" (29 characters) has a space at position 25, so line
    // one becomes "CAFE SOLUVEL TRADICIONAL" and line two " 200G", trimmed to "200G". With no
    // break at positions 4 to 25, both lines stay as cut here.
    l2 = description.substr(kDescriptionLineWidth, kDescriptionLineWidth);
    d = description.substr(0, kDescriptionLineWidth);
    // Positions are counted from 1, as the operators count characters on the display.
    for (size_t i = kDescriptionLineWidth; i >= 4; --i) {
        if (!isBreak(d[i - 1]))
            continue;
        l2 = Trim((d.substr(i - 1) + l2).substr(0, kDescriptionLineWidth));
        d = Trim(d.substr(0, i));
        break;
    }
    return result;
}

int16_t descriptionPosX(size_t length) {
    // A 25-character line starts at 24, and a 20-character one at 64.
    return static_cast<int16_t>(8 * (28 - static_cast<int>(length)));
}

int16_t pricePosX(size_t length) {
    // "R$ 12,90" (8 characters) starts at 15 x 12 = 180; any text of 20 or more starts at 0.
    const int n = static_cast<int>(std::min(length, kPriceCentreWidth));
    return static_cast<int16_t>(15 * (20 - n));
}

void fillField(uint8_t* field, size_t width, const std::string& text) {
    std::memset(field, 0, width);
    std::memcpy(field, text.data(), std::min(width, text.size()));
}

std::string withoutLineBreaks(const std::string& text) {
    std::string cleaned;
    cleaned.reserve(text.size());
    for (char c : text) {
        if (c != '\r' && c != '\n')
            cleaned += c;
    }
    return cleaned;
}

}  // namespace taliv

/*
 * Turns doubles and Money values into regional texts through Format masks, and turns dates into
 * and out of "dd/mm/yyyy" text. A number first becomes a plain unsigned decimal text:
 * plainDecimalOf makes it for a double and toDecimalText for Money. applyMask then rounds that
 * text with roundDecimalText, pads and groups it, and adds the separators that regionalSeparators
 * gives. Rounding works on decimal digits, not on the binary double. The separator override is
 * state shared across threads under overrideMutex, while the locale's own separators are read once
 * and then kept.
 */
#include "platform/number_format.h"

#include <langinfo.h>
#include <locale.h>
#include <cctype>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/runtime_error.h"
#include "platform/text.h"

namespace taliv {
namespace {

// Guards separatorOverride, which overrideRegionalSeparators writes and regionalSeparators reads.
std::mutex overrideMutex;
std::optional<NumberSeparators> separatorOverride;

// What a mask asks for: each '0' before the point raises the least number of integer digits, any
// ',' there turns on grouping, and each '0' or '#' after the point adds a decimal; "###,##0.00"
// gives 1 digit, grouping and 2 decimals.
struct Mask {
    int minIntegerDigits = 0;
    bool grouping = false;
    int decimals = 0;
};

Mask parseMask(const std::string& mask) {
    Mask m;
    size_t point = mask.find('.');
    std::string integerPart = mask.substr(0, point);
    for (char c : integerPart) {
        if (c == '0')
            ++m.minIntegerDigits;
        if (c == ',')
            m.grouping = true;
    }
    // A mask without a point has no decimals, so "00000000" asks for 8 integer digits and nothing
    // after.
    if (point != std::string::npos) {
        for (size_t i = point + 1; i < mask.size(); ++i) {
            if (mask[i] == '0' || mask[i] == '#')
                ++m.decimals;
        }
    }
    return m;
}

// Rounds a plain decimal text ("123.4567", no sign) to `decimals` places, halves away from zero.
// Returns integer digits and fraction digits separately.
void roundDecimalText(const std::string& text, int decimals, std::string& integerDigits,
                      std::string& fractionDigits) {
    size_t point = text.find('.');
    integerDigits = text.substr(0, point);
    std::string fraction = point == std::string::npos ? std::string() : text.substr(point + 1);
    if (integerDigits.empty())
        integerDigits = "0";
    // Only the first dropped digit decides, so halves round away from zero: "9.995" to 2 places
    // drops "5" and rounds up.
    bool roundUp = static_cast<int>(fraction.size()) > decimals && fraction[decimals] >= '5';
    fraction.resize(decimals, '0');
    std::string digits = integerDigits + fraction;
    if (roundUp) {
        // The carry runs leftwards: for "9.995" the digits "999" all turn to '0' and leave i at
        // -1, so a '1' is prepended, giving "1000", integer "10", fraction "00".
        int i = static_cast<int>(digits.size()) - 1;
        while (i >= 0) {
            if (digits[i] == '9') {
                digits[i] = '0';
                --i;
            } else {
                ++digits[i];
                break;
            }
        }
        if (i < 0)
            digits.insert(digits.begin(), '1');
    }
    integerDigits = digits.substr(0, digits.size() - decimals);
    fractionDigits = digits.substr(digits.size() - decimals);
    // Leading zeros are stripped, so a zero integer part comes back empty and only the mask's '0's
    // put digits there again.
    size_t firstNonZero = integerDigits.find_first_not_of('0');
    integerDigits = firstNonZero == std::string::npos ? "" : integerDigits.substr(firstNonZero);
}

std::string applyMask(bool negative, const std::string& plainDecimal, const std::string& maskText) {
    const Mask mask = parseMask(maskText);
    const NumberSeparators seps = regionalSeparators();
    std::string integerDigits, fractionDigits;
    roundDecimalText(plainDecimal, mask.decimals, integerDigits, fractionDigits);
    if (static_cast<int>(integerDigits.size()) < mask.minIntegerDigits) {
        integerDigits.insert(0, mask.minIntegerDigits - integerDigits.size(), '0');
    }
    std::string grouped;
    if (mask.grouping) {
        int count = 0;
        // Walks from the last digit and puts a separator before every third one, so "1234567"
        // becomes "1,234,567".
        for (int i = static_cast<int>(integerDigits.size()) - 1; i >= 0; --i) {
            if (count > 0 && count % 3 == 0)
                grouped.insert(grouped.begin(), seps.thousands);
            grouped.insert(grouped.begin(), integerDigits[i]);
            ++count;
        }
    } else {
        grouped = integerDigits;
    }
    std::string result = grouped;
    if (mask.decimals > 0)
        result += seps.decimal + fractionDigits;
    // The sign is dropped when every digit shown is zero, so -0.001 under "0.00" gives "0.00".
    bool allZero = (integerDigits + fractionDigits).find_first_not_of('0') == std::string::npos;
    if (negative && !allZero)
        result.insert(result.begin(), '-');
    return result;
}

// The decimal text of a double as 15 significant digits would print it, without exponent.
std::string plainDecimalOf(double magnitude) {
    char buffer[400];
    // "%.15e" prints 16 significant digits, one more than are kept, so that the next step rounds
    // on the 16th; 2.675 prints as 2.675000000000000e+00 although the double lies just below it.
    std::snprintf(buffer, sizeof buffer, "%.15e", magnitude);
    // mantissa digits and exponent
    std::string s = buffer;
    size_t e = s.find('e');
    int exponent = std::atoi(s.c_str() + e + 1);
    std::string digits;
    for (size_t i = 0; i < e; ++i) {
        if (std::isdigit(static_cast<unsigned char>(s[i])))
            digits += s[i];
    }
    // digits = d0 d1 ... d15, value = d0.d1d2... * 10^exponent
    // keep 15 significant digits, rounding half away from zero on the 16th
    std::string integerDigits, fraction;
    roundDecimalText(digits.substr(0, 1) + "." + digits.substr(1), 14, integerDigits, fraction);
    std::string sig = (integerDigits.empty() ? std::string("0") : integerDigits) + fraction;
    if (sig.size() > 15) {  // 9.99... rounded up to 10.00...
        ++exponent;
    }
    sig = sig.substr(0, 15);
    int pointPosition = exponent + 1;  // digits before the point
    std::string out;
    // For 0.00123 the exponent is -3, so pointPosition is -2 and two zeros follow "0."; an
    // exponent of 20 gives the 15 kept digits plus 6 zeros.
    if (pointPosition <= 0) {
        out = "0." + std::string(-pointPosition, '0') + sig;
    } else if (pointPosition >= static_cast<int>(sig.size())) {
        out = sig + std::string(pointPosition - sig.size(), '0');
    } else {
        out = sig.substr(0, pointPosition) + "." + sig.substr(pointPosition);
    }
    return out;
}

}  // namespace

NumberSeparators regionalSeparators() {
    {
        // When an override is set it wins on every call, so a test can set it and clear it at any
        // time.
        std::lock_guard<std::mutex> lock(overrideMutex);
        if (separatorOverride)
            return *separatorOverride;
    }
    // The separators of the locale the environment selects (LC_ALL, LC_NUMERIC, LANG), read
    // without touching the process locale, which programs keep at "C" for numbers (see
    // keepNumericLocaleClassic). Read once: the environment does not change while we run.
    static const NumberSeparators fromEnvironment = [] {
        NumberSeparators seps;
        // Only LC_NUMERIC of the environment's locale is loaded; if newlocale fails, the defaults
        // '.' and ',' stand.
        if (locale_t loc = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr))) {
            const char* decimal = nl_langinfo_l(RADIXCHAR, loc);
            const char* thousands = nl_langinfo_l(THOUSEP, loc);
            if (decimal && decimal[0])
                seps.decimal = decimal[0];
            // A thousands separator that is empty or starts with a byte past ASCII is replaced by
            // whichever of '.' and ',' the decimal separator is not.
            if (thousands && thousands[0] && static_cast<unsigned char>(thousands[0]) < 0x80) {
                seps.thousands = thousands[0];
            } else {
                seps.thousands = seps.decimal == ',' ? '.' : ',';
            }
            freelocale(loc);
        }
        return seps;
    }();
    return fromEnvironment;
}

void keepNumericLocaleClassic() {
    std::setlocale(LC_NUMERIC, "C");
}

void overrideRegionalSeparators(std::optional<NumberSeparators> separators) {
    std::lock_guard<std::mutex> lock(overrideMutex);
    separatorOverride = separators;
}

std::string formatNumber(double value, const std::string& mask) {
    // NaN and the infinities raise the overflow error with "Format" as its source.
    if (!std::isfinite(value))
        throw RuntimeError(err::kOverflow, "Format");
    // signbit also marks -0.0 as negative; applyMask then drops the sign because all its digits
    // are zero.
    return applyMask(std::signbit(value), plainDecimalOf(std::fabs(value)), mask);
}

std::string formatMoney(Money value, const std::string& mask) {
    std::string text = value.toDecimalText();
    // The leading '-' is split off so that applyMask gets the unsigned digits it expects.
    bool negative = !text.empty() && text[0] == '-';
    return applyMask(negative, negative ? text.substr(1) : text, mask);
}

std::string formatDateMask(const DateTime& value, const std::string& mask) {
    std::string out;
    char buffer[8];
    for (size_t i = 0; i < mask.size(); ++i) {
        char c = upperAscii(mask[i]);
        // Letters compare without regard to case. A doubled letter prints its field with two
        // digits and uses up both letters, while a single one prints it unpadded: at 10:05:07
        // "NNSS" gives "0507" and "H:N" gives "10:5".
        bool pair = i + 1 < mask.size() && upperAscii(mask[i + 1]) == c;
        int field = -1;
        if (c == 'N')
            field = value.minute();
        if (c == 'S')
            field = value.second();
        if (c == 'H')
            field = value.hour();
        if (field < 0) {
            out += mask[i];
            continue;
        }
        std::snprintf(buffer, sizeof buffer, pair ? "%02d" : "%d", field);
        out += buffer;
        if (pair)
            ++i;
    }
    return out;
}

std::string formatGeneralNumber(double value) {
    char buffer[64];
    // Stops at the first precision whose text reads back as the same double, so 0.1 gives "0.1"
    // rather than 17 digits.
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(buffer, sizeof buffer, "%.*g", precision, value);
        if (std::strtod(buffer, nullptr) == value)
            break;
    }
    std::string text = buffer;
    // Numbers from 1e-4 up to 1e15 are written out in plain digits, never with an exponent.
    if (text.find('e') != std::string::npos && std::fabs(value) >= 1e-4 &&
        std::fabs(value) < 1e15) {
        // 1e14 first comes out as "1e+14"; "%.15f" writes it in full, and cutting the trailing
        // zeros and the point leaves "100000000000000".
        std::snprintf(buffer, sizeof buffer, "%.15f", value);
        text = buffer;
        while (!text.empty() && text.back() == '0')
            text.pop_back();
        if (!text.empty() && text.back() == '.')
            text.pop_back();
    }
    // The '.' printed under the "C" numeric locale becomes the regional decimal separator.
    const char decimal = regionalSeparators().decimal;
    for (char& c : text) {
        if (c == '.')
            c = decimal;
    }
    return text;
}

std::string formatGeneralDate(const DateTime& value) {
    char buffer[32];
    if (value.hasTimeOfDay()) {
        std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d %02d:%02d:%02d", value.day(),
                      value.month(), value.year(), value.hour(), value.minute(), value.second());
    } else {
        std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d", value.day(), value.month(),
                      value.year());
    }
    return buffer;
}

std::optional<DateTime> parseRegionalDate(const std::string& text) {
    int d = 0, m = 0, y = 0, h = 0, mi = 0, s = 0, consumed = 0;
    // %n stores how many characters the date used, so whatever follows can be checked as a time.
    if (std::sscanf(text.c_str(), "%2d/%2d/%4d%n", &d, &m, &y, &consumed) != 3)
        return std::nullopt;
    std::string rest = text.substr(consumed);
    if (!rest.empty()) {
        int more = 0;
        // `more` is set after the minutes and set again after the seconds when they are present.
        // It must reach the end of the rest, so any trailing text rejects the date. When there is
        // no time, hour, minute and second stay 0.
        int n = std::sscanf(rest.c_str(), " %2d:%2d%n:%2d%n", &h, &mi, &more, &s, &more);
        if (n < 2 || static_cast<size_t>(more) != rest.size())
            return std::nullopt;
    }
    // The parts are written out as ISO text and DateTime::parseIso decides the result.
    std::string iso(32, '\0');
    std::snprintf(iso.data(), iso.size(), "%04d-%02d-%02d %02d:%02d:%02d", y, m, d, h, mi, s);
    return DateTime::parseIso(iso.c_str());
}

}  // namespace taliv

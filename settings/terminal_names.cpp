/*
 * Looks up the names a store gives its terminals in one map keyed by address, and checks the two
 * kinds of text that feed it. isTerminalAddress accepts only the dotted four-number form, and
 * terminalNameProblem says why a name cannot be shown. The name checks run in a fixed order
 * (UTF-8, then control characters, then length), so the first problem found is the one reported.
 */
#include "settings/terminal_names.h"

#include "platform/visible_text.h"

namespace taliv {

// When the address has no name, the returned reference is to `address` itself, so it is valid only
// while the caller's string lives.
const std::string& TerminalNames::shown(const std::string& address) const {
    const auto found = names_.find(address);
    return found == names_.end() ? address : found->second;
}

std::optional<std::string> TerminalNames::nameOf(const std::string& address) const {
    const auto found = names_.find(address);
    if (found == names_.end())
        return std::nullopt;
    return found->second;
}

std::optional<std::string> TerminalNames::addressOf(const std::string& name) const {
    for (const auto& [address, given] : names_) {
        if (given == name)
            return address;
    }
    return std::nullopt;
}

bool isTerminalAddress(const std::string& text) {
    int parts = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t start = i;
        int value = 0;
        // At most three digits are taken per part, so "1234.0.0.1" stops after "123" and then
        // fails on the '4' where a dot is due.
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - start < 3)
            value = value * 10 + (text[i++] - '0');
        const std::size_t digits = i - start;
        if (digits == 0 || value > 255 || (digits > 1 && text[start] == '0'))
            return false;
        ++parts;
        if (i == text.size())
            break;
        if (text[i] != '.' || parts == 4)
            return false;
        ++i;
        // A trailing dot, as in "1.2.3.", leaves no digits for the next part.
        if (i == text.size())
            return false;
    }
    return parts == 4;
}

namespace {

// The number of characters of well-formed UTF-8 text; nullopt for anything else.
std::optional<std::size_t> utf8Length(const std::string& text) {
    std::size_t count = 0;
    // The count goes up once per character, after i has moved past all of that character's bytes.
    for (std::size_t i = 0; i < text.size(); ++count) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t extra = 0;
        char32_t code = 0;
        if (lead < 0x80) {
            code = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            code = lead & 0x07;
        } else {
            return std::nullopt;
        }
        // Fewer bytes remain than the sequence needs, so a lone "\xC3" at the end fails.
        if (text.size() - i <= extra)
            return std::nullopt;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return std::nullopt;
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and code points past U+10FFFF.
        if ((extra == 2 && code < 0x800) || (extra == 3 && (code < 0x10000 || code > 0x10FFFF)) ||
            (code >= 0xD800 && code <= 0xDFFF))
            return std::nullopt;
        // Example: "é" as C3 A9 decodes to 0xE9, moves i on by 2 and counts 1 character.
        i += extra + 1;
    }
    return count;
}

}  // namespace

std::string terminalNameProblem(const std::string& name) {
    // This check runs first, so text that is not UTF-8 is reported as such rather than through the
    // later tests.
    const std::optional<std::size_t> length = utf8Length(name);
    if (!length)
        return "não é texto UTF-8";
    // Anything a log line or a page would have to show escaped.
    if (visibleText(name) != name)
        return "tem caracteres de controle";
    // The length is in characters, not bytes: 40 copies of "é" take 80 bytes and still pass.
    if (*length > kMaxTerminalNameLength)
        return "mais de " + std::to_string(kMaxTerminalNameLength) + " caracteres";
    return {};
}

}  // namespace taliv

/*
 * Converts between UTF-8 and Windows-1252 by hand. Bytes below 0x80 and from 0xA0 to 0xFF equal
 * their code points, and only 0x80..0x9F go through a 32-entry table, which is searched in reverse
 * when encoding. The decoder walks UTF-8 sequences by their lead byte and turns anything malformed
 * or outside the code page into a question mark.
 */
#include "admin/texto_ansi.h"

#include <array>
#include <cstdint>

namespace taliv {
namespace {

// Code points of the bytes 0x80..0x9F; the five bytes the code page leaves undefined map to
// the C1 control of the same value, as Windows does.
constexpr std::array<char32_t, 32> kFaixa80a9F = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char32_t CodigoDoByte(uint8_t b) {
    if (b >= 0x80 && b <= 0x9F)
        return kFaixa80a9F[b - 0x80];
    return b;
}

// Example: U+20AC is found at index 0 and becomes byte 0x80, while U+4E2D lies in no range and
// becomes '?'.
char ByteDoCodigo(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    for (std::size_t i = 0; i < kFaixa80a9F.size(); ++i) {
        if (kFaixa80a9F[i] == c)
            return static_cast<char>(0x80 + i);
    }
    return '?';
}

// The two- and three-byte forms cover every code point CodigoDoByte returns, the largest being
// U+2122.
void AcrescentarUtf8(std::string& saida, char32_t c) {
    if (c < 0x80) {
        saida += static_cast<char>(c);
    } else if (c < 0x800) {
        saida += static_cast<char>(0xC0 | (c >> 6));
        saida += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        saida += static_cast<char>(0xE0 | (c >> 12));
        saida += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        saida += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::string Utf8ParaAnsi(std::string_view texto) {
    std::string saida;
    saida.reserve(texto.size());
    std::size_t i = 0;
    while (i < texto.size()) {
        const auto b = static_cast<uint8_t>(texto[i]);
        // The lead byte decides how many continuation bytes follow: 0xC3 needs 1, 0xE2 needs 2,
        // and 0xF0 needs 3.
        std::size_t seguintes = b < 0x80 ? 0 : b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
        if (b >= 0x80 && seguintes == 0) {  // stray continuation byte
            saida += '?';
            ++i;
            continue;
        }
        // The mask keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07 for 1, 2 or 3
        // continuations.
        char32_t c = seguintes == 0 ? b : b & (0x3F >> seguintes);
        std::size_t j = 1;
        for (; j <= seguintes && i + j < texto.size(); ++j) {
            const auto cont = static_cast<uint8_t>(texto[i + j]);
            if ((cont & 0xC0) != 0x80)
                break;
            c = (c << 6) | (cont & 0x3F);
        }
        if (j <= seguintes) {  // truncated sequence
            saida += '?';
            // Skipping only j bytes lets the byte that broke the sequence be read again as a new
            // start, so C3 41 gives ?A.
            i += j;
            continue;
        }
        // Example: E2 82 AC builds 0x20AC, which is written out as byte 0x80.
        saida += ByteDoCodigo(c);
        i += seguintes + 1;
    }
    return saida;
}

std::string AnsiParaUtf8(std::string_view bytes) {
    std::string saida;
    saida.reserve(bytes.size());
    for (char b : bytes)
        AcrescentarUtf8(saida, CodigoDoByte(static_cast<uint8_t>(b)));
    return saida;
}

}  // namespace taliv

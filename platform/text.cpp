#include "platform/text.h"

#include <cstdint>

#include "platform/utf8.h"

namespace taliv::lookup {

namespace {

// Byte offset of character number `indice` (0-based); the text's size when it has fewer.
size_t deslocamento(std::string_view t, size_t indice) {
    size_t pos = 0;
    while (indice > 0 && pos < t.size()) {
        pos += utf8CharLength(t, pos);
        --indice;
    }
    return pos;
}

char32_t maiuscula(char32_t c) {
    if (c >= U'a' && c <= U'z')
        return c - 0x20;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return c - 0x20;
    switch (c) {
        case 0xFF:
            return 0x178;  // ÿ
        case 0x161:
            return 0x160;  // š
        case 0x153:
            return 0x152;  // œ
        case 0x17E:
            return 0x17D;  // ž
        default:
            return c;
    }
}

}  // namespace

size_t Len(std::string_view texto) {
    size_t n = 0;
    for (size_t pos = 0; pos < texto.size(); pos += utf8CharLength(texto, pos))
        ++n;
    return n;
}

std::string Left(std::string_view texto, size_t quantos) {
    return std::string(texto.substr(0, deslocamento(texto, quantos)));
}

std::string Mid(std::string_view texto, size_t inicio) {
    if (inicio < 1)
        inicio = 1;
    return std::string(texto.substr(deslocamento(texto, inicio - 1)));
}

std::string Mid(std::string_view texto, size_t inicio, size_t quantos) {
    return Left(Mid(texto, inicio), quantos);
}

std::string UCase(std::string_view texto) {
    std::string saida;
    saida.reserve(texto.size());
    for (size_t pos = 0; pos < texto.size();) {
        const size_t n = utf8CharLength(texto, pos);
        const auto b0 = static_cast<uint8_t>(texto[pos]);
        if (n == 1) {
            saida += b0 >= 'a' && b0 <= 'z' ? static_cast<char>(b0 - 0x20) : texto[pos];
        } else if (n == 2) {
            const char32_t c = ((b0 & 0x1F) << 6) | (static_cast<uint8_t>(texto[pos + 1]) & 0x3F);
            appendUtf8(saida, maiuscula(c));
        } else {
            saida.append(texto.substr(pos, n));
        }
        pos += n;
    }
    return saida;
}

std::string Trim(std::string_view texto) {
    const size_t inicio = texto.find_first_not_of(' ');
    if (inicio == std::string_view::npos)
        return {};
    const size_t fim = texto.find_last_not_of(' ');
    return std::string(texto.substr(inicio, fim - inicio + 1));
}

}  // namespace taliv::lookup

// The layout of a price answer on the terminal's display: the description split into at most two
// lines of 25 characters, the centring of each text, and the filling of a record's byte fields.
// Texts here are ANSI (Windows-1252) byte strings, one byte per character, so a length is a
// character count. No Qt, no link library: pure functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace taliv {

inline constexpr size_t kLarguraLinhaDescricao = 25;
inline constexpr size_t kLarguraCentroPreco = 20;

struct SplitDescription {
    std::string linha1;
    std::string linha2;  // empty when the description fits on one line
};

// Splits a description longer than 25 characters at the last space, "-", "." or "/" among its
// characters 4 to 25 (the break character ends line one and starts line two before both are
// trimmed), or hard after character 25. Line two never exceeds 25 characters.
SplitDescription DividirDescricao(const std::string& descricao);

// Left edge of a description line of `comprimento` characters: 8 x (28 - n).
int16_t PosXDescricao(size_t comprimento);
// Left edge of the price text: 15 x (20 - n), n the length cut to 20.
int16_t PosXPreco(size_t comprimento);

// Fills a byte field from a text: the text's bytes, then zeros; a text as long as the field or
// longer fills it whole, with no zero byte.
void PreencherCampo(uint8_t* campo, size_t largura, const std::string& texto);

// Removes every carriage return and line feed.
std::string SemQuebrasDeLinha(const std::string& texto);

}  // namespace taliv

// The string functions of the lookup (Len, Left, Mid, UCase, Trim) on UTF-8 texts, counting
// characters as the system does: one per character, not per byte. A byte that does not start
// a valid UTF-8 sequence counts as one character of its own.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace taliv::lookup {

size_t Len(std::string_view texto);
// The first `quantos` characters (the whole text when it is shorter).
std::string Left(std::string_view texto, size_t quantos);
// From character `inicio` (1-based) to the end, or `quantos` characters from there.
std::string Mid(std::string_view texto, size_t inicio);
std::string Mid(std::string_view texto, size_t inicio, size_t quantos);
// Upper case of the letters of the Latin alphabets the suite's texts use (ASCII, Latin-1 and
// the CP1252 extras š, œ, ž, ÿ); every other character is kept.
std::string UCase(std::string_view texto);
// Leading and trailing blanks (spaces only) removed.
std::string Trim(std::string_view texto);

}  // namespace taliv::lookup

// Text helpers on the program's UTF-8 strings, in one place: letter case, blanks, comparison
// ignoring case and character counts. Characters are counted as the system counts them: one per
// character, not per byte; a byte that does not start a valid UTF-8 sequence counts as one
// character of its own and is kept as it is. Nothing here depends on the C locale.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace taliv {

// ---- Letter case ----

// Upper and lower case of the letters of the CP1252 repertoire: ASCII, the Latin-1 letters and
// the extras š/Š, œ/Œ, ž/Ž, ÿ/Ÿ. Every other character is kept.
char32_t upperCase(char32_t c);
char32_t lowerCase(char32_t c);
// Whole UTF-8 texts with the mapping above.
std::string UCase(std::string_view text);
std::string LCase(std::string_view text);

// ASCII letters only, for names the program compares as identifiers (SQL words, connect string
// keys, file names, section names): every other byte is kept.
char upperAscii(char c);
char lowerAscii(char c);
std::string upperAscii(std::string_view text);
std::string lowerAscii(std::string_view text);
bool equalsIgnoreCase(std::string_view a, std::string_view b);
bool startsWithIgnoreCase(std::string_view text, std::string_view prefix);

// ---- Blanks ----

// The system's Trim removes spaces only; texts read from files and connect strings drop every
// ASCII white-space character (space, tab, line feed, vertical tab, form feed, carriage return).
inline constexpr std::string_view kSpace = " ";
inline constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";
bool isWhiteSpace(char c);
std::string_view trimmed(std::string_view text, std::string_view blanks = kWhiteSpace);
// Leading and trailing spaces removed.
std::string Trim(std::string_view text);

// ---- Character counts ----

size_t Len(std::string_view text);
// The first `count` characters (the whole text when it is shorter).
std::string Left(std::string_view text, size_t count);
// From character `start` (1-based) to the end, or `count` characters from there.
std::string Mid(std::string_view text, size_t start);
std::string Mid(std::string_view text, size_t start, size_t count);

}  // namespace taliv

// Windows-1252 text, the terminal's byte encoding, to and from UTF-8 for the terminal's own
// output and input.
#pragma once

#include <string>
#include <string_view>

namespace tc506m {

std::string cp1252ToUtf8(std::string_view bytes);
// Characters with no Windows-1252 byte become '?'; malformed UTF-8 bytes are taken as they are.
std::string utf8ToCp1252(std::string_view text);

}  // namespace tc506m

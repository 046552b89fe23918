// Small helpers of the console shared by its handlers.
#pragma once

#include <string>

namespace taliv {

// The zero-terminated ANSI text found at `address`; an empty text for a null address.
std::string CopiarTextoAnsi(const char* address);

}  // namespace taliv

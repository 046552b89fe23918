/*
 * Copies a zero-terminated byte string into a std::string, a null address giving an empty one.
 */
#include "console/mod_Funcoes.h"

#include <cstring>

namespace taliv {

std::string CopiarTextoAnsi(const char* address) {
    if (address == nullptr)
        return {};
    return std::string(address, std::strlen(address));
}

}  // namespace taliv

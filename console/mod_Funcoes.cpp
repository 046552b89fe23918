#include "console/mod_Funcoes.h"

#include <cstring>

namespace taliv {

std::string CopiarTextoAnsi(const char* endereco) {
    if (endereco == nullptr)
        return {};
    return std::string(endereco, std::strlen(endereco));
}

}  // namespace taliv

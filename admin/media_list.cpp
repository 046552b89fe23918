#include "admin/media_list.h"

#include <algorithm>

namespace taliv {

std::vector<std::string> EscanearListaMidias(std::span<const uint8_t> bytes) {
    std::vector<std::string> entradas;
    bool dentro = false;
    std::string atual;
    for (uint8_t b : bytes) {
        if (!dentro) {
            if (b == 'I' || b == 'S') {
                atual.assign(1, static_cast<char>(b));
                dentro = true;
            }
        } else if (atual.size() < kTamanhoEntradaMidia) {
            atual += static_cast<char>(b);
        } else {
            // This byte closes the entry unexamined: a start right here opens nothing.
            if (entradas.size() < kCapacidadeTabelaMidias)
                entradas.push_back(atual);
            dentro = false;
        }
    }
    return entradas;
}

std::vector<std::string> LinhasListaMidias(const std::vector<std::string>& entradas) {
    std::vector<std::string> linhas;
    const std::size_t exibidas = std::min(entradas.size(), kMidiasExibidas);
    for (std::size_t i = 0; i < exibidas; ++i) {
        std::string texto = entradas[i].substr(0, entradas[i].find('\0'));
        if (!texto.empty())
            linhas.push_back(std::move(texto));
    }
    return linhas;
}

}  // namespace taliv

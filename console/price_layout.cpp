#include "console/price_layout.h"

#include <algorithm>
#include <cstring>
#include "platform/text.h"

namespace taliv {
namespace {

bool quebraLinha(char c) {
    return c == ' ' || c == '-' || c == '.' || c == '/';
}

}  // namespace

SplitDescription DividirDescricao(const std::string& descricao) {
    SplitDescription resultado{descricao, {}};
    if (descricao.size() <= kLarguraLinhaDescricao)
        return resultado;

    std::string& d = resultado.linha1;
    std::string& l2 = resultado.linha2;
    l2 = descricao.substr(kLarguraLinhaDescricao, kLarguraLinhaDescricao);
    d = descricao.substr(0, kLarguraLinhaDescricao);
    // Positions are counted from 1, as the operators count characters on the display.
    for (size_t i = kLarguraLinhaDescricao; i >= 4; --i) {
        if (!quebraLinha(d[i - 1]))
            continue;
        l2 = Trim((d.substr(i - 1) + l2).substr(0, kLarguraLinhaDescricao));
        d = Trim(d.substr(0, i));
        break;
    }
    return resultado;
}

int16_t PosXDescricao(size_t comprimento) {
    return static_cast<int16_t>(8 * (28 - static_cast<int>(comprimento)));
}

int16_t PosXPreco(size_t comprimento) {
    const int n = static_cast<int>(std::min(comprimento, kLarguraCentroPreco));
    return static_cast<int16_t>(15 * (20 - n));
}

void PreencherCampo(uint8_t* campo, size_t largura, const std::string& texto) {
    std::memset(campo, 0, largura);
    std::memcpy(campo, texto.data(), std::min(largura, texto.size()));
}

std::string SemQuebrasDeLinha(const std::string& texto) {
    std::string limpo;
    limpo.reserve(texto.size());
    for (char c : texto) {
        if (c != '\r' && c != '\n')
            limpo += c;
    }
    return limpo;
}

}  // namespace taliv

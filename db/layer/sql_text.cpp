#include "db/layer/sql_text.h"

#include <cctype>

namespace taliv::texto {

std::string substituirTodos(std::string texto, std::string_view de, std::string_view para) {
    if (de.empty())
        return texto;
    std::string::size_type pos = 0;
    while ((pos = texto.find(de, pos)) != std::string::npos) {
        texto.replace(pos, de.size(), para);
        pos += para.size();
    }
    return texto;
}

std::string maiusculas(std::string texto) {
    for (size_t i = 0; i < texto.size(); ++i) {
        auto c = static_cast<unsigned char>(texto[i]);
        if (c < 0x80) {
            texto[i] = static_cast<char>(std::toupper(c));
        } else if (c == 0xC3 && i + 1 < texto.size()) {
            // UTF-8 Latin-1 letters: lower case U+00E0..U+00FE (but not the division sign)
            // sit 0x20 above their upper case.
            auto next = static_cast<unsigned char>(texto[i + 1]);
            if (next >= 0xA0 && next <= 0xBE && next != 0xB7)
                texto[i + 1] = static_cast<char>(next - 0x20);
            ++i;
        }
    }
    return texto;
}

std::string aparar(const std::string& texto) {
    auto inicio = texto.find_first_not_of(' ');
    if (inicio == std::string::npos)
        return {};
    auto fim = texto.find_last_not_of(' ');
    return texto.substr(inicio, fim - inicio + 1);
}

bool contem(std::string_view texto, std::string_view parte) {
    return texto.find(parte) != std::string_view::npos;
}

bool comecaCom(std::string_view texto, std::string_view inicio) {
    return texto.substr(0, inicio.size()) == inicio;
}

std::string repetir(char c, int vezes) {
    return vezes > 0 ? std::string(static_cast<size_t>(vezes), c) : std::string();
}

std::string preencher(std::string_view modelo, const std::string& expressao) {
    static constexpr std::string_view kMarca = "{E}";
    std::string resultado;
    std::string_view::size_type inicio = 0;
    for (;;) {
        auto pos = modelo.find(kMarca, inicio);
        if (pos == std::string_view::npos) {
            resultado.append(modelo.substr(inicio));
            return resultado;
        }
        resultado.append(modelo.substr(inicio, pos - inicio));
        resultado.append(expressao);
        inicio = pos + kMarca.size();
    }
}

}  // namespace taliv::texto

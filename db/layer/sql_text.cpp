#include "db/layer/sql_text.h"

namespace taliv::sql_text {

std::string replaceAll(std::string texto, std::string_view de, std::string_view para) {
    if (de.empty())
        return texto;
    std::string::size_type pos = 0;
    while ((pos = texto.find(de, pos)) != std::string::npos) {
        texto.replace(pos, de.size(), para);
        pos += para.size();
    }
    return texto;
}

bool contains(std::string_view texto, std::string_view parte) {
    return texto.find(parte) != std::string_view::npos;
}

bool startsWith(std::string_view texto, std::string_view inicio) {
    return texto.substr(0, inicio.size()) == inicio;
}

std::string repeat(char c, int vezes) {
    return vezes > 0 ? std::string(static_cast<size_t>(vezes), c) : std::string();
}

std::string fillPattern(std::string_view modelo, const std::string& expressao) {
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

}  // namespace taliv::sql_text

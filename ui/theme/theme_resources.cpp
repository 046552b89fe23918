#include "ui/theme/theme_resources.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/modulo.h"
#include "platform/text.h"

namespace taliv::theme {

namespace {

bool ehCorHex(const std::string& valor) {
    return valor.size() == 7 && valor[0] == '#' &&
           valor.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
}

}  // namespace

const std::vector<std::string>& PapeisDePaleta() {
    static const std::vector<std::string> papeis = {"Window",
                                                    "WindowText",
                                                    "Base",
                                                    "AlternateBase",
                                                    "ToolTipBase",
                                                    "ToolTipText",
                                                    "Text",
                                                    "Button",
                                                    "ButtonText",
                                                    "BrightText",
                                                    "Light",
                                                    "Midlight",
                                                    "Dark",
                                                    "Mid",
                                                    "Shadow",
                                                    "Highlight",
                                                    "HighlightedText",
                                                    "Link",
                                                    "LinkVisited",
                                                    "PlaceholderText"};
    return papeis;
}

const ResourceSection* ThemeResources::Secao(const std::string& nome) const {
    for (const ResourceSection& secao : secoes) {
        if (equalsIgnoreCase(secao.nome, nome))
            return &secao;
    }
    return nullptr;
}

ThemeResources LerRecursosTema(const std::string& texto, std::string& erro) {
    ThemeResources recursos;
    erro.clear();
    std::istringstream linhas(texto);
    std::string linha;
    int numero = 0;
    auto falha = [&](const std::string& motivo) {
        erro = "linha " + std::to_string(numero) + ": " + motivo;
        return ThemeResources{};
    };
    while (std::getline(linhas, linha)) {
        ++numero;
        linha = std::string(trimmed(linha));
        if (linha.empty() || linha[0] == '#' || linha[0] == ';')
            continue;
        if (linha.front() == '[') {
            if (linha.back() != ']' || linha.size() < 3)
                return falha("nome de seção inválido");
            recursos.secoes.push_back(
                {std::string(trimmed(std::string_view(linha).substr(1, linha.size() - 2))),
                 {},
                 {}});
            continue;
        }
        const size_t igual = linha.find('=');
        if (igual == std::string::npos)
            return falha("falta '='");
        if (recursos.secoes.empty())
            return falha("valor fora de uma seção");
        ResourceSection& secao = recursos.secoes.back();
        const std::string chave(trimmed(std::string_view(linha).substr(0, igual)));
        const std::string valor(trimmed(std::string_view(linha).substr(igual + 1)));
        if (chave == "Estilo") {
            secao.folhaEstilo += valor + "\n";
        } else if (chave.starts_with("Paleta.")) {
            const std::string papel = chave.substr(7);
            if (std::ranges::find(PapeisDePaleta(), papel) == PapeisDePaleta().end())
                return falha("papel de cor desconhecido: " + papel);
            if (!ehCorHex(valor))
                return falha("cor inválida: " + valor);
            secao.paleta.emplace_back(papel, valor);
        } else {
            return falha("chave desconhecida: " + chave);
        }
    }
    return recursos;
}

ThemeResources LerArquivoRecursosTema(const std::string& caminho, std::string& erro) {
    std::ifstream arquivo(nativePath(caminho), std::ios::binary);
    if (!arquivo) {
        erro = "não foi possível ler o arquivo";
        return {};
    }
    std::ostringstream texto;
    texto << arquivo.rdbuf();
    return LerRecursosTema(texto.str(), erro);
}

}  // namespace taliv::theme

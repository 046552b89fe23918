#include "ui/theme/theme_resources.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/modulo.h"

namespace taliv::tema {

namespace {

std::string aparar(const std::string& texto) {
    const size_t inicio = texto.find_first_not_of(" \t\r");
    if (inicio == std::string::npos)
        return {};
    return texto.substr(inicio, texto.find_last_not_of(" \t\r") - inicio + 1);
}

bool iguaisSemCaixa(const std::string& a, const std::string& b) {
    return std::ranges::equal(
        a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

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

const SecaoRecursos* RecursosTema::Secao(const std::string& nome) const {
    for (const SecaoRecursos& secao : secoes) {
        if (iguaisSemCaixa(secao.nome, nome))
            return &secao;
    }
    return nullptr;
}

RecursosTema LerRecursosTema(const std::string& texto, std::string& erro) {
    RecursosTema recursos;
    erro.clear();
    std::istringstream linhas(texto);
    std::string linha;
    int numero = 0;
    auto falha = [&](const std::string& motivo) {
        erro = "linha " + std::to_string(numero) + ": " + motivo;
        return RecursosTema{};
    };
    while (std::getline(linhas, linha)) {
        ++numero;
        linha = aparar(linha);
        if (linha.empty() || linha[0] == '#' || linha[0] == ';')
            continue;
        if (linha.front() == '[') {
            if (linha.back() != ']' || linha.size() < 3)
                return falha("nome de seção inválido");
            recursos.secoes.push_back({aparar(linha.substr(1, linha.size() - 2)), {}, {}});
            continue;
        }
        const size_t igual = linha.find('=');
        if (igual == std::string::npos)
            return falha("falta '='");
        if (recursos.secoes.empty())
            return falha("valor fora de uma seção");
        SecaoRecursos& secao = recursos.secoes.back();
        const std::string chave = aparar(linha.substr(0, igual));
        const std::string valor = aparar(linha.substr(igual + 1));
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

RecursosTema LerArquivoRecursosTema(const std::string& caminho, std::string& erro) {
    std::ifstream arquivo(caminhoNativo(caminho), std::ios::binary);
    if (!arquivo) {
        erro = "não foi possível ler o arquivo";
        return {};
    }
    std::ostringstream texto;
    texto << arquivo.rdbuf();
    return LerRecursosTema(texto.str(), erro);
}

}  // namespace taliv::tema

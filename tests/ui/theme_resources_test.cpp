// Theme resource files: the format, its errors, and the files the build places in Dlls.
#include <gtest/gtest.h>

#include <string>

#include "ui/theme/theme_resources.h"
#include "ui/theme/theme_table.h"

namespace taliv::theme {
namespace {

TEST(ThemeResources, SectionsWithPaletteAndStyleSheet) {
    std::string erro;
    const ThemeResources r = LerRecursosTema(
        "# themes\n"
        "[Office2013White.ini]\n"
        "  Paleta.Window = #FFFFFF\r\n"
        "Estilo = QMenuBar { background: #FFFFFF; }\n"
        "; a comment\n"
        "Estilo = QMenu { color: #444444; }\n"
        "[Outra.ini]\n"
        "Paleta.Highlight=#cde6f7\n",
        erro);
    ASSERT_EQ(erro, "");
    ASSERT_EQ(r.secoes.size(), 2u);
    const ResourceSection* branco = r.Secao("office2013white.INI");
    ASSERT_NE(branco, nullptr);
    EXPECT_EQ(branco->paleta,
              (std::vector<std::pair<std::string, std::string>>{{"Window", "#FFFFFF"}}));
    EXPECT_EQ(branco->folhaEstilo,
              "QMenuBar { background: #FFFFFF; }\nQMenu { color: #444444; }\n");
    EXPECT_EQ(r.Secao("Outra.ini")->paleta.front().second, "#cde6f7");
    EXPECT_EQ(r.Secao("Office2010Blue.ini"), nullptr);
}

TEST(ThemeResources, MalformedLineThemesNothing) {
    const struct {
        const char* texto;
        const char* erro;
    } casos[] = {
        {"Paleta.Window = #FFFFFF\n", "linha 1: valor fora de uma seção"},
        {"[A]\nPaleta.Janela = #FFFFFF\n", "linha 2: papel de cor desconhecido: Janela"},
        {"[A]\nPaleta.Window = white\n", "linha 2: cor inválida: white"},
        {"[A]\nPaleta.Window = #FFFFF\n", "linha 2: cor inválida: #FFFFF"},
        {"[A]\n\nFonte = Arial\n", "linha 3: chave desconhecida: Fonte"},
        {"[A]\nEstilo QMenuBar {}\n", "linha 2: falta '='"},
        {"[A\n", "linha 1: nome de seção inválido"},
        {"[]\n", "linha 1: nome de seção inválido"},
    };
    for (const auto& c : casos) {
        std::string erro;
        const ThemeResources r = LerRecursosTema(c.texto, erro);
        EXPECT_EQ(erro, c.erro) << c.texto;
        EXPECT_TRUE(r.secoes.empty()) << c.texto;
    }
    std::string erro;
    LerArquivoRecursosTema("/nao/existe/Office2013.dll", erro);
    EXPECT_EQ(erro, "não foi possível ler o arquivo");
}

// Every theme of the table finds its section, with a palette and a style sheet, in the file
// the build placed in the program's Dlls folder.
TEST(ThemeResources, BuiltFilesHoldEverySectionOfTheTable) {
    for (int32_t codigo = 2890; codigo <= 2903; ++codigo) {
        const ThemeEntry& entrada = EntradaDoTema(codigo);
        if (entrada.arquivo.empty())
            continue;
        std::string erro;
        const ThemeResources r = LerArquivoRecursosTema(
            std::string(DLLS_TEMA) + "/" + std::string(entrada.arquivo.substr(5)), erro);
        ASSERT_EQ(erro, "") << entrada.arquivo;
        const ResourceSection* secao = r.Secao(std::string(entrada.secao));
        ASSERT_NE(secao, nullptr) << entrada.secao;
        EXPECT_EQ(secao->nome, entrada.secao);
        EXPECT_FALSE(secao->paleta.empty()) << entrada.secao;
        EXPECT_NE(secao->folhaEstilo.find("QMenuBar"), std::string::npos) << entrada.secao;
    }
}

}  // namespace
}  // namespace taliv::theme

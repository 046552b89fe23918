#include "ui/theme/mod_Formulario_Menu.h"

#include <QMetaObject>
#include <QWidget>
#include <iostream>
#include <memory>

#include "db/layer/Camada_BaseDados.h"
#include "platform/modulo.h"
#include "ui/theme/theme_resources.h"

namespace taliv {

namespace {

constexpr std::string_view kArquivoTemaPadrao = "Dlls\\Office2013.dll";

// The resources of a theme file; a file that cannot be read themes nothing and says why on
// standard error (the window still opens).
theme::ThemeResources LerRecursos(const std::string& arquivo) {
    std::string erro;
    theme::ThemeResources recursos = theme::LerArquivoRecursosTema(arquivo, erro);
    if (!erro.empty())
        std::cerr << "Tema: " << arquivo << ": " << erro << std::endl;
    return recursos;
}

}  // namespace

mod_Formulario_Menu::mod_Formulario_Menu(Host& host, std::function<Camada_BaseDados*()> camada)
    : host_(host), camada_(std::move(camada)) {}

void mod_Formulario_Menu::CarregarTema(int32_t& vTema, CommandBars& barras) {
    if (vTema == 0) {
        vTema = ExisteArquivo(host_, std::string(kArquivoTemaPadrao)) ? theme::kTemaPadrao
                                                                      : theme::kTemaAlternativo;
    }
    const bool ribbon = barras.TemRibbon();

    const theme::ThemeEntry& entrada = theme::EntradaDoTema(vTema);
    std::string arquivo(entrada.arquivo);
    std::string secao(entrada.secao);
    int32_t estilo = entrada.estilo;
    const int32_t opcaoRibbon = entrada.opcaoRibbon;
    if (!arquivo.empty() && !ExisteArquivo(host_, arquivo)) {
        arquivo.clear();
        secao.clear();
        vTema = theme::kTemaAlternativo;
        estilo = theme::kEstiloAlternativo;
    }

    if (ribbon)
        barras.DefinirOpcaoRibbon(opcaoRibbon);
    // Without a theme file the bars draw in their style alone.
    theme::ResourceSection carregada;
    if (!arquivo.empty()) {
        const theme::ThemeResources recursos = LerRecursos(arquivo);
        if (const theme::ResourceSection* encontrada = recursos.Secao(secao)) {
            carregada = *encontrada;
        } else if (!recursos.secoes.empty()) {
            std::cerr << "Tema: " << arquivo << ": falta a seção " << secao << std::endl;
        }
    }
    barras.CarregarRecursos(carregada);
    CorLinhaImpar = theme::CorLinhaImparDoTema(TemaAtual);
    DefinirFontePadrao();
    barras.DefinirEstiloVisual(estilo);
    if (UsarFonte)
        barras.DefinirFonte(FonteNome, FonteTamanho);
    barras.RecalcularLayout();
}

int32_t mod_Formulario_Menu::BuscarTemaFuncionario(const std::string& vFuncionario,
                                                   bool vUsarPadrao) {
    // The code goes into the SQL text: only a whole number is looked up, anything else has no
    // row (the column is numeric).
    std::string codigo = vFuncionario.empty() ? std::string("0") : vFuncionario;
    const bool numero =
        codigo.find_first_not_of("0123456789", codigo[0] == '-' ? 1 : 0) == std::string::npos &&
        codigo != "-";
    int32_t tema = 0;
    Camada_BaseDados* camada = camada_ ? camada_() : nullptr;
    if (numero && camada != nullptr) {
        if (auto rs = camada->CONSULTA_Carregar(
                "SELECT TemaTaliv FROM Tabela_Fun WHERE Codigo = " + codigo, false, true, 270)) {
            if (!rs->Eof()) {
                const Variant valor = rs->Fields("TemaTaliv").Value();
                if (!valor.isNull() && !valor.textOrEmpty().empty())
                    tema = valor.toInt32();
            }
        }
    }
    if (tema == 0 && vUsarPadrao)
        return theme::kTemaPadrao;
    return tema;
}

void mod_Formulario_Menu::DefinirFontePadrao() {
    if (FonteNome.empty())
        FonteNome = "Segoe UI";
    if (FonteTamanho == 0)
        FonteTamanho = 8;
}

theme::AdjustContext mod_Formulario_Menu::Contexto() const {
    return {TemaAtual, CorLinhaImpar, UsarFonte, FonteNome, FonteTamanho};
}

void mod_Formulario_Menu::AjustarControles(const QList<QWidget*>& controles,
                                           const theme::AdjustOptions& opcoes) {
    for (QWidget* controle : controles) {
        DefinirFontePadrao();
        theme::AjustarControle(*controle, Contexto(), opcoes);
    }
}

void mod_Formulario_Menu::AjustarFormulario(QWidget& vFormulario, bool vManterJanela,
                                            bool vIgnorarGrades, bool vOutraJanela,
                                            bool vManterTamanhoFonte) {
    const theme::AdjustOptions opcoes{vManterJanela, vIgnorarGrades, vOutraJanela,
                                      vManterTamanhoFonte};
    if (!vFormulario.isWindow()) {
        AjustarControles(theme::ControlesDaJanela(vFormulario), opcoes);
        return;
    }
    DefinirFontePadrao();
    theme::AjustarJanela(vFormulario, Contexto(), opcoes);
    AjustarControles(theme::ControlesDaJanela(vFormulario), opcoes);
    if (vFormulario.objectName().toUpper().startsWith(QStringLiteral("FRM_DLL_")))
        QMetaObject::invokeMethod(&vFormulario, "TrocarTema");
}

void mod_Formulario_Menu::AjustarFormulario(const QList<QWidget*>& vControles, bool vManterJanela,
                                            bool vIgnorarGrades, bool vOutraJanela,
                                            bool vManterTamanhoFonte) {
    AjustarControles(vControles,
                     {vManterJanela, vIgnorarGrades, vOutraJanela, vManterTamanhoFonte});
}

void mod_Formulario_Menu::AtualizarTemaFuncionario(CommandBars& barras) {
    int32_t tema = BuscarTemaFuncionario(std::to_string(FuncionarioAtual), false);
    const bool padrao = tema == 0;
    if (padrao)
        tema = theme::kTemaPadrao;
    if (tema == TemaAtual || tema <= 0)
        return;
    TemaAtual = tema;
    CarregarTema(TemaAtual, barras);
    if (TemaAtual == tema)
        return;
    host_.messageBox("Não foi possível carregar o tema " +
                         std::string(padrao ? "PADRÃO" : "CONFIGURADO") + " [" + NomeTema(tema) +
                         "], não foi encontrado o aquivo " + ArquivoTema(tema) +
                         " na pasta DLLs, foi carregado o tema [" + NomeTema(TemaAtual) +
                         "] que estava disponível.",
                     MsgIcon::Exclamation);
}

}  // namespace taliv

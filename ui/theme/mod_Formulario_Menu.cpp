/*
 * Chooses and loads the command bars' theme, reads an employee's stored theme code, and runs the
 * control pass over a window's controls. CarregarTema turns a code into a theme file and section,
 * falls back when the file is missing, then loads the section and refreshes CorLinhaImpar and the
 * font defaults. AtualizarTemaFuncionario feeds BuscarTemaFuncionario's code into it and warns
 * when the code comes back changed. The passes build their context from the public appearance
 * fields on each call, so fields changed beforehand take effect.
 */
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

// Its presence decides what theme code 0 becomes in CarregarTema.
constexpr std::string_view kDefaultThemeFile = "Dlls\\Office2013.dll";

// The resources of a theme file; a file that cannot be read themes nothing and says why on
// standard error (the window still opens).
theme::ThemeResources readResources(const std::string& file) {
    std::string error;
    theme::ThemeResources resources = theme::readThemeResourceFile(file, error);
    // An empty error means the read and parse succeeded; on failure the result has no sections, so
    // the caller loads an empty section.
    if (!error.empty())
        std::cerr << "Tema: " << file << ": " << error << std::endl;
    return resources;
}

}  // namespace

mod_Formulario_Menu::mod_Formulario_Menu(Host& host, std::function<Camada_BaseDados*()> layer)
    : host_(host), layer_(std::move(layer)) {}

void mod_Formulario_Menu::CarregarTema(int32_t& themeCode, CommandBars& bars) {
    // 0 means no theme chosen: 2899 when its file is present, else 2902, whose table entry names
    // no file.
    if (themeCode == 0) {
        themeCode = ExisteArquivo(host_, std::string(kDefaultThemeFile)) ? theme::kDefaultTheme
                                                                         : theme::kFallbackTheme;
    }
    const bool ribbon = bars.HasRibbon();

    const theme::ThemeEntry& entry = theme::themeEntry(themeCode);
    std::string file(entry.file);
    std::string section(entry.section);
    int32_t style = entry.style;
    const int32_t ribbonOption = entry.ribbonOption;
    // A missing file drops the section and the style too, but the ribbon option stays that of the
    // requested entry: 2897 without Dlls\Office2010.dll becomes 2902 with style 1 and ribbon
    // option 1.
    if (!file.empty() && !ExisteArquivo(host_, file)) {
        file.clear();
        section.clear();
        themeCode = theme::kFallbackTheme;
        style = theme::kFallbackStyle;
    }

    if (ribbon)
        bars.SetRibbonOption(ribbonOption);
    // Without a theme file the bars draw in their style alone.
    theme::ResourceSection loaded;
    if (!file.empty()) {
        const theme::ThemeResources resources = readResources(file);
        if (const theme::ResourceSection* found = resources.Section(section)) {
            loaded = *found;
        } else if (!resources.sections.empty()) {
            std::cerr << "Tema: " << file << ": falta a seção " << section << std::endl;
        }
    }
    bars.LoadResources(loaded);
    // Follows TemaAtual rather than themeCode; AtualizarTemaFuncionario passes TemaAtual itself,
    // so there both are the same value.
    CorLinhaImpar = theme::oddRowColour(TemaAtual);
    DefinirFontePadrao();
    bars.SetVisualStyle(style);
    if (UsarFonte)
        bars.SetFont(FonteNome, FonteTamanho);
    bars.RecalcLayout();
}

int32_t mod_Formulario_Menu::BuscarTemaFuncionario(const std::string& employee, bool useDefault) {
    // The code goes into the SQL text: only a whole number is looked up, anything else has no
    // row (the column is numeric).
    std::string employeeCode = employee.empty() ? std::string("0") : employee;
    // Digits only, after an optional leading '-': "12" and "-3" are looked up, "-" and "1 " are
    // not; an empty code became "0" above.
    const bool isNumber = employeeCode.find_first_not_of(
                              "0123456789", employeeCode[0] == '-' ? 1 : 0) == std::string::npos &&
                          employeeCode != "-";
    int32_t themeCode = 0;
    Camada_BaseDados* layer = layer_ ? layer_() : nullptr;
    if (isNumber && layer != nullptr) {
        if (auto rs = layer->CONSULTA_Carregar(
                "SELECT TemaTaliv FROM Tabela_Fun WHERE Codigo = " + employeeCode, false, true,
                270)) {
            if (!rs->Eof()) {
                const Variant value = rs->Fields("TemaTaliv").Value();
                // A null or empty field leaves 0, which useDefault may turn into 2899.
                if (!value.isNull() && !value.textOrEmpty().empty())
                    themeCode = value.toInt32();
            }
        }
    }
    if (themeCode == 0 && useDefault)
        return theme::kDefaultTheme;
    return themeCode;
}

void mod_Formulario_Menu::DefinirFontePadrao() {
    if (FonteNome.empty())
        FonteNome = "Segoe UI";
    if (FonteTamanho == 0)
        FonteTamanho = 8;
}

theme::AdjustContext mod_Formulario_Menu::Context() const {
    return {TemaAtual, CorLinhaImpar, UsarFonte, FonteNome, FonteTamanho};
}

void mod_Formulario_Menu::AdjustControls(const QList<QWidget*>& controls,
                                         const theme::AdjustOptions& options) {
    for (QWidget* control : controls) {
        // Refilled before every control so each Context carries a font name and a non-zero size.
        DefinirFontePadrao();
        theme::adjustControl(*control, Context(), options);
    }
}

void mod_Formulario_Menu::AjustarFormulario(QWidget& form, bool keepWindow, bool skipGrids,
                                            bool otherWindow, bool keepFontSize) {
    const theme::AdjustOptions options{keepWindow, skipGrids, otherWindow, keepFontSize};
    // A widget that is not a window gets no background step, only the pass over its controls.
    if (!form.isWindow()) {
        AdjustControls(theme::windowControls(form), options);
        return;
    }
    DefinirFontePadrao();
    theme::adjustWindow(form, Context(), options);
    AdjustControls(theme::windowControls(form), options);
    // Windows whose name starts with FRM_DLL_, in any letter case, are asked to run their own
    // TrocarTema; invokeMethod calls nothing and returns false when no such invokable member
    // exists.
    if (form.objectName().toUpper().startsWith(QStringLiteral("FRM_DLL_")))
        QMetaObject::invokeMethod(&form, "TrocarTema");
}

void mod_Formulario_Menu::AjustarFormulario(const QList<QWidget*>& controls, bool keepWindow,
                                            bool skipGrids, bool otherWindow, bool keepFontSize) {
    AdjustControls(controls, {keepWindow, skipGrids, otherWindow, keepFontSize});
}

void mod_Formulario_Menu::AtualizarTemaFuncionario(CommandBars& bars) {
    int32_t themeCode = BuscarTemaFuncionario(std::to_string(FuncionarioAtual), false);
    const bool isDefault = themeCode == 0;
    if (isDefault)
        themeCode = theme::kDefaultTheme;
    // Nothing to do when the theme is already applied; negative codes are ignored.
    if (themeCode == TemaAtual || themeCode <= 0)
        return;
    TemaAtual = themeCode;
    CarregarTema(TemaAtual, bars);
    // CarregarTema rewrites TemaAtual when it falls back; an unchanged code means it loaded as
    // asked, otherwise the warning names both the requested and the loaded theme.
    if (TemaAtual == themeCode)
        return;
    host_.messageBox("Não foi possível carregar o tema " +
                         std::string(isDefault ? "PADRÃO" : "CONFIGURADO") + " [" +
                         NomeTema(themeCode) + "], não foi encontrado o aquivo " +
                         ArquivoTema(themeCode) + " na pasta DLLs, foi carregado o tema [" +
                         NomeTema(TemaAtual) + "] que estava disponível.",
                     MsgIcon::Exclamation);
}

}  // namespace taliv

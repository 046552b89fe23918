// mod_Formulario_Menu: the suite's window appearance - the theme of a window's command bars,
// the theme stored for the current employee, and the pass over a window's controls that sets
// background colours, styles and fonts to match the theme. It holds the program-wide appearance
// values; the console window holds the program's instance for the whole run.
// Window thread only.
#pragma once

#include <QList>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/host.h"
#include "ui/theme/command_bars.h"
#include "ui/theme/control_pass.h"
#include "ui/theme/theme_table.h"

class QWidget;

namespace taliv {

class Camada_BaseDados;

class mod_Formulario_Menu {
  public:
    // `host` tests for files and shows the fallback warning; `layer` gives the program-wide
    // database layer the employee's theme is read from, or nullptr while there is none (no
    // theme is stored then).
    mod_Formulario_Menu(Host& host, std::function<Camada_BaseDados*()> layer);

    // ---- program-wide appearance values ----
    int32_t TemaAtual = 0;         // theme code of the program; 0 = none applied yet
    int32_t FuncionarioAtual = 0;  // employee code of the current user
    bool UsarFonte = false;        // the passes also set font names and sizes
    std::string FonteNome;         // filled by DefinirFontePadrao
    int16_t FonteTamanho = 0;      // filled by DefinirFontePadrao
    uint32_t CorLinhaImpar = 0;    // odd-row background of grids, set by CarregarTema

    // Applies theme `themeCode` to the command bars. 0 becomes the default theme (2899) when its
    // file exists, else 2902; a code whose theme file is missing becomes 2902.
    void CarregarTema(int32_t& themeCode, CommandBars& bars);
    // The theme stored for the employee in Tabela_Fun, or 0; 2899 instead of 0 when
    // `useDefault`. Query errors reach the caller.
    int32_t BuscarTemaFuncionario(const std::string& employee, bool useDefault);
    // "Segoe UI" and 8 for a font name and size not yet set.
    void DefinirFontePadrao();
    // The control pass over a window (its background too) or over a list of controls.
    void AjustarFormulario(QWidget& form, bool keepWindow = false, bool skipGrids = false,
                           bool otherWindow = false, bool keepFontSize = false);
    void AjustarFormulario(const QList<QWidget*>& controls, bool keepWindow = false,
                           bool skipGrids = false, bool otherWindow = false,
                           bool keepFontSize = false);
    // Re-reads the current user's theme, applies it, and warns when it had to fall back.
    void AtualizarTemaFuncionario(CommandBars& bars);

  private:
    theme::AdjustContext Context() const;
    void AdjustControls(const QList<QWidget*>& controls, const theme::AdjustOptions& options);

    Host& host_;
    std::function<Camada_BaseDados*()> layer_;
};

}  // namespace taliv

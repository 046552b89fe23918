/*
 * Themes the console window in order. First the current theme is loaded into its bars and the menu
 * bar is hidden. Then the employee's stored theme is swapped in when it differs, and finally the
 * window adjustment runs.
 */
#include "ui/theme/console_theme.h"

#include <QMenuBar>
#include <iostream>
#include <string>

#include "platform/runtime_error.h"

namespace taliv {

void themeMainWindow(mod_Formulario_Menu& menu, QWidget& window) {
    CommandBars bars(window);
    menu.CarregarTema(menu.TemaAtual, bars);
    if (QMenuBar* menuBar = bars.MenuBar())
        menuBar->hide();
    AplicarTema(menu, bars);
}

void AplicarTema(mod_Formulario_Menu& menu, CommandBars& bars) {
    try {
        const int32_t themeCode =
            menu.BuscarTemaFuncionario(std::to_string(menu.FuncionarioAtual), false);
        // A code of 0 or less means none is stored. An equal code is not loaded a second time.
        if (themeCode > 0 && themeCode != menu.TemaAtual) {
            menu.TemaAtual = themeCode;
            int32_t code = menu.TemaAtual;
            menu.CarregarTema(code, bars);
        }
    } catch (const RuntimeError& error) {
        std::cerr << "Tema do funcionário não lido: " << error.number() << " - "
                  << error.description() << std::endl;
    }
    menu.AjustarFormulario(bars.Window(), false, false, false, false);
}

}  // namespace taliv

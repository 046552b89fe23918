#include "ui/theme/console_theme.h"

#include <QMenuBar>
#include <iostream>
#include <string>

#include "platform/runtime_error.h"

namespace taliv {

void TemaJanelaPrincipal(mod_Formulario_Menu& menu, QWidget& janela) {
    CommandBars barras(janela);
    menu.CarregarTema(menu.TemaAtual, barras);
    if (QMenuBar* barraMenu = barras.BarraMenu())
        barraMenu->hide();
    AplicarTema(menu, barras);
}

void AplicarTema(mod_Formulario_Menu& menu, CommandBars& barras) {
    try {
        const int32_t tema =
            menu.BuscarTemaFuncionario(std::to_string(menu.FuncionarioAtual), false);
        if (tema > 0 && tema != menu.TemaAtual) {
            menu.TemaAtual = tema;
            int32_t copia = menu.TemaAtual;
            menu.CarregarTema(copia, barras);
        }
    } catch (const RuntimeError& erro) {
        std::cerr << "Tema do funcionário não lido: " << erro.number() << " - "
                  << erro.description() << std::endl;
    }
    menu.AjustarFormulario(barras.Janela(), false, false, false, false);
}

}  // namespace taliv

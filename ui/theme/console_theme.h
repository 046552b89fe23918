// The theme of the console window Principal at load: the program's theme on the command bars,
// the menu bar hidden, then AplicarTema - the current user's stored theme and the control pass.
#pragma once

#include <QWidget>
#include <functional>

#include "ui/theme/mod_Formulario_Menu.h"

namespace taliv {

// The whole theme step of the console's start-up, on `window` and its command bars.
void themeMainWindow(mod_Formulario_Menu& menu, QWidget& window);

// The console's AplicarTema: the current user's theme when one is stored and differs, then the
// control pass over the window with its four options false. A theme that cannot be read (a
// database error, a value that is no number) leaves the current theme and is said on standard
// error: the window still opens.
void AplicarTema(mod_Formulario_Menu& menu, CommandBars& bars);

}  // namespace taliv

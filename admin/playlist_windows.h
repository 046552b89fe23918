// The two playlist editors, frm_Configuracao_Midia (slide show) and frm_Configuracao_Sensor
// (presence sensor): four line boxes and a send button. Both windows work alike and differ only
// in the settings below. Top-level, not modal; window thread only.
#pragma once

#include <QWidget>
#include <array>
#include <string>

#include "admin/console_access.h"

class QLineEdit;
class QPushButton;

namespace taliv {

struct PlaylistWindowModel {
    const char* nomeJanela;  // object name of the window
    const char* titulo;
    const char* prefixoCaixas;  // "midia" -> midia1..midia4
    const char* nomeBotao;
    int alturaTwips;
    std::array<const char*, 4> textosIniciais;
    const char* arquivo;  // playlist file in the program file's folder
    decltype(&::tc_sendmediaconf) LinkOperations::*chamadaEnvio;
    const char* mensagemSucesso;
    const char* mensagemFalha;
};

extern const PlaylistWindowModel kJanelaPlaylistMidia;
extern const PlaylistWindowModel kJanelaPlaylistSensor;

class PlaylistWindow : public QWidget {
  public:
    PlaylistWindow(const PlaylistWindowModel& modelo, ConsoleAccess& console);

    // Shows the window, or brings it to the front when it is already open.
    void Abrir();

  private:
    void button_enviar_Click();

    const PlaylistWindowModel& modelo_;
    ConsoleAccess& console_;
    std::array<QLineEdit*, 4> caixas_{};
};

}  // namespace taliv

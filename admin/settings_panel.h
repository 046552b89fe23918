// The contents of the console's tab "Configuração": the frame "CONFIGURAÇÕES" that reads and
// sends a terminal's settings, and the media commands, created hidden, with the openers of the
// two playlist editors. The console places the panel in the tab and calls the reply handlers
// from its event poll. Window thread only.
#pragma once

#include <QWidget>
#include <memory>
#include <vector>

#include "admin/console_access.h"

class QCheckBox;
class QLineEdit;
class QSlider;

namespace taliv {

class PlaylistWindow;

class SettingsPanel : public QWidget {
  public:
    explicit SettingsPanel(ConsoleAccess& console, QWidget* parent = nullptr);
    ~SettingsPanel() override;

    // Reply handlers, each reading the terminal selected when the reply is handled.
    void ConfigVolume();     // reply 179
    void ConfigContraste();  // reply 183
    void ConfigAudio();      // reply 175
    void ConfigSensor();     // reply 171
    void ListaMidias();      // reply 98

    // True once the operator has asked a terminal to show a media; never cleared. Reply 167
    // shows its notice only while it is true.
    bool ExibicaoPedida() const { return showRequested_; }

    // Shows or hides the media commands (the operator's key for them).
    void ToggleMediaCommands();

  private:
    QWidget* CreateSettingsFrame();
    QWidget* CreateMediaCommands();

    void button_receber_confiuracao_Click();
    void button_enviar_configuracao_Click();
    void button_listar_midias_Click();
    void button_enviar_mem_interna_Click();
    void button_exibir_midia_Click();
    void button_deletar_midia_Click();
    void button_limpar_mem_interna_Click();
    void Abrir_Tela_Midia_Click();
    void Abrir_Tela_Sensor_Click();

    // Shows "SELECIONE UM TERMINAL!" and answers false when no terminal is selected.
    bool TerminalChosen();

    ConsoleAccess& console_;
    QCheckBox* checked_sensor_habilitado_ = nullptr;
    QCheckBox* checked_sensor_ativado_ = nullptr;
    QCheckBox* checked_audio_habilitado_ = nullptr;
    QSlider* slider_volume_ = nullptr;
    QSlider* slider_brilho_ = nullptr;
    QLineEdit* text_midia_mem_interna_ = nullptr;
    QLineEdit* text_midia_local_ = nullptr;
    QLineEdit* text_deletar_midia_ = nullptr;
    std::vector<QWidget*> mediaCommands_;  // created hidden
    bool showRequested_ = false;
    std::unique_ptr<PlaylistWindow> frm_Configuracao_Midia_;
    std::unique_ptr<PlaylistWindow> frm_Configuracao_Sensor_;
};

}  // namespace taliv

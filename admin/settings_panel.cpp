#include "admin/settings_panel.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include "admin/playlist_windows.h"
#include "admin/roster_timer_pause.h"

namespace taliv {
namespace {

constexpr int32_t kPedidoEnviado = SC504_REQUEST_SENT;
constexpr int32_t kAjusteAceito = SC504_SETTING_ACCEPTED;
constexpr int32_t kBitSensorAtivado = 0x001;
constexpr int32_t kBitSensorHabilitado = 0x100;

QSlider* CriarSlider(const char* nome, QWidget* pai) {
    auto* slider = new QSlider(Qt::Horizontal, pai);
    slider->setObjectName(nome);
    slider->setRange(0, 100);
    slider->setPageStep(5);
    slider->setSingleStep(1);
    slider->setMinimumWidth(120);
    return slider;
}

QCheckBox* CriarCheckBox(const char* nome, const char* legenda, QWidget* pai) {
    auto* box = new QCheckBox(QString::fromUtf8(legenda), pai);
    box->setObjectName(nome);
    return box;
}

int32_t ValorMarcado(const QCheckBox* box) {
    return box->checkState() != Qt::Unchecked ? 1 : 0;
}

}  // namespace

SettingsPanel::SettingsPanel(ConsoleAccess& console, QWidget* parent)
    : QWidget(parent), console_(console) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(CriarQuadroConfiguracoes());
    layout->addWidget(CriarComandosMidia());
    layout->addStretch();
    for (QWidget* comando : comandosMidia_)
        comando->hide();
}

SettingsPanel::~SettingsPanel() = default;

QWidget* SettingsPanel::CriarQuadroConfiguracoes() {
    auto* quadro = new QGroupBox(QString::fromUtf8("CONFIGURAÇÕES"), this);
    quadro->setObjectName("frame_configuracoes");
    auto* grade = new QGridLayout(quadro);

    checked_sensor_habilitado_ =
        CriarCheckBox("checked_sensor_habilitado", "SENSOR HABILITADO", quadro);
    checked_sensor_ativado_ = CriarCheckBox("checked_sensor_ativado", "SENSOR ATIVADO", quadro);
    checked_audio_habilitado_ =
        CriarCheckBox("checked_audio_habilitado", "ÁUDIO HABILITADO", quadro);
    grade->addWidget(checked_sensor_habilitado_, 0, 0);
    grade->addWidget(checked_sensor_ativado_, 1, 0);
    grade->addWidget(checked_audio_habilitado_, 2, 0);

    auto* labelVolume = new QLabel("VOLUME", quadro);
    labelVolume->setObjectName("label_volume");
    slider_volume_ = CriarSlider("slider_volume", quadro);
    grade->addWidget(labelVolume, 0, 1);
    grade->addWidget(slider_volume_, 0, 2);

    auto* labelBrilho = new QLabel("BRILHO DO DISPLAY", quadro);
    labelBrilho->setObjectName("label_brilho");
    slider_brilho_ = CriarSlider("slider_brilho", quadro);
    grade->addWidget(labelBrilho, 1, 1);
    grade->addWidget(slider_brilho_, 1, 2);

    auto* receber = new QPushButton(QString::fromUtf8("RECEBER CONFIGURAÇÃO"), quadro);
    receber->setObjectName("button_receber_confiuracao");
    auto* enviar = new QPushButton(QString::fromUtf8("ENVIAR CONFIGURAÇÃO"), quadro);
    enviar->setObjectName("button_enviar_configuracao");
    grade->addWidget(receber, 3, 0);
    grade->addWidget(enviar, 3, 1, 1, 2);
    connect(receber, &QPushButton::clicked, this, [this] { button_receber_confiuracao_Click(); });
    connect(enviar, &QPushButton::clicked, this, [this] { button_enviar_configuracao_Click(); });
    return quadro;
}

bool SettingsPanel::TerminalEscolhido() {
    if (console_.TerminalSelecionado() != 0)
        return true;
    console_.host().messageBox("SELECIONE UM TERMINAL!", MsgIcon::Exclamation);
    return false;
}

void SettingsPanel::button_receber_confiuracao_Click() {
    if (!TerminalEscolhido())
        return;
    RosterTimerPause pausa(console_);
    const int32_t id = console_.TerminalSelecionado();
    const LinkOperations& link = console_.Link();
    // All four requests go out even when one is refused; the answers arrive as replies.
    int enviados = 0;
    enviados += link.tc_pedeaudiostatus(id) == kPedidoEnviado;
    enviados += link.tc_pedevolume(id) == kPedidoEnviado;
    enviados += link.tc_pedebrightness(id) == kPedidoEnviado;
    enviados += link.tc_pedesensorstatus(id) == kPedidoEnviado;
    console_.host().messageBox(
        enviados == 4 ? "CONFIGURAÇÃO RECEBIDA COM SUCESSO!" : "CONFIGURAÇÃO NÃO RECEBIDA!",
        MsgIcon::Exclamation);
}

void SettingsPanel::button_enviar_configuracao_Click() {
    if (!TerminalEscolhido())
        return;
    RosterTimerPause pausa(console_);
    const int32_t id = console_.TerminalSelecionado();
    const LinkOperations& link = console_.Link();
    // "SENSOR ATIVADO" is the terminal's own state: shown, never sent.
    int aceitos = 0;
    aceitos += link.tc_setaudio(id, ValorMarcado(checked_audio_habilitado_)) == kAjusteAceito;
    aceitos += link.tc_setvolume(id, slider_volume_->value()) == kAjusteAceito;
    aceitos += link.tc_setsensor(id, ValorMarcado(checked_sensor_habilitado_)) == kAjusteAceito;
    aceitos += link.tc_setbrightness(id, slider_brilho_->value()) == kAjusteAceito;
    console_.host().messageBox(
        aceitos == 4 ? "CONFIGURAÇÃO ENVIADA COM SUCESSO!" : "CONFIGURAÇÃO NÃO ENVIADA!",
        MsgIcon::Exclamation);
}

void SettingsPanel::ConfigVolume() {
    slider_volume_->setValue(console_.Link().tc_getvolume(console_.TerminalSelecionado()));
}

void SettingsPanel::ConfigContraste() {
    slider_brilho_->setValue(console_.Link().tc_getbrightness(console_.TerminalSelecionado()));
}

void SettingsPanel::ConfigAudio() {
    const int16_t status = console_.Link().tc_getaudiostatus(console_.TerminalSelecionado());
    checked_audio_habilitado_->setChecked(status == 1);
}

void SettingsPanel::ConfigSensor() {
    const int32_t status = console_.Link().tc_getsensorstatus(console_.TerminalSelecionado());
    checked_sensor_ativado_->setChecked((status & kBitSensorAtivado) != 0);
    checked_sensor_habilitado_->setChecked((status & kBitSensorHabilitado) != 0);
}

void SettingsPanel::AlternarComandosMidia() {
    const bool mostrar = comandosMidia_.front()->isHidden();
    for (QWidget* comando : comandosMidia_)
        comando->setVisible(mostrar);
    // Placed freely in the console's tab, the panel follows the size of its contents itself.
    if (parentWidget() == nullptr || parentWidget()->layout() == nullptr)
        adjustSize();
}

}  // namespace taliv

/*
 * Builds the settings frame of the configuration tab and wires its two buttons. One button asks
 * the selected terminal for its audio, volume, brightness and sensor state; the other sends the
 * checkbox and slider values. Here requests only go out; the values come back later through the
 * Config* reply handlers, which the console calls and which write them into the same widgets. Each
 * button handler first checks that a terminal is selected and then pauses the roster timer until
 * it returns.
 */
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

constexpr int32_t kRequestSent = SC504_REQUEST_SENT;
constexpr int32_t kSettingAccepted = SC504_SETTING_ACCEPTED;
// Sensor status is a bit field: 0x101 checks both sensor boxes, 0x100 only SENSOR HABILITADO, and
// 0x001 only SENSOR ATIVADO.
constexpr int32_t kSensorActiveBit = 0x001;
constexpr int32_t kSensorEnabledBit = 0x100;

QSlider* createSlider(const char* name, QWidget* parent) {
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(name);
    // Volume and brightness share the range 0..100, and the slider value is sent as it stands.
    slider->setRange(0, 100);
    slider->setPageStep(5);
    slider->setSingleStep(1);
    slider->setMinimumWidth(120);
    return slider;
}

QCheckBox* createCheckBox(const char* name, const char* caption, QWidget* parent) {
    auto* box = new QCheckBox(QString::fromUtf8(caption), parent);
    box->setObjectName(name);
    return box;
}

// Any state except unchecked, a partial check included, is sent as 1.
int32_t checkedValue(const QCheckBox* box) {
    return box->checkState() != Qt::Unchecked ? 1 : 0;
}

}  // namespace

// The media commands are hidden only after CreateMediaCommands has filled mediaCommands_, so they
// start hidden and ToggleMediaCommands has a first widget to test.
SettingsPanel::SettingsPanel(ConsoleAccess& console, QWidget* parent)
    : QWidget(parent), console_(console) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(CreateSettingsFrame());
    layout->addWidget(CreateMediaCommands());
    layout->addStretch();
    for (QWidget* command : mediaCommands_)
        command->hide();
}

// Defined here rather than in the header because the unique_ptr members need PlaylistWindow as a
// complete type where they are destroyed, and this file includes its header.
SettingsPanel::~SettingsPanel() = default;

QWidget* SettingsPanel::CreateSettingsFrame() {
    auto* frame = new QGroupBox(QString::fromUtf8("CONFIGURAÇÕES"), this);
    frame->setObjectName("frame_configuracoes");
    auto* grid = new QGridLayout(frame);

    checked_sensor_habilitado_ =
        createCheckBox("checked_sensor_habilitado", "SENSOR HABILITADO", frame);
    checked_sensor_ativado_ = createCheckBox("checked_sensor_ativado", "SENSOR ATIVADO", frame);
    checked_audio_habilitado_ =
        createCheckBox("checked_audio_habilitado", "ÁUDIO HABILITADO", frame);
    grid->addWidget(checked_sensor_habilitado_, 0, 0);
    grid->addWidget(checked_sensor_ativado_, 1, 0);
    grid->addWidget(checked_audio_habilitado_, 2, 0);

    auto* labelVolume = new QLabel("VOLUME", frame);
    labelVolume->setObjectName("label_volume");
    slider_volume_ = createSlider("slider_volume", frame);
    grid->addWidget(labelVolume, 0, 1);
    grid->addWidget(slider_volume_, 0, 2);

    auto* labelBrightness = new QLabel("BRILHO DO DISPLAY", frame);
    labelBrightness->setObjectName("label_brilho");
    slider_brilho_ = createSlider("slider_brilho", frame);
    grid->addWidget(labelBrightness, 1, 1);
    grid->addWidget(slider_brilho_, 1, 2);

    auto* receive = new QPushButton(QString::fromUtf8("RECEBER CONFIGURAÇÃO"), frame);
    receive->setObjectName("button_receber_confiuracao");
    auto* send = new QPushButton(QString::fromUtf8("ENVIAR CONFIGURAÇÃO"), frame);
    send->setObjectName("button_enviar_configuracao");
    grid->addWidget(receive, 3, 0);
    grid->addWidget(send, 3, 1, 1, 2);
    connect(receive, &QPushButton::clicked, this, [this] { button_receber_confiuracao_Click(); });
    connect(send, &QPushButton::clicked, this, [this] { button_enviar_configuracao_Click(); });
    return frame;
}

bool SettingsPanel::TerminalChosen() {
    if (console_.TerminalSelecionado() != 0)
        return true;
    console_.host().messageBox("SELECIONE UM TERMINAL!", MsgIcon::Exclamation);
    return false;
}

void SettingsPanel::button_receber_confiuracao_Click() {
    if (!TerminalChosen())
        return;
    RosterTimerPause pause(console_);
    // The 16-bit value of TerminalSelecionado widens to the 32-bit id that the requests take.
    const int32_t id = console_.TerminalSelecionado();
    const LinkOperations& link = console_.Link();
    // All four requests go out even when one is refused; the answers arrive as replies.
    int sent = 0;
    // Each comparison adds 1 or 0, so sent counts the requests that went out; three out of four
    // still reports failure.
    sent += link.tc_pedeaudiostatus(id) == kRequestSent;
    sent += link.tc_pedevolume(id) == kRequestSent;
    sent += link.tc_pedebrightness(id) == kRequestSent;
    sent += link.tc_pedesensorstatus(id) == kRequestSent;
    console_.host().messageBox(
        sent == 4 ? "CONFIGURAÇÃO RECEBIDA COM SUCESSO!" : "CONFIGURAÇÃO NÃO RECEBIDA!",
        MsgIcon::Exclamation);
}

void SettingsPanel::button_enviar_configuracao_Click() {
    if (!TerminalChosen())
        return;
    RosterTimerPause pause(console_);
    const int32_t id = console_.TerminalSelecionado();
    const LinkOperations& link = console_.Link();
    // "SENSOR ATIVADO" is the terminal's own state: shown, never sent.
    int accepted = 0;
    // Each setting is counted on its own, so one refusal reports failure even though the other
    // three may already have been applied.
    accepted += link.tc_setaudio(id, checkedValue(checked_audio_habilitado_)) == kSettingAccepted;
    accepted += link.tc_setvolume(id, slider_volume_->value()) == kSettingAccepted;
    accepted += link.tc_setsensor(id, checkedValue(checked_sensor_habilitado_)) == kSettingAccepted;
    accepted += link.tc_setbrightness(id, slider_brilho_->value()) == kSettingAccepted;
    console_.host().messageBox(
        accepted == 4 ? "CONFIGURAÇÃO ENVIADA COM SUCESSO!" : "CONFIGURAÇÃO NÃO ENVIADA!",
        MsgIcon::Exclamation);
}

void SettingsPanel::ConfigVolume() {
    // QSlider clamps a value outside 0..100 to the nearer end of its range.
    slider_volume_->setValue(console_.Link().tc_getvolume(console_.TerminalSelecionado()));
}

void SettingsPanel::ConfigContraste() {
    slider_brilho_->setValue(console_.Link().tc_getbrightness(console_.TerminalSelecionado()));
}

void SettingsPanel::ConfigAudio() {
    const int16_t status = console_.Link().tc_getaudiostatus(console_.TerminalSelecionado());
    // Only a status of exactly 1 checks the box; any other value clears it.
    checked_audio_habilitado_->setChecked(status == 1);
}

void SettingsPanel::ConfigSensor() {
    const int32_t status = console_.Link().tc_getsensorstatus(console_.TerminalSelecionado());
    checked_sensor_ativado_->setChecked((status & kSensorActiveBit) != 0);
    checked_sensor_habilitado_->setChecked((status & kSensorEnabledBit) != 0);
}

void SettingsPanel::ToggleMediaCommands() {
    // The first command's state stands for all of them, because they are always shown or hidden
    // together. front() relies on the constructor having filled the list.
    const bool visible = mediaCommands_.front()->isHidden();
    for (QWidget* command : mediaCommands_)
        command->setVisible(visible);
    // Placed freely in the console's tab, the panel follows the size of its contents itself.
    if (parentWidget() == nullptr || parentWidget()->layout() == nullptr)
        adjustSize();
}

}  // namespace taliv

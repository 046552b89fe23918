// The media commands of the tab "Configuração" and the media list reply.
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <vector>

#include "admin/media_list.h"
#include "admin/playlist_windows.h"
#include "admin/roster_timer_pause.h"
#include "admin/settings_panel.h"
#include "platform/cp1252.h"

namespace taliv {
namespace {

// The value tc_pedeallmedias returns when the request went out.
constexpr int32_t kListRequested = 1;
// The most entries asked of tc_getallmedias, the same number that mediaListLines shows.
constexpr int32_t kMaxMediaRequested = 200;
// The delay after a list request before the handler returns with the roster still stopped.
constexpr int kListWaitMs = 100;

}  // namespace

QWidget* SettingsPanel::CreateMediaCommands() {
    auto* area = new QWidget(this);
    area->setObjectName("area_comandos_midia");
    auto* grid = new QGridLayout(area);
    grid->setContentsMargins(0, 0, 0, 0);

    // Each button is connected to its handler through a member-function pointer and added to
    // mediaCommands_, so ToggleMediaCommands shows and hides it with the rest.
    auto button = [&](const char* name, const char* caption, void (SettingsPanel::*click)()) {
        auto* b = new QPushButton(QString::fromUtf8(caption), area);
        b->setObjectName(name);
        // click is copied into the connected lambda because the helper's parameter is gone once
        // the helper returns.
        connect(b, &QPushButton::clicked, this, [this, click] { (this->*click)(); });
        mediaCommands_.push_back(b);
        return b;
    };
    auto textBox = [&](const char* name) {
        auto* t = new QLineEdit(area);
        t->setObjectName(name);
        mediaCommands_.push_back(t);
        return t;
    };

    grid->addWidget(button("button_listar_midias", "LISTAR MÍDIAS DO TERMINAL",
                           &SettingsPanel::button_listar_midias_Click),
                    0, 0);
    grid->addWidget(button("button_limpar_mem_interna", "LIMPAR MEMÓRIA INTERNA",
                           &SettingsPanel::button_limpar_mem_interna_Click),
                    0, 1);
    text_midia_mem_interna_ = textBox("text_midia_mem_interna");
    grid->addWidget(text_midia_mem_interna_, 1, 0);
    grid->addWidget(button("button_enviar_mem_interna", "ENVIAR MÍDIA MEM. INTERNA",
                           &SettingsPanel::button_enviar_mem_interna_Click),
                    1, 1);
    text_midia_local_ = textBox("text_midia_local");
    grid->addWidget(text_midia_local_, 2, 0);
    grid->addWidget(button("button_exibir_midia", "EXIBIR MÍDIA LOCAL",
                           &SettingsPanel::button_exibir_midia_Click),
                    2, 1);
    text_deletar_midia_ = textBox("text_deletar_midia");
    grid->addWidget(text_deletar_midia_, 3, 0);
    grid->addWidget(
        button("button_deletar_midia", "DELETAR", &SettingsPanel::button_deletar_midia_Click), 3,
        1);
    grid->addWidget(
        button("Abrir_Tela_Midia", "PLAYLIST SLIDE SHOW", &SettingsPanel::Abrir_Tela_Midia_Click),
        4, 0);
    grid->addWidget(button("Abrir_Tela_Sensor", "PLAYLIST INTERRUPÇÃO",
                           &SettingsPanel::Abrir_Tela_Sensor_Click),
                    4, 1);
    return area;
}

// Unlike the other commands, this one can leave the roster stopped. On success the pause is told
// to keep it stopped and ListaMidias restarts it later; on a refused request the pause's
// destructor restarts it after the error message.
void SettingsPanel::button_listar_midias_Click() {
    if (!TerminalChosen())
        return;
    RosterTimerPause pause(console_);
    if (console_.Link().tc_pedeallmedias(console_.TerminalSelecionado()) == kListRequested) {
        // The roster stays stopped until the list arrives (reply 98 starts it again).
        console_.host().sleepMs(kListWaitMs);
        pause.KeepStopped();
        return;
    }
    console_.host().messageBox("ERRO NA LISTAGEM!", MsgIcon::Exclamation);
}

void SettingsPanel::button_enviar_mem_interna_Click() {
    if (!TerminalChosen())
        return;
    RosterTimerPause pause(console_);
    // The file comes from the program file's folder, not from the start-up folder.
    const std::string name = text_midia_mem_interna_->text().toStdString();
    // The same typed name is joined both to the local folder and to the terminal's INT_MEM folder,
    // so the file keeps its name on both sides.
    const std::string local = cp1252FromUtf8(console_.ProgramFolder() + "\\" + name);
    const std::string terminalPath = cp1252FromUtf8("INT_MEM\\" + name);
    console_.Link().tc_sendfileStatus(console_.TerminalSelecionado(), local.c_str(),
                                      terminalPath.c_str(), 0);
}

void SettingsPanel::button_exibir_midia_Click() {
    if (!TerminalChosen())
        return;
    // Set before the request and never reset, so a later reply 167 shows its notice even when this
    // request fails.
    showRequested_ = true;
    RosterTimerPause pause(console_);
    const std::string path = cp1252FromUtf8(text_midia_local_->text().toStdString());
    console_.Link().tc_ShowLocalMedia(console_.TerminalSelecionado(), path.c_str());
}

void SettingsPanel::button_deletar_midia_Click() {
    if (!TerminalChosen())
        return;
    RosterTimerPause pause(console_);
    const std::string path = cp1252FromUtf8(text_deletar_midia_->text().toStdString());
    console_.Link().tc_DeleteLocalMedia(console_.TerminalSelecionado(), path.c_str());
}

void SettingsPanel::button_limpar_mem_interna_Click() {
    if (!TerminalChosen())
        return;
    RosterTimerPause pause(console_);
    console_.Link().tc_CleanInternalMem(console_.TerminalSelecionado());
}

void SettingsPanel::ListaMidias() {
    // Zero-filled, so bytes the library does not write neither open an entry nor survive
    // mediaListLines' cut at the first zero byte.
    std::vector<uint8_t> DadosMidias(kMediaListSize, 0);
    console_.Link().tc_getallmedias(console_.TerminalSelecionado(), DadosMidias.data(),
                                    kMaxMediaRequested);
    // Only the first kMediaListScanned bytes are scanned; that count must not exceed
    // kMediaListSize, or the span would reach past the buffer.
    const auto entries = scanMediaList(std::span(DadosMidias.data(), kMediaListScanned));
    console_.AddLogLine("LISTA DE MÍDIAS");
    for (const std::string& line : mediaListLines(entries)) {
        console_.AddLogLine(utf8FromCp1252(line));
    }
    // Restarts the roster that button_listar_midias_Click left stopped; this runs on every reply
    // 98, requested or not.
    console_.StartTimer1();
}

void SettingsPanel::Abrir_Tela_Midia_Click() {
    // Each editor is created on first use and then kept, so its boxes keep what the operator typed
    // between openings; the unique_ptr destroys it with the panel.
    if (!frm_Configuracao_Midia_) {
        frm_Configuracao_Midia_ = std::make_unique<PlaylistWindow>(kMediaPlaylistWindow, console_);
    }
    frm_Configuracao_Midia_->Open();
}

void SettingsPanel::Abrir_Tela_Sensor_Click() {
    if (!frm_Configuracao_Sensor_) {
        frm_Configuracao_Sensor_ =
            std::make_unique<PlaylistWindow>(kSensorPlaylistWindow, console_);
    }
    frm_Configuracao_Sensor_->Open();
}

}  // namespace taliv

// The media commands of the tab "Configuração" and the media list reply.
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <vector>

#include "admin/playlist_windows.h"
#include "admin/media_list.h"
#include "admin/settings_panel.h"
#include "admin/roster_timer_pause.h"
#include "platform/cp1252.h"

namespace taliv {
namespace {

constexpr int32_t kListagemPedida = 1;
constexpr int32_t kMaximoMidiasPedidas = 200;
constexpr int kEsperaListagemMs = 100;

}  // namespace

QWidget* SettingsPanel::CriarComandosMidia() {
    auto* area = new QWidget(this);
    area->setObjectName("area_comandos_midia");
    auto* grade = new QGridLayout(area);
    grade->setContentsMargins(0, 0, 0, 0);

    auto botao = [&](const char* nome, const char* legenda, void (SettingsPanel::*clique)()) {
        auto* b = new QPushButton(QString::fromUtf8(legenda), area);
        b->setObjectName(nome);
        connect(b, &QPushButton::clicked, this, [this, clique] { (this->*clique)(); });
        comandosMidia_.push_back(b);
        return b;
    };
    auto texto = [&](const char* nome) {
        auto* t = new QLineEdit(area);
        t->setObjectName(nome);
        comandosMidia_.push_back(t);
        return t;
    };

    grade->addWidget(botao("button_listar_midias", "LISTAR MÍDIAS DO TERMINAL",
                           &SettingsPanel::button_listar_midias_Click),
                     0, 0);
    grade->addWidget(botao("button_limpar_mem_interna", "LIMPAR MEMÓRIA INTERNA",
                           &SettingsPanel::button_limpar_mem_interna_Click),
                     0, 1);
    text_midia_mem_interna_ = texto("text_midia_mem_interna");
    grade->addWidget(text_midia_mem_interna_, 1, 0);
    grade->addWidget(botao("button_enviar_mem_interna", "ENVIAR MÍDIA MEM. INTERNA",
                           &SettingsPanel::button_enviar_mem_interna_Click),
                     1, 1);
    text_midia_local_ = texto("text_midia_local");
    grade->addWidget(text_midia_local_, 2, 0);
    grade->addWidget(botao("button_exibir_midia", "EXIBIR MÍDIA LOCAL",
                           &SettingsPanel::button_exibir_midia_Click),
                     2, 1);
    text_deletar_midia_ = texto("text_deletar_midia");
    grade->addWidget(text_deletar_midia_, 3, 0);
    grade->addWidget(
        botao("button_deletar_midia", "DELETAR", &SettingsPanel::button_deletar_midia_Click), 3, 1);
    grade->addWidget(
        botao("Abrir_Tela_Midia", "PLAYLIST SLIDE SHOW", &SettingsPanel::Abrir_Tela_Midia_Click), 4,
        0);
    grade->addWidget(
        botao("Abrir_Tela_Sensor", "PLAYLIST INTERRUPÇÃO", &SettingsPanel::Abrir_Tela_Sensor_Click),
        4, 1);
    return area;
}

void SettingsPanel::button_listar_midias_Click() {
    if (!TerminalEscolhido())
        return;
    RosterTimerPause pausa(console_);
    if (console_.Link().tc_pedeallmedias(console_.TerminalSelecionado()) == kListagemPedida) {
        // The roster stays stopped until the list arrives (reply 98 starts it again).
        console_.host().sleepMs(kEsperaListagemMs);
        pausa.ManterParado();
        return;
    }
    console_.host().messageBox("ERRO NA LISTAGEM!", MsgIcon::Exclamation);
}

void SettingsPanel::button_enviar_mem_interna_Click() {
    if (!TerminalEscolhido())
        return;
    RosterTimerPause pausa(console_);
    // The file comes from the program file's folder, not from the start-up folder.
    const std::string nome = text_midia_mem_interna_->text().toStdString();
    const std::string local = cp1252FromUtf8(console_.PastaDoExecutavel() + "\\" + nome);
    const std::string noTerminal = cp1252FromUtf8("INT_MEM\\" + nome);
    console_.Link().tc_sendfileStatus(console_.TerminalSelecionado(), local.c_str(),
                                      noTerminal.c_str(), 0);
}

void SettingsPanel::button_exibir_midia_Click() {
    if (!TerminalEscolhido())
        return;
    exibicaoPedida_ = true;
    RosterTimerPause pausa(console_);
    const std::string caminho = cp1252FromUtf8(text_midia_local_->text().toStdString());
    console_.Link().tc_ShowLocalMedia(console_.TerminalSelecionado(), caminho.c_str());
}

void SettingsPanel::button_deletar_midia_Click() {
    if (!TerminalEscolhido())
        return;
    RosterTimerPause pausa(console_);
    const std::string caminho = cp1252FromUtf8(text_deletar_midia_->text().toStdString());
    console_.Link().tc_DeleteLocalMedia(console_.TerminalSelecionado(), caminho.c_str());
}

void SettingsPanel::button_limpar_mem_interna_Click() {
    if (!TerminalEscolhido())
        return;
    RosterTimerPause pausa(console_);
    console_.Link().tc_CleanInternalMem(console_.TerminalSelecionado());
}

void SettingsPanel::ListaMidias() {
    std::vector<uint8_t> dadosMidias(kTamanhoDadosMidias, 0);
    console_.Link().tc_getallmedias(console_.TerminalSelecionado(), dadosMidias.data(),
                                    kMaximoMidiasPedidas);
    const auto entradas = EscanearListaMidias(std::span(dadosMidias.data(), kBytesListaExaminados));
    console_.AdicionarLinhaLog("LISTA DE MÍDIAS");
    for (const std::string& linha : LinhasListaMidias(entradas)) {
        console_.AdicionarLinhaLog(utf8FromCp1252(linha));
    }
    console_.IniciarTimer1();
}

void SettingsPanel::Abrir_Tela_Midia_Click() {
    if (!frm_Configuracao_Midia_) {
        frm_Configuracao_Midia_ = std::make_unique<PlaylistWindow>(kJanelaPlaylistMidia, console_);
    }
    frm_Configuracao_Midia_->Abrir();
}

void SettingsPanel::Abrir_Tela_Sensor_Click() {
    if (!frm_Configuracao_Sensor_) {
        frm_Configuracao_Sensor_ =
            std::make_unique<PlaylistWindow>(kJanelaPlaylistSensor, console_);
    }
    frm_Configuracao_Sensor_->Abrir();
}

}  // namespace taliv

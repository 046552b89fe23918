#include "admin/playlist_windows.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <vector>

#include "admin/playlist_buffer.h"
#include "admin/roster_timer_pause.h"
#include "platform/cp1252.h"

namespace taliv {
namespace {

constexpr int kTwipsPorPixel = 15;
constexpr int kLarguraTwips = 7260;

}  // namespace

const PlaylistWindowModel kJanelaPlaylistMidia = {
    "frm_Configuracao_Midia",
    "Configuração de mídia",
    "midia",
    "button_enviar_playlist",
    3105,
    {"|INT_MEM\\\\480x272_feijoada.bmp|1|1|", "|INT_MEM\\\\480x272_chickencurry.bmp|1|1|", "", ""},
    "SlideShow.txt",
    &LinkOperations::tc_sendmediaconf,
    "ARQUIVO DE CONFIGURAÇÃO DE MÍDIA ENVIADO COM SUCESSO!",
    "ARQUIVO DE CONFIGURAÇÃO DE MÍDIA NÃO ENVIADO!",
};

const PlaylistWindowModel kJanelaPlaylistSensor = {
    "frm_Configuracao_Sensor",
    "Configuração do sensor de presença",
    "sensor",
    "button_enviar_sensor",
    3120,
    {"|INT_MEM\\\\480x272_feijoada.bmp|1|1|", "", "", ""},
    "MySensorListShow.txt",
    &LinkOperations::tc_sendpresencesensorconf,
    "ARQUIVO DE CONFIGURAÇÃO DE SENSOR DE PRESENÇA ENVIADO COM SUCESSO!",
    "ARQUIVO DE CONFIGURAÇÃO DE SENSOR DE PRESENÇA NÃO ENVIADO!",
};

PlaylistWindow::PlaylistWindow(const PlaylistWindowModel& modelo, ConsoleAccess& console)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      modelo_(modelo),
      console_(console) {
    setObjectName(modelo.nomeJanela);
    setWindowTitle(QString::fromUtf8(modelo.titulo));
    setFixedSize(kLarguraTwips / kTwipsPorPixel, modelo.alturaTwips / kTwipsPorPixel);

    auto* layout = new QVBoxLayout(this);
    auto* cabecalho = new QLabel(
        QString::fromUtf8("| CAMINHO DA MÍDIA | TEMPO DE EXIBIÇÃO | QUANTIDADE DE REPETIÇÃO |"),
        this);
    cabecalho->setObjectName("label_cabecalho");
    layout->addWidget(cabecalho);
    for (std::size_t i = 0; i < caixas_.size(); ++i) {
        caixas_[i] = new QLineEdit(QString::fromUtf8(modelo.textosIniciais[i]), this);
        caixas_[i]->setObjectName(QString::fromUtf8(modelo.prefixoCaixas) + QString::number(i + 1));
        layout->addWidget(caixas_[i]);
    }
    auto* enviar = new QPushButton("ENVIAR", this);
    enviar->setObjectName(modelo.nomeBotao);
    layout->addWidget(enviar);
    connect(enviar, &QPushButton::clicked, this, [this] { button_enviar_Click(); });
}

void PlaylistWindow::Abrir() {
    show();
    raise();
    activateWindow();
}

void PlaylistWindow::button_enviar_Click() {
    Host& host = console_.host();
    const int16_t terminal = console_.TerminalSelecionado();
    if (terminal == 0) {
        host.messageBox("SELECIONE UM TERMINAL!", MsgIcon::Exclamation);
        return;
    }
    RosterTimerPause pausa(console_);

    std::vector<std::string> caixas;
    for (const QLineEdit* caixa : caixas_)
        caixas.push_back(cp1252FromUtf8(caixa->text().toStdString()));
    const DadosPlaylist dados = MontarDadosPlaylist(caixas);
    if (!dados.Cabe()) {
        host.messageBox("A LINHA " + std::to_string(dados.linhaQueNaoCabe) +
                            " NÃO CABE NO ARQUIVO DE CONFIGURAÇÃO! NADA FOI ENVIADO.",
                        MsgIcon::Exclamation);
        return;
    }

    // The library writes the file from the save path; the terminal is sent the same file named
    // with a doubled separator, as it has always been given.
    const std::string pasta = console_.PastaDoExecutavel();
    const std::string caminhoGravar = cp1252FromUtf8(pasta + "\\" + modelo_.arquivo);
    const std::string caminhoEnviar = cp1252FromUtf8(pasta + "\\\\" + modelo_.arquivo);
    const LinkOperations& link = console_.Link();
    // A file that was not written is not sent: the terminal would get the previous playlist.
    const bool enviado =
        link.tc_savemedias(dados.bytes.data(), dados.linhas, caminhoGravar.c_str()) == 1 &&
        (link.*modelo_.chamadaEnvio)(terminal, caminhoEnviar.c_str()) == 1;

    if (enviado) {
        host.messageBox(modelo_.mensagemSucesso, MsgIcon::Information);
    } else {
        host.messageBox(modelo_.mensagemFalha, MsgIcon::Exclamation);
    }
}

}  // namespace taliv

/*
 * Builds the two playlist editor windows, each from one constant model, and sends their contents
 * to the selected terminal. The constructor lays out a heading, four line boxes named from the
 * model's prefix and a send button. The button's handler converts the box texts to Windows-1252
 * and packs them with buildPlaylist. It then has the library write the playlist file and calls the
 * model's send operation on the link through a member pointer. The roster timer stays paused from
 * the terminal check to the end of the handler.
 */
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

// Sizes are kept in twips and divided by 15: 7260 gives a 484-pixel width, and the heights 3105
// and 3120 give 207 and 208 pixels.
constexpr int kTwipsPerPixel = 15;
constexpr int kWidthTwips = 7260;

}  // namespace

// Boxes three and four start empty, so buildPlaylist stops after the first two lines unless the
// operator fills the boxes in order.
const PlaylistWindowModel kMediaPlaylistWindow = {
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

// Only the first box has text, so an unchanged window sends a single line.
const PlaylistWindowModel kSensorPlaylistWindow = {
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

// Created without a parent, so it is a separate top-level window; whoever constructs it keeps it
// alive.
PlaylistWindow::PlaylistWindow(const PlaylistWindowModel& model, ConsoleAccess& console)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      model_(model),
      console_(console) {
    setObjectName(model.windowName);
    setWindowTitle(QString::fromUtf8(model.title));
    setFixedSize(kWidthTwips / kTwipsPerPixel, model.heightTwips / kTwipsPerPixel);

    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(
        QString::fromUtf8("| CAMINHO DA MÍDIA | TEMPO DE EXIBIÇÃO | QUANTIDADE DE REPETIÇÃO |"),
        this);
    heading->setObjectName("label_cabecalho");
    layout->addWidget(heading);
    // Box object names are the prefix plus 1 to 4, e.g. midia1..midia4 or sensor1..sensor4.
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
        boxes_[i] = new QLineEdit(QString::fromUtf8(model.initialTexts[i]), this);
        boxes_[i]->setObjectName(QString::fromUtf8(model.boxPrefix) + QString::number(i + 1));
        layout->addWidget(boxes_[i]);
    }
    auto* send = new QPushButton("ENVIAR", this);
    send->setObjectName(model.buttonName);
    layout->addWidget(send);
    // Passing this as the context ties the connection to the window, so the lambda's captured this
    // is not called after the window is gone.
    connect(send, &QPushButton::clicked, this, [this] { SendClicked(); });
}

void PlaylistWindow::Open() {
    show();
    raise();
    activateWindow();
}

void PlaylistWindow::SendClicked() {
    Host& host = console_.host();
    const int16_t terminal = console_.TerminalSelecionado();
    if (terminal == 0) {
        host.messageBox("SELECIONE UM TERMINAL!", MsgIcon::Exclamation);
        return;
    }
    // The pause starts only after the terminal check, so an unselected terminal never stops the
    // roster; its destructor restarts the roster on each return below, the overflow one included.
    RosterTimerPause pause(console_);

    std::vector<std::string> boxes;
    // Every box is converted even after an empty one; buildPlaylist decides where the list ends.
    for (const QLineEdit* box : boxes_)
        boxes.push_back(cp1252FromUtf8(box->text().toStdString()));
    const DadosPlaylist playlist = buildPlaylist(boxes);
    if (!playlist.Fits()) {
        host.messageBox("A LINHA " + std::to_string(playlist.overflowingLine) +
                            " NÃO CABE NO ARQUIVO DE CONFIGURAÇÃO! NADA FOI ENVIADO.",
                        MsgIcon::Exclamation);
        return;
    }

    // The library writes the file from the save path; the terminal is sent the same file named
    // with a doubled separator, as it has always been given.
    const std::string folder = console_.ProgramFolder();
    const std::string savePath = cp1252FromUtf8(folder + "\\" + model_.file);
    const std::string sendPath = cp1252FromUtf8(folder + "\\\\" + model_.file);
    const LinkOperations& link = console_.Link();
    // A file that was not written is not sent: the terminal would get the previous playlist.
    const bool sent =
        link.tc_savemedias(playlist.bytes.data(), playlist.lineCount, savePath.c_str()) == 1 &&
        (link.*model_.sendOperation)(terminal, sendPath.c_str()) == 1;

    if (sent) {
        host.messageBox(model_.successMessage, MsgIcon::Information);
    } else {
        host.messageBox(model_.failureMessage, MsgIcon::Exclamation);
    }
}

}  // namespace taliv

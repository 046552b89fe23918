#include "console/Principal.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSocketNotifier>
#include <QTabWidget>
#include <QTimer>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "console/display_choices.h"
#include "console/key_codes.h"
#include "console/log_panel.h"
#include "console/window_caption.h"
#include "platform/cp1252.h"
#include "platform/modulo.h"
#include "platform/runtime_error.h"
#include "platform/visible_text.h"
#include "ui/theme/console_theme.h"

#include "admin/settings_panel.h"

namespace taliv {
namespace {

constexpr int kLarguraJanela = 13005;  // twips
constexpr int kAlturaFrameConsulta = 885;

QRect retanguloTwips(int esquerda, int topo, int largura, int altura) {
    return QRect(Twips(esquerda), Twips(topo), Twips(largura), Twips(altura));
}

QComboBox* novaLista(QWidget* pai, const char* nome) {
    auto* lista = new QComboBox(pai);
    lista->setObjectName(QString::fromLatin1(nome));
    lista->setEditable(false);
    return lista;
}

QLineEdit* caixaOculta(QWidget* pai, const char* nome, const char* valor) {
    auto* caixa = new QLineEdit(QString::fromLatin1(valor), pai);
    caixa->setObjectName(QString::fromLatin1(nome));
    caixa->hide();
    return caixa;
}

}  // namespace

Principal::Principal(ProgramContext& programa, QWidget* parent)
    : QWidget(parent),
      programa_(programa),
      host_(programa.host),
      formularioMenu_(programa.host, [&programa] { return programa.layer.existing(); }),
      buscarProduto_([](const std::string&, std::string&, std::string&) { return false; }),
      carregadorBiblioteca_([] { return loadLinkOperations("Dlls\\SC504.DLL"); }) {
    setObjectName(QStringLiteral("Principal"));
    // Fixed single border, no maximise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(Twips(kLarguraJanela), Twips(kAlturaSemPainel));
    MontarControles();

    timer1_ = new QTimer(this);
    timer1_->setObjectName(QStringLiteral("Timer1"));
    timer1_->setInterval(1000);
    timer2_ = new QTimer(this);
    timer2_->setObjectName(QStringLiteral("Timer2"));
    timer2_->setInterval(10);
    timer2_->setTimerType(Qt::PreciseTimer);  // the period is the answer latency of a scan
    connect(timer1_, &QTimer::timeout, this,
            [this] { ExecutarTick("Timer1", &Principal::RefreshRoster); });
    connect(timer2_, &QTimer::timeout, this, [this] { TickDeEventos(); });

    // Key preview: keys reach Form_KeyUp before any control.
    qApp->installEventFilter(this);

    if (QScreen* tela = QGuiApplication::primaryScreen()) {
        move(tela->availableGeometry().center() - rect().center());
    }
}

Principal::~Principal() {
    if (qApp != nullptr)
        qApp->removeEventFilter(this);
}

void Principal::DefinirVerificacaoInicial(std::function<void()> verificacao) {
    verificacaoInicial_ = std::move(verificacao);
}
void Principal::DefinirLiberacaoCamada(std::function<void()> liberacao) {
    liberacaoCamada_ = std::move(liberacao);
}
void Principal::DefinirBuscarProduto(BuscarProdutoFn buscar) {
    buscarProduto_ = std::move(buscar);
}
void Principal::DefinirCarregadorBiblioteca(LinkLoader carregador) {
    carregadorBiblioteca_ = std::move(carregador);
    link_.reset();
}

void Principal::MontarControles() {
    commandBars_ = new QMenuBar(this);
    commandBars_->setObjectName(QStringLiteral("CommandBars"));
    commandBars_->setGeometry(0, 0, Twips(kLarguraJanela), Twips(330));

    listTerminais_ = new QListWidget(this);
    listTerminais_->setObjectName(QStringLiteral("listTerminais"));
    listTerminais_->setSelectionMode(QAbstractItemView::SingleSelection);
    listTerminais_->setGeometry(retanguloTwips(120, 885, 2415, 4350));

    listLogs_ = new LogPanel(this);
    listLogs_->setObjectName(QStringLiteral("listLogs"));
    listLogs_->setReadOnly(true);
    listLogs_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    listLogs_->setLineWrapMode(QPlainTextEdit::NoWrap);
    listLogs_->setGeometry(retanguloTwips(2640, 885, 10215, 4365));
    listLogs_->setLogText("Text1");

    auto* logo = new QLabel(QStringLiteral("<b>TALIV</b>"), this);
    logo->setObjectName(QStringLiteral("logo"));
    logo->setAlignment(Qt::AlignCenter);
    logo->setGeometry(retanguloTwips(11700, 225, 1050, 450));

    SSTab1_ = new QTabWidget(this);
    SSTab1_->setObjectName(QStringLiteral("SSTab1"));
    SSTab1_->setGeometry(retanguloTwips(120, 5400, 12735, 2865));

    auto* abaConsultas = new QWidget;
    abaConsultas->setObjectName(QStringLiteral("abaConsultas"));
    frameDescricao_ = MontarFrameConsulta(abaConsultas, "DESCRIÇÃO", 120, combo_fonte_produto_,
                                          combo_cor_letra_produto_, combo_cor_fundo_produto_);
    framePreco_ = MontarFrameConsulta(abaConsultas, "PREÇO", 6420, combo_fonte_preco_,
                                      combo_cor_letra_preco_, combo_cor_fundo_preco_);
    combo_fonte_produto_->setObjectName(QStringLiteral("combo_fonte_produto"));
    combo_cor_letra_produto_->setObjectName(QStringLiteral("combo_cor_letra_produto"));
    combo_cor_fundo_produto_->setObjectName(QStringLiteral("combo_cor_fundo_produto"));
    combo_fonte_preco_->setObjectName(QStringLiteral("combo_fonte_preco"));
    combo_cor_letra_preco_->setObjectName(QStringLiteral("combo_cor_letra_preco"));
    combo_cor_fundo_preco_->setObjectName(QStringLiteral("combo_cor_fundo_preco"));
    posY_produto_ = caixaOculta(abaConsultas, "posY_produto", "50");
    tamanho_produto_ = caixaOculta(abaConsultas, "tamanho_produto", "26");
    posY_preco_ = caixaOculta(abaConsultas, "posY_preco", "150");

    auto* abaConfiguracao = new QWidget;
    abaConfiguracao->setObjectName(QStringLiteral("abaConfiguracao"));
    painel_ = new SettingsPanel(*this, abaConfiguracao);
    painel_->move(Twips(120), Twips(120));

    SSTab1_->addTab(abaConsultas, QStringLiteral("Consultas"));
    SSTab1_->addTab(abaConfiguracao, QStringLiteral("Configuração"));
    SSTab1_->setCurrentIndex(1);  // "Configuração" in front when the panel first shows
    SSTab1_->hide();
}

QGroupBox* Principal::MontarFrameConsulta(QWidget* aba, const char* titulo, int esquerda,
                                          QComboBox*& fonte, QComboBox*& corLetra,
                                          QComboBox*& corFundo) {
    auto* frame = new QGroupBox(QString::fromUtf8(titulo), aba);
    frame->setGeometry(retanguloTwips(esquerda, 120, 6180, kAlturaFrameConsulta));
    const struct {
        const char* rotulo;
        QComboBox** lista;
        bool fontes;
    } colunas[] = {
        {"FONTE", &fonte, true}, {"COR LETRA", &corLetra, false}, {"COR FUNDO", &corFundo, false}};
    int x = Twips(120);
    for (const auto& coluna : colunas) {
        auto* rotulo = new QLabel(QString::fromUtf8(coluna.rotulo), frame);
        rotulo->setGeometry(x, 19, Twips(1950), 14);
        *coluna.lista = novaLista(frame, "");
        (*coluna.lista)->setGeometry(x, 33, Twips(1950), 22);
        if (coluna.fontes) {
            for (const char* nome : NomesFontes())
                (*coluna.lista)->addItem(QString::fromUtf8(nome));
        } else {
            for (const char* nome : NomesCores())
                (*coluna.lista)->addItem(QString::fromUtf8(nome));
        }
        (*coluna.lista)->setCurrentIndex(-1);  // no choice until the server has started
        x += Twips(2010);
    }
    return frame;
}

void Principal::Form_Load() {
    // 1. Start-up check (the database), which ends the program when it fails.
    if (verificacaoInicial_)
        verificacaoInicial_();

    // 2 and 3, the data folder (CaminhoPrograma) and the currency symbol, were read at start-up
    // into the program context.
    const std::string& pasta = programa_.paths.dataFolder;

    // 4. Library files go to the Dlls folder; the link library is first loaded after this.
    if (!ExistePasta(pasta + "Dlls\\"))
        CriarPasta(pasta + "Dlls\\");
    OrganizarArquivos(host_, pasta, "DLL", "Dlls\\");

    // 5. Caption.
    setWindowTitle(QString::fromStdString(
        TituloPrincipal(TALIV_VERSAO_MAJOR, TALIV_VERSAO_MINOR, TALIV_VERSAO_REVISAO)));

    // 6. Theme of the command bars and the control pass.
    TemaJanelaPrincipal(formularioMenu_, *this);

    // 7. Frames and setting boxes in the button-face colour.
    const QColor faceBotao = palette().color(QPalette::Button);
    std::vector<QWidget*> comFundo = {frameDescricao_, framePreco_};
    for (QGroupBox* frame : findChildren<QGroupBox*>()) {
        if (frame->title() == QStringLiteral("CONFIGURAÇÕES"))
            comFundo.push_back(frame);
    }
    for (const char* nome :
         {"checked_sensor_habilitado", "checked_sensor_ativado", "checked_audio_habilitado"}) {
        if (auto* caixa = findChild<QWidget*>(QString::fromLatin1(nome)))
            comFundo.push_back(caixa);
    }
    for (QWidget* controle : comFundo) {
        QPalette cores = controle->palette();
        cores.setColor(QPalette::Window, faceBotao);
        controle->setPalette(cores);
        controle->setAutoFillBackground(true);
    }

    // 8. Heights; the settings panel starts hidden.
    setFixedHeight(Twips(kAlturaSemPainel));
    frameDescricao_->setFixedHeight(Twips(kAlturaFrameConsulta));
    framePreco_->setFixedHeight(Twips(kAlturaFrameConsulta));
    SSTab1_->hide();

    // 9.
    valores_.ContadorLog = 0;
    valores_.JanelaServidor = static_cast<int32_t>(winId());

    // 10. Start the terminal server. The third argument is a setting nothing assigns: 0.
    int32_t resultado = 0;
    std::string falha;
    try {
        resultado = Link().tc_startserver(&valores_.JanelaServidor, 0, 0);
    } catch (const RuntimeError& erro) {
        falha = erro.description();
    }

    // 11.
    servidorIniciado_ = resultado == 1;
    if (resultado == 1) {
        DefinirTextoLog("SERVIDOR INICIALIZADO COM SUCESSO!");
        logEvent("SERVIDOR INICIALIZADO COM SUCESSO!", LogPriority::Info);
        timer1_->start();
        timer2_->start();
        IniciarDespertar();
        Link().tc_setWorkDir(cp1252FromUtf8(PastaDoExecutavel()).c_str());
        InicializarComboBox();
        AnotarInicioServidor();
    } else {
        DefinirTextoLog("FALHA NA INICIALIZAÇÃO DO SERVIDOR!");
        logEvent("FALHA NA INICIALIZAÇÃO DO SERVIDOR!", LogPriority::Error);
        // The reason, in one line: the library file and what is wrong with it, or the port and
        // the system's reason.
        if (falha.empty())
            falha = MotivoFalhaServidor();
        if (!falha.empty())
            logLine(falha, LogPriority::Error);
    }
    if (quadroStatus_)
        quadroStatus_->setLinkServer(servidorIniciado_, falha);
}

std::string Principal::MotivoFalhaServidor() {
    if (!link_ || !link_->tc_lasterror)
        return {};
    char motivo[512] = {};
    if (link_->tc_lasterror(motivo, sizeof motivo) <= 0)
        return {};
    return utf8FromCp1252(motivo);
}

void Principal::Form_Unload(int codigoSaida) {
    timer1_->stop();
    timer2_->stop();
    if (avisoChegada_ != nullptr)
        avisoChegada_->setEnabled(false);
    try {
        if (link_)
            link_->tc_finishserver();
    } catch (...) {
    }
    try {
        if (liberacaoCamada_)
            liberacaoCamada_();
    } catch (...) {
    }
    AnotarFimServidor();
    std::error_code ignorado;
    std::filesystem::remove("log_dll.txt", ignorado);
    logEvent("Servidor encerrado.", LogPriority::Info);
    host_.endProgram(codigoSaida);
}

void Principal::closeEvent(QCloseEvent* event) {
    event->accept();
    Form_Unload();
}

void Principal::Form_KeyUp(int KeyCode, int /*Shift*/) {
    if (KeyCode == kTeclaF1) {
        SSTab1_->setHidden(!SSTab1_->isHidden());
    } else if (KeyCode == kTeclaEsc) {
        SSTab1_->hide();
    } else if (KeyCode == kTeclaF2) {
        painel_->AlternarComandosMidia();
    }
    AjustarAltura();
}

void Principal::AjustarAltura() {
    setFixedHeight(Twips(SSTab1_->isHidden() ? kAlturaSemPainel : kAlturaComPainel));
}

bool Principal::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyRelease || !watched->isWidgetType())
        return false;
    auto* alvo = static_cast<QWidget*>(watched);
    if (alvo->window() != this)
        return false;
    // An unaccepted key event travels up the parent chain and passes here once per widget:
    // handle it only at the first one.
    const bool repassada = event == ultimaTecla_ && !ultimoAlvoTecla_.isNull() &&
                           ultimoAlvoTecla_ != alvo && alvo->isAncestorOf(ultimoAlvoTecla_);
    ultimaTecla_ = event;
    ultimoAlvoTecla_ = alvo;
    if (repassada)
        return false;
    auto* tecla = static_cast<QKeyEvent*>(event);
    if (tecla->isAutoRepeat())
        return false;
    Form_KeyUp(CodigoTecla(tecla->key()), 0);
    return false;
}

void Principal::InicializarComboBox() {
    combo_cor_fundo_produto_->setCurrentIndex(kIndiceCorFundoPadrao);
    combo_cor_fundo_preco_->setCurrentIndex(kIndiceCorFundoPadrao);
    combo_cor_letra_produto_->setCurrentIndex(kIndiceCorLetraPadrao);
    combo_cor_letra_preco_->setCurrentIndex(kIndiceCorLetraPadrao);
    combo_fonte_produto_->setCurrentIndex(kIndiceFontePadrao);
    combo_fonte_preco_->setCurrentIndex(kIndiceFontePadrao);
}

void Principal::PararTimer1() {
    timer1_->stop();
}
void Principal::IniciarTimer1() {
    // Restarting a running timer would put its next tick off: a roster that is not paused
    // keeps its beat.
    if (!timer1_->isActive())
        timer1_->start();
}

const LinkOperations& Principal::Link() {
    if (!link_)
        link_ = carregadorBiblioteca_();
    return *link_;
}

std::string Principal::PastaDoExecutavel() const {
    return programa_.paths.programFolder;
}

std::string Principal::TextoLog() const {
    return listLogs_->logText();
}

void Principal::DefinirTextoLog(const std::string& textoRecebido) {
    const std::string texto = visibleText(textoRecebido);
    listLogs_->setLogText(texto);
    EscreverNaSaida(texto);
}

void Principal::AdicionarLinhaLog(const std::string& linhaRecebida) {
    // Peer text (a scanned code, a media name) is shown, never obeyed: no line of the panel or
    // of standard output can be forged by what a terminal sent.
    const std::string linha = visibleText(linhaRecebida);
    listLogs_->appendLogLine(linha);
    EscreverNaSaida(linha);
}

void Principal::EscreverNaSaida(const std::string& linha) {
    if (serviceMode_)
        return;  // the service log carries events instead of the panel
    std::cout << linha << '\n';
    if (!saidaEmLote_)
        std::cout.flush();
}

void Principal::logLine(const std::string& line, LogPriority priority) {
    AdicionarLinhaLog(line);
    logEvent(line, priority);
}

void Principal::logEvent(const std::string& line, LogPriority priority) {
    if (!serviceMode_)
        return;
    std::cout << withPriority(priority, visibleText(line)) << '\n';
    if (!saidaEmLote_)
        std::cout.flush();
}

void Principal::ExecutarTick(const char* nome, void (Principal::*tick)()) {
    // A Qt slot must not let an exception through; a tick's unexpected failure is reported on
    // standard error and the next tick runs as usual.
    const auto relatar = [&](const std::string& motivo) {
        const std::string linha = std::string(nome) + ": " + motivo;
        std::cerr << (serviceMode_ ? withPriority(LogPriority::Error, linha) : linha) << std::endl;
    };
    try {
        (this->*tick)();
    } catch (const RuntimeError& erro) {
        relatar("erro " + std::to_string(erro.number()) + " - " + erro.description());
    } catch (const std::exception& erro) {
        relatar(erro.what());
    }
}

}  // namespace taliv

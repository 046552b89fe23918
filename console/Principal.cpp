/*
 * Builds and runs the console window: a fixed-size form laid out in twips, a hidden tab with the
 * answer's layout choices and the settings panel, two timers and an application-wide key filter.
 * Form_Load runs the start-up check, gathers library files, themes the window and starts the
 * terminal server through the lazily loaded link library; only a successful start arms the timers,
 * the wake-up and the list defaults. Form_Unload undoes this in order and ends the program. Every
 * log line passes through visibleText and goes to the panel and standard output, or, in service
 * mode, only to standard output as prioritised events.
 */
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

// Twips() rounds to pixels at 15 twips each: (13005 + 7) / 15 = 867 pixels wide.
constexpr int kWindowWidth = 13005;  // twips
// Used both when the frames are built and when Form_Load fixes their height: (885 + 7) / 15 = 59
// pixels.
constexpr int kLookupFrameHeight = 885;

// Each value is rounded on its own, so a left of 120 twips becomes (120 + 7) / 15 = 8 pixels
// whatever the width.
QRect twipsRect(int left, int top, int width, int height) {
    return QRect(Twips(left), Twips(top), Twips(width), Twips(height));
}

// A read-only choice list; the caller fills its items and may rename it later, as BuildControls
// does for the lookup lists built with an empty name.
QComboBox* newList(QWidget* parent, const char* name) {
    auto* list = new QComboBox(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setEditable(false);
    return list;
}

// Hidden line edits keep only a text value; ReadAnswerLayout reads them as strings for the
// answer's positions and size.
QLineEdit* hiddenBox(QWidget* parent, const char* name, const char* value) {
    auto* box = new QLineEdit(QString::fromLatin1(value), parent);
    box->setObjectName(QString::fromLatin1(name));
    box->hide();
    return box;
}

}  // namespace

// The form-menu lambda captures the context by reference, so the context must outlive the window.
// By default every lookup reports not found, and the library is loaded by Link() on first use, not
// here.
Principal::Principal(ProgramContext& program, QWidget* parent)
    : QWidget(parent),
      program_(program),
      host_(program.host),
      formMenu_(program.host, [&program] { return program.layer.existing(); }),
      productLookup_([](const std::string&, std::string&, std::string&) { return false; }),
      libraryLoader_([] { return loadLinkOperations("Dlls\\SC504.DLL"); }) {
    setObjectName(QStringLiteral("Principal"));
    // Fixed single border, no maximise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // Starts at the height without the settings tab; AdjustHeight switches between the two heights
    // later.
    setFixedSize(Twips(kWindowWidth), Twips(kHeightWithoutPanel));
    BuildControls();

    timer1_ = new QTimer(this);
    timer1_->setObjectName(QStringLiteral("Timer1"));
    // Both timers are only created here; Form_Load starts them, and only after the server has
    // started.
    timer1_->setInterval(1000);
    timer2_ = new QTimer(this);
    timer2_->setObjectName(QStringLiteral("Timer2"));
    timer2_->setInterval(10);
    timer2_->setTimerType(Qt::PreciseTimer);  // the period is the answer latency of a scan
    // Timer1's tick goes through RunTick so an exception from RefreshRoster never leaves the slot;
    // Timer2 calls EventTick directly.
    connect(timer1_, &QTimer::timeout, this,
            [this] { RunTick("Timer1", &Principal::RefreshRoster); });
    connect(timer2_, &QTimer::timeout, this, [this] { EventTick(); });

    // Key preview: keys reach Form_KeyUp before any control.
    qApp->installEventFilter(this);

    // primaryScreen() can return null, as with no display attached; the window then keeps its
    // default position.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

Principal::~Principal() {
    // The application object may already be destroyed when the window is, so the filter is removed
    // only while it exists.
    if (qApp != nullptr)
        qApp->removeEventFilter(this);
}

void Principal::SetStartupCheck(std::function<void()> check) {
    startupCheck_ = std::move(check);
}
void Principal::SetLayerRelease(std::function<void()> release) {
    layerRelease_ = std::move(release);
}
void Principal::SetProductLookup(ProductLookupFn lookup) {
    productLookup_ = std::move(lookup);
}
void Principal::SetLibraryLoader(LinkLoader loader) {
    libraryLoader_ = std::move(loader);
    // Dropping the loaded library makes the next Link() call load it through the new loader.
    link_.reset();
}

void Principal::BuildControls() {
    commandBars_ = new QMenuBar(this);
    commandBars_->setObjectName(QStringLiteral("CommandBars"));
    // Spans the window's width; 330 twips give a 22-pixel bar.
    commandBars_->setGeometry(0, 0, Twips(kWindowWidth), Twips(330));

    listTerminais_ = new QListWidget(this);
    listTerminais_->setObjectName(QStringLiteral("listTerminais"));
    listTerminais_->setSelectionMode(QAbstractItemView::SingleSelection);
    listTerminais_->setGeometry(twipsRect(120, 885, 2415, 4350));

    listLogs_ = new LogPanel(this);
    listLogs_->setObjectName(QStringLiteral("listLogs"));
    listLogs_->setReadOnly(true);
    listLogs_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    listLogs_->setLineWrapMode(QPlainTextEdit::NoWrap);
    listLogs_->setGeometry(twipsRect(2640, 885, 10215, 4365));
    // Placeholder text until Form_Load replaces the whole panel through SetLogText.
    listLogs_->setLogText("Text1");

    auto* logo = new QLabel(QStringLiteral("<b>TALIV</b>"), this);
    logo->setObjectName(QStringLiteral("logo"));
    logo->setAlignment(Qt::AlignCenter);
    logo->setGeometry(twipsRect(11700, 225, 1050, 450));

    SSTab1_ = new QTabWidget(this);
    SSTab1_->setObjectName(QStringLiteral("SSTab1"));
    SSTab1_->setGeometry(twipsRect(120, 5400, 12735, 2865));

    auto* lookupTab = new QWidget;
    lookupTab->setObjectName(QStringLiteral("abaConsultas"));
    // BuildLookupFrame sets the six combo members through its reference parameters; their object
    // names are given afterwards because newList was called with an empty one.
    descriptionFrame_ = BuildLookupFrame(lookupTab, "DESCRIÇÃO", 120, combo_fonte_produto_,
                                         combo_cor_letra_produto_, combo_cor_fundo_produto_);
    priceFrame_ = BuildLookupFrame(lookupTab, "PREÇO", 6420, combo_fonte_preco_,
                                   combo_cor_letra_preco_, combo_cor_fundo_preco_);
    combo_fonte_produto_->setObjectName(QStringLiteral("combo_fonte_produto"));
    combo_cor_letra_produto_->setObjectName(QStringLiteral("combo_cor_letra_produto"));
    combo_cor_fundo_produto_->setObjectName(QStringLiteral("combo_cor_fundo_produto"));
    combo_fonte_preco_->setObjectName(QStringLiteral("combo_fonte_preco"));
    combo_cor_letra_preco_->setObjectName(QStringLiteral("combo_cor_letra_preco"));
    combo_cor_fundo_preco_->setObjectName(QStringLiteral("combo_cor_fundo_preco"));
    // Defaults for the answer's vertical positions and description size, kept as text and passed
    // through unchanged by ReadAnswerLayout.
    posY_produto_ = hiddenBox(lookupTab, "posY_produto", "50");
    tamanho_produto_ = hiddenBox(lookupTab, "tamanho_produto", "26");
    posY_preco_ = hiddenBox(lookupTab, "posY_preco", "150");

    auto* settingsTab = new QWidget;
    settingsTab->setObjectName(QStringLiteral("abaConfiguracao"));
    panel_ = new SettingsPanel(*this, settingsTab);
    panel_->move(Twips(120), Twips(120));

    SSTab1_->addTab(lookupTab, QStringLiteral("Consultas"));
    SSTab1_->addTab(settingsTab, QStringLiteral("Configuração"));
    // The whole tab starts hidden; F1 shows it and Esc hides it in Form_KeyUp.
    SSTab1_->setCurrentIndex(1);  // "Configuração" in front when the panel first shows
    SSTab1_->hide();
}

// Lays out three label-and-list columns 1950 twips wide: x starts at 8 pixels and moves 134
// pixels, (2010 + 7) / 15, per column, while the vertical positions 19 and 33 are in pixels, not
// twips.
QGroupBox* Principal::BuildLookupFrame(QWidget* tab, const char* title, int left,
                                       QComboBox*& fontList, QComboBox*& textColourList,
                                       QComboBox*& backColourList) {
    auto* frame = new QGroupBox(QString::fromUtf8(title), tab);
    frame->setGeometry(twipsRect(left, 120, 6180, kLookupFrameHeight));
    const struct {
        const char* label;
        QComboBox** list;
        bool fonts;
    } columns[] = {{"FONTE", &fontList, true},
                   {"COR LETRA", &textColourList, false},
                   {"COR FUNDO", &backColourList, false}};
    int x = Twips(120);
    for (const auto& column : columns) {
        auto* label = new QLabel(QString::fromUtf8(column.label), frame);
        label->setGeometry(x, 19, Twips(1950), 14);
        *column.list = newList(frame, "");
        (*column.list)->setGeometry(x, 33, Twips(1950), 22);
        // The first column lists fontNames(); the other two list colourNames().
        if (column.fonts) {
            for (const char* name : fontNames())
                (*column.list)->addItem(QString::fromUtf8(name));
        } else {
            for (const char* name : colourNames())
                (*column.list)->addItem(QString::fromUtf8(name));
        }
        (*column.list)->setCurrentIndex(-1);  // no choice until the server has started
        // Next column's left edge, one column width plus a gap further right.
        x += Twips(2010);
    }
    return frame;
}

// The steps run in a fixed order: the library folder is arranged before step 10 first calls
// Link(), and the lists get their defaults only after a successful start.
void Principal::Form_Load() {
    // 1. Start-up check (the database), which ends the program when it fails.
    if (startupCheck_)
        startupCheck_();

    // 2 and 3, the data folder (CaminhoPrograma) and the currency symbol, were read at start-up
    // into the program context.
    const std::string& folder = program_.paths.dataFolder;

    // 4. Library files go to the Dlls folder; the link library is first loaded after this.
    if (!ExistePasta(folder + "Dlls\\"))
        CriarPasta(folder + "Dlls\\");
    OrganizarArquivos(host_, folder, "DLL", "Dlls\\");

    // 5. Caption.
    setWindowTitle(QString::fromStdString(
        mainCaption(TALIV_VERSION_MAJOR, TALIV_VERSION_MINOR, TALIV_VERSION_PATCH)));

    // 6. Theme of the command bars and the control pass.
    themeMainWindow(formMenu_, *this);

    // 7. Frames and setting boxes in the button-face colour.
    const QColor buttonFace = palette().color(QPalette::Button);
    // The settings panel's CONFIGURAÇÕES group boxes are found by title and its check boxes by
    // object name; findChild returns null for a missing name, which is skipped.
    std::vector<QWidget*> withBackground = {descriptionFrame_, priceFrame_};
    for (QGroupBox* frame : findChildren<QGroupBox*>()) {
        if (frame->title() == QStringLiteral("CONFIGURAÇÕES"))
            withBackground.push_back(frame);
    }
    for (const char* name :
         {"checked_sensor_habilitado", "checked_sensor_ativado", "checked_audio_habilitado"}) {
        if (auto* box = findChild<QWidget*>(QString::fromLatin1(name)))
            withBackground.push_back(box);
    }
    for (QWidget* control : withBackground) {
        QPalette colours = control->palette();
        colours.setColor(QPalette::Window, buttonFace);
        control->setPalette(colours);
        // Without background filling, the palette's Window colour would not be painted on these
        // controls.
        control->setAutoFillBackground(true);
    }

    // 8. Heights; the settings panel starts hidden.
    setFixedHeight(Twips(kHeightWithoutPanel));
    descriptionFrame_->setFixedHeight(Twips(kLookupFrameHeight));
    priceFrame_->setFixedHeight(Twips(kLookupFrameHeight));
    SSTab1_->hide();

    // 9.
    values_.ContadorLog = 0;
    // The window id is narrowed to 32 bits because tc_startserver takes its address as a 32-bit
    // value.
    values_.JanelaServidor = static_cast<int32_t>(winId());

    // 10. Start the terminal server. The third argument is a setting nothing assigns: 0.
    int32_t result = 0;
    // A RuntimeError from loading the library or from starting the server is kept as the failure
    // text, which then takes precedence over the library's own last error.
    std::string failure;
    try {
        result = Link().tc_startserver(&values_.JanelaServidor, 0, 0);
    } catch (const RuntimeError& error) {
        failure = error.description();
    }

    // 11.
    serverStarted_ = result == 1;
    // Only a result of exactly 1 counts as started; a caught exception leaves result at 0.
    if (result == 1) {
        SetLogText("SERVIDOR INICIALIZADO COM SUCESSO!");
        logEvent("SERVIDOR INICIALIZADO COM SUCESSO!", LogPriority::Info);
        timer1_->start();
        timer2_->start();
        StartWakeup();
        // The library gets the program folder in code page 1252, converted from UTF-8.
        Link().tc_setWorkDir(cp1252FromUtf8(ProgramFolder()).c_str());
        InicializarComboBox();
        RecordServerStart();
    } else {
        SetLogText("FALHA NA INICIALIZAÇÃO DO SERVIDOR!");
        logEvent("FALHA NA INICIALIZAÇÃO DO SERVIDOR!", LogPriority::Error);
        // The reason, in one line: the library file and what is wrong with it, or the port and
        // the system's reason.
        if (failure.empty())
            failure = ServerFailureReason();
        if (!failure.empty())
            logLine(failure, LogPriority::Error);
    }
    // Without a status board the outcome is only logged; with one, it receives the failure text,
    // which is empty after a successful start.
    if (statusBoard_)
        statusBoard_->setLinkServer(serverStarted_, failure);
}

std::string Principal::ServerFailureReason() {
    // No reason when the library was never loaded or does not export tc_lasterror.
    if (!link_ || !link_->tc_lasterror)
        return {};
    // The buffer is zeroed so the text stays terminated if the library writes fewer bytes; a
    // return of zero or less means no reason is available.
    char reason[512] = {};
    if (link_->tc_lasterror(reason, sizeof reason) <= 0)
        return {};
    return utf8FromCp1252(reason);
}

void Principal::Form_Unload(int exitCode) {
    // Timers and the arrival notifier stop first, so no tick reaches the library after
    // tc_finishserver.
    timer1_->stop();
    timer2_->stop();
    if (arrivalNotifier_ != nullptr)
        arrivalNotifier_->setEnabled(false);
    // Failures while stopping the server or releasing the layer are swallowed so that the program
    // still ends; a library never loaded is not loaded just to be stopped.
    try {
        if (link_)
            link_->tc_finishserver();
    } catch (...) {
    }
    try {
        if (layerRelease_)
            layerRelease_();
    } catch (...) {
    }
    RecordServerStop();
    std::error_code ignored;
    // Removed from the current folder; a missing file only sets the ignored error code.
    std::filesystem::remove("log_dll.txt", ignored);
    logEvent("Servidor encerrado.", LogPriority::Info);
    host_.endProgram(exitCode);
}

void Principal::closeEvent(QCloseEvent* event) {
    event->accept();
    // Closing the window ends the program with exit status 0, the default of Form_Unload.
    Form_Unload();
}

// F1 toggles the settings tab, Esc hides it, F2 toggles the panel's media commands; the height is
// set again after any key.
void Principal::Form_KeyUp(int KeyCode, int /*Shift*/) {
    if (KeyCode == kKeyF1) {
        SSTab1_->setHidden(!SSTab1_->isHidden());
    } else if (KeyCode == kKeyEsc) {
        SSTab1_->hide();
    } else if (KeyCode == kKeyF2) {
        panel_->ToggleMediaCommands();
    }
    AdjustHeight();
}

void Principal::AdjustHeight() {
    // 5820 twips give 388 pixels without the tab and 8880 give 592 with it.
    setFixedHeight(Twips(SSTab1_->isHidden() ? kHeightWithoutPanel : kHeightWithPanel));
}

// Only key releases on widgets of this window reach Form_KeyUp; the filter always returns false,
// so the focused control still gets the key.
bool Principal::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyRelease || !watched->isWidgetType())
        return false;
    auto* target = static_cast<QWidget*>(watched);
    if (target->window() != this)
        return false;
    // An unaccepted key event travels up the parent chain and passes here once per widget:
    // handle it only at the first one.
    const bool passedOn = event == lastKey_ && !lastKeyTarget_.isNull() &&
                          lastKeyTarget_ != target && target->isAncestorOf(lastKeyTarget_);
    lastKey_ = event;
    lastKeyTarget_ = target;
    if (passedOn)
        return false;
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    // Auto-repeat releases arrive while a key is held; skipping them keeps a held F1 from toggling
    // the tab over and over.
    if (keyEvent->isAutoRepeat())
        return false;
    Form_KeyUp(virtualKeyCode(keyEvent->key()), 0);
    return false;
}

void Principal::InicializarComboBox() {
    // Gives the six lists the defaults from display_choices, replacing the -1 set when they were
    // built.
    combo_cor_fundo_produto_->setCurrentIndex(kDefaultBackColourIndex);
    combo_cor_fundo_preco_->setCurrentIndex(kDefaultBackColourIndex);
    combo_cor_letra_produto_->setCurrentIndex(kDefaultTextColourIndex);
    combo_cor_letra_preco_->setCurrentIndex(kDefaultTextColourIndex);
    combo_fonte_produto_->setCurrentIndex(kDefaultFontIndex);
    combo_fonte_preco_->setCurrentIndex(kDefaultFontIndex);
}

void Principal::StopTimer1() {
    timer1_->stop();
}
void Principal::StartTimer1() {
    // Restarting a running timer would put its next tick off: a roster that is not paused
    // keeps its beat.
    if (!timer1_->isActive())
        timer1_->start();
}

const LinkOperations& Principal::Link() {
    // Loaded on first use; an exception from the loader reaches the caller, and link_ stays empty
    // so the next call tries again.
    if (!link_)
        link_ = libraryLoader_();
    return *link_;
}

std::string Principal::ProgramFolder() const {
    return program_.paths.programFolder;
}

std::string Principal::LogText() const {
    return listLogs_->logText();
}

void Principal::SetLogText(const std::string& receivedText) {
    // Replaces the whole panel text, not just one line, after visibleText has filtered what was
    // received.
    const std::string text = visibleText(receivedText);
    listLogs_->setLogText(text);
    WriteToOutput(text);
}

void Principal::AddLogLine(const std::string& receivedLine) {
    // Peer text (a scanned code, a media name) is shown, never obeyed: no line of the panel or
    // of standard output can be forged by what a terminal sent.
    const std::string line = visibleText(receivedLine);
    listLogs_->appendLogLine(line);
    WriteToOutput(line);
}

void Principal::WriteToOutput(const std::string& line) {
    // In service mode nothing is written here; batched output leaves the flush to the end of a
    // roster tick.
    if (serviceMode_)
        return;  // the service log carries events instead of the panel
    std::cout << line << '\n';
    if (!batchedOutput_)
        std::cout.flush();
}

void Principal::logLine(const std::string& line, LogPriority priority) {
    AddLogLine(line);
    logEvent(line, priority);
}

void Principal::logEvent(const std::string& line, LogPriority priority) {
    // Outside service mode events are dropped; inside it each line goes out prefixed by
    // withPriority.
    if (!serviceMode_)
        return;
    std::cout << withPriority(priority, visibleText(line)) << '\n';
    if (!batchedOutput_)
        std::cout.flush();
}

void Principal::RunTick(const char* name, void (Principal::*tick)()) {
    // A Qt slot must not let an exception through; a tick's unexpected failure is reported on
    // standard error and the next tick runs as usual.
    const auto report = [&](const std::string& reason) {
        const std::string line = std::string(name) + ": " + reason;
        // In service mode the report carries the error priority; std::endl flushes it at once, as
        // in "Timer1: erro 5 - description".
        std::cerr << (serviceMode_ ? withPriority(LogPriority::Error, line) : line) << std::endl;
    };
    try {
        (this->*tick)();
    } catch (const RuntimeError& error) {
        report("erro " + std::to_string(error.number()) + " - " + error.description());
    } catch (const std::exception& error) {
        report(error.what());
    }
}

}  // namespace taliv

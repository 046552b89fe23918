// Principal: the console window. It starts the terminal server through the link library, runs
// the roster timer (Timer1, 1000 ms: connected terminals, keep-alive) and the event poll
// (Timer2, 10 ms: terminal replies and scanned codes), answers every scanned code on the
// terminal's display (Consulta) and writes its running log to the panel listLogs and to standard
// output - under the service, the service log's events instead (setServiceMode). Everything runs
// on the window's thread; the link library is called only from there.
// Its program-wide values come from the program context main builds; the database check, the
// layer's release and the product lookup are handed in by main.
#pragma once

#include <QPointer>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "admin/console_access.h"
#include "console/price_answer.h"
#include "console/program_context.h"
#include "console/program_values.h"
#include "journal/presence_tracker.h"
#include "link/library_loader.h"
#include "platform/host.h"
#include "platform/log_priority.h"
#include "ui/theme/mod_Formulario_Menu.h"
#include "web/status_board.h"

class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QMenuBar;
class QSocketNotifier;
class QTabWidget;
class QTimer;

namespace taliv {

class LogPanel;
class SettingsPanel;

// Twips (1/1440 inch) to pixels at 15 twips per pixel (96 dots per inch).
constexpr int Twips(int twips) {
    return (twips + 7) / 15;
}

inline constexpr int kHeightWithoutPanel = 5820;  // twips
inline constexpr int kHeightWithPanel = 8880;

class Principal : public QWidget, public ConsoleAccess {
    Q_OBJECT

  public:
    // The product lookup: in, the cleaned code; out, description and price texts; true = found.
    using ProductLookupFn =
        std::function<bool(const std::string& code, std::string& description, std::string& price)>;
    using LinkLoader = std::function<std::shared_ptr<const LinkOperations>()>;

    // The context must outlive the window.
    explicit Principal(ProgramContext& program, QWidget* parent = nullptr);
    ~Principal() override;

    // What main hands in before Form_Load. Each has a default: no start-up check, no layer to
    // release, every code not found, Dlls\SC504.DLL from the current folder.
    void SetStartupCheck(std::function<void()> check);
    void SetLayerRelease(std::function<void()> release);
    void SetProductLookup(ProductLookupFn lookup);
    void SetLibraryLoader(LinkLoader loader);
    // The scan journal, owned by main; none by default. Closed by Form_Unload.
    void SetJournal(journal::Journal* scanJournal);
    // The status page's live board, owned by main; none by default.
    void SetStatusBoard(web::StatusBoard* board);
    // Under the service (--servico), standard output carries events rather than the panel: the
    // start and stop, each terminal's connection and departure, each answer with the address of
    // the terminal that scanned, every problem; each line with its priority. Off by default: a
    // console started by hand mirrors the panel.
    void setServiceMode(bool on) { serviceMode_ = on; }

    // A line of the panel that is also an event of the service log.
    void logLine(const std::string& line, LogPriority priority);
    // An event of the service log alone: nothing outside the service, nothing on the panel.
    void logEvent(const std::string& line, LogPriority priority);

    // The window's events, callable directly by tests.
    void Form_Load();
    void Form_Unload(int exitCode = 0);  // ends the program with that exit status
    void Form_KeyUp(int KeyCode, int Shift);
    void RefreshRoster();
    void PollEvents();
    void Consulta(const std::string& Codigo, int32_t idTerminal);
    void InicializarComboBox();

    const ProgramValues& Values() const { return values_; }
    bool ServerStarted() const { return serverStarted_; }
    mod_Formulario_Menu& FormMenu() { return formMenu_; }
    std::string LogText() const;
    QTimer* Timer1() const { return timer1_; }
    QTimer* Timer2() const { return timer2_; }
    // True when the event poll also runs on arrival (the library's wake-up descriptor).
    bool WakesOnArrival() const { return arrivalNotifier_ != nullptr; }
    // At the end of a tick: the wake-up descriptor, if a nested tick paused it, is watched again.
    void ResumeWakeup();

    // ConsoleAccess, for the administration commands.
    int16_t TerminalSelecionado() const override { return values_.TerminalSelecionado; }
    void StopTimer1() override;
    void StartTimer1() override;
    void AddLogLine(const std::string& line) override;
    const LinkOperations& Link() override;
    Host& host() override { return host_; }
    std::string ProgramFolder() const override;

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildControls();
    QGroupBox* BuildLookupFrame(QWidget* tab, const char* title, int left, QComboBox*& fontList,
                                QComboBox*& textColourList, QComboBox*& backColourList);
    void SetLogText(const std::string& text);
    void WriteToOutput(const std::string& line);
    void AdjustHeight();
    void HandleReply(uint8_t CodigoResposta);
    // The answer to a scanned code: looked up, laid out, sent; `entry` gets what the journal keeps.
    void AnswerCode(const std::string& Codigo, int32_t idTerminal, journal::ScanRecord& entry);
    // What the window's lists and boxes choose for the answer's texts, as they stand now.
    AnswerLayout ReadAnswerLayout() const;
    // An answer's log line: on the panel after the roster's last address (IpTerminalAtual), in
    // the service log after the address of the terminal that scanned.
    void logAnswer(int32_t idTerminal, const std::string& text, LogPriority priority);
    // The dotted address of the terminal with that id now; "" when none has it.
    std::string terminalAddress(int32_t idTerminal);
    // The journal's hooks (Principal_Journal.cpp): each does nothing without a journal.
    void RecordScan(journal::ScanRecord& entry, const std::string& Codigo, int32_t idTerminal,
                    std::chrono::steady_clock::time_point start);
    void RecordRoster(const std::vector<std::string>& addresses);
    void RecordServerStart();
    void RecordServerStop();
    void ShowJournalNotices();
    void RunTick(const char* name, void (Principal::*tick)());
    std::string ServerFailureReason();
    void StartWakeup();
    void EventTick();

    ProgramContext& program_;
    Host& host_;
    mod_Formulario_Menu formMenu_;
    ProgramValues values_;
    std::shared_ptr<const LinkOperations> link_;
    bool inEventTick_ = false;
    bool batchedOutput_ = false;  // standard output flushed at the end of a roster tick
    bool serverStarted_ = false;
    bool serviceMode_ = false;

    std::function<void()> startupCheck_;
    std::function<void()> layerRelease_;
    ProductLookupFn productLookup_;
    LinkLoader libraryLoader_;
    journal::Journal* journal_ = nullptr;
    web::StatusBoard* statusBoard_ = nullptr;
    journal::PresenceTracker presences_;

    // Key preview: the last key event handled, so that its propagation to parent widgets is
    // not handled again.
    const QEvent* lastKey_ = nullptr;
    QPointer<QWidget> lastKeyTarget_;

    QMenuBar* commandBars_ = nullptr;
    QListWidget* listTerminais_ = nullptr;
    LogPanel* listLogs_ = nullptr;
    QTabWidget* SSTab1_ = nullptr;
    QGroupBox* descriptionFrame_ = nullptr;
    QGroupBox* priceFrame_ = nullptr;
    QComboBox* combo_fonte_produto_ = nullptr;
    QComboBox* combo_cor_letra_produto_ = nullptr;
    QComboBox* combo_cor_fundo_produto_ = nullptr;
    QComboBox* combo_fonte_preco_ = nullptr;
    QComboBox* combo_cor_letra_preco_ = nullptr;
    QComboBox* combo_cor_fundo_preco_ = nullptr;
    QLineEdit* posY_produto_ = nullptr;
    QLineEdit* tamanho_produto_ = nullptr;
    QLineEdit* posY_preco_ = nullptr;
    SettingsPanel* panel_ = nullptr;
    QTimer* timer1_ = nullptr;
    QTimer* timer2_ = nullptr;
    QSocketNotifier* arrivalNotifier_ = nullptr;
    bool wakeupPaused_ = false;
};

}  // namespace taliv

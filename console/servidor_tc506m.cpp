// servidor-tc506m: the price-checker server's console window.
#include <QApplication>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>

#include "console/Principal.h"
#include "console/console_options.h"
#include "console/link_environment.h"
#include "console/program_context.h"
#include "console/service_notifier.h"
#include "console/signal_shutdown.h"
#include "db/engine/odbc/install_transport.h"
#include "db/layer/startup_check.h"
#include "db/settings/installation_settings.h"
#include "journal/journal.h"
#include "journal/journal_schema.h"
#include "lookup/product_lookup.h"
#include "platform/currency_symbol.h"
#include "platform/log_priority.h"
#include "platform/number_format.h"
#include "platform/runtime_error.h"
#include "ui/qt_host.h"
#include "web/status_board.h"
#include "web/status_page.h"

namespace {

// The error box, then the end of the program (exit code 1).
void endWithError(taliv::Host& host, const taliv::RuntimeError& erro) {
    host.messageBox("Erro " + std::to_string(erro.number()) + " - " + erro.description(),
                    taliv::MsgIcon::Critical);
    host.endProgram(1);
}

}  // namespace

int main(int argc, char* argv[]) {
    // --help and --version answer before any window system is needed: on a server without a
    // display they work without QT_QPA_PLATFORM.
    taliv::ConsoleOptions opcoes;
    {
        QCoreApplication commandLine(argc, argv);
        if (const std::optional<int> status =
                taliv::answerCommandLine(commandLine.arguments(), opcoes))
            return *status;
    }
    QApplication app(argc, argv);
    // Qt takes the whole locale from the environment; numbers in the C libraries stay "C", the
    // regional separators are applied by our own formats.
    taliv::keepNumericLocaleClassic();
    taliv::QtHost host;
    host.setServiceLog(opcoes.service);
    // The program's paths, settings, currency symbol, clock, engine and layer, read once here.
    std::unique_ptr<taliv::ProgramContext> programa;
    try {
        programa = taliv::readProgramContext(host);
    } catch (const taliv::RuntimeError& erro) {
        endWithError(host, erro);
    }
    taliv::Principal janela(*programa);
    janela.setServiceMode(opcoes.service);
    taliv::InstalarEncerramentoPorSinal(&janela, [&janela] { janela.close(); });
    std::unique_ptr<taliv::journal::Journal> diario;
    // What the status page shows live, published by the window thread.
    taliv::web::StatusBoard quadroStatus;
    janela.DefinirQuadroStatus(&quadroStatus);
    // The scan journal lives beside the database, in a file of its own.
    const std::string caminhoDiario =
        (std::filesystem::current_path() / taliv::journal::kJournalFileName).string();
    // The status page, on threads of its own; it only reads the board and the journal file.
    std::unique_ptr<taliv::web::StatusPage> paginaStatus;
    std::string linhaPagina;
    try {
        taliv::dao::InstalarTransporteOdbc(
            programa->engine,
            taliv::dao::senhaSqlServerDasConfiguracoes(taliv::installationSettingsPath()));

        janela.DefinirVerificacaoInicial([&programa = *programa, &janela, &diario, &caminhoDiario] {
            programa.layer.instance().DefinirSenhasAntigas(
                programa.settings.formerDatabaseConnects());
            taliv::VerificarBancoDadosInicial(programa.layer, programa.host,
                                              programa.settings.databaseConnect());
            // The journal is opened only once the database passed, so that a refused start
            // leaves nothing behind.
            taliv::journal::JournalOptions opcoesDiario;
            opcoesDiario.path = caminhoDiario;
            opcoesDiario.retentionDays = programa.settings.journalRetentionDays;
            opcoesDiario.maxBytes = uint64_t(programa.settings.journalMaxMegabytes) << 20;
            diario = std::make_unique<taliv::journal::Journal>(opcoesDiario);
            janela.DefinirDiario(diario.get());
        });
        janela.DefinirLiberacaoCamada(
            [&programa = *programa] { taliv::FinalizarBancoDados(programa.layer); });
        janela.DefinirBuscarProduto(taliv::lookup::makeProductSearch(
            host, programa->layer, programa->currencySymbol, programa->settings));
        // Later lines of the page (a lock-out after wrong passwords) reach the log through the
        // window thread's event queue.
        const auto aviso = [&janela](const std::string& texto) {
            QMetaObject::invokeMethod(
                &janela, [&janela, texto] { janela.logLine(texto, taliv::LogPriority::Warning); },
                Qt::QueuedConnection);
        };
        // The page starts before the terminals' server, which must know the page's port to let
        // its kiosk page (and only the pages allowed) open the WebSocket port; the journal comes
        // later, with the start-up check (the page reads its file once it is there).
        paginaStatus = taliv::web::startStatusPage(programa->settings, quadroStatus, caminhoDiario,
                                                   linhaPagina, aviso);
        taliv::describeConsoleToLink(programa->settings,
                                     paginaStatus ? paginaStatus->server().port() : 0);
        janela.Form_Load();
        // Without a screen nobody reads the window: a server that cannot serve ends with
        // status 1, as a service manager expects (the reason is the log's last line).
        if (!janela.ServidorIniciado() && taliv::semTela())
            janela.Form_Unload(1);
        // What stands in for a setting the start could not take: prices without the region's
        // currency, a value of the settings file refused.
        if (const std::optional<std::string> problema = taliv::regionalSettingsProblem())
            janela.logLine(*problema, taliv::LogPriority::Warning);
        for (const std::string& problema : programa->settings.problems)
            janela.logLine(problema, taliv::LogPriority::Warning);
    } catch (const taliv::RuntimeError& erro) {
        endWithError(host, erro);
    }
    janela.show();
    // Where the status page is (or why it is not), after the server's own line. A page that
    // does not start is told in the log; the terminals are served all the same.
    if (!linhaPagina.empty()) {
        janela.logLine(linhaPagina,
                       paginaStatus ? taliv::LogPriority::Info : taliv::LogPriority::Warning);
    }
    // Under a service manager: ready once the terminals are served (the scan journal and the
    // status page are optional), then alive while the window's event loop runs.
    if (janela.ServidorIniciado())
        taliv::notifyServiceManager("READY=1");
    taliv::startServiceWatchdog(&janela);
    return app.exec();
}

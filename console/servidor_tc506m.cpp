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
#include "db/engine/access_file.h"
#include "db/engine/odbc/install_transport.h"
#include "db/layer/startup_check.h"
#include "journal/journal.h"
#include "journal/journal_schema.h"
#include "lookup/product_lookup.h"
#include "platform/currency_symbol.h"
#include "platform/log_priority.h"
#include "platform/number_format.h"
#include "platform/runtime_error.h"
#include "settings/installation_settings.h"
#include "ui/qt_host.h"
#include "web/status_board.h"
#include "web/status_page.h"

namespace {

// The error box, then the end of the program (exit code 1).
void endWithError(taliv::Host& host, const taliv::RuntimeError& error) {
    host.messageBox("Erro " + std::to_string(error.number()) + " - " + error.description(),
                    taliv::MsgIcon::Critical);
    host.endProgram(1);
}

}  // namespace

int main(int argc, char* argv[]) {
    // --help and --version answer before any window system is needed: on a server without a
    // display they work without QT_QPA_PLATFORM.
    taliv::ConsoleOptions options;
    {
        QCoreApplication commandLine(argc, argv);
        if (const std::optional<int> status =
                taliv::answerCommandLine(commandLine.arguments(), options))
            return *status;
    }
    QApplication app(argc, argv);
    // Qt takes the whole locale from the environment; numbers in the C libraries stay "C", the
    // regional separators are applied by our own formats.
    taliv::keepNumericLocaleClassic();
    taliv::QtHost host;
    host.setServiceLog(options.service);
    // The program's paths, settings, currency symbol, clock, engine and layer, read once here.
    std::unique_ptr<taliv::ProgramContext> program;
    try {
        program = taliv::readProgramContext(host);
    } catch (const taliv::RuntimeError& error) {
        endWithError(host, error);
    }
    taliv::Principal window(*program);
    window.setServiceMode(options.service);
    taliv::installSignalShutdown(&window, [&window] { window.close(); });
    std::unique_ptr<taliv::journal::Journal> scanJournal;
    // What the status page shows live, published by the window thread.
    taliv::web::StatusBoard statusBoard;
    window.SetStatusBoard(&statusBoard);
    // The scan journal lives beside the database, in a file of its own.
    const std::string journalPath =
        (std::filesystem::current_path() / taliv::journal::kJournalFileName).string();
    // The status page, on threads of its own; it only reads the board and the journal file.
    std::unique_ptr<taliv::web::StatusPage> statusPage;
    std::string pageLine;
    try {
        taliv::dao::installOdbcTransport(program->engine, taliv::dao::sqlServerPasswordFromSettings(
                                                              taliv::installationSettingsPath()));

        window.SetStartupCheck([&program = *program, &window, &scanJournal, &journalPath] {
            program.layer.instance().setFormerConnects(program.settings.formerDatabaseConnects());
            // An Access file is still refused as unreadable; the log says how to convert it.
            if (taliv::dao::isAccessFile(taliv::kDatabaseFileName)) {
                window.logLine(std::string(taliv::kDatabaseFileName) +
                                   " é um arquivo do Access: converta-o com taliv-db import-mdb",
                               taliv::LogPriority::Warning);
            }
            taliv::checkDatabaseAtStartup(program.layer, program.host,
                                          program.settings.databaseConnect());
            // The journal is opened only once the database passed, so that a refused start
            // leaves nothing behind.
            taliv::journal::JournalOptions journalOptions;
            journalOptions.path = journalPath;
            journalOptions.retentionDays = program.settings.journalRetentionDays;
            journalOptions.maxBytes = uint64_t(program.settings.journalMaxMegabytes) << 20;
            scanJournal = std::make_unique<taliv::journal::Journal>(journalOptions);
            window.SetJournal(scanJournal.get());
        });
        window.SetLayerRelease(
            [&program = *program] { taliv::closeDatabaseAtShutdown(program.layer); });
        window.SetProductLookup(taliv::lookup::makeProductSearch(
            host, program->layer, program->currencySymbol, program->settings));
        // Later lines of the page (a lock-out after wrong passwords) reach the log through the
        // window thread's event queue.
        const auto warn = [&window](const std::string& text) {
            QMetaObject::invokeMethod(
                &window, [&window, text] { window.logLine(text, taliv::LogPriority::Warning); },
                Qt::QueuedConnection);
        };
        // The page starts before the terminals' server, which must know the page's port to let
        // its kiosk page (and only the pages allowed) open the WebSocket port; the journal comes
        // later, with the start-up check (the page reads its file once it is there).
        statusPage = taliv::web::startStatusPage(program->settings, statusBoard, journalPath,
                                                 pageLine, warn);
        taliv::describeConsoleToLink(program->settings,
                                     statusPage ? statusPage->server().port() : 0);
        window.Form_Load();
        // Without a screen nobody reads the window: a server that cannot serve ends with
        // status 1, as a service manager expects (the reason is the log's last line).
        if (!window.ServerStarted() && taliv::noScreen())
            window.Form_Unload(1);
        // What stands in for a setting the start could not take: prices without the region's
        // currency, a value of the settings file refused.
        if (const std::optional<std::string> problem = taliv::regionalSettingsProblem())
            window.logLine(*problem, taliv::LogPriority::Warning);
        for (const std::string& problem : program->settings.problems)
            window.logLine(problem, taliv::LogPriority::Warning);
    } catch (const taliv::RuntimeError& error) {
        endWithError(host, error);
    }
    window.show();
    // Where the status page is (or why it is not), after the server's own line. A page that
    // does not start is told in the log; the terminals are served all the same.
    if (!pageLine.empty()) {
        window.logLine(pageLine,
                       statusPage ? taliv::LogPriority::Info : taliv::LogPriority::Warning);
    }
    // Under a service manager: ready once the terminals are served (the scan journal and the
    // status page are optional), then alive while the window's event loop runs.
    if (window.ServerStarted())
        taliv::notifyServiceManager("READY=1");
    taliv::startServiceWatchdog(&window);
    return app.exec();
}

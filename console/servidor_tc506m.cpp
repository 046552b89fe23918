// servidor-tc506m: the price-checker server's console window.
#include <QApplication>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>

#include "console/Principal.h"
#include "console/console_options.h"
#include "console/program_context.h"
#include "console/service_notifier.h"
#include "console/signal_shutdown.h"
#include "db/engine/odbc/install_transport.h"
#include "db/layer/startup_check.h"
#include "db/settings/installation_settings.h"
#include "journal/journal.h"
#include "journal/journal_schema.h"
#include "lookup/product_lookup.h"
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
    {
        QCoreApplication commandLine(argc, argv);
        if (const std::optional<int> status = taliv::answerCommandLine(commandLine.arguments()))
            return *status;
    }
    QApplication app(argc, argv);
    // Qt takes the whole locale from the environment; numbers in the C libraries stay "C", the
    // regional separators are applied by our own formats.
    taliv::keepNumericLocaleClassic();
    taliv::QtHost host;
    // The program's paths, settings, currency symbol, clock, engine and layer, read once here.
    std::unique_ptr<taliv::ProgramContext> programa;
    try {
        programa = taliv::readProgramContext(host);
    } catch (const taliv::RuntimeError& erro) {
        endWithError(host, erro);
    }
    // A page served over HTTPS may only open a wss:// link: the terminals' WebSocket port takes
    // the page's certificate unless the environment names its own.
    if (!programa->settings.webCertificateFile.empty() && !programa->settings.webKeyFile.empty() &&
        !std::getenv("SC504_WS_CERTIFICATE") && !std::getenv("SC504_WS_KEY")) {
        ::setenv("SC504_WS_CERTIFICATE", programa->settings.webCertificateFile.c_str(), 1);
        ::setenv("SC504_WS_KEY", programa->settings.webKeyFile.c_str(), 1);
    }
    taliv::Principal janela(*programa);
    taliv::InstalarEncerramentoPorSinal(&janela, [&janela] { janela.close(); });
    std::unique_ptr<taliv::journal::Journal> diario;
    // What the status page shows live, published by the window thread.
    taliv::web::StatusBoard quadroStatus;
    janela.DefinirQuadroStatus(&quadroStatus);
    try {
        taliv::dao::InstalarTransporteOdbc(
            programa->engine,
            taliv::dao::senhaSqlServerDasConfiguracoes(taliv::installationSettingsPath()));

        janela.DefinirVerificacaoInicial([&programa = *programa] {
            programa.layer.instance().DefinirSenhasAntigas(
                programa.settings.formerDatabaseConnects());
            taliv::VerificarBancoDadosInicial(programa.layer, programa.host,
                                              programa.settings.databaseConnect());
        });
        // The scan journal lives beside the database, in a file of its own.
        taliv::journal::JournalOptions opcoesDiario;
        opcoesDiario.path =
            (std::filesystem::current_path() / taliv::journal::kJournalFileName).string();
        opcoesDiario.retentionDays = programa->settings.journalRetentionDays;
        opcoesDiario.maxBytes = uint64_t(programa->settings.journalMaxMegabytes) << 20;
        diario = std::make_unique<taliv::journal::Journal>(opcoesDiario);
        janela.DefinirDiario(diario.get());
        janela.DefinirLiberacaoCamada(
            [&programa = *programa] { taliv::FinalizarBancoDados(programa.layer); });
        janela.DefinirBuscarProduto(taliv::lookup::criarBuscaProduto(
            host, programa->layer, programa->currencySymbol, programa->settings));
        janela.Form_Load();
        // Without a screen nobody reads the window: a server that cannot serve ends with
        // status 1, as a service manager expects (the reason is in the log).
        if (!janela.ServidorIniciado() && taliv::semTela())
            janela.Form_Unload(1);
    } catch (const taliv::RuntimeError& erro) {
        endWithError(host, erro);
    }
    janela.show();
    // Under a service manager: ready once the terminals are served, then alive while the window's
    // event loop runs.
    if (janela.TextoLog() == "SERVIDOR INICIALIZADO COM SUCESSO!")
        taliv::notifyServiceManager("READY=1");
    taliv::startServiceWatchdog(&janela);
    // The status page, on threads of its own; it only reads the board and the journal file.
    std::unique_ptr<taliv::web::StatusPage> paginaStatus;
    {
        std::string linha;
        // Later lines of the page (a lock-out after wrong passwords) reach the log through the
        // window thread's event queue.
        const auto aviso = [&janela](const std::string& texto) {
            QMetaObject::invokeMethod(
                &janela, [&janela, texto] { janela.AdicionarLinhaLog(texto); },
                Qt::QueuedConnection);
        };
        paginaStatus =
            taliv::web::startStatusPage(programa->settings, quadroStatus,
                                        diario ? diario->path() : std::string(), linha, aviso);
        if (!linha.empty())
            janela.AdicionarLinhaLog(linha);
    }
    return app.exec();
}

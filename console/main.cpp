// servidor-tc506m: the price-checker server's console window.
#include <QApplication>
#include <exception>
#include <filesystem>
#include <iostream>

#include "console/Principal.h"
#include "console/command_line.h"
#include "console/service_notifier.h"
#include "console/signal_shutdown.h"
#include "db/engine/engine.h"
#include "db/engine/odbc/install_transport.h"
#include "db/layer/program_layer.h"
#include "db/layer/startup_check.h"
#include "db/settings/installation_settings.h"
#include "journal/journal.h"
#include "journal/journal_schema.h"
#include "lookup/product_lookup.h"
#include "platform/number_format.h"
#include "platform/runtime_error.h"
#include "ui/qt_host.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (const std::optional<int> status = taliv::answerCommandLine(app.arguments()))
        return *status;
    // Qt takes the whole locale from the environment; numbers in the C libraries stay "C", the
    // regional separators are applied by our own formats.
    taliv::keepNumericLocaleClassic();
    taliv::QtHost host;
    taliv::Principal janela(host);
    taliv::InstalarEncerramentoPorSinal(&janela, [&janela] { janela.close(); });
    std::unique_ptr<taliv::journal::Journal> diario;
    try {
        // The installation's settings live beside the database, in the current folder.
        const std::string arquivoConfiguracao = taliv::installationSettingsPath();
        const taliv::InstallationSettings configuracao =
            taliv::loadInstallationSettings(arquivoConfiguracao);
        taliv::dao::InstalarTransporteOdbc(
            taliv::dao::DBEngine(),
            taliv::dao::senhaSqlServerDasConfiguracoes(arquivoConfiguracao));

        janela.DefinirVerificacaoInicial([&host, configuracao] {
            taliv::BaseDadosPrograma(host).DefinirSenhasAntigas(
                configuracao.formerDatabaseConnects());
            taliv::VerificarBancoDadosInicial(host, configuracao.databaseConnect());
        });
        // The scan journal lives beside the database, in a file of its own.
        taliv::journal::JournalOptions opcoesDiario;
        opcoesDiario.path =
            (std::filesystem::current_path() / taliv::journal::kJournalFileName).string();
        opcoesDiario.retentionDays = configuracao.journalRetentionDays;
        diario = std::make_unique<taliv::journal::Journal>(opcoesDiario);
        janela.DefinirDiario(diario.get());
        janela.DefinirLiberacaoCamada([] { taliv::FinalizarBancoDados(); });
        janela.DefinirBuscarProduto(
            taliv::lookup::criarBuscaProduto(host, taliv::BaseDadosPrograma(host),
                                             [&janela] { return janela.Valores().SimboloMoeda; }));
        janela.Form_Load();
    } catch (const taliv::RuntimeError& erro) {
        host.messageBox("Erro " + std::to_string(erro.number()) + " - " + erro.description(),
                        taliv::MsgIcon::Critical);
        host.endProgram(1);
    }
    janela.show();
    // Under a service manager: ready once the terminals are served, then alive while the window's
    // event loop runs.
    if (janela.TextoLog() == "SERVIDOR INICIALIZADO COM SUCESSO!")
        taliv::notifyServiceManager("READY=1");
    taliv::startServiceWatchdog(&janela);
    return app.exec();
}

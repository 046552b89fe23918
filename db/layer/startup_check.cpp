/*
 * Runs the console's start-up database check on the program-wide layer instance, and releases that
 * instance at shutdown.
 */
#include "db/layer/startup_check.h"

#include "platform/modulo.h"

namespace taliv {

void checkDatabaseAtStartup(ProgramLayer& layer, Host& host, const std::string& connect) {
    Camada_BaseDados& database = layer.instance();
    if (!ExisteArquivo(host, kDatabaseFileName)) {
        host.messageBox("O banco de dados do Taliv não foi encontrado!", MsgIcon::Critical,
                        MsgButtons::OK, host.programTitle());
        host.endProgram(1);
    }
    database.BASE_Definir(kDatabaseFileName, connect, false, true, false, false, false, false);
    // The version text must equal "10" exactly; the instance is released before the program is
    // ended, so its database is closed.
    if (database.VersaoBase != "10") {
        host.messageBox("O banco de dados do TALIV não está na versão 10!", MsgIcon::Critical,
                        MsgButtons::OK, host.programTitle());
        layer.release();
        host.endProgram(1);
    }
}

void closeDatabaseAtShutdown(ProgramLayer& layer) {
    layer.release();
}

}  // namespace taliv

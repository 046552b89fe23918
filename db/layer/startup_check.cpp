#include "db/layer/startup_check.h"

#include "platform/modulo.h"

namespace taliv {

void VerificarBancoDadosInicial(ProgramLayer& camada, Host& host, const std::string& conexao) {
    Camada_BaseDados& banco = camada.instance();
    if (!ExisteArquivo(host, kArquivoBancoDados)) {
        host.messageBox("O banco de dados do Taliv não foi encontrado!", MsgIcon::Critical,
                        MsgButtons::OK, host.programTitle());
        host.endProgram(1);
    }
    banco.BASE_Definir(kArquivoBancoDados, conexao, false, true, false, false, false, false);
    if (banco.VersaoBase != "10") {
        host.messageBox("O banco de dados do TALIV não está na versão 10!", MsgIcon::Critical,
                        MsgButtons::OK, host.programTitle());
        camada.release();
        host.endProgram(1);
    }
}

void FinalizarBancoDados(ProgramLayer& camada) {
    camada.release();
}

}  // namespace taliv

#include "db/layer/startup_check.h"

#include "db/layer/program_layer.h"
#include "platform/modulo.h"

namespace taliv {

void VerificarBancoDadosInicial(Host& host, const std::string& conexao) {
    Camada_BaseDados& banco = BaseDadosPrograma(host);
    if (!ExisteArquivo(host, kArquivoBancoDados)) {
        host.messageBox("O banco de dados do Taliv não foi encontrado!", MsgIcon::Critical,
                        MsgButtons::OK, host.programTitle());
        host.endProgram(1);
    }
    banco.BASE_Definir(kArquivoBancoDados, conexao, false, true, false, false, false, false);
    if (banco.VersaoBase != "10") {
        host.messageBox("O banco de dados do TALIV não está na versão 10!", MsgIcon::Critical,
                        MsgButtons::OK, host.programTitle());
        LiberarBaseDadosPrograma();
        host.endProgram(1);
    }
}

void FinalizarBancoDados() {
    LiberarBaseDadosPrograma();
}

}  // namespace taliv

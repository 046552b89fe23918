// Defining and opening the database: engine kind, server settings of the link, the per-user
// local copy in SQL Server mode, and the table-definition tests. The steps keep their numbers:
// the number of the failed step is part of the failure message.
#include "db/engine/error_numbers.h"
#include "db/layer/Camada_BaseDados.h"
#include "db/layer/sql_text.h"
#include "platform/modulo.h"
#include "platform/text.h"

namespace taliv {

namespace {

constexpr std::string_view kCrLf = sql_text::kCrLf;
constexpr const char* kTabelaConfig = "TABELA_CONFIG";

std::string textoDaFalhaAbertura(int32_t numero) {
    switch (numero) {
        case 3049:
        case 3343:
            return "A Base de dados precisa ser reparada.";
        case 3024:
            return "O programa não encontrou a base de dados. Para instalá-la use o CD original do "
                   "Taliv.";
        case 3043:
            return "Ocorreu um erro no acesso a base de dados. Reinicialize o seu computador para "
                   "solucionar este problema.";
        case 3031:
            return "A base de dados do Taliv não se encontra na versão 9!";
        default:
            return "Ocorreu o erro " + std::to_string(numero) +
                   ". Entre em contato com seu fornecedor, informe o número do erro para "
                   "solucionar "
                   "este problema.";
    }
}

}  // namespace

std::string Camada_BaseDados::Func_Get_Valor_Conexao(const std::string& conexao,
                                                     const std::string& chave) {
    auto pos = conexao.find(chave);
    if (chave.empty() || pos == std::string::npos)
        return {};
    std::string resto = conexao.substr(pos);
    if (auto fim = resto.find(';'); fim != std::string::npos)
        resto.resize(fim);
    return resto.substr(std::min(chave.size(), resto.size()));
}

std::string Camada_BaseDados::pConexaoTabelaConfig() {
    return BancoDados->TableDefs(kTabelaConfig).Connect();
}

bool Camada_BaseDados::Existe_Tabela(const std::string& vTabela) {
    if (!BancoDados)
        return false;
    try {
        return !BancoDados->TableDefs(vTabela).Name().empty();
    } catch (const RuntimeError&) {
        return false;
    }
}

bool Camada_BaseDados::Existe_Campo(const std::string& vTabela, const std::string& vCampo) {
    if (!BancoDados)
        return false;
    try {
        return !BancoDados->TableDefs(vTabela).Fields(vCampo).Name().empty();
    } catch (const RuntimeError&) {
        return false;
    }
}

void Camada_BaseDados::BASE_Definir(std::string vLocal, const std::string& vSenha,
                                    bool vRotinaQueChamaTemTratamentoErro, bool vCopiarSQLParaTemp,
                                    bool vTenhoDadosBancoOriginal, bool vTrocarSenha,
                                    bool vSQLServerNaoExcluirTemporario,
                                    bool vForcarUtilizacaoSQLServerLocal) {
    int passo = 10;
    Erro_Limpar();
    try {
        passo = 60;
        if (BancoDados) {
            passo = 70;
            BancoDados->Close();
            passo = 80;
            BancoDados.reset();
        }
        if (vTrocarSenha) {
            passo = 110;
            pTrocarSenha(vLocal, vSenha);
        }
        if (vForcarUtilizacaoSQLServerLocal) {
            passo = 140;
            vCopiarSQLParaTemp = false;
            passo = 150;
            vTenhoDadosBancoOriginal = true;
            passo = 170;
            const std::string pasta = pPastaCopia();
            passo = 260;
            vLocal = pasta + Outros_Arquivos_RetornaBanco(vLocal);
        }
        passo = 290;
        BancoDados_Local = vLocal;
        passo = 300;
        BancoDados_Senha = vSenha;
        passo = 310;
        BancoDados = motor_.OpenDatabase(BancoDados_Local, false, false, BancoDados_Senha);

        passo = 320;
        if (Existe_Tabela(kTabelaConfig)) {
            passo = 330;
            TipoBancoDados = Trim(pConexaoTabelaConfig()).empty() ? 0 : 1;
            if (!vTenhoDadosBancoOriginal) {
                passo = 350;
                vBancoOriginal_Local = vLocal;
                passo = 360;
                vBancoOriginal_Conexao = pConexaoTabelaConfig();
            }
            if (TipoBancoDados == 1) {
                passo = 390;
                SQL_Servidor = Func_Get_Valor_Conexao(vBancoOriginal_Conexao, "SERVER=");
                passo = 400;
                SQL_User = Func_Get_Valor_Conexao(vBancoOriginal_Conexao, "UID=");
                passo = 410;
                SQL_Base = Func_Get_Valor_Conexao(vBancoOriginal_Conexao, "DATABASE=");
                passo = 420;
                SQL_Password = Func_Get_Valor_Conexao(vBancoOriginal_Conexao, "PWD=");
            }
        } else {
            passo = 450;
            TipoBancoDados = 0;
        }

        passo = 470;
        if (TipoBancoDados == 1 && vCopiarSQLParaTemp) {
            passo = 480;
            const std::string& perfil = pastaPerfil_;
            if (!sql_text::contains(UCase(vLocal), UCase(perfil))) {
                passo = 490;
                vBancoCopia_Conexao = vBancoOriginal_Conexao;
                passo = 500;
                CriarPasta(perfil + "/Temp");
                passo = 520;
                const std::string pasta = pPastaCopia();
                passo = 610;
                if (!Outros_Arquivos_ExisteDiretorio(pasta))
                    CriarPasta(pasta);
                passo = 620;
                vBancoOriginal_Local = vLocal;
                passo = 630;
                vBancoOriginal_Conexao = pConexaoTabelaConfig();
                passo = 640;
                BancoDados->Close();
                passo = 650;
                BancoDados.reset();
                passo = 660;
                const std::string nome = Outros_Arquivos_RetornaBanco(vLocal);
                passo = 661;
                const std::string nomeTrava = sql_text::replaceAll(UCase(nome), ".MDB", ".LDB");
                passo = 670;
                vBancoCopia_Local = pasta + nome;
                passo = 680;
                if (Outros_Arquivos_ExisteArquivo(pasta + nome) &&
                    !vSQLServerNaoExcluirTemporario &&
                    !Outros_Arquivos_ExisteArquivo(pasta + nomeTrava)) {
                    passo = 701;
                    pExcluirArquivoLocal(pasta + nome);
                }
                passo = 730;
                if (!Outros_Arquivos_ExisteArquivo(pasta + nome) &&
                    !Outros_Arquivos_ExisteArquivo(pasta + nomeTrava)) {
                    passo = 740;
                    try {
                        pCopiarArquivo(vLocal, pasta + nome);
                    } catch (const RuntimeError&) {
                        // Not reported: a missing copy fails as 3024 when it is opened.
                    }
                }
                passo = 760;
                BASE_Definir(pasta + nome, vSenha, vRotinaQueChamaTemTratamentoErro, false, true,
                             false, false, false);
            } else {
                passo = 780;
                if (UCase(vLocal) != UCase(vBancoOriginal_Local) &&
                    pConexaoTabelaConfig() != vBancoCopia_Conexao) {
                    passo = 790;
                    BancoDados->Close();
                    passo = 800;
                    BancoDados.reset();
                    passo = 810;
                    pCopiarArquivo(vBancoOriginal_Local, vLocal);
                    passo = 820;
                    BASE_Definir(vLocal, vSenha, vRotinaQueChamaTemTratamentoErro, false, true,
                                 false, false, false);
                }
            }
        }

        passo = 860;
        Outros_Buscar_Dados_CFG();
        passo = 870;
        MinhaMaquina = Outros_BuscarNumeroMaquinas();
    } catch (const RuntimeError& erro) {
        if (vRotinaQueChamaTemTratamentoErro)
            throw;
        pTratarFalhaAbertura(erro, passo, vLocal);
    }
}

// Steps 900-1110: one message naming the step, then the program ends whatever the answer.
void Camada_BaseDados::pTratarFalhaAbertura(const RuntimeError& erro, int passo,
                                            const std::string& vLocal) {
    const std::string sufixo = " Erro na linha: " + std::to_string(passo);
    Erro_Carregar(erro);
    std::string texto = textoDaFalhaAbertura(erro.number()) + sufixo;
    if (erro.number() == dao::jet::kNotValidPassword) {
        host_.messageBox(texto, MsgIcon::Critical, MsgButtons::OK, host_.programTitle());
    } else {
        texto += std::string(kCrLf) + "(Base de dados = " + vLocal + ")";
        Erro_Tratar(true, "Camada_BaseDados.BASE_Definir", texto, false, false, false);
    }
    host_.endProgram(1);
}

void Camada_BaseDados::pTrocarSenha(const std::string& vLocal, const std::string& vSenha) {
    int32_t numero = 0;
    try {
        motor_.OpenDatabase(vLocal, false, false, vSenha)->Close();
        return;
    } catch (const RuntimeError& erro) {
        numero = erro.number();
        if (numero != dao::jet::kNotValidPassword && numero != dao::jet::kOpenedExclusively)
            throw;
    }
    auto senhaSemChave = [](const std::string& conexao) {
        return sql_text::replaceAll(conexao, ";pwd=", "");
    };
    for (size_t tentativa = 0; numero == dao::jet::kNotValidPassword; ++tentativa) {
        if (tentativa >= senhasAntigas_.size()) {
            host_.messageBox("A base de dados do Taliv não se encontra na versão 9!",
                             MsgIcon::Critical, MsgButtons::OK, host_.programTitle());
            host_.endProgram(1);
        }
        const std::string& antiga = senhasAntigas_[tentativa];
        try {
            auto banco = motor_.OpenDatabase(vLocal, true, false, antiga);
            banco->NewPassword(senhaSemChave(antiga), senhaSemChave(vSenha));
            banco->Close();
            return;
        } catch (const RuntimeError& erro) {
            numero = erro.number();
            if (numero != dao::jet::kNotValidPassword && numero != dao::jet::kOpenedExclusively) {
                throw;
            }
        }
    }
    host_.messageBox("Não foi possível atualizar a versão da base " + vLocal + std::string(kCrLf) +
                         "Certifique-se que ninguém esteja utilizando este arquivo!",
                     MsgIcon::Critical, MsgButtons::OK, host_.programTitle());
    host_.endProgram(1);
}

}  // namespace taliv

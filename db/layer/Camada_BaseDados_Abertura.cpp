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
constexpr const char* kConfigTable = "TABELA_CONFIG";

// Maps an engine error number to the message shown when opening fails. A number that is not listed
// gets a generic text carrying the number itself: for example, 3000 yields "Ocorreu o erro 3000.
// Entre em contato...".
std::string openingFailureText(int32_t number) {
    switch (number) {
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
            return "Ocorreu o erro " + std::to_string(number) +
                   ". Entre em contato com seu fornecedor, informe o número do erro para "
                   "solucionar "
                   "este problema.";
    }
}

}  // namespace

// Returns the text after the first place key occurs, up to the next ';' or the end. For example,
// connect "ODBC;SERVER=srv1;UID=sa;" with key "UID=" gives rest "UID=sa;", which is cut to
// "UID=sa" and returned as "sa". The search is case-sensitive and matches anywhere in the text. An
// empty key or no match gives an empty string.
std::string Camada_BaseDados::Func_Get_Valor_Conexao(const std::string& connect,
                                                     const std::string& key) {
    auto pos = connect.find(key);
    // find of an empty key returns 0 rather than npos, so the empty test is what makes an empty
    // key answer "".
    if (key.empty() || pos == std::string::npos)
        return {};
    std::string rest = connect.substr(pos);
    if (auto end = rest.find(';'); end != std::string::npos)
        rest.resize(end);
    // rest starts with key, but a ';' inside the key can cut rest below the key's length; min
    // keeps substr in range then.
    return rest.substr(std::min(key.size(), rest.size()));
}

// BancoDados must be open. Callers read a value that is empty after Trim as engine kind 0 and
// anything else as kind 1.
std::string Camada_BaseDados::configTableConnect() {
    return BancoDados->TableDefs(kConfigTable).Connect();
}

// Answers false when no database is open and when the lookup raises RuntimeError, such as for an
// unknown table.
bool Camada_BaseDados::Existe_Tabela(const std::string& vTabela) {
    if (!BancoDados)
        return false;
    try {
        return !BancoDados->TableDefs(vTabela).Name().empty();
    } catch (const RuntimeError&) {
        return false;
    }
}

// Same rule as Existe_Tabela: no database, or any RuntimeError from the table or field lookup,
// gives false.
bool Camada_BaseDados::Existe_Campo(const std::string& vTabela, const std::string& vCampo) {
    if (!BancoDados)
        return false;
    try {
        return !BancoDados->TableDefs(vTabela).Fields(vCampo).Name().empty();
    } catch (const RuntimeError&) {
        return false;
    }
}

// Closes any open database and can change the file's password or redirect the path to the local
// copy. It then opens the file and sets the engine kind from TABELA_CONFIG. In SQL Server mode it
// can make a per-user copy and call itself once on that copy. step records the last step reached,
// and a failure reports it.
void Camada_BaseDados::BASE_Definir(std::string vLocal, const std::string& vSenha,
                                    bool vRotinaQueChamaTemTratamentoErro, bool vCopiarSQLParaTemp,
                                    bool vTenhoDadosBancoOriginal, bool vTrocarSenha,
                                    bool vSQLServerNaoExcluirTemporario,
                                    bool vForcarUtilizacaoSQLServerLocal) {
    int step = 10;
    Erro_Limpar();
    try {
        step = 60;
        // The previous database is closed first, so this layer holds no handle on the file while
        // pTrocarSenha reopens it or the path is redirected.
        if (BancoDados) {
            step = 70;
            BancoDados->Close();
            step = 80;
            BancoDados.reset();
        }
        if (vTrocarSenha) {
            step = 110;
            pTrocarSenha(vLocal, vSenha);
        }
        // Forcing the local copy points vLocal at copyFolder() plus the file name, for example
        // "C:\dados\taliv.mdb" becomes copyFolder() + "taliv.mdb". It turns copying off, and marks
        // the original's data as known so vBancoOriginal_* keep what an earlier open stored.
        if (vForcarUtilizacaoSQLServerLocal) {
            step = 140;
            vCopiarSQLParaTemp = false;
            step = 150;
            vTenhoDadosBancoOriginal = true;
            step = 170;
            const std::string folder = copyFolder();
            step = 260;
            vLocal = folder + Outros_Arquivos_RetornaBanco(vLocal);
        }
        step = 290;
        // Path and password are stored before the open, so they hold the requested values even
        // when the open fails.
        BancoDados_Local = vLocal;
        step = 300;
        BancoDados_Senha = vSenha;
        step = 310;
        BancoDados = engine_.OpenDatabase(BancoDados_Local, false, false, BancoDados_Senha);

        step = 320;
        // Without the config table the file is always treated as engine kind 0.
        if (Existe_Tabela(kConfigTable)) {
            step = 330;
            TipoBancoDados = Trim(configTableConnect()).empty() ? 0 : 1;
            // Recursive calls pass true here, so the original's path and connect string captured
            // on the first open are not overwritten by the copy's.
            if (!vTenhoDadosBancoOriginal) {
                step = 350;
                vBancoOriginal_Local = vLocal;
                step = 360;
                vBancoOriginal_Conexao = configTableConnect();
            }
            // Server settings come from vBancoOriginal_Conexao, which after a recursive call is
            // the original's connect string, not necessarily that of the file just opened.
            if (TipoBancoDados == 1) {
                step = 390;
                SQL_Servidor = Func_Get_Valor_Conexao(vBancoOriginal_Conexao, "SERVER=");
                step = 400;
                SQL_User = Func_Get_Valor_Conexao(vBancoOriginal_Conexao, "UID=");
                step = 410;
                SQL_Base = Func_Get_Valor_Conexao(vBancoOriginal_Conexao, "DATABASE=");
                step = 420;
                SQL_Password = Func_Get_Valor_Conexao(vBancoOriginal_Conexao, "PWD=");
            }
        } else {
            step = 450;
            TipoBancoDados = 0;
        }

        step = 470;
        if (TipoBancoDados == 1 && vCopiarSQLParaTemp) {
            step = 480;
            const std::string& profile = profileFolder_;
            // Case-insensitive containment test. A path outside the profile folder is the
            // original, which must be copied; a path inside it is taken to be the copy already.
            if (!sql_text::contains(UCase(vLocal), UCase(profile))) {
                step = 490;
                // Keeps the connect string the copy is expected to carry; the else branch below
                // compares the open copy against it.
                vBancoCopia_Conexao = vBancoOriginal_Conexao;
                step = 500;
                // Temp is created first, and then the program's own folder below it when it is
                // missing.
                CriarPasta(profile + "/Temp");
                step = 520;
                const std::string folder = copyFolder();
                step = 610;
                if (!Outros_Arquivos_ExisteDiretorio(folder))
                    CriarPasta(folder);
                step = 620;
                vBancoOriginal_Local = vLocal;
                step = 630;
                vBancoOriginal_Conexao = configTableConnect();
                step = 640;
                // The database is closed before copying, so this layer does not hold the file
                // being copied.
                BancoDados->Close();
                step = 650;
                BancoDados.reset();
                step = 660;
                const std::string name = Outros_Arquivos_RetornaBanco(vLocal);
                step = 661;
                // The lock name is built from the upper-cased name, for example "taliv.mdb" gives
                // "TALIV.LDB", and its existence is tested under that spelling.
                const std::string lockName = sql_text::replaceAll(UCase(name), ".MDB", ".LDB");
                step = 670;
                vBancoCopia_Local = folder + name;
                step = 680;
                // An old copy is deleted for a fresh one only when the caller allows it and no
                // lock file beside it is present.
                if (Outros_Arquivos_ExisteArquivo(folder + name) &&
                    !vSQLServerNaoExcluirTemporario &&
                    !Outros_Arquivos_ExisteArquivo(folder + lockName)) {
                    step = 701;
                    pExcluirArquivoLocal(folder + name);
                }
                step = 730;
                // A copy is made only when none exists and no lock file is present; a copy kept
                // from before is reused as it is.
                if (!Outros_Arquivos_ExisteArquivo(folder + name) &&
                    !Outros_Arquivos_ExisteArquivo(folder + lockName)) {
                    step = 740;
                    try {
                        copyFile(vLocal, folder + name);
                    } catch (const RuntimeError&) {
                        // Not reported: a missing copy fails as 3024 when it is opened.
                    }
                }
                step = 760;
                // Reopens on the copy with copying off and the original's data marked as known, so
                // the recursion stops after one level. When the caller has no error handling, the
                // inner call reports and ends the program itself.
                BASE_Definir(folder + name, vSenha, vRotinaQueChamaTemTratamentoErro, false, true,
                             false, false, false);
            } else {
                step = 780;
                // Already on a local copy: when the path differs from the original's and the
                // copy's config connect string differs from vBancoCopia_Conexao, the copy is
                // overwritten from the original and reopened.
                if (UCase(vLocal) != UCase(vBancoOriginal_Local) &&
                    configTableConnect() != vBancoCopia_Conexao) {
                    step = 790;
                    BancoDados->Close();
                    step = 800;
                    BancoDados.reset();
                    step = 810;
                    copyFile(vBancoOriginal_Local, vLocal);
                    step = 820;
                    BASE_Definir(vLocal, vSenha, vRotinaQueChamaTemTratamentoErro, false, true,
                                 false, false, false);
                }
            }
        }

        step = 860;
        // Runs on whichever database ended up open. After a recursive call the inner call has
        // already run these two steps, and they run again here.
        Outros_Buscar_Dados_CFG();
        step = 870;
        MinhaMaquina = Outros_BuscarNumeroMaquinas();
    } catch (const RuntimeError& error) {
        // Rethrowing leaves the step unreported. Otherwise reportOpeningFailure shows the step and
        // ends the program.
        if (vRotinaQueChamaTemTratamentoErro)
            throw;
        reportOpeningFailure(error, step, vLocal);
    }
}

// Steps 900-1110: one message naming the step, then the program ends whatever the answer.
void Camada_BaseDados::reportOpeningFailure(const RuntimeError& error, int step,
                                            const std::string& vLocal) {
    // For example, a failure at step 310 gives " Erro na linha: 310".
    const std::string suffix = " Erro na linha: " + std::to_string(step);
    Erro_Carregar(error);
    std::string text = openingFailureText(error.number()) + suffix;
    // A wrong password gets a plain message box without the path. Every other error goes through
    // Erro_Tratar with the database path added after a CR LF.
    if (error.number() == dao::jet::kNotValidPassword) {
        host_.messageBox(text, MsgIcon::Critical, MsgButtons::OK, host_.programTitle());
    } else {
        text += std::string(kCrLf) + "(Base de dados = " + vLocal + ")";
        Erro_Tratar(true, "Camada_BaseDados.BASE_Definir", text, false, false, false);
    }
    host_.endProgram(1);
}

// Tries the requested password first, and on success changes nothing. Only a wrong-password or
// opened-exclusively error goes on to the former connect strings; any other error propagates.
void Camada_BaseDados::pTrocarSenha(const std::string& vLocal, const std::string& vSenha) {
    int32_t number = 0;
    try {
        engine_.OpenDatabase(vLocal, false, false, vSenha)->Close();
        return;
    } catch (const RuntimeError& error) {
        number = error.number();
        if (number != dao::jet::kNotValidPassword && number != dao::jet::kOpenedExclusively)
            throw;
    }
    // Strips the ";pwd=" prefix so NewPassword gets bare passwords, for example ";pwd=abc" becomes
    // "abc".
    auto withoutKey = [](const std::string& connect) {
        return sql_text::replaceAll(connect, ";pwd=", "");
    };
    // Tries each former connect string in order while the error is a wrong password. An
    // opened-exclusively error, including one from the first open, leaves the loop for the final
    // message. When the list is used up, the program is ended.
    for (size_t attempt = 0; number == dao::jet::kNotValidPassword; ++attempt) {
        if (attempt >= formerConnects_.size()) {
            host_.messageBox("A base de dados do Taliv não se encontra na versão 9!",
                             MsgIcon::Critical, MsgButtons::OK, host_.programTitle());
            host_.endProgram(1);
        }
        const std::string& former = formerConnects_[attempt];
        try {
            // Opening with a former password succeeds only if that was the file's password, which
            // is then replaced by vSenha.
            auto database = engine_.OpenDatabase(vLocal, true, false, former);
            database->NewPassword(withoutKey(former), withoutKey(vSenha));
            database->Close();
            return;
        } catch (const RuntimeError& error) {
            number = error.number();
            if (number != dao::jet::kNotValidPassword && number != dao::jet::kOpenedExclusively) {
                throw;
            }
        }
    }
    // Reached only when the last error was opened-exclusively.
    host_.messageBox("Não foi possível atualizar a versão da base " + vLocal + std::string(kCrLf) +
                         "Certifique-se que ninguém esteja utilizando este arquivo!",
                     MsgIcon::Critical, MsgButtons::OK, host_.programTitle());
    host_.endProgram(1);
}

}  // namespace taliv

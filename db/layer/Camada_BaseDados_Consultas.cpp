// Reads and commands on both engines. On SQL Server they travel to the server unchanged through
// two stored pass-through queries of the (per-user) database file, rewritten before every use.
#include <chrono>

#include "db/engine/error_numbers.h"
#include "db/layer/Camada_BaseDados.h"
#include "db/layer/sql_text.h"
#include "platform/text.h"

namespace taliv {

namespace {

constexpr std::string_view kCrLf = sql_text::kCrLf;
// Replaces the caller's timeout for every read made inside a transaction.
constexpr int16_t kTimeoutInTransaction = 3;

std::string crlf() {
    return std::string(kCrLf);
}

}  // namespace

// On Access it opens vSQL directly, as a snapshot unless editing. On SQL Server, editing opens a
// dynaset with dbSeeChanges inside the file, while reading rewrites the read pass-through query.
// It returns nullptr when no database is open or after a handled error.
std::unique_ptr<dao::Recordset> Camada_BaseDados::CONSULTA_Carregar(
    const std::string& vSQL, bool vEdit, bool vRotinaQueChamaTemTratamentoErro, int16_t vTimeOut) {
    if (!BancoDados)
        return nullptr;
    Erro_Limpar();
    try {
        if (EmTransacao)
            vTimeOut = kTimeoutInTransaction;
        if (TipoBancoDados == 0) {
            return vEdit ? BancoDados->OpenRecordset(vSQL)
                         : BancoDados->OpenRecordset(vSQL, dao::dbOpenSnapshot);
        }
        std::string sql = vSQL;
        // Case-insensitive test of the first seven characters: "TABELA_CONFIG" becomes "SELECT *
        // FROM TABELA_CONFIG".
        if (UCase(sql.substr(0, 7)) == "TABELA_")
            sql = "SELECT * FROM " + sql;
        if (vEdit)
            return BancoDados->OpenRecordset(sql, dao::dbOpenDynaset, dao::dbSeeChanges);

        // The query must exist before QueryDefs looks it up below.
        CONSULTA_CriarConsultaPassagem(false);
        // The batch becomes " SET LANGUAGE 'English' ", CR LF, the isolation line, CR LF, then the
        // statement.
        sql = Con_Idioma() + crlf() + "SET TRANSACTION ISOLATION LEVEL READ UNCOMMITTED" + crlf() +
              sql;
        dao::QueryDef query = BancoDados->QueryDefs(cConsultaPadrao);
        query.ODBCTimeout(vTimeOut);
        query.SQL(sql);
        return query.OpenRecordset(dao::dbOpenSnapshot);
    } catch (const RuntimeError& error) {
        if (vRotinaQueChamaTemTratamentoErro)
            throw;
        Erro_Carregar(error);
        Erro_Tratar(true, "Camada_BaseDados.CONSULTA_Carregar", "", false, false, true);
        return nullptr;
    }
}

// On Access, or when vRodarComoAccess is set, the command runs inside the file, and an INSERT that
// touched no rows becomes a duplicate-key error unless its text names "MS ACCESS;DATABASE". On SQL
// Server it runs as a pass-through batch whose last result gives RegistrosAfetados.
void Camada_BaseDados::COMANDO_Executar(const std::string& vSQL,
                                        bool vRotinaQueChamaTemTratamentoErro,
                                        bool vRodarComoAccess, bool vDefinirIdioma,
                                        int16_t vTimeOut) {
    if (!BancoDados)
        return;
    Erro_Limpar();
    RegistrosAfetados = 0;
    std::unique_ptr<dao::Recordset> result;
    try {
        if (TipoBancoDados == 0 || vRodarComoAccess) {
            BancoDados->Execute(vSQL, dao::dbFailOnError);
            const std::string upper = UCase(vSQL);
            if (BancoDados->RecordsAffected() == 0 && sql_text::startsWith(upper, "INSERT") &&
                !sql_text::contains(upper, "MS ACCESS;DATABASE")) {
                EDITAR_Limpar();
                throw RuntimeError(dao::jet::kDuplicateKey,
                                   "As alterações solicitadas para a tabela não tiveram êxito "
                                   "porque criariam valores duplicados no índice, chave primária "
                                   "ou relação." +
                                       crlf() + crlf() + "RecordsAffected = 0" + crlf() +
                                       "Comando: " + vSQL,
                                   "Camada_BaseDados.COMANDO_Executar");
            }
            RegistrosAfetados = BancoDados->RecordsAffected();
            return;
        }

        CONSULTA_CriarConsultaPassagem(true);
        // NOCOUNT stops row-count messages, so the only result the pass-through returns is the
        // closing row count.
        std::string batch = " SET NOCOUNT ON " + crlf() + vSQL;
        if (vDefinirIdioma)
            batch = Con_Idioma() + crlf() + batch;
        // @@RowCount reflects the last statement of vSQL, so a multi-statement command reports
        // only that statement's count.
        batch += crlf() + " SELECT @@RowCount AS RegistroAfetados ";
        dao::QueryDef query = BancoDados->QueryDefs(cConsultaExecutar);
        query.SQL(batch);
        query.ODBCTimeout(vTimeOut);
        result = query.OpenRecordset();
        if (!result->Eof()) {
            RegistrosAfetados = result->Fields("RegistroAfetados").Value().toInt32();
        }
        result->Close();
    } catch (const RuntimeError& error) {
        if (vRotinaQueChamaTemTratamentoErro)
            throw;
        if (result)
            result->Close();
        Erro_Carregar(error);
        // A failed command always reports zero affected rows.
        RegistrosAfetados = 0;
        if (TipoBancoDados == 1) {
            const dao::ErrorCollection& errors = engine_.Errors();
            // A lost link ends the program with its own message; a notice the server sent before
            // it died says nothing of the database's size.
            if (error.number() != dao::jet::kOdbcConnectionFailed && errors.Count() > 0 &&
                (errors[0].Number == 5701 || errors[0].Number == 5703)) {
                ErroDescricao = "(Tamanho do banco de dados atingiu o limite de dados)";
            }
        }
        Erro_Tratar(true, "Camada_BaseDados.COMANDO_Executar", Func_Get_Error_DAO(), false, false,
                    true, " SQL = " + vSQL);
    }
}

// Names are built once from executableName_, so each program keeps its own pair of queries. A new
// query gets placeholder SQL and the config table's connect string; every use rewrites its SQL.
// Errors are handled here and never reach the caller.
void Camada_BaseDados::CONSULTA_CriarConsultaPassagem(bool vExecutar) {
    try {
        if (Trim(cConsultaExecutar).empty())
            cConsultaExecutar = "ConsultaExecutar" + executableName_;
        if (Trim(cConsultaPadrao).empty())
            cConsultaPadrao = "ConsultaPadrao" + executableName_;
        const std::string& name = vExecutar ? cConsultaExecutar : cConsultaPadrao;
        try {
            if (!Existe_Consulta(name)) {
                dao::QueryDef query =
                    BancoDados->CreateQueryDef(name, "SELECT VERSAO FROM TABELA_CONFIG");
                query.Connect(configTableConnect());
                query.ReturnsRecords(true);
            }
        } catch (const RuntimeError& error) {
            // Only the already-exists error is recovered; any other goes to the outer handler.
            if (error.number() != dao::jet::kObjectAlreadyExists)
                throw;
            // The query exists though the test missed it: refresh and correct its connection.
            BancoDados->QueryDefsRefresh();
            dao::QueryDef query = BancoDados->QueryDefs(name);
            const std::string connect = configTableConnect();
            if (query.Connect() != connect) {
                query.Connect(connect);
                query.ReturnsRecords(true);
            }
        }
    } catch (const RuntimeError& error) {
        Erro_Carregar(error);
        Erro_Tratar(true, "Camada_BaseDados.CONSULTA_CriarConsultaPassagem", "", false, false,
                    true);
    }
}

bool Camada_BaseDados::Existe_Consulta(const std::string& name) {
    if (!BancoDados)
        return false;
    try {
        return !BancoDados->QueryDefs(name).Name().empty();
    } catch (const RuntimeError&) {
        return false;
    }
}

// Busy-waits while pumping events. For example, 0.02 seconds gives about four sleeps of 5 ms. Zero
// or negative returns at once.
void Camada_BaseDados::pAguardarSegundos(double seconds) {
    if (seconds <= 0)
        return;
    const auto start = host_.monotonicNow();
    const auto duration = std::chrono::duration<double>(seconds);
    while (host_.monotonicNow() - start < duration) {
        host_.pumpEvents();
        // Checked again so the last sleep is skipped once the time is already up.
        if (host_.monotonicNow() - start < duration)
            host_.sleepMs(5);
    }
}

}  // namespace taliv

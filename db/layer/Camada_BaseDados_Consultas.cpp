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
constexpr int16_t kTempoLimiteEmTransacao = 3;

std::string crlf() {
    return std::string(kCrLf);
}

}  // namespace

std::unique_ptr<dao::Recordset> Camada_BaseDados::CONSULTA_Carregar(
    const std::string& vSQL, bool vEdit, bool vRotinaQueChamaTemTratamentoErro, int16_t vTimeOut) {
    if (!BancoDados)
        return nullptr;
    Erro_Limpar();
    try {
        if (EmTransacao)
            vTimeOut = kTempoLimiteEmTransacao;
        if (TipoBancoDados == 0) {
            return vEdit ? BancoDados->OpenRecordset(vSQL)
                         : BancoDados->OpenRecordset(vSQL, dao::dbOpenSnapshot);
        }
        std::string sql = vSQL;
        if (UCase(sql.substr(0, 7)) == "TABELA_")
            sql = "SELECT * FROM " + sql;
        if (vEdit)
            return BancoDados->OpenRecordset(sql, dao::dbOpenDynaset, dao::dbSeeChanges);

        CONSULTA_CriarConsultaPassagem(false);
        sql = Con_Idioma() + crlf() + "SET TRANSACTION ISOLATION LEVEL READ UNCOMMITTED" + crlf() +
              sql;
        dao::QueryDef consulta = BancoDados->QueryDefs(cConsultaPadrao);
        consulta.ODBCTimeout(vTimeOut);
        consulta.SQL(sql);
        return consulta.OpenRecordset(dao::dbOpenSnapshot);
    } catch (const RuntimeError& erro) {
        if (vRotinaQueChamaTemTratamentoErro)
            throw;
        Erro_Carregar(erro);
        Erro_Tratar(true, "Camada_BaseDados.CONSULTA_Carregar", "", false, false, true);
        return nullptr;
    }
}

void Camada_BaseDados::COMANDO_Executar(const std::string& vSQL,
                                        bool vRotinaQueChamaTemTratamentoErro,
                                        bool vRodarComoAccess, bool vDefinirIdioma,
                                        int16_t vTimeOut) {
    if (!BancoDados)
        return;
    Erro_Limpar();
    RegistrosAfetados = 0;
    std::unique_ptr<dao::Recordset> resultado;
    try {
        if (TipoBancoDados == 0 || vRodarComoAccess) {
            BancoDados->Execute(vSQL, dao::dbFailOnError);
            const std::string maiusculo = UCase(vSQL);
            if (BancoDados->RecordsAffected() == 0 && sql_text::startsWith(maiusculo, "INSERT") &&
                !sql_text::contains(maiusculo, "MS ACCESS;DATABASE")) {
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
        std::string lote = " SET NOCOUNT ON " + crlf() + vSQL;
        if (vDefinirIdioma)
            lote = Con_Idioma() + crlf() + lote;
        lote += crlf() + " SELECT @@RowCount AS RegistroAfetados ";
        dao::QueryDef consulta = BancoDados->QueryDefs(cConsultaExecutar);
        consulta.SQL(lote);
        consulta.ODBCTimeout(vTimeOut);
        resultado = consulta.OpenRecordset();
        if (!resultado->Eof()) {
            RegistrosAfetados = resultado->Fields("RegistroAfetados").Value().toInt32();
        }
        resultado->Close();
    } catch (const RuntimeError& erro) {
        if (vRotinaQueChamaTemTratamentoErro)
            throw;
        if (resultado)
            resultado->Close();
        Erro_Carregar(erro);
        RegistrosAfetados = 0;
        if (TipoBancoDados == 1) {
            const dao::ErrorCollection& erros = motor_.Errors();
            // A lost link ends the program with its own message; a notice the server sent before
            // it died says nothing of the database's size.
            if (erro.number() != dao::jet::kOdbcConnectionFailed && erros.Count() > 0 &&
                (erros[0].Number == 5701 || erros[0].Number == 5703)) {
                ErroDescricao = "(Tamanho do banco de dados atingiu o limite de dados)";
            }
        }
        Erro_Tratar(true, "Camada_BaseDados.COMANDO_Executar", Func_Get_Error_DAO(), false, false,
                    true, " SQL = " + vSQL);
    }
}

void Camada_BaseDados::CONSULTA_CriarConsultaPassagem(bool vExecutar) {
    try {
        if (Trim(cConsultaExecutar).empty())
            cConsultaExecutar = "ConsultaExecutar" + nomeExecutavel_;
        if (Trim(cConsultaPadrao).empty())
            cConsultaPadrao = "ConsultaPadrao" + nomeExecutavel_;
        const std::string& nome = vExecutar ? cConsultaExecutar : cConsultaPadrao;
        try {
            if (!Existe_Consulta(nome)) {
                dao::QueryDef consulta =
                    BancoDados->CreateQueryDef(nome, "SELECT VERSAO FROM TABELA_CONFIG");
                consulta.Connect(pConexaoTabelaConfig());
                consulta.ReturnsRecords(true);
            }
        } catch (const RuntimeError& erro) {
            if (erro.number() != dao::jet::kObjectAlreadyExists)
                throw;
            // The query exists though the test missed it: refresh and correct its connection.
            BancoDados->QueryDefsRefresh();
            dao::QueryDef consulta = BancoDados->QueryDefs(nome);
            const std::string conexao = pConexaoTabelaConfig();
            if (consulta.Connect() != conexao) {
                consulta.Connect(conexao);
                consulta.ReturnsRecords(true);
            }
        }
    } catch (const RuntimeError& erro) {
        Erro_Carregar(erro);
        Erro_Tratar(true, "Camada_BaseDados.CONSULTA_CriarConsultaPassagem", "", false, false,
                    true);
    }
}

bool Camada_BaseDados::Existe_Consulta(const std::string& vNome) {
    if (!BancoDados)
        return false;
    try {
        return !BancoDados->QueryDefs(vNome).Name().empty();
    } catch (const RuntimeError&) {
        return false;
    }
}

void Camada_BaseDados::pAguardarSegundos(double segundos) {
    if (segundos <= 0)
        return;
    const auto inicio = host_.monotonicNow();
    const auto duracao = std::chrono::duration<double>(segundos);
    while (host_.monotonicNow() - inicio < duracao) {
        host_.pumpEvents();
        if (host_.monotonicNow() - inicio < duracao)
            host_.sleepMs(5);
    }
}

}  // namespace taliv

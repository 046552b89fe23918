// Reads and commands on both engines: the Jet path on the real file, the pass-through batches
// byte for byte at the server boundary, the duplicate check and the failure reports.
#include "db/engine/error_numbers.h"
#include "layer_fixture.h"
#include "platform/transaction.h"

namespace taliv::tests {
namespace {

class QueriesTest : public LayerTest {
  protected:
    // Builds a real Jet file with one configuration row and exactly two products, codes '1' ARROZ
    // and '2' FEIJAO, then defines the layer on it. The counts asserted later (2 updated, 0
    // deleted) and the duplicate on code '1' depend on this data.
    Camada_BaseDados& openAccess() {
        createDatabase("TALIV.MDB",
                       {"CREATE TABLE TABELA_CONFIG (MINHA_UN INTEGER, VERSAO TEXT(20))",
                        "INSERT INTO TABELA_CONFIG VALUES (1, '10.04.0002')",
                        "CREATE TABLE tabela_pro (CODIGO TEXT(20) PRIMARY KEY, DESCRICAO TEXT(50))",
                        "INSERT INTO tabela_pro VALUES ('1', 'ARROZ')",
                        "INSERT INTO tabela_pro VALUES ('2', 'FEIJAO')"});
        Camada_BaseDados& layer = newLayer();
        layer.BASE_Definir("TALIV.MDB", kConnect, false, true, false, false, false, false);
        return layer;
    }
    // Queues two configuration answers on the server front end before BASE_Definir runs. The check
    // that TipoBancoDados is 1 then fails the test early if the layer did not take the SQL Server
    // path.
    Camada_BaseDados& openSqlServer() {
        createSqlServerFrontEnd();
        answerConfiguration();
        answerConfiguration();
        Camada_BaseDados& layer = newLayer();
        layer.BASE_Definir("TALIV.MDB", kConnect, false, true, false, false, false, false);
        EXPECT_EQ(layer.TipoBancoDados, 1);
        return layer;
    }
};

// A layer never given BASE_Definir returns no recordset and ignores commands. The seeded error
// 3022, description and count of 7 are distinct non-default values, so the assertions prove these
// fields are left untouched rather than reset, and no box is shown.
TEST_F(QueriesTest, NothingHappensWithoutADatabase) {
    Camada_BaseDados& layer = newLayer();
    layer.ErroNumero = 3022;
    layer.ErroDescricao = "anterior";
    layer.RegistrosAfetados = 7;
    EXPECT_EQ(layer.CONSULTA_Carregar("tabela_pro", false, false, 270), nullptr);
    layer.COMANDO_Executar("DELETE FROM tabela_pro", false, false, true, 270);
    EXPECT_EQ(layer.ErroNumero, 3022);
    EXPECT_EQ(layer.ErroDescricao, "anterior");
    EXPECT_EQ(layer.RegistrosAfetados, 7);
    EXPECT_TRUE(host.boxes.empty());
}

// On Access a bare table name opens a snapshot, and the field lookup accepts 'descricao' for
// DESCRICAO. A SELECT built with Con_Texto("2"), which yields " '2' ", reads the second product,
// and neither read may send anything through the server transport.
TEST_F(QueriesTest, AccessReadsATableOrASelect) {
    Camada_BaseDados& layer = openAccess();
    auto table = layer.CONSULTA_Carregar("tabela_pro", false, false, 270);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->Fields("descricao").Value().toText(), "ARROZ");
    EXPECT_EQ(table->Type(), dao::dbOpenSnapshot);
    table->Close();
    auto query = layer.CONSULTA_Carregar(
        "SELECT DESCRICAO FROM tabela_pro WHERE CODIGO = " + layer.Con_Texto("2"), true, false,
        270);
    ASSERT_TRUE(query);
    EXPECT_EQ(query->Fields("DESCRICAO").Value().toText(), "FEIJAO");
    EXPECT_TRUE(transport->sent().empty());
}

// A failing read returns null, sets a nonzero ErroNumero and shows one box ending with the
// standard trailer and the method name. With the third argument true the same failure is thrown as
// RuntimeError, and the box count staying at 1 shows no second box was raised.
TEST_F(QueriesTest, AccessReadFailureIsReportedAndReturnsNone) {
    Camada_BaseDados& layer = openAccess();
    EXPECT_EQ(layer.CONSULTA_Carregar("SELECT X FROM NAO_EXISTE", false, false, 270), nullptr);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_NE(layer.ErroNumero, 0);
    EXPECT_NE(
        host.boxes[0].text.find("\r\n\r\nA movimentação não foi efetuada. Você deve refazer a "
                                "operação.\r\n(Camada_BaseDados.CONSULTA_Carregar)"),
        std::string::npos);
    EXPECT_THROW(layer.CONSULTA_Carregar("SELECT X FROM NAO_EXISTE", false, true, 270),
                 RuntimeError);
    EXPECT_EQ(host.boxes.size(), 1u);
}

// RegistrosAfetados takes the engine's affected-row count: the UPDATE touches both seeded rows
// (2), and the DELETE of the absent code '9' touches none (0) without counting as an error.
TEST_F(QueriesTest, AccessCommandCountsRows) {
    Camada_BaseDados& layer = openAccess();
    layer.COMANDO_Executar("UPDATE tabela_pro SET DESCRICAO = 'X'", false, false, true, 270);
    EXPECT_EQ(layer.RegistrosAfetados, 2);
    layer.COMANDO_Executar("DELETE FROM tabela_pro WHERE CODIGO = '9'", false, false, true, 270);
    EXPECT_EQ(layer.RegistrosAfetados, 0);
    EXPECT_TRUE(host.boxes.empty());
}

// Inserting the existing key '1' makes Jet report 3022. The box text starts with that number and
// the engine tag, ends with the trailer naming COMANDO_Executar, and is stored verbatim in
// ErroDescricao, while the row count stays 0.
TEST_F(QueriesTest, AccessDuplicateKeyIsReportedAsTheEngineSaysIt) {
    Camada_BaseDados& layer = openAccess();
    layer.COMANDO_Executar("INSERT INTO tabela_pro VALUES ('1', 'DE NOVO')", false, false, true,
                           270);
    ASSERT_EQ(host.boxes.size(), 1u);
    const std::string& text = host.boxes[0].text;
    EXPECT_EQ(text.rfind("Ocorreu o erro 3022 na base de dados (Access). ", 0), 0u) << text;
    const std::string end =
        "\r\n\r\nA movimentação não foi efetuada. Você deve refazer a operação.\r\n"
        "(Camada_BaseDados.COMANDO_Executar)";
    EXPECT_EQ(text.substr(text.size() - end.size()), end);
    EXPECT_EQ(layer.ErroDescricao, text);
    EXPECT_EQ(layer.RegistrosAfetados, 0);
}

// An INSERT whose SELECT yields no rows is treated as a duplicate. With the second argument true
// the layer throws 3022 with the fixed duplicate message, 'RecordsAffected = 0' and the command
// text; it shows no box, clears the EditarCampoValor entry set just before, and leaves ErroNumero
// and RegistrosAfetados at 0.
TEST_F(QueriesTest, AccessInsertAddingNoRowIsADuplicate) {
    Camada_BaseDados& layer = openAccess();
    const std::string sql =
        "INSERT INTO tabela_pro SELECT CODIGO, DESCRICAO FROM tabela_pro WHERE 1 = 0";
    layer.EDITAR_CampoValor("A", Variant(1), 1);
    try {
        layer.COMANDO_Executar(sql, true, false, true, 270);
        FAIL() << "no error raised";
    } catch (const RuntimeError& error) {
        EXPECT_EQ(error.number(), 3022);
        EXPECT_EQ(
            error.description(),
            "As alterações solicitadas para a tabela não tiveram êxito porque criariam valores "
            "duplicados no índice, chave primária ou relação.\r\n\r\nRecordsAffected = 0\r\n"
            "Comando: " +
                sql);
    }
    EXPECT_TRUE(layer.EditarCampoValor.empty());
    EXPECT_EQ(layer.RegistrosAfetados, 0);
    EXPECT_EQ(layer.ErroNumero, 0);
    EXPECT_TRUE(host.boxes.empty());

    // A command naming a second Access file is not checked.
    layer.COMANDO_Executar(
        "INSERT INTO tabela_pro SELECT 'MS ACCESS;DATABASE', 'x' FROM tabela_pro WHERE 1 = 0",
        false, false, true, 270);
    EXPECT_TRUE(host.boxes.empty());
    EXPECT_EQ(layer.ErroNumero, 0);
}

TEST_F(QueriesTest, AccessBusyFileAsksRetryOrCancel) {
    Camada_BaseDados& layer = openAccess();
    // A second connection on the same file gives the layer's UPDATE a competing writer.
    auto other = engine.OpenDatabase("TALIV.MDB", false, false, kConnect);
    {
        // The Transaction lasts until the closing brace, so the layer's command runs while the
        // other connection's update is still uncommitted; the host's single queued answer is
        // Retry.
        Transaction writing(*other);
        other->Execute("UPDATE tabela_pro SET DESCRICAO = 'Y'", dao::dbFailOnError);
        host.answers = {MsgAnswer::Retry};
        layer.COMANDO_Executar("UPDATE tabela_pro SET DESCRICAO = 'X'", false, false, true, 270);
    }
    // Exactly one box is expected, with Retry and Cancel buttons and text that opens with the busy
    // message before the engine error; the row count stays 0.
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].buttons, MsgButtons::RetryCancel);
    EXPECT_EQ(host.boxes[0].text.rfind(
                  "A movimentação não pode ser efetuada pois a base de dados está ocupada!\r\n\r\n"
                  "Ocorreu o erro ",
                  0),
              0u);
    EXPECT_EQ(layer.RegistrosAfetados, 0);
}

// Reads on SQL Server go out as one batch: SET LANGUAGE, READ UNCOMMITTED isolation, then the SQL.
// In the cases, 'tabela_pro' becomes SELECT * FROM tabela_pro, a SELECT passes unchanged, and
// 'tabela' is sent as it stands.
TEST_F(QueriesTest, SqlServerReadBatchesByteForByte) {
    Camada_BaseDados& layer = openSqlServer();
    struct {
        const char* text;
        bool inTransaction;
        const char* sent;
        int32_t timeout;
    } cases[] = {
        {"tabela_pro", false, "SELECT * FROM tabela_pro", 270},
        {"SELECT CODIGO FROM tabela_pro", true, "SELECT CODIGO FROM tabela_pro", 3},
        {"tabela", false, "tabela", 270},
    };
    for (const auto& c : cases) {
        // EmTransacao true turns the request timeout to 3 seconds, although every call passes 270,
        // as the second case's expected timeout shows.
        layer.EmTransacao = c.inTransaction;
        transport->queueRows({"CODIGO"}, {{Variant("1")}});
        auto rs = layer.CONSULTA_Carregar(c.text, false, false, 270);
        ASSERT_TRUE(rs) << c.text;
        EXPECT_EQ(rs->Fields("CODIGO").Value().toText(), "1");
        // Only the last request is checked, so each iteration queues its own rows first; every
        // request must carry kServerLink as its connect string.
        const dao::PassThroughRequest& request = transport->sent().back();
        EXPECT_EQ(request.sql, std::string(" SET LANGUAGE 'English' \r\n"
                                           "SET TRANSACTION ISOLATION LEVEL READ UNCOMMITTED\r\n") +
                                   c.sent);
        EXPECT_EQ(request.timeoutSeconds, c.timeout) << c.text;
        EXPECT_EQ(request.connect, kServerLink);
    }
    EXPECT_TRUE(host.boxes.empty());
}

// A command batch is SET NOCOUNT ON, the command, then SELECT @@RowCount AS RegistroAfetados. The
// single queued row's value (3, then 0) becomes RegistrosAfetados.
TEST_F(QueriesTest, SqlServerCommandBatchAndRowCount) {
    Camada_BaseDados& layer = openSqlServer();
    transport->queueRows({"RegistroAfetados"}, {{Variant(3)}});
    layer.COMANDO_Executar("UPDATE tabela_pro SET DESCRICAO = 'X'", false, false, true, 270);
    EXPECT_EQ(transport->sent().back().sql,
              " SET LANGUAGE 'English' \r\n SET NOCOUNT ON \r\nUPDATE tabela_pro SET DESCRICAO = "
              "'X'\r\n SELECT @@RowCount AS RegistroAfetados ");
    EXPECT_EQ(transport->sent().back().timeoutSeconds, 270);
    EXPECT_EQ(layer.RegistrosAfetados, 3);

    // With the fourth argument false the SET LANGUAGE prefix is dropped, and the timeout of 30
    // passed in is sent unchanged.
    transport->queueRows({"RegistroAfetados"}, {{Variant(0)}});
    layer.COMANDO_Executar("DELETE FROM tabela_pro WHERE 1 = 0", false, false, false, 30);
    EXPECT_EQ(transport->sent().back().sql,
              " SET NOCOUNT ON \r\nDELETE FROM tabela_pro WHERE 1 = 0\r\n SELECT @@RowCount AS "
              "RegistroAfetados ");
    EXPECT_EQ(transport->sent().back().timeoutSeconds, 30);
    EXPECT_EQ(layer.RegistrosAfetados, 0);
    EXPECT_TRUE(host.boxes.empty());
    // After commands the layer holds a stored query named ConsultaExecutar followed by
    // kExecutable.
    EXPECT_TRUE(LayerPrivateAccess::queryExists(layer, "ConsultaExecutar" + kExecutable));
}

// Two driver entries are queued. The first (5701) becomes ErroNumero and heads the box with the
// engine tag and an added explanation in brackets; then each entry follows as '(number-...', so
// ')(1105-' shows the second is appended after the first.
TEST_F(QueriesTest, SqlServerDriverErrorIsShownWithTheFirstDriverEntry) {
    Camada_BaseDados& layer = openSqlServer();
    transport->queueCallFailure(
        {{5701, "01000", "Contexto alterado."}, {1105, "42000", "Sem espaço."}});
    layer.COMANDO_Executar("INSERT INTO tabela_pro VALUES ('3', 'X')", false, false, true, 270);
    EXPECT_EQ(layer.ErroNumero, 5701);
    ASSERT_EQ(host.boxes.size(), 1u);
    const std::string& text = host.boxes[0].text;
    EXPECT_EQ(text.rfind("Ocorreu o erro 5701 na base de dados (SQL Server). (Tamanho do banco de "
                         "dados atingiu o limite de dados)\r\n\r\n\r\n(5701-",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find(")(1105-"), std::string::npos) << text;
    EXPECT_EQ(text.find("segredo"), std::string::npos);
    EXPECT_EQ(layer.RegistrosAfetados, 0);
}

// A failed read maps the first driver entry, 208, to ErroNumero and the box header, and returns
// null.
TEST_F(QueriesTest, SqlServerCallFailureMapsToTheFirstDriverEntry) {
    Camada_BaseDados& layer = openSqlServer();
    transport->queueCallFailure({{208, "42S02", "Invalid object name 'x'."}});
    EXPECT_EQ(layer.CONSULTA_Carregar("SELECT * FROM x", false, false, 270), nullptr);
    EXPECT_EQ(layer.ErroNumero, 208);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text.rfind("Ocorreu o erro 208 na base de dados (SQL Server). ", 0),
              0u);
}

// A connection-level failure is reported differently from a query error. It throws ProgramEnded
// and shows one box titled 'A T E N Ç Ã O' saying the server could not be reached. That box omits
// the 'movimentação não foi efetuada' trailer and ends with the notice that the program will
// close.
TEST_F(QueriesTest, SqlServerLostConnectionEndsTheProgram) {
    Camada_BaseDados& layer = openSqlServer();
    transport->queueConnectionFailure({{10054, "08S01", "Connection reset."}});
    EXPECT_THROW(layer.CONSULTA_Carregar("tabela_pro", false, false, 270), ProgramEnded);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].title, "A T E N Ç Ã O");
    const std::string& text = host.boxes[0].text;
    EXPECT_NE(text.find("Não foi possível se conectar ao SQL Server."), std::string::npos) << text;
    EXPECT_EQ(text.find("A movimentação não foi efetuada"), std::string::npos);
    EXPECT_EQ(text.find("segredo"), std::string::npos);
    const std::string end = "\r\n\r\nO programa será encerrado!";
    EXPECT_EQ(text.substr(text.size() - end.size()), end);
}

// An editable read opens the link itself, not the read query with its SET preamble.
TEST_F(QueriesTest, SqlServerEditableReadGoesThroughTheLink) {
    // The local link 'produtos' points at the remote tabela_pro with CODIGO as key; the SQL sent
    // names the remote table.
    Camada_BaseDados& layer = openSqlServer();
    layer.BancoDados->CreateTableLink("produtos", kServerLink, "tabela_pro", {"CODIGO"});
    transport->queueRows({"CODIGO"}, {{Variant("1")}});
    auto rs = layer.CONSULTA_Carregar("produtos", true, false, 270);
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->Fields("CODIGO").Value().toText(), "1");
    EXPECT_EQ(transport->sent().back().sql, "SELECT * FROM tabela_pro");
}

// With the default pass-through query deleted, a read still succeeds without a box and leaves a
// query of that name connected through kServerLink.
TEST_F(QueriesTest, RemovedPassThroughQueryIsMadeAgain) {
    Camada_BaseDados& layer = openSqlServer();
    layer.BancoDados->DeleteQueryDef(layer.cConsultaPadrao);
    transport->queueRows({"A"}, {{Variant(1)}});
    EXPECT_TRUE(layer.CONSULTA_Carregar("SELECT 1 AS A", false, false, 270));
    EXPECT_TRUE(host.boxes.empty());
    EXPECT_EQ(layer.BancoDados->QueryDefs(layer.cConsultaPadrao).Connect(), kServerLink);
}

// A zero wait returns without pumping events. A half-second wait advances the host clock by at
// least 500 ms and pumps events at least once while it waits.
TEST_F(QueriesTest, WaitLetsEventsRunUntilTheTimeHasPassed) {
    Camada_BaseDados& layer = newLayer();
    LayerPrivateAccess::wait(layer, 0);
    EXPECT_EQ(host.pumps, 0);
    const auto start = host.clock;
    LayerPrivateAccess::wait(layer, 0.5);
    EXPECT_GE(host.clock - start, std::chrono::milliseconds(500));
    EXPECT_GT(host.pumps, 0);
}

}  // namespace
}  // namespace taliv::tests

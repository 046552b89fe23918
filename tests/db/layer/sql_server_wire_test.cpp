// The layer in a SQL Server installation, through the real ODBC transport and the FreeTDS driver,
// facing the scripted TDS server: every batch the layer builds arrives at the server byte for
// byte as written below, and what the server or the driver answers - row counts, errors behind
// notices, time-outs, a connection closed, reset or gone silent - reaches the user as it should.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>

#include "db/engine/odbc/front_end_links.h"
#include "db/engine/odbc/odbc_transport.h"
#include "db/layer/Camada_BaseDados.h"
#include "platform/recording_host.h"
#include "tests/support/tds_server/scripted_tds_server.h"
#include "tests/support/temp_folder.h"

namespace taliv {
namespace {

namespace tds = taliv::tests::tds;
using tds::ColumnType;

// The prefix of every read batch: the language line, then the isolation line, each ended by CRLF,
// with the query text appended right after; expected batches are built by adding the query to it.
constexpr const char* kRead =
    " SET LANGUAGE 'English' \r\nSET TRANSACTION ISOLATION LEVEL READ UNCOMMITTED\r\n";

// The configuration row the scripted server returns for the opening's read: MINHA_UN 3 and VERSAO
// "10.0.5" become MinhaUN 3 and VersaoBase "10" in the opening test. The lost-connection cases
// reuse it as a result that is cut part-way.
const tds::ResultSet kConfig{
    {{"ID", ColumnType::Int}, {"MINHA_UN", ColumnType::Int}, {"VERSAO", ColumnType::Char, 10}},
    {{1, 3, std::string("10.0.5")}}};

// A reply to a command batch: the language notice, then one row in a column named
// RegistroAfetados, the name the batch's closing SELECT @@RowCount gives. rowCount(3) therefore
// leads the layer to RegistrosAfetados 3.
tds::Reply rowCount(int32_t count) {
    return tds::languageSet().rows({{{"RegistroAfetados", ColumnType::Int}}, {{count}}});
}

// Each test gets a front end whose two tables are linked to the scripted server, a pooled ODBC
// transport whose password comes from a callback, and a layer already opened on that front end.
class SqlServerWireTest : public tests::DataFolderTest {
  protected:
    SqlServerWireTest() : DataFolderTest("sql_server_wire") {}

    void SetUp() override {
        std::filesystem::create_directory("perfil");

        dao::Engine::CreateDatabase("TALIV.MDB", "quintajo");
        {
            auto frontEnd = engine.OpenDatabase("TALIV.MDB", false, false, ";pwd=quintajo");
            frontEnd->Execute(
                "CREATE TABLE TABELA_CONFIG (ID INTEGER, MINHA_UN INTEGER, VERSAO TEXT)");
            frontEnd->Execute("CREATE TABLE tabela_pro (codigo INTEGER, descricao TEXT)");
            // The column lists are fixed here and no query is made, so linking sends the server
            // nothing. The server's batch log then holds only what the layer sends once it is
            // opened.
            dao::odbc::linkFrontEnd(*frontEnd, server.connect(), [](const std::string& table) {
                return table == "TABELA_CONFIG"
                           ? std::vector<std::string>{"ID", "MINHA_UN", "VERSAO"}
                           : std::vector<std::string>{"codigo", "descricao"};
            });
        }
        dao::odbc::OdbcPoolOptions options;
        // The login password comes from this callback. The opening test checks that the single
        // login the server saw carried it.
        options.password = [] { return std::string("s3nh@"); };
        engine.SetTransportFactory(dao::odbc::makeOdbcTransportFactory(
            std::make_shared<dao::odbc::OdbcConnectionPool>(std::move(options))));

        // The opening sends this read, so its answer has to be scripted before BASE_Definir runs.
        server.answer("SELECT * FROM TABELA_CONFIG", tds::languageSet().rows(kConfig));
        ProgramPaths paths;
        paths.executableName = "servidor-tc506m";
        paths.profileFolder = (std::filesystem::current_path() / "perfil").string();
        layer = std::make_unique<Camada_BaseDados>(host, engine, paths);
        layer->BASE_Definir("TALIV.MDB", ";pwd=quintajo", false, true, false, false, false, false);
        // host.boxes[0] is read only when the assertion fails, and then the list is not empty.
        ASSERT_TRUE(host.boxes.empty()) << host.boxes[0].text;
        ASSERT_EQ(layer->TipoBancoDados, 1);
    }

    void TearDown() override { layer.reset(); }

    // The text of the last batch the server received.
    std::string lastBatch() const {
        // When no batch has arrived yet, this returns an empty string, so a comparison fails
        // cleanly instead of reading past the end.
        auto batches = server.batches();
        return batches.empty() ? std::string() : batches.back();
    }

    tds::ScriptedTdsServer server;
    RecordingHost host;
    dao::Engine engine{host, "R$ "};
    std::unique_ptr<Camada_BaseDados> layer;
};

// The first read and the repeated one share one login, so both went over one pooled connection.
TEST_F(SqlServerWireTest, TheOpeningReadsTheConfigurationFromTheServer) {
    // Once by the nested opening of the local copy, once more when the outer one ends.
    const std::string config = std::string(kRead) + "SELECT * FROM TABELA_CONFIG";
    EXPECT_EQ(server.batches(), (std::vector<std::string>{config, config}));
    EXPECT_EQ(layer->MinhaUN, 3);
    EXPECT_EQ(layer->VersaoBase, "10");
    ASSERT_EQ(server.logins().size(), 1u);
    EXPECT_EQ(server.logins()[0].password, "s3nh@");
}

// The array is static, so its lambdas cannot capture the layer; each one takes it as a parameter
// instead. Every case is checked against the last batch the server received.
TEST_F(SqlServerWireTest, ReadsAndCommandsArriveAsWritten) {
    Camada_BaseDados& c = *layer;
    static const struct {
        const char* what;
        std::function<void(Camada_BaseDados&)> run;
        std::string sent;
    } cases[] = {
        {"a table name, in any case",
         [](Camada_BaseDados& c) { c.CONSULTA_Carregar("tabela_pro", false, false, 270); },
         std::string(kRead) + "SELECT * FROM tabela_pro"},
        {"a read with accents and quotes",
         [](Camada_BaseDados& c) {
             // Con_Texto wraps the text in quotes with a space on each side and doubles the
             // apostrophe. That is why the expected batch has two spaces after the equals sign and
             // reads d''Água.
             c.CONSULTA_Carregar(
                 "SELECT codigo FROM tabela_pro WHERE descricao = " + c.Con_Texto("Pão d'Água"),
                 false, false, 270);
         },
         std::string(kRead) + "SELECT codigo FROM tabela_pro WHERE descricao =  'Pão d''Água' "},
        {"a command with the language line",
         [](Camada_BaseDados& c) {
             // Con_Valor turns "1.234,56" into (1234.56): the thousands dot is dropped and the
             // decimal comma becomes a point. Con_DataHora rewrites 25/12/2024 as '2024/12/25'.
             // With the fourth argument true, the language line comes before SET NOCOUNT ON.
             c.COMANDO_Executar("UPDATE tabela_pro SET preco = " + c.Con_Valor("1.234,56") +
                                    " WHERE cadastro < " +
                                    c.Con_DataHora("25/12/2024 13:45:00", true, true, true),
                                false, false, true, 270);
         },
         " SET LANGUAGE 'English' \r\n SET NOCOUNT ON \r\nUPDATE tabela_pro SET preco = "
         "(1234.56) WHERE cadastro <  '2024/12/25 13:45:00' \r\n SELECT @@RowCount AS "
         "RegistroAfetados "},
        {"a command without it",
         [](Camada_BaseDados& c) {
             // With the fourth argument false, the language line is left out. The NOCOUNT line and
             // the closing row-count select are still sent.
             c.COMANDO_Executar("DELETE FROM tabela_pro WHERE codigo = 7", false, false, false,
                                270);
         },
         " SET NOCOUNT ON \r\nDELETE FROM tabela_pro WHERE codigo = 7\r\n SELECT @@RowCount AS "
         "RegistroAfetados "},
    };
    for (const auto& k : cases) {
        k.run(c);
        EXPECT_EQ(lastBatch(), k.sent) << k.what;
    }
    // None of the four calls may show a message box.
    EXPECT_TRUE(host.boxes.empty());
}

// Each dialect fragment is sent inside a read, and the test checks that it reaches the server
// unchanged. For example, the wildcards * and ? become % and _, and Con_InStr drops the apostrophe
// from o'k.
TEST_F(SqlServerWireTest, TheDialectFragmentsArriveAsWritten) {
    const Camada_BaseDados& c = *layer;
    const std::pair<std::string, std::string> cases[] = {
        {c.Con_Now(), " GETDATE() "},
        {c.Con_IsDate("x"), " ISDATE(x) "},
        {c.Con_Money("x"), " CONVERT(MONEY,x) "},
        {c.Con_Inteiro("x"), " CONVERT(INT,(x), 1) "},
        {c.Con_Trim("x"), " LTrim(RTrim(x)) "},
        {c.Con_Str("x"), " Str(x) "},
        {c.Con_Ucase("DescTabPre"), " UPPER(DescTabPre) "},
        {c.Con_ASC("x"), " ASCII(x) "},
        {c.Con_Not("x"), " ~ x "},
        {c.Con_Val("x"), " CONVERT(INT, LEFT(x,PATINDEX('%[^0-9]%',x+' ')-1)) "},
        {c.Con_CaracterEspecial("'CAF*?'"), "'CAF%_'"},
        {c.Con_Mid("x", "2", "3"), " SUBSTRING(x,2,3) "},
        {c.Con_InStr("x", "o'k", 2), " CHARINDEX('ok',x,2) "},
        {c.Con_IsNull("x", true), " x IS  NOT  NULL "},
        {c.Con_IsNumeric("x", false), " ISNUMERIC(x) = 0"},
        {c.Con_Boolean(true), " 1 "},
        {c.Con_IIf("A > 0", "1", "2"), " (CASE WHEN A > 0 THEN 1 ELSE 2 END) "},
        {c.Con_DateAdd(1, "1", "d"), " DATEADD(MONTH,1,d) "},
        {c.Con_DateDiff(2, "a", "b"), " DATEDIFF(YEAR,a,b) "},
        {c.Con_FormatZero("CODIGO", 3), " SUBSTRING(CONVERT(VARCHAR,'1000' + CODIGO),2,3) "},
        {c.Con_FormatCasasDecimais("x", 2), " CAST (x AS NUMERIC(12,2) ) "},
        {c.Con_Valor("1,5", true), "('1.5')"},
        {c.Con_Data("25/12/2024", "d"), "CAST('2024/12/25' AS DATE) AS d"},
        {c.Con_FormatTextoEmValor("x", true, 2),
         " 'R$' +  REPLACE(CAST( CAST(REPLACE(x, '.', '') AS MONEY)/100 AS NUMERIC(10, 2)), "
         "'.', ',') "},
        {c.Con_Format("d", 16), " CONVERT(VARCHAR,d, 103) "},
        {c.Con_Format("d", 26),
         " CONVERT(VARCHAR,(CASE WHEN CONVERT(VARCHAR,DATEPART(QUARTER,d)) <= 2 THEN '1' ELSE "
         "'2' END)) "},
    };
    // Each fragment already carries its own spaces, so "SELECT", the fragment and "AS v" are
    // joined with no separators.
    for (const auto& [fragment, expected] : cases) {
        layer->CONSULTA_Carregar("SELECT" + fragment + "AS v", false, false, 270);
        EXPECT_EQ(lastBatch(), std::string(kRead) + "SELECT" + expected + "AS v") << expected;
    }
}

TEST_F(SqlServerWireTest, ACommandCountsTheRowsTheServerReports) {
    // The key is a piece of the command. The sent batch begins with the language and NOCOUNT
    // lines, so the key is not the batch's start.
    server.answer("UPDATE tabela_pro", rowCount(3));
    layer->COMANDO_Executar("UPDATE tabela_pro SET descricao = 'x'", false, false, true, 270);
    EXPECT_EQ(layer->RegistrosAfetados, 3);
    EXPECT_TRUE(host.boxes.empty());
}

TEST_F(SqlServerWireTest, AFailedCommandShowsTheServersErrorNotTheNoticeBeforeIt) {
    // The reply holds the language notice first and the error after it. The message must start
    // with error 2627 and its text, and the notice may appear only in the list of driver records.
    server.answer(
        "INSERT INTO tabela_pro",
        tds::languageSet().error(2627, "Violation of PRIMARY KEY constraint 'PK_pro'.", 14));
    layer->COMANDO_Executar("INSERT INTO tabela_pro VALUES (1, 'x')", false, false, true, 270);
    EXPECT_EQ(layer->ErroNumero, 2627);
    ASSERT_EQ(host.boxes.size(), 1u);
    const std::string& text = host.boxes[0].text;
    EXPECT_EQ(text.rfind("Ocorreu o erro 2627 na base de dados (SQL Server). [FreeTDS][SQL "
                         "Server]Violation of PRIMARY KEY constraint 'PK_pro'.\r\n\r\n\r\n(2627-",
                         0),
              0u)
        << text;
    EXPECT_EQ(text.find("Tamanho do banco"), std::string::npos) << text;
    EXPECT_NE(text.find(")(5703-[FreeTDS][SQL Server]Changed language setting to us_english.)"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Você deve refazer a operação."), std::string::npos) << text;
}

TEST_F(SqlServerWireTest, ATimeOutKeepsTheEngineNumberAndShowsTheDriversState) {
    // A stalled reply never answers. With a time-out of 1 second, the read gives up and returns
    // null.
    server.answer("WAITFOR", tds::languageSet().cut(tds::Cut::Stall));
    EXPECT_EQ(layer->CONSULTA_Carregar("WAITFOR DELAY '01:00:00'", false, false, 1), nullptr);
    // A time-out keeps the engine's call-failure number, 3146, and shows the driver's SQLSTATE
    // HYT00 instead of a native number.
    EXPECT_EQ(layer->ErroNumero, 3146);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text.rfind("Ocorreu o erro 3146 na base de dados (SQL Server). "
                                       "ODBC--falha na chamada. (HYT00) [FreeTDS][SQL "
                                       "Server]Timeout expired\r\n\r\nA movimentação não foi "
                                       "efetuada. Você deve refazer a operação.",
                                       0),
              0u)
        << host.boxes[0].text;
    // A time-out is not a lost connection, so the program goes on.
    EXPECT_FALSE(host.ended);
}

// However the connection goes, during a read or a command, the program ends with the message
// of a lost SQL Server connection and never asks to redo the operation.
TEST_F(SqlServerWireTest, ALostConnectionEndsTheProgram) {
    // Each case cuts the connection in a different way and at a different point. An empty reply
    // stands for a connection the server drops while it sits idle in the pool.
    static const struct {
        const char* what;
        tds::Reply reply;  // empty: the server drops its connections before the batch
        bool command;
    } cases[] = {
        {"a read closed mid-result", tds::languageSet().rows(kConfig).cut(tds::Cut::Close), false},
        {"a command closed before its first result", tds::languageSet().cut(tds::Cut::Close), true},
        {"a command reset", tds::languageSet().cut(tds::Cut::Reset), true},
        {"a read reset mid-result", tds::languageSet().rows(kConfig).cut(tds::Cut::Reset), false},
        {"a command to a silent server", tds::languageSet().cut(tds::Cut::Silent), true},
        {"a read on a connection dropped while idle", tds::Reply{}, false},
    };
    for (const auto& k : cases) {
        // The boxes are cleared on each pass, so the single-box check counts only this case's
        // message.
        host.boxes.clear();
        if (k.reply.steps.empty()) {
            // The idle case first needs a working read, so that a pooled connection exists for the
            // server to close. The next read then finds that connection dead.
            ASSERT_NE(layer->CONSULTA_Carregar("SELECT 1", false, false, 1), nullptr);
            server.closeConnections();
        } else
            server.answerOnce("tabela_pro", k.reply);
        auto run = [&] {
            if (k.command)
                layer->COMANDO_Executar("UPDATE tabela_pro SET descricao = 'x'", false, false, true,
                                        1);
            else
                layer->CONSULTA_Carregar("SELECT * FROM tabela_pro", false, false, 1);
        };
        EXPECT_THROW(run(), ProgramEnded) << k.what;
        ASSERT_EQ(host.boxes.size(), 1u) << k.what;
        const std::string& text = host.boxes[0].text;
        EXPECT_EQ(host.boxes[0].title, "A T E N Ç Ã O") << k.what;
        // Every kind of cut, whether a close, a reset or silence, and whether during a read or a
        // command, is reported under the same number, 3151.
        EXPECT_EQ(text.rfind("Ocorreu o erro 3151 na base de dados (SQL Server). ", 0), 0u)
            << k.what << "\n"
            << text;
        EXPECT_NE(text.find("Não foi possível se conectar ao SQL Server."), std::string::npos)
            << k.what;
        EXPECT_EQ(text.find("refazer"), std::string::npos) << k.what << "\n" << text;
        EXPECT_EQ(text.find("Tamanho do banco"), std::string::npos) << k.what << "\n" << text;
        // The connect string would carry PORT=, so its absence shows the message does not reveal
        // the connect string.
        EXPECT_EQ(text.find("PORT="), std::string::npos) << k.what;  // no connect string
    }
}

}  // namespace
}  // namespace taliv

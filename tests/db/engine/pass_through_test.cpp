// Pass-through queries: the batch goes to the server unchanged with its time-out, rows come back
// as a recordset, and a failure leaves the driver's entries and then the engine's own in Errors.
#include "db/engine/error_numbers.h"
#include "db/engine/scripted_transport.h"
#include "engine_fixture.h"

namespace taliv::dao::tests {
namespace {

// The linked table and the pass-through query both use this connect string; tests compare what the
// transport receives against it, and one test checks that no error description contains its
// password value.
const char* const kServerConnect =
    "ODBC;DRIVER=SQL Server;SERVER=LOJA01;UID=taliv;PWD=segredo;DATABASE=TALIV";

// Every database opened from engine_ gets the same scripted transport, so a test queues replies on
// transport_ and then inspects the requests it recorded.
class PassThroughTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The factory counts each call in transportsMade_ and returns the shared transport_; the
        // last test uses the count to show when the engine asks for a transport.
        engine_.SetTransportFactory([this] {
            ++transportsMade_;
            return transport_;
        });
        db_ = open();
        // The stored query copies this link's Connect, so it reaches the server through the same
        // string; ALinkedTableNameIsReadThroughTheServer also reads this link by its local name.
        db_->CreateTableLink("TABELA_CONFIG", kServerConnect, "dbo.TABELA_CONFIG",
                             {"MINHA_UN", "VERSAO"});
        // The query is stored under a name so read() can fetch it again with QueryDefs; the SELECT
        // given here is replaced before each open.
        QueryDef query =
            db_->CreateQueryDef("ConsultaPadraoservidor", "SELECT VERSAO FROM TABELA_CONFIG");
        query.Connect(db_->TableDefs("TABELA_CONFIG").Connect());
        // The first test checks that this flag arrives in the request as returnsRecords.
        query.ReturnsRecords(true);
    }

    // Time-out and SQL are set on the stored definition before opening, so the request the
    // transport records carries both.
    std::unique_ptr<Recordset> read(const std::string& sql, int32_t timeout) {
        QueryDef query = db_->QueryDefs("ConsultaPadraoservidor");
        query.ODBCTimeout(timeout);
        query.SQL(sql);
        return query.OpenRecordset(dbOpenSnapshot);
    }

    // A new transport is made for each test, so recorded requests and queued replies never carry
    // over from one test to the next.
    std::shared_ptr<ScriptedTransport> transport_ = std::make_shared<ScriptedTransport>();
    int transportsMade_ = 0;
    // Opened in SetUp after the factory is installed; a test that needs the file without a
    // transport closes it first.
    std::unique_ptr<Database> db_;
};

// The leading blank, the CR LF line ends and the several statements make any rewrite visible,
// because the first test expects the sent SQL to equal this string byte for byte.
const std::string kBatch =
    " SET LANGUAGE 'English' \r\nSET TRANSACTION ISOLATION LEVEL READ UNCOMMITTED\r\n"
    "SELECT * FROM TABELA_CONFIG";

TEST_F(PassThroughTest, TheBatchIsSentUnchangedWithItsTimeOutAndRowsComeBack) {
    // The reply's column names differ in case from the lookups below ("minha_un", "VERSAO"), so
    // they show that lookup ignores case; the second row's first value is null.
    transport_->queueRows({"MINHA_UN", "Versao"},
                          {{Variant(int64_t{3}), Variant("10.04.0002")}, {Variant::null(), "9.5"}});
    auto rs = read(kBatch, 270);
    // Opening the recordset sends a single request to the transport.
    ASSERT_EQ(transport_->sent().size(), 1u);
    EXPECT_EQ(transport_->sent()[0].sql, kBatch);  // no Jet rewriting on this road
    EXPECT_EQ(transport_->sent()[0].timeoutSeconds, 270);
    EXPECT_EQ(transport_->sent()[0].connect, kServerConnect);
    EXPECT_TRUE(transport_->sent()[0].returnsRecords);

    EXPECT_EQ(rs->Fields("minha_un").Value().toInt32(), 3);
    EXPECT_EQ(rs->Fields("VERSAO").Value().toText(), "10.04.0002");
    // Position 1 is the second column, "Versao", whose first value is text, so its type is dbText.
    EXPECT_EQ(rs->Fields(1).Type(), dbText);
    rs->MoveNext();
    EXPECT_TRUE(rs->Fields("MINHA_UN").Value().isNull());
    rs->MoveNext();
    EXPECT_TRUE(rs->Eof());
}

TEST_F(PassThroughTest, ACommandBatchReportsItsRowCountAsARow) {
    // This query takes its connect string directly instead of from a linked table; the SQL given
    // here is replaced two lines down.
    QueryDef command = db_->CreateQueryDef("ConsultaExecutarservidor", "SELECT 1");
    command.Connect(kServerConnect);
    command.SQL(" SET NOCOUNT ON \r\nDELETE FROM X\r\n SELECT @@RowCount AS RegistroAfetados ");
    command.ODBCTimeout(3);
    // The count arrives as an ordinary one-row reply from the server, and the recordset returns it
    // unchanged.
    transport_->queueRows({"RegistroAfetados"}, {{Variant(int64_t{0})}});
    auto rs = command.OpenRecordset();
    EXPECT_EQ(rs->Fields("RegistroAfetados").Value().toInt32(), 0);
    // back() is the request made by this open, whose time-out comes from ODBCTimeout(3).
    EXPECT_EQ(transport_->sent().back().timeoutSeconds, 3);
}

TEST_F(PassThroughTest, ADriverFailureLeavesTheDriversEntriesThen3146) {
    // The driver's two diagnostics, an informational one and the real error, are queued for the
    // next call; both must be kept, in order, ahead of the engine's own entry.
    transport_->queueCallFailure({{5701, "01000", "Changed database context to 'TALIV'."},
                                  {208, "42S02", "Invalid object name 'TABELA_X'."}});
    // errorNumberOf runs the lambda and returns the number the engine raised, which here is the
    // engine's call-failed number and not the driver's 208.
    EXPECT_EQ(errorNumberOf([&] { read("SELECT * FROM TABELA_X", 270); }), jet::kOdbcCallFailed);
    const auto& errors = engine_.Errors();
    // The count is three: the two driver records in the order they arrived, then the engine's own
    // entry last.
    ASSERT_EQ(errors.Count(), 3);
    EXPECT_EQ(errors[0].Number, 5701);
    EXPECT_EQ(errors[0].Description, "Changed database context to 'TALIV'.");
    EXPECT_EQ(errors[1].Number, 208);
    EXPECT_EQ(errors[2].Number, jet::kOdbcCallFailed);
    EXPECT_EQ(errors[2].Description, "ODBC--falha na chamada.");
}

TEST_F(PassThroughTest, ALostConnectionRaises3151NamingTheServerNotTheConnectString) {
    // A connection failure raises kOdbcConnectionFailed rather than the call-failed number.
    transport_->queueConnectionFailure({{10054, "08S01", "Communication link failure"}});
    std::string text = errorTextOf([&] { read(kBatch, 270); });
    // The message names only the SERVER value taken from the connect string.
    EXPECT_EQ(text, "ODBC--falha na conexão com 'LOJA01'.");
    const auto& errors = engine_.Errors();
    ASSERT_EQ(errors.Count(), 2);
    EXPECT_EQ(errors[0].Number, 10054);
    EXPECT_EQ(errors[1].Number, jet::kOdbcConnectionFailed);
    // No entry, whether from the driver or from the engine, may contain the password from the
    // connect string.
    for (const auto& entry : errors.entries()) {
        EXPECT_EQ(entry.Description.find("segredo"), std::string::npos);
    }
}

TEST_F(PassThroughTest, WithoutATransportAPassThroughQueryCannotConnect) {
    // SetTransportFactory is never called on this engine.
    Engine bare(clock_, "R$ ");
    // The fixture's database is closed before the bare engine opens the same file.
    db_->Close();
    auto db = bare.OpenDatabase(path_, false, false, ";pwd=quintajo");
    // The stored query is in the file, but with no transport the engine reports a connection
    // failure.
    EXPECT_EQ(errorNumberOf([&] { db->QueryDefs("ConsultaPadraoservidor").OpenRecordset(); }),
              jet::kOdbcConnectionFailed);
    // No driver took part, so the engine's own entry is the only one.
    EXPECT_EQ(bare.Errors().Count(), 1);
}

TEST_F(PassThroughTest, ATransportThatThrowsCountsAsAFailedCall) {
    // This transport throws a plain C++ exception from run instead of returning a reply.
    struct Throwing : PassThroughTransport {
        PassThroughReply run(const PassThroughRequest&) override {
            throw std::runtime_error("driver vanished");
        }
    };
    // This replaces the fixture's factory, so the database opened next uses Throwing; db_ was
    // opened with the scripted transport.
    engine_.SetTransportFactory([] { return std::make_shared<Throwing>(); });
    auto db = open();
    EXPECT_EQ(errorNumberOf([&] { db->QueryDefs("ConsultaPadraoservidor").OpenRecordset(); }),
              jet::kOdbcCallFailed);
    // The exception's message becomes the first entry in Errors.
    EXPECT_EQ(engine_.Errors()[0].Description, "driver vanished");
}

TEST_F(PassThroughTest, ALinkedTableNameIsReadThroughTheServer) {
    transport_->queueRows({"VERSAO"}, {{Variant("10.04.0002")}});
    // The name is in lower case while the link was created as "TABELA_CONFIG"; the lookup ignores
    // case and the read goes to the server.
    auto rs = db_->OpenRecordset("tabela_config", dbOpenDynaset, dbSeeChanges);
    EXPECT_EQ(rs->Fields("versao").Value().toText(), "10.04.0002");
    // The request names the remote table given when the link was made, not the local name.
    EXPECT_EQ(transport_->sent().back().sql, "SELECT * FROM dbo.TABELA_CONFIG");
}

TEST_F(PassThroughTest, LocalQueriesNeverReachTheServerAndEachDatabaseHasItsOwnTransport) {
    // This query has no Connect, so it runs on the local file.
    db_->CreateQueryDef("Local", "SELECT 2 AS dois");
    EXPECT_EQ(db_->QueryDefs("local").OpenRecordset()->Fields("dois").Value().toInt32(), 2);
    EXPECT_TRUE(transport_->sent().empty());
    // The factory is installed, but no pass-through read has happened yet, so it has not been
    // called.
    EXPECT_EQ(transportsMade_, 0);  // made on first use only

    // Two reads on db_ call the factory once, and the second database's read calls it again, which
    // gives the total of 2.
    read("SELECT 1", 270);
    read("SELECT 1", 270);
    auto second = open();
    second->QueryDefs("ConsultaPadraoservidor").OpenRecordset();
    EXPECT_EQ(transportsMade_, 2);
}

}  // namespace
}  // namespace taliv::dao::tests

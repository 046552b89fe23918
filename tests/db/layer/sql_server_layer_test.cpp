// The layer in a SQL Server installation whose server is the stand-in, through the real ODBC
// transport: the opening of a linked front end (engine kind, local copy, field names from the
// server) and the failures of the layer's T-SQL batches and of a lost connection, classified
// from the real driver's records. The T-SQL batches succeeding is the
// layer's own tests' matter (scripted transport) and the SQL Server suite's.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "db/engine/odbc/connect_string.h"
#include "db/engine/odbc/front_end_links.h"
#include "db/engine/odbc/odbc_transport.h"
#include "db/layer/Camada_BaseDados.h"
#include "platform/recording_host.h"
#include "tests/db/engine/odbc/stand_in.h"

namespace taliv {
namespace {

using dao::odbc::OdbcConnection;
using dao::odbc::OdbcEnvironment;

class LayerOnSqlServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The server's TABELA_CONFIG has no MINHA_UN: the opening then reads no configuration,
        // whose read is a T-SQL batch the stand-in refuses.
        server.exec(
            "CREATE TABLE TABELA_CONFIG (ID INTEGER, VERSAO TEXT);"
            "CREATE TABLE tabela_pro (codigo INTEGER, descricao TEXT);"
            "INSERT INTO tabela_pro VALUES (789, 'Feijão carioca');");
        previousFolder = std::filesystem::current_path();
        std::filesystem::create_directory(server.folder() / "perfil");
        std::filesystem::current_path(server.folder());

        dao::Engine::CreateDatabase("TALIV.MDB", "quintajo");
        {
            auto frontEnd = engine.OpenDatabase("TALIV.MDB", false, false, ";pwd=quintajo");
            frontEnd->Execute("CREATE TABLE TABELA_CONFIG (ID INTEGER, VERSAO TEXT)");
            frontEnd->Execute("CREATE TABLE tabela_pro (codigo INTEGER, descricao TEXT)");
            auto environment = std::make_shared<OdbcEnvironment>();
            OdbcConnection connection(environment,
                                      dao::odbc::driverConnectString(server.connect(), {}), 20);
            dao::odbc::linkFrontEnd(*frontEnd, server.connect(), [&](const std::string& table) {
                return dao::odbc::OdbcStatement(connection).tableColumns(table);
            });
        }

        dao::odbc::OdbcPoolOptions options;
        options.connector = [this](const std::shared_ptr<OdbcEnvironment>& environment,
                                   const std::string& driverConnect, int loginTimeout) {
            auto connection =
                std::make_unique<OdbcConnection>(environment, driverConnect, loginTimeout);
            connections.push_back(connection.get());
            return connection;
        };
        pool = std::make_shared<dao::odbc::OdbcConnectionPool>(std::move(options));
        engine.SetTransportFactory(dao::odbc::makeOdbcTransportFactory(pool));

        ProgramPaths paths;
        paths.executableName = "servidor-tc506m";
        paths.profileFolder = (server.folder() / "perfil").string();
        layer = std::make_unique<Camada_BaseDados>(host, engine, paths);
        layer->BASE_Definir("TALIV.MDB", ";pwd=quintajo", false, true, false, false, false, false);
    }

    void TearDown() override {
        layer.reset();
        std::filesystem::current_path(previousFolder);
    }

    dao::odbc::tests::StandInServer server;
    std::filesystem::path previousFolder;
    RecordingHost host;
    dao::Engine engine{host, "R$ "};
    std::shared_ptr<dao::odbc::OdbcConnectionPool> pool;
    std::vector<OdbcConnection*> connections;
    std::unique_ptr<Camada_BaseDados> layer;
};

TEST_F(LayerOnSqlServerTest, TheLinkedFrontEndOpensAsSqlServerOnItsLocalCopy) {
    EXPECT_TRUE(host.boxes.empty());
    EXPECT_EQ(layer->TipoBancoDados, 1);
    EXPECT_NE(layer->BancoDados_Local.find("perfil/Temp/servidor-tc506m/"), std::string::npos)
        << layer->BancoDados_Local;
    EXPECT_EQ(layer->vBancoOriginal_Conexao, server.connect());
    EXPECT_EQ(layer->SQL_Password, "");  // the links keep no password
    EXPECT_TRUE(layer->Existe_Campo("TABELA_CONFIG", "VERSAO"));
    EXPECT_FALSE(layer->Existe_Campo("TABELA_CONFIG", "MINHA_UN"));
}

TEST_F(LayerOnSqlServerTest, AFailedPassThroughReadIsReportedWithTheDriversOwnError) {
    auto rows = layer->CONSULTA_Carregar("SELECT codigo FROM tabela_pro", false, false, 270);
    EXPECT_FALSE(rows);
    // The stand-in refuses the batch's first line, " SET LANGUAGE 'English' ", as SQLite would.
    EXPECT_EQ(layer->ErroNumero, 1);  // the driver's native number, not 3146
    ASSERT_EQ(host.boxes.size(), 1u);
    const std::string& text = host.boxes[0].text;
    EXPECT_EQ(text.rfind("Ocorreu o erro 1 na base de dados (SQL Server). [SQLite]near \"SET\"", 0),
              0u)
        << text;
    EXPECT_NE(text.find("A movimentação não foi efetuada."), std::string::npos) << text;

    // What the server was sent: the read query of this program, on the link's connect string.
    dao::QueryDef query = layer->BancoDados->QueryDefs("ConsultaPadraoservidor-tc506m");
    EXPECT_EQ(query.Connect(), server.connect());
    EXPECT_EQ(query.ODBCTimeout(), 270);
    EXPECT_NE(query.SQL().find("SET TRANSACTION ISOLATION LEVEL READ UNCOMMITTED"),
              std::string::npos);
}

TEST_F(LayerOnSqlServerTest, AFailedPassThroughCommandListsTheDriversRecords) {
    layer->COMANDO_Executar("UPDATE tabela_pro SET descricao = 'x'", false, false, true, 270);
    EXPECT_EQ(layer->RegistrosAfetados, 0);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_NE(host.boxes[0].text.find("\r\n(1-[SQLite]near \"SET\": syntax error"),
              std::string::npos)
        << host.boxes[0].text;
}

TEST_F(LayerOnSqlServerTest, ALostConnectionEndsTheProgram) {
    // A first read opens the connection (and fails as a call: the stand-in knows no T-SQL).
    EXPECT_THROW(layer->CONSULTA_Carregar("SELECT 1", false, true, 270), RuntimeError);
    ASSERT_EQ(connections.size(), 1u);
    connections[0]->disconnect();  // the server went away
    EXPECT_THROW(layer->CONSULTA_Carregar("SELECT 1", false, false, 270), ProgramEnded);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].title, "A T E N Ç Ã O");
    EXPECT_NE(host.boxes[0].text.find("Não foi possível se conectar ao SQL Server."),
              std::string::npos)
        << host.boxes[0].text;
    EXPECT_NE(host.boxes[0].text.find("O programa será encerrado!"), std::string::npos);
    EXPECT_EQ(host.boxes[0].text.find("DRIVER="), std::string::npos);  // no connect string
}

}  // namespace
}  // namespace taliv

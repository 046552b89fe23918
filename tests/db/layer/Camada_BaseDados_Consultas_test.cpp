// Reads and commands on both engines: the Jet path on the real file, the pass-through batches
// byte for byte at the server boundary, the duplicate check and the failure reports.
#include "layer_fixture.h"
#include "db/engine/error_numbers.h"

namespace taliv::tests {
namespace {

class ConsultasTest : public BancoTeste {
  protected:
    Camada_BaseDados& abrirAccess() {
        criarBanco("TALIV.MDB",
                   {"CREATE TABLE TABELA_CONFIG (MINHA_UN INTEGER, VERSAO TEXT(20))",
                    "INSERT INTO TABELA_CONFIG VALUES (1, '10.04.0002')",
                    "CREATE TABLE tabela_pro (CODIGO TEXT(20) PRIMARY KEY, DESCRICAO TEXT(50))",
                    "INSERT INTO tabela_pro VALUES ('1', 'ARROZ')",
                    "INSERT INTO tabela_pro VALUES ('2', 'FEIJAO')"});
        Camada_BaseDados& camada = novaCamada();
        camada.BASE_Definir("TALIV.MDB", kConexao, false, true, false, false, false, false);
        return camada;
    }
    Camada_BaseDados& abrirSqlServer() {
        criarBancoSqlServer();
        responderConfiguracao();
        responderConfiguracao();
        Camada_BaseDados& camada = novaCamada();
        camada.BASE_Definir("TALIV.MDB", kConexao, false, true, false, false, false, false);
        EXPECT_EQ(camada.TipoBancoDados, 1);
        return camada;
    }
};

TEST_F(ConsultasTest, NothingHappensWithoutADatabase) {
    Camada_BaseDados& camada = novaCamada();
    camada.ErroNumero = 3022;
    camada.ErroDescricao = "anterior";
    camada.RegistrosAfetados = 7;
    EXPECT_EQ(camada.CONSULTA_Carregar("tabela_pro", false, false, 270), nullptr);
    camada.COMANDO_Executar("DELETE FROM tabela_pro", false, false, true, 270);
    EXPECT_EQ(camada.ErroNumero, 3022);
    EXPECT_EQ(camada.ErroDescricao, "anterior");
    EXPECT_EQ(camada.RegistrosAfetados, 7);
    EXPECT_TRUE(host.boxes.empty());
}

TEST_F(ConsultasTest, AccessReadsATableOrASelect) {
    Camada_BaseDados& camada = abrirAccess();
    auto tabela = camada.CONSULTA_Carregar("tabela_pro", false, false, 270);
    ASSERT_TRUE(tabela);
    EXPECT_EQ(tabela->Fields("descricao").Value().toText(), "ARROZ");
    EXPECT_EQ(tabela->Type(), dao::dbOpenSnapshot);
    tabela->Close();
    auto consulta = camada.CONSULTA_Carregar(
        "SELECT DESCRICAO FROM tabela_pro WHERE CODIGO = " + camada.Con_Texto("2"), true, false,
        270);
    ASSERT_TRUE(consulta);
    EXPECT_EQ(consulta->Fields("DESCRICAO").Value().toText(), "FEIJAO");
    EXPECT_TRUE(transporte->sent().empty());
}

TEST_F(ConsultasTest, AccessReadFailureIsReportedAndReturnsNone) {
    Camada_BaseDados& camada = abrirAccess();
    EXPECT_EQ(camada.CONSULTA_Carregar("SELECT X FROM NAO_EXISTE", false, false, 270), nullptr);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_NE(camada.ErroNumero, 0);
    EXPECT_NE(
        host.boxes[0].text.find("\r\n\r\nA movimentação não foi efetuada. Você deve refazer a "
                                "operação.\r\n(Camada_BaseDados.CONSULTA_Carregar)"),
        std::string::npos);
    EXPECT_THROW(camada.CONSULTA_Carregar("SELECT X FROM NAO_EXISTE", false, true, 270),
                 RuntimeError);
    EXPECT_EQ(host.boxes.size(), 1u);
}

TEST_F(ConsultasTest, AccessCommandCountsRows) {
    Camada_BaseDados& camada = abrirAccess();
    camada.COMANDO_Executar("UPDATE tabela_pro SET DESCRICAO = 'X'", false, false, true, 270);
    EXPECT_EQ(camada.RegistrosAfetados, 2);
    camada.COMANDO_Executar("DELETE FROM tabela_pro WHERE CODIGO = '9'", false, false, true, 270);
    EXPECT_EQ(camada.RegistrosAfetados, 0);
    EXPECT_TRUE(host.boxes.empty());
}

TEST_F(ConsultasTest, AccessDuplicateKeyIsReportedAsTheEngineSaysIt) {
    Camada_BaseDados& camada = abrirAccess();
    camada.COMANDO_Executar("INSERT INTO tabela_pro VALUES ('1', 'DE NOVO')", false, false, true,
                            270);
    ASSERT_EQ(host.boxes.size(), 1u);
    const std::string& texto = host.boxes[0].text;
    EXPECT_EQ(texto.rfind("Ocorreu o erro 3022 na base de dados (Access). ", 0), 0u) << texto;
    const std::string fim =
        "\r\n\r\nA movimentação não foi efetuada. Você deve refazer a operação.\r\n"
        "(Camada_BaseDados.COMANDO_Executar)";
    EXPECT_EQ(texto.substr(texto.size() - fim.size()), fim);
    EXPECT_EQ(camada.ErroDescricao, texto);
    EXPECT_EQ(camada.RegistrosAfetados, 0);
}

TEST_F(ConsultasTest, AccessInsertAddingNoRowIsADuplicate) {
    Camada_BaseDados& camada = abrirAccess();
    const std::string sql =
        "INSERT INTO tabela_pro SELECT CODIGO, DESCRICAO FROM tabela_pro WHERE 1 = 0";
    camada.EDITAR_CampoValor("A", Variant(1), 1);
    try {
        camada.COMANDO_Executar(sql, true, false, true, 270);
        FAIL() << "no error raised";
    } catch (const RuntimeError& erro) {
        EXPECT_EQ(erro.number(), 3022);
        EXPECT_EQ(
            erro.description(),
            "As alterações solicitadas para a tabela não tiveram êxito porque criariam valores "
            "duplicados no índice, chave primária ou relação.\r\n\r\nRecordsAffected = 0\r\n"
            "Comando: " +
                sql);
    }
    EXPECT_TRUE(camada.EditarCampoValor.empty());
    EXPECT_EQ(camada.RegistrosAfetados, 0);
    EXPECT_EQ(camada.ErroNumero, 0);
    EXPECT_TRUE(host.boxes.empty());

    // A command naming a second Access file is not checked.
    camada.COMANDO_Executar(
        "INSERT INTO tabela_pro SELECT 'MS ACCESS;DATABASE', 'x' FROM tabela_pro WHERE 1 = 0",
        false, false, true, 270);
    EXPECT_TRUE(host.boxes.empty());
    EXPECT_EQ(camada.ErroNumero, 0);
}

TEST_F(ConsultasTest, AccessBusyFileAsksRetryOrCancel) {
    Camada_BaseDados& camada = abrirAccess();
    auto outro = motor.OpenDatabase("TALIV.MDB", false, false, kConexao);
    outro->BeginTrans();
    outro->Execute("UPDATE tabela_pro SET DESCRICAO = 'Y'", dao::dbFailOnError);
    host.answers = {MsgAnswer::Retry};
    camada.COMANDO_Executar("UPDATE tabela_pro SET DESCRICAO = 'X'", false, false, true, 270);
    outro->Rollback();
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].buttons, MsgButtons::RetryCancel);
    EXPECT_EQ(host.boxes[0].text.rfind(
                  "A movimentação não pode ser efetuada pois a base de dados está ocupada!\r\n\r\n"
                  "Ocorreu o erro ",
                  0),
              0u);
    EXPECT_EQ(camada.RegistrosAfetados, 0);
}

TEST_F(ConsultasTest, SqlServerReadBatchesByteForByte) {
    Camada_BaseDados& camada = abrirSqlServer();
    struct {
        const char* texto;
        bool emTransacao;
        const char* enviado;
        int32_t tempo;
    } casos[] = {
        {"tabela_pro", false, "SELECT * FROM tabela_pro", 270},
        {"SELECT CODIGO FROM tabela_pro", true, "SELECT CODIGO FROM tabela_pro", 3},
        {"tabela", false, "tabela", 270},
    };
    for (const auto& c : casos) {
        camada.EmTransacao = c.emTransacao;
        transporte->queueRows({"CODIGO"}, {{Variant("1")}});
        auto rs = camada.CONSULTA_Carregar(c.texto, false, false, 270);
        ASSERT_TRUE(rs) << c.texto;
        EXPECT_EQ(rs->Fields("CODIGO").Value().toText(), "1");
        const dao::PassThroughRequest& pedido = transporte->sent().back();
        EXPECT_EQ(pedido.sql, std::string(" SET LANGUAGE 'English' \r\n"
                                          "SET TRANSACTION ISOLATION LEVEL READ UNCOMMITTED\r\n") +
                                  c.enviado);
        EXPECT_EQ(pedido.timeoutSeconds, c.tempo) << c.texto;
        EXPECT_EQ(pedido.connect, kLinkServidor);
    }
    EXPECT_TRUE(host.boxes.empty());
}

TEST_F(ConsultasTest, SqlServerCommandBatchAndRowCount) {
    Camada_BaseDados& camada = abrirSqlServer();
    transporte->queueRows({"RegistroAfetados"}, {{Variant(3)}});
    camada.COMANDO_Executar("UPDATE tabela_pro SET DESCRICAO = 'X'", false, false, true, 270);
    EXPECT_EQ(transporte->sent().back().sql,
              " SET LANGUAGE 'English' \r\n SET NOCOUNT ON \r\nUPDATE tabela_pro SET DESCRICAO = "
              "'X'\r\n SELECT @@RowCount AS RegistroAfetados ");
    EXPECT_EQ(transporte->sent().back().timeoutSeconds, 270);
    EXPECT_EQ(camada.RegistrosAfetados, 3);

    transporte->queueRows({"RegistroAfetados"}, {{Variant(0)}});
    camada.COMANDO_Executar("DELETE FROM tabela_pro WHERE 1 = 0", false, false, false, 30);
    EXPECT_EQ(transporte->sent().back().sql,
              " SET NOCOUNT ON \r\nDELETE FROM tabela_pro WHERE 1 = 0\r\n SELECT @@RowCount AS "
              "RegistroAfetados ");
    EXPECT_EQ(transporte->sent().back().timeoutSeconds, 30);
    EXPECT_EQ(camada.RegistrosAfetados, 0);
    EXPECT_TRUE(host.boxes.empty());
    EXPECT_TRUE(
        CamadaBaseDadosAcessoTeste::existeConsulta(camada, "ConsultaExecutar" + kExecutavel));
}

TEST_F(ConsultasTest, SqlServerDriverErrorIsShownWithTheFirstDriverEntry) {
    Camada_BaseDados& camada = abrirSqlServer();
    transporte->queueCallFailure(
        {{5701, "01000", "Contexto alterado."}, {1105, "42000", "Sem espaço."}});
    camada.COMANDO_Executar("INSERT INTO tabela_pro VALUES ('3', 'X')", false, false, true, 270);
    EXPECT_EQ(camada.ErroNumero, 5701);
    ASSERT_EQ(host.boxes.size(), 1u);
    const std::string& texto = host.boxes[0].text;
    EXPECT_EQ(texto.rfind("Ocorreu o erro 5701 na base de dados (SQL Server). (Tamanho do banco de "
                          "dados atingiu o limite de dados)\r\n\r\n\r\n(5701-",
                          0),
              0u)
        << texto;
    EXPECT_NE(texto.find(")(1105-"), std::string::npos) << texto;
    EXPECT_EQ(texto.find("segredo"), std::string::npos);
    EXPECT_EQ(camada.RegistrosAfetados, 0);
}

TEST_F(ConsultasTest, SqlServerCallFailureMapsToTheFirstDriverEntry) {
    Camada_BaseDados& camada = abrirSqlServer();
    transporte->queueCallFailure({{208, "42S02", "Invalid object name 'x'."}});
    EXPECT_EQ(camada.CONSULTA_Carregar("SELECT * FROM x", false, false, 270), nullptr);
    EXPECT_EQ(camada.ErroNumero, 208);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text.rfind("Ocorreu o erro 208 na base de dados (SQL Server). ", 0),
              0u);
}

TEST_F(ConsultasTest, SqlServerLostConnectionEndsTheProgram) {
    Camada_BaseDados& camada = abrirSqlServer();
    transporte->queueConnectionFailure({{10054, "08S01", "Connection reset."}});
    EXPECT_THROW(camada.CONSULTA_Carregar("tabela_pro", false, false, 270), ProgramEnded);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].title, "A T E N Ç Ã O");
    const std::string& texto = host.boxes[0].text;
    EXPECT_NE(texto.find("Não foi possível se conectar ao SQL Server."), std::string::npos)
        << texto;
    EXPECT_EQ(texto.find("A movimentação não foi efetuada"), std::string::npos);
    EXPECT_EQ(texto.find("segredo"), std::string::npos);
    const std::string fim = "\r\n\r\nO programa será encerrado!";
    EXPECT_EQ(texto.substr(texto.size() - fim.size()), fim);
}

// An editable read opens the link itself, not the read query with its SET preamble.
TEST_F(ConsultasTest, SqlServerEditableReadGoesThroughTheLink) {
    Camada_BaseDados& camada = abrirSqlServer();
    camada.BancoDados->CreateTableLink("produtos", kLinkServidor, "tabela_pro", {"CODIGO"});
    transporte->queueRows({"CODIGO"}, {{Variant("1")}});
    auto rs = camada.CONSULTA_Carregar("produtos", true, false, 270);
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->Fields("CODIGO").Value().toText(), "1");
    EXPECT_EQ(transporte->sent().back().sql, "SELECT * FROM tabela_pro");
}

TEST_F(ConsultasTest, RemovedPassThroughQueryIsMadeAgain) {
    Camada_BaseDados& camada = abrirSqlServer();
    camada.BancoDados->DeleteQueryDef(camada.cConsultaPadrao);
    transporte->queueRows({"A"}, {{Variant(1)}});
    EXPECT_TRUE(camada.CONSULTA_Carregar("SELECT 1 AS A", false, false, 270));
    EXPECT_TRUE(host.boxes.empty());
    EXPECT_EQ(camada.BancoDados->QueryDefs(camada.cConsultaPadrao).Connect(), kLinkServidor);
}

TEST_F(ConsultasTest, WaitLetsEventsRunUntilTheTimeHasPassed) {
    Camada_BaseDados& camada = novaCamada();
    CamadaBaseDadosAcessoTeste::aguardar(camada, 0);
    EXPECT_EQ(host.pumps, 0);
    const auto inicio = host.clock;
    CamadaBaseDadosAcessoTeste::aguardar(camada, 0.5);
    EXPECT_GE(host.clock - inicio, std::chrono::milliseconds(500));
    EXPECT_GT(host.pumps, 0);
}

}  // namespace
}  // namespace taliv::tests

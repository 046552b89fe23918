// The record editing builder: value texts of every kind on both engines, the statements it runs
// and when it empties its list.
#include "layer_fixture.h"
#include "tests/support/scoped_separators.h"

namespace taliv::tests {
namespace {

class EdicaoTest : public BancoTeste {
  protected:
    const ScopedSeparators brazilian_{kBrazilianSeparators};
};

TEST_F(EdicaoTest, ValueTextOfEveryKind) {
    struct {
        const char* nome;
        Variant valor;
        int32_t tipo;
        const char* access;
        const char* sqlServer;
    } casos[] = {
        {"null text", Variant::null(), 0, "NULL", "NULL"},
        {"null date", Variant::null(), 3, "NULL", "NULL"},
        {"text", Variant("O'Brien "), 0, " 'O''Brien' ", " 'O''Brien' "},
        {"whole number", Variant(" 42 "), 1, "42", "42"},
        {"negative decimal", Variant("-5"), 2, "-5", "(-5)"},
        {"decimal with thousands", Variant("1.234,56"), 2, "1234.56", "(1234.56)"},
        {"decimal expression", Variant("2,5*3"), 2, "2.5*3", "(2.5*3)"},
        {"decimal number", Variant(2.5), 2, "2.5", "(2.5)"},
        {"date", Variant("25/12/2024"), 3, " CDBL(CVDATE('25/12/2024')) ", " '2024/12/25' "},
        {"date and time", Variant("25/12/2024 13:45:00"), 4,
         " CDBL(CVDATE('25/12/2024 13:45:00')) ", " '2024/12/25 13:45:00' "},
        {"boolean", Variant(true), 5, " TRUE ", " 1 "},
        {"boolean text", Variant("0"), 5, " FALSE ", " 0 "},
        {"other stored type", Variant(" abc "), 6, "abc", "abc"},
        {"unknown kind", Variant("abc"), 7, "", ""},
    };
    Camada_BaseDados& camada = novaCamada();
    for (const auto& c : casos) {
        for (int tipo : {0, 1}) {
            camada.TipoBancoDados = tipo;
            camada.EDITAR_Limpar();
            camada.EDITAR_CampoValor("CAMPO", c.valor, c.tipo);
            ASSERT_EQ(camada.EditarCampoValor.size(), 1u);
            EXPECT_EQ(camada.EditarCampoValor[0].comCampo, "CAMPO");
            EXPECT_EQ(camada.EditarCampoValor[0].comValor, tipo == 0 ? c.access : c.sqlServer)
                << c.nome << " engine " << tipo;
        }
    }
}

TEST_F(EdicaoTest, UnreadableValueRaisesAndKeepsEarlierPairs) {
    Camada_BaseDados& camada = novaCamada();
    camada.EDITAR_CampoValor("A", Variant(1), 1);
    for (auto [valor, tipo] : {std::pair{"abc", 2}, std::pair{"talvez", 5}}) {
        try {
            camada.EDITAR_CampoValor("B", Variant(valor), tipo);
            FAIL() << valor;
        } catch (const RuntimeError& erro) {
            EXPECT_EQ(erro.number(), err::kTypeMismatch) << valor;
        }
    }
    ASSERT_EQ(camada.EditarCampoValor.size(), 1u);
    EXPECT_EQ(camada.EditarCampoValor[0].comCampo, "A");
}

TEST_F(EdicaoTest, AccessInsertAndUpdateRunOnTheFile) {
    criarBanco("TALIV.MDB", {"CREATE TABLE tabela_config (digitosinicio INTEGER, digitoscodigo "
                             "INTEGER, digitospreco INTEGER)"});
    Camada_BaseDados& camada = novaCamada();
    camada.BASE_Definir("TALIV.MDB", kConexao, false, true, false, false, false, false);
    camada.EDITAR_CampoValor("digitosinicio", Variant(2), 1);
    camada.EDITAR_CampoValor("digitoscodigo", Variant(4), 1);
    camada.EDITAR_CampoValor("digitospreco", Variant(7), 1);
    camada.EDITAR_Executar_INSERT("tabela_config", true, false, false);
    EXPECT_EQ(camada.RegistrosAfetados, 1);
    EXPECT_TRUE(camada.EditarCampoValor.empty());
    EXPECT_EQ(lerValor(camada, "SELECT digitoscodigo FROM tabela_config"), "4");

    // tabela_config may be updated without a condition.
    camada.EDITAR_CampoValor("digitospreco", Variant(6), 1);
    camada.EDITAR_Executar_UPDATE("tabela_config", " ", true, false, 270);
    EXPECT_EQ(camada.RegistrosAfetados, 1);
    EXPECT_EQ(lerValor(camada, "SELECT digitospreco FROM tabela_config"), "6");
    EXPECT_TRUE(host.boxes.empty());
}

TEST_F(EdicaoTest, SqlServerInsertStatementsAndIdentitySwitch) {
    criarBancoSqlServer();
    responderConfiguracao();
    responderConfiguracao();
    Camada_BaseDados& camada = novaCamada();
    camada.BASE_Definir("TALIV.MDB", kConexao, false, true, false, false, false, false);
    struct {
        const char* tabela;
        bool chaveUnidade;
        const char* comando;
    } casos[] = {
        {"tabela_config", false,
         "INSERT INTO tabela_config (digitosinicio, digitoscodigo) VALUES (2, 4)"},
        {"tabela_oper", false,
         "SET IDENTITY_INSERT tabela_oper ON\r\nINSERT INTO tabela_oper (digitosinicio, "
         "digitoscodigo) VALUES (2, 4)\r\nSET IDENTITY_INSERT tabela_oper OFF"},
        {"TABELA_X", true,
         "SET IDENTITY_INSERT TABELA_X ON\r\nINSERT INTO TABELA_X (digitosinicio, digitoscodigo) "
         "VALUES (2, 4)\r\nSET IDENTITY_INSERT TABELA_X OFF"},
    };
    for (const auto& c : casos) {
        camada.EDITAR_CampoValor("digitosinicio", Variant(2), 1);
        camada.EDITAR_CampoValor("digitoscodigo", Variant(4), 1);
        transporte->queueRows({"RegistroAfetados"}, {{Variant(1)}});
        camada.EDITAR_Executar_INSERT(c.tabela, true, false, c.chaveUnidade);
        EXPECT_EQ(transporte->sent().back().sql,
                  std::string(" SET LANGUAGE 'English' \r\n SET NOCOUNT ON \r\n") + c.comando +
                      "\r\n SELECT @@RowCount AS RegistroAfetados ")
            << c.tabela;
        EXPECT_TRUE(camada.EditarCampoValor.empty());
    }
}

TEST_F(EdicaoTest, UpdateWithoutConditionIsRefused) {
    Camada_BaseDados& camada = novaCamada();
    camada.EDITAR_CampoValor("PRECO", Variant("1,5"), 2);
    camada.EDITAR_CampoValor("NOME", Variant("X"), 0);
    EXPECT_EQ(camada.Func_Get_SQL_EDITAR_Executar_UPDATE("tabela_pro", "CODIGO = '1'"),
              "UPDATE tabela_pro SET PRECO = 1.5, NOME =  'X'  WHERE CODIGO = '1'");
    camada.EDITAR_Executar_UPDATE("tabela_pro", "  ", false, false, 270);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text,
              "Erro catastrófico: UPDATE SEM TABELA!\r\nO comando não foi executado!");
    EXPECT_EQ(host.boxes[0].title, "ATENÇÃO!");
    EXPECT_EQ(host.boxes[0].icon, MsgIcon::Critical);
    EXPECT_EQ(camada.EditarCampoValor.size(), 2u);  // kept for the caller to clear
}

TEST_F(EdicaoTest, FailedInsertPassedOnKeepsTheList) {
    criarBanco("TALIV.MDB", {"CREATE TABLE T (A INTEGER PRIMARY KEY)", "INSERT INTO T VALUES (1)"});
    Camada_BaseDados& camada = novaCamada();
    camada.BASE_Definir("TALIV.MDB", kConexao, false, true, false, false, false, false);
    camada.EDITAR_CampoValor("A", Variant(1), 1);
    EXPECT_THROW(camada.EDITAR_Executar_INSERT("T", true, false, false), RuntimeError);
    EXPECT_EQ(camada.EditarCampoValor.size(), 1u);
    // Handled by the layer: reported, and the list is emptied.
    camada.EDITAR_Executar_INSERT("T", false, false, false);
    EXPECT_EQ(host.boxes.size(), 1u);
    EXPECT_TRUE(camada.EditarCampoValor.empty());
}

}  // namespace
}  // namespace taliv::tests

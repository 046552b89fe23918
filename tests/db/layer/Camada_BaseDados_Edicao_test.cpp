// The record editing builder: value texts of every kind on both engines, the statements it runs
// and when it empties its list.
#include "layer_fixture.h"
#include "tests/support/scoped_separators.h"

namespace taliv::tests {
namespace {

// Each test gets the fixture's temporary folder, engine and recording host. This member also holds
// the Brazilian separators while the test runs, so "1.234,56" reads with "," as the decimal mark
// and "." as the thousands mark, giving 1234.56.
class EditingTest : public LayerTest {
  protected:
    const ScopedSeparators brazilian_{kBrazilianSeparators};
};

// Each row holds a value, the kind code given to EDITAR_CampoValor, and the expected value text
// for engine 0 (Access) and engine 1 (SQL Server). Text is trimmed and quotes are doubled
// ("O'Brien " becomes 'O''Brien'). SQL Server wraps decimals in parentheses ("-5" becomes "(-5)").
// A date becomes CDBL(CVDATE(...)) on Access and '2024/12/25' on SQL Server. Kind 7 gives an empty
// text.
TEST_F(EditingTest, ValueTextOfEveryKind) {
    struct {
        const char* name;
        Variant value;
        int32_t kind;
        const char* access;
        const char* sqlServer;
    } cases[] = {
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
    // One layer serves every row. TipoBancoDados is switched on each pass and EDITAR_Limpar
    // empties the list, so index 0 is always the pair just added.
    Camada_BaseDados& layer = newLayer();
    for (const auto& c : cases) {
        for (int kind : {0, 1}) {
            layer.TipoBancoDados = kind;
            layer.EDITAR_Limpar();
            layer.EDITAR_CampoValor("CAMPO", c.value, c.kind);
            ASSERT_EQ(layer.EditarCampoValor.size(), 1u);
            EXPECT_EQ(layer.EditarCampoValor[0].comCampo, "CAMPO");
            EXPECT_EQ(layer.EditarCampoValor[0].comValor, kind == 0 ? c.access : c.sqlServer)
                << c.name << " engine " << kind;
        }
    }
}

// Kind 2 (decimal) and kind 5 (boolean) reject text they cannot read, such as "abc" or "talvez",
// with err::kTypeMismatch.
TEST_F(EditingTest, UnreadableValueRaisesAndKeepsEarlierPairs) {
    Camada_BaseDados& layer = newLayer();
    layer.EDITAR_CampoValor("A", Variant(1), 1);
    for (auto [value, kind] : {std::pair{"abc", 2}, std::pair{"talvez", 5}}) {
        try {
            layer.EDITAR_CampoValor("B", Variant(value), kind);
            FAIL() << value;
        } catch (const RuntimeError& error) {
            EXPECT_EQ(error.number(), err::kTypeMismatch) << value;
        }
    }
    // Only "A" remains: neither failed "B" was appended, and the earlier pair was not dropped by
    // the failures.
    ASSERT_EQ(layer.EditarCampoValor.size(), 1u);
    EXPECT_EQ(layer.EditarCampoValor[0].comCampo, "A");
}

// On the Access file the three pairs become one INSERT. Afterwards RegistrosAfetados is 1 and the
// list is empty, so the next EDITAR_CampoValor starts a new statement.
TEST_F(EditingTest, AccessInsertAndUpdateRunOnTheFile) {
    createDatabase("TALIV.MDB", {"CREATE TABLE tabela_config (digitosinicio INTEGER, digitoscodigo "
                                 "INTEGER, digitospreco INTEGER)"});
    Camada_BaseDados& layer = newLayer();
    layer.BASE_Definir("TALIV.MDB", kConnect, false, true, false, false, false, false);
    layer.EDITAR_CampoValor("digitosinicio", Variant(2), 1);
    layer.EDITAR_CampoValor("digitoscodigo", Variant(4), 1);
    layer.EDITAR_CampoValor("digitospreco", Variant(7), 1);
    layer.EDITAR_Executar_INSERT("tabela_config", true, false, false);
    EXPECT_EQ(layer.RegistrosAfetados, 1);
    EXPECT_TRUE(layer.EditarCampoValor.empty());
    EXPECT_EQ(readValue(layer, "SELECT digitoscodigo FROM tabela_config"), "4");

    // tabela_config may be updated without a condition.
    layer.EDITAR_CampoValor("digitospreco", Variant(6), 1);
    // The condition is only a blank, yet tabela_config is updated and no box appears. Compare
    // tabela_pro in UpdateWithoutConditionIsRefused, where a blank condition is refused.
    layer.EDITAR_Executar_UPDATE("tabela_config", " ", true, false, 270);
    EXPECT_EQ(layer.RegistrosAfetados, 1);
    EXPECT_EQ(readValue(layer, "SELECT digitospreco FROM tabela_config"), "6");
    EXPECT_TRUE(host.boxes.empty());
}

// Each case checks the whole batch sent to the server: language and NOCOUNT lines, the command,
// then SELECT @@RowCount. tabela_config is sent bare. tabela_oper, and any table whose last
// argument is true, get SET IDENTITY_INSERT ON before the INSERT and OFF after it.
TEST_F(EditingTest, SqlServerInsertStatementsAndIdentitySwitch) {
    createSqlServerFrontEnd();
    answerConfiguration();
    answerConfiguration();
    Camada_BaseDados& layer = newLayer();
    layer.BASE_Definir("TALIV.MDB", kConnect, false, true, false, false, false, false);
    struct {
        const char* table;
        bool unitKey;
        const char* command;
    } cases[] = {
        {"tabela_config", false,
         "INSERT INTO tabela_config (digitosinicio, digitoscodigo) VALUES (2, 4)"},
        {"tabela_oper", false,
         "SET IDENTITY_INSERT tabela_oper ON\r\nINSERT INTO tabela_oper (digitosinicio, "
         "digitoscodigo) VALUES (2, 4)\r\nSET IDENTITY_INSERT tabela_oper OFF"},
        {"TABELA_X", true,
         "SET IDENTITY_INSERT TABELA_X ON\r\nINSERT INTO TABELA_X (digitosinicio, digitoscodigo) "
         "VALUES (2, 4)\r\nSET IDENTITY_INSERT TABELA_X OFF"},
    };
    for (const auto& c : cases) {
        layer.EDITAR_CampoValor("digitosinicio", Variant(2), 1);
        layer.EDITAR_CampoValor("digitoscodigo", Variant(4), 1);
        // Every INSERT needs its own queued reply, because the batch ends with a SELECT whose
        // "RegistroAfetados" column the layer reads.
        transport->queueRows({"RegistroAfetados"}, {{Variant(1)}});
        layer.EDITAR_Executar_INSERT(c.table, true, false, c.unitKey);
        EXPECT_EQ(transport->sent().back().sql,
                  std::string(" SET LANGUAGE 'English' \r\n SET NOCOUNT ON \r\n") + c.command +
                      "\r\n SELECT @@RowCount AS RegistroAfetados ")
            << c.table;
        // The list is emptied after each successful insert, so the next case's two pairs form a
        // fresh statement.
        EXPECT_TRUE(layer.EditarCampoValor.empty());
    }
}

// Func_Get_SQL_EDITAR_Executar_UPDATE only builds the text. Pairs are joined with ", " in the
// order added, and "1,5" of kind 2 becomes 1.5. Running the update on tabela_pro with a blank
// condition instead shows one critical box and executes nothing.
TEST_F(EditingTest, UpdateWithoutConditionIsRefused) {
    Camada_BaseDados& layer = newLayer();
    layer.EDITAR_CampoValor("PRECO", Variant("1,5"), 2);
    layer.EDITAR_CampoValor("NOME", Variant("X"), 0);
    EXPECT_EQ(layer.Func_Get_SQL_EDITAR_Executar_UPDATE("tabela_pro", "CODIGO = '1'"),
              "UPDATE tabela_pro SET PRECO = 1.5, NOME =  'X'  WHERE CODIGO = '1'");
    layer.EDITAR_Executar_UPDATE("tabela_pro", "  ", false, false, 270);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text,
              "Erro catastrófico: UPDATE SEM TABELA!\r\nO comando não foi executado!");
    EXPECT_EQ(host.boxes[0].title, "ATENÇÃO!");
    EXPECT_EQ(host.boxes[0].icon, MsgIcon::Critical);
    EXPECT_EQ(layer.EditarCampoValor.size(), 2u);  // kept for the caller to clear
}

TEST_F(EditingTest, FailedInsertPassedOnKeepsTheList) {
    createDatabase("TALIV.MDB",
                   {"CREATE TABLE T (A INTEGER PRIMARY KEY)", "INSERT INTO T VALUES (1)"});
    Camada_BaseDados& layer = newLayer();
    layer.BASE_Definir("TALIV.MDB", kConnect, false, true, false, false, false, false);
    layer.EDITAR_CampoValor("A", Variant(1), 1);
    // T already holds A = 1, so inserting 1 again breaks the primary key. With true as the second
    // argument, the error reaches this caller as RuntimeError and the pending pair stays.
    EXPECT_THROW(layer.EDITAR_Executar_INSERT("T", true, false, false), RuntimeError);
    EXPECT_EQ(layer.EditarCampoValor.size(), 1u);
    // Handled by the layer: reported, and the list is emptied.
    layer.EDITAR_Executar_INSERT("T", false, false, false);
    EXPECT_EQ(host.boxes.size(), 1u);
    EXPECT_TRUE(layer.EditarCampoValor.empty());
}

}  // namespace
}  // namespace taliv::tests

// Feature switches: the one-employee cache and what reaches TABELA_HABILITA.
#include <gtest/gtest.h>

#include "base_fixture.h"
#include "lookup/ClassPermissoes.h"
#include "lookup/mod_Cust_Modulo.h"

namespace taliv::lookup::tests {
namespace {

// Each test starts with employee 7 holding switch 100 on with order 4 and switch 101 off with no
// order. Employee 8 holds switch 100 off. A trigger records every UPDATE on TABELA_HABILITA.
class PermissoesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fixture.execute(
            "INSERT INTO TABELA_HABILITA (CODIGO, FUNCIONARIO, HABILITADO, ORDEM) VALUES (100, 7, "
            "1, 4)");
        fixture.execute(
            "INSERT INTO TABELA_HABILITA (CODIGO, FUNCIONARIO, HABILITADO, ORDEM) VALUES (101, 7, "
            "0, NULL)");
        fixture.execute(
            "INSERT INTO TABELA_HABILITA (CODIGO, FUNCIONARIO, HABILITADO) VALUES (100, 8, 0)");
        // Every UPDATE that reaches the table leaves a line, whether it changes a value or not.
        fixture.execute("CREATE TABLE atualizacoes (codigo INTEGER)");
        fixture.execute(
            "CREATE TRIGGER registra_atualizacao AFTER UPDATE ON TABELA_HABILITA "
            "BEGIN INSERT INTO atualizacoes (codigo) VALUES (NEW.CODIGO); END");
    }
    std::string count(const std::string& where) {
        return fixture.queryText("SELECT COUNT(*) FROM " + where);
    }

    BaseFixture fixture;
    // Declared after fixture, so *fixture.base already exists when this member is built.
    ClassPermissoes permissions{*fixture.base};
};

// Employee -1 gets true and the passed default order without loading any rows: the cache stays at
// -999 and no row is written for that employee.
TEST_F(PermissoesTest, EmployeeMinusOneHasEverySwitch) {
    EXPECT_TRUE(permissions.Permissoes(555, -1, false, false));
    EXPECT_EQ(permissions.Ordenacao(555, -1, true, 9), 9);
    EXPECT_EQ(permissions.cachedEmployee(), -999);
    EXPECT_EQ(count("TABELA_HABILITA WHERE FUNCIONARIO = -1"), "0");
}

// The fourth argument is the value a missing switch takes, so switch 200 is inserted as on. After
// the row is deleted, the answer still comes from the cache, with no second insert.
TEST_F(PermissoesTest, MissingSwitchIsInsertedOnceThenAnsweredFromTheCache) {
    EXPECT_TRUE(permissions.Permissoes(200, 7, false, true));
    EXPECT_EQ(
        fixture.queryText(
            "SELECT 0 + HABILITADO FROM TABELA_HABILITA WHERE CODIGO = 200 AND FUNCIONARIO = 7"),
        "1");
    fixture.execute("DELETE FROM TABELA_HABILITA WHERE CODIGO = 200");
    EXPECT_TRUE(permissions.Permissoes(200, 7, false, false));  // the cached row, no new insert
    EXPECT_EQ(count("TABELA_HABILITA WHERE CODIGO = 200"), "0");
}

// Switch 9009 exists only for employee 0, so employee 33 gets the default false, and that default
// is stored as a new row.
TEST_F(PermissoesTest, EmployeeWithoutRowsGetsTheDefault) {
    EXPECT_FALSE(permissions.Permissoes(9009, 33, false, false));
    EXPECT_EQ(count("TABELA_HABILITA WHERE CODIGO = 9009 AND FUNCIONARIO = 33"), "1");
}

// With the third argument true, the fourth is the value to store. Storing 1 over 1 sends no
// UPDATE; storing 0 sends one and returns the new value. A later read then gets 0 even with
// default true.
TEST_F(PermissoesTest, WriteModeSendsAnUpdateOnlyOnAChange) {
    EXPECT_TRUE(permissions.Permissoes(100, 7, true, true));
    EXPECT_EQ(count("atualizacoes"), "0");
    EXPECT_FALSE(permissions.Permissoes(100, 7, true, false));
    EXPECT_EQ(count("atualizacoes"), "1");
    EXPECT_EQ(
        fixture.queryText(
            "SELECT 0 + HABILITADO FROM TABELA_HABILITA WHERE CODIGO = 100 AND FUNCIONARIO = 7"),
        "0");
    EXPECT_FALSE(permissions.Permissoes(100, 7, false, true));
}

// Order 4 comes from the row, and a NULL order gives the passed default. A missing switch also
// gives the default, but only write mode inserts it. Unlike Permissoes, write mode sends an UPDATE
// even when the stored order is already the same.
TEST_F(PermissoesTest, OrderNumbers) {
    EXPECT_EQ(permissions.Ordenacao(100, 7, false, 1), 4);
    EXPECT_EQ(permissions.Ordenacao(101, 7, false, 6), 6);  // NULL
    EXPECT_EQ(permissions.Ordenacao(300, 7, false, 2), 2);  // missing, read mode: nothing written
    EXPECT_EQ(count("TABELA_HABILITA WHERE CODIGO = 300"), "0");
    EXPECT_EQ(permissions.Ordenacao(300, 7, true, 2), 2);
    EXPECT_EQ(fixture.queryText(
                  "SELECT ORDEM FROM TABELA_HABILITA WHERE CODIGO = 300 AND FUNCIONARIO = 7"),
              "2");
    EXPECT_EQ(permissions.Ordenacao(100, 7, true, 4), 4);  // same value: the update is sent anyway
    EXPECT_EQ(count("atualizacoes"), "1");
}

// The cache holds one employee's rows, so a change in the table is not seen while employee 7 keeps
// being asked. Asking for employee 8 reloads, and going back to 7 reloads again and sees the
// change.
TEST_F(PermissoesTest, ChangingEmployeeReloadsTheCache) {
    EXPECT_TRUE(permissions.Permissoes(100, 7, false, false));
    fixture.execute(
        "UPDATE TABELA_HABILITA SET HABILITADO = 0 WHERE CODIGO = 100 AND FUNCIONARIO = 7");
    EXPECT_TRUE(permissions.Permissoes(100, 7, false, false));  // not seen: same employee
    EXPECT_FALSE(permissions.Permissoes(100, 8, false, true));
    EXPECT_EQ(permissions.cachedEmployee(), 8);
    EXPECT_FALSE(permissions.Permissoes(100, 7, false, true));  // reloaded
}

// A failed load leaves the cache at -999 instead of a partly filled state, so the next call loads
// again and succeeds once the table is back.
TEST_F(PermissoesTest, FailedLoadRaisesAndIsTriedAgain) {
    fixture.execute("ALTER TABLE TABELA_HABILITA RENAME TO habilita_fora");
    EXPECT_THROW(permissions.Permissoes(100, 7, false, false), RuntimeError);
    EXPECT_EQ(permissions.cachedEmployee(), -999);
    fixture.execute("ALTER TABLE habilita_fora RENAME TO TABELA_HABILITA");
    EXPECT_TRUE(permissions.Permissoes(100, 7, false, false));
}

// The context has no ClassPermissoes until the first fTemPermissao call builds one, and later
// calls reuse that same object.
TEST(FTemPermissaoTest, OneSharedInstance) {
    BaseFixture fixture;
    auto context = fixture.context();
    EXPECT_EQ(context->permissions, nullptr);
    EXPECT_TRUE(fTemPermissao(*context, 9009, 0, false, false));
    const ClassPermissoes* first = context->permissions.get();
    EXPECT_TRUE(fTemPermissao(*context, 9009, 0, false, false));
    EXPECT_EQ(context->permissions.get(), first);
}

// Each character stands for a weekday starting at Sunday, and only '1' allows; 13 December 2026 is
// a Sunday and 19 a Saturday. NULL or empty text allows every day, and a day past the end of a
// short text such as "01" is allowed. Characters past the seventh are ignored, and in "ç111111"
// the ç fills only Sunday's place, so Monday is still read as '1'.
TEST(FDiaSemanaPromoValidoTest, OneCharacterPerWeekdayFromSunday) {
    RecordingHost host;
    const struct {
        Variant days;
        int day;  // of December 2026: 13 is a Sunday
        bool allowed;
    } cases[] = {
        {Variant::null(), 13, true},
        {"", 19, true},
        {"0111110", 13, false},
        {"0111110", 14, true},
        {"0111110", 19, false},
        {"01", 13, false},
        {"01", 19, true},
        {"11111110", 19, true},
        {"ç111111", 13, false},
        {"ç111111", 14, true},
    };
    for (const auto& c : cases) {
        host.now = DateTime::fromParts(2026, 12, c.day, 12, 0, 0);
        EXPECT_EQ(fDiaSemanaPromoValido(host, c.days), c.allowed)
            << c.days.textOrEmpty() << " on day " << c.day;
    }
    // None of these inputs, including the non-digit character, raises a message box.
    EXPECT_TRUE(host.boxes.empty());
}

}  // namespace
}  // namespace taliv::lookup::tests

// Feature switches: the one-employee cache and what reaches TABELA_HABILITA.
#include <gtest/gtest.h>

#include "base_fixture.h"
#include "lookup/ClassPermissoes.h"
#include "lookup/mod_Cust_Modulo.h"

namespace taliv::lookup::tests {
namespace {

class PermissoesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fixture.executar(
            "INSERT INTO TABELA_HABILITA (CODIGO, FUNCIONARIO, HABILITADO, ORDEM) VALUES (100, 7, "
            "1, 4)");
        fixture.executar(
            "INSERT INTO TABELA_HABILITA (CODIGO, FUNCIONARIO, HABILITADO, ORDEM) VALUES (101, 7, "
            "0, NULL)");
        fixture.executar(
            "INSERT INTO TABELA_HABILITA (CODIGO, FUNCIONARIO, HABILITADO) VALUES (100, 8, 0)");
        // Every UPDATE that reaches the table leaves a line, whether it changes a value or not.
        fixture.executar("CREATE TABLE atualizacoes (codigo INTEGER)");
        fixture.executar(
            "CREATE TRIGGER registra_atualizacao AFTER UPDATE ON TABELA_HABILITA "
            "BEGIN INSERT INTO atualizacoes (codigo) VALUES (NEW.CODIGO); END");
    }
    std::string contar(const std::string& onde) {
        return fixture.consultarTexto("SELECT COUNT(*) FROM " + onde);
    }

    BaseFixture fixture;
    ClassPermissoes permissoes{*fixture.base};
};

TEST_F(PermissoesTest, EmployeeMinusOneHasEverySwitch) {
    EXPECT_TRUE(permissoes.Permissoes(555, -1, false, false));
    EXPECT_EQ(permissoes.Ordenacao(555, -1, true, 9), 9);
    EXPECT_EQ(permissoes.funcionarioEmCache(), -999);
    EXPECT_EQ(contar("TABELA_HABILITA WHERE FUNCIONARIO = -1"), "0");
}

TEST_F(PermissoesTest, MissingSwitchIsInsertedOnceThenAnsweredFromTheCache) {
    EXPECT_TRUE(permissoes.Permissoes(200, 7, false, true));
    EXPECT_EQ(
        fixture.consultarTexto(
            "SELECT 0 + HABILITADO FROM TABELA_HABILITA WHERE CODIGO = 200 AND FUNCIONARIO = 7"),
        "1");
    fixture.executar("DELETE FROM TABELA_HABILITA WHERE CODIGO = 200");
    EXPECT_TRUE(permissoes.Permissoes(200, 7, false, false));  // the cached row, no new insert
    EXPECT_EQ(contar("TABELA_HABILITA WHERE CODIGO = 200"), "0");
}

TEST_F(PermissoesTest, EmployeeWithoutRowsGetsTheDefault) {
    EXPECT_FALSE(permissoes.Permissoes(9009, 33, false, false));
    EXPECT_EQ(contar("TABELA_HABILITA WHERE CODIGO = 9009 AND FUNCIONARIO = 33"), "1");
}

TEST_F(PermissoesTest, WriteModeSendsAnUpdateOnlyOnAChange) {
    EXPECT_TRUE(permissoes.Permissoes(100, 7, true, true));
    EXPECT_EQ(contar("atualizacoes"), "0");
    EXPECT_FALSE(permissoes.Permissoes(100, 7, true, false));
    EXPECT_EQ(contar("atualizacoes"), "1");
    EXPECT_EQ(
        fixture.consultarTexto(
            "SELECT 0 + HABILITADO FROM TABELA_HABILITA WHERE CODIGO = 100 AND FUNCIONARIO = 7"),
        "0");
    EXPECT_FALSE(permissoes.Permissoes(100, 7, false, true));
}

TEST_F(PermissoesTest, OrderNumbers) {
    EXPECT_EQ(permissoes.Ordenacao(100, 7, false, 1), 4);
    EXPECT_EQ(permissoes.Ordenacao(101, 7, false, 6), 6);  // NULL
    EXPECT_EQ(permissoes.Ordenacao(300, 7, false, 2), 2);  // missing, read mode: nothing written
    EXPECT_EQ(contar("TABELA_HABILITA WHERE CODIGO = 300"), "0");
    EXPECT_EQ(permissoes.Ordenacao(300, 7, true, 2), 2);
    EXPECT_EQ(fixture.consultarTexto(
                  "SELECT ORDEM FROM TABELA_HABILITA WHERE CODIGO = 300 AND FUNCIONARIO = 7"),
              "2");
    EXPECT_EQ(permissoes.Ordenacao(100, 7, true, 4), 4);  // same value: the update is sent anyway
    EXPECT_EQ(contar("atualizacoes"), "1");
}

TEST_F(PermissoesTest, ChangingEmployeeReloadsTheCache) {
    EXPECT_TRUE(permissoes.Permissoes(100, 7, false, false));
    fixture.executar(
        "UPDATE TABELA_HABILITA SET HABILITADO = 0 WHERE CODIGO = 100 AND FUNCIONARIO = 7");
    EXPECT_TRUE(permissoes.Permissoes(100, 7, false, false));  // not seen: same employee
    EXPECT_FALSE(permissoes.Permissoes(100, 8, false, true));
    EXPECT_EQ(permissoes.funcionarioEmCache(), 8);
    EXPECT_FALSE(permissoes.Permissoes(100, 7, false, true));  // reloaded
}

TEST_F(PermissoesTest, FailedLoadRaisesAndIsTriedAgain) {
    fixture.executar("ALTER TABLE TABELA_HABILITA RENAME TO habilita_fora");
    EXPECT_THROW(permissoes.Permissoes(100, 7, false, false), RuntimeError);
    EXPECT_EQ(permissoes.funcionarioEmCache(), -999);
    fixture.executar("ALTER TABLE habilita_fora RENAME TO TABELA_HABILITA");
    EXPECT_TRUE(permissoes.Permissoes(100, 7, false, false));
}

TEST(FTemPermissaoTest, OneSharedInstance) {
    BaseFixture fixture;
    auto valores = fixture.valores();
    EXPECT_EQ(valores->permissoes, nullptr);
    EXPECT_TRUE(fTemPermissao(*valores, 9009, 0, false, false));
    const ClassPermissoes* primeira = valores->permissoes.get();
    EXPECT_TRUE(fTemPermissao(*valores, 9009, 0, false, false));
    EXPECT_EQ(valores->permissoes.get(), primeira);
}

TEST(FDiaSemanaPromoValidoTest, OneCharacterPerWeekdayFromSunday) {
    RecordingHost host;
    const struct {
        Variant dias;
        int dia;  // of December 2026: 13 is a Sunday
        bool valido;
    } casos[] = {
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
    for (const auto& caso : casos) {
        host.now = DateTime::fromParts(2026, 12, caso.dia, 12, 0, 0);
        EXPECT_EQ(fDiaSemanaPromoValido(host, caso.dias), caso.valido)
            << caso.dias.textOrEmpty() << " on day " << caso.dia;
    }
    EXPECT_TRUE(host.boxes.empty());
}

}  // namespace
}  // namespace taliv::lookup::tests

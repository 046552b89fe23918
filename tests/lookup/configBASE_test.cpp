// Store lookup settings: read once, from tabela_config, switch 9009 and TABELA_CODIGO.
#include <gtest/gtest.h>

#include "base_fixture.h"
#include "lookup/AcharProduto.h"
#include "lookup/configBASE.h"

namespace taliv::lookup::tests {
namespace {

TEST(ConfigBaseTest, ReadsTheStoredSettings) {
    BaseFixture fixture;
    for (bool caixa : {false, true}) {
        auto valores = fixture.valores(caixa);
        const configBASE& config = configPadrao(*valores);
        EXPECT_TRUE(config.Balanca);
        EXPECT_EQ(config.DigitoInicial, 2);
        EXPECT_EQ(config.DigitosCodigo, 4);
        EXPECT_EQ(config.DigitosPreco, 7);
        EXPECT_EQ(config.Pode_Usar_BOX_v11, caixa);
        EXPECT_EQ(&configPadrao(*valores), &config);  // one instance for the run
    }
}

TEST(ConfigBaseTest, NullDigitSettings) {
    BaseFixture fixture;
    fixture.executar(
        "UPDATE tabela_config SET DigitosInicio = NULL, DigitosCodigo = NULL, DigitosPreco = NULL");
    auto valores = fixture.valores();
    const configBASE& config = configPadrao(*valores);
    EXPECT_EQ(config.DigitoInicial, 2);
    EXPECT_EQ(config.DigitosCodigo, 0);
    EXPECT_EQ(config.DigitosPreco, 0);
}

TEST(ConfigBaseTest, EmptyTableGetsTheDefaultsRowForTheNextRun) {
    BaseFixture fixture;
    fixture.executar("DELETE FROM tabela_config");
    auto valores = fixture.valores();
    const configBASE& config = configPadrao(*valores);
    EXPECT_EQ(config.DigitoInicial, 0);
    EXPECT_EQ(config.DigitosCodigo, 0);
    EXPECT_EQ(config.DigitosPreco, 0);
    EXPECT_EQ(fixture.consultarTexto("SELECT COUNT(*) FROM tabela_config"), "1");
    EXPECT_EQ(fixture.consultarTexto("SELECT digitosinicio || '/' || digitoscodigo || '/' || "
                                     "digitospreco FROM tabela_config"),
              "2/4/7");

    auto proximaExecucao = fixture.valores();
    EXPECT_EQ(configPadrao(*proximaExecucao).DigitosPreco, 7);
}

TEST(ConfigBaseTest, TableWithoutTheDigitColumns) {
    BaseFixture fixture;
    fixture.executar("DROP TABLE tabela_config");
    fixture.executar("CREATE TABLE tabela_config (MINHA_UN INTEGER, VERSAO TEXT)");
    fixture.executar("INSERT INTO tabela_config (MINHA_UN, VERSAO) VALUES (1, '10.04.0002')");
    auto valores = fixture.valores();
    const configBASE& config = configPadrao(*valores);
    EXPECT_EQ(config.DigitoInicial, 0);
    EXPECT_EQ(config.DigitosCodigo, 0);
    EXPECT_EQ(config.DigitosPreco, 0);
    EXPECT_TRUE(config.Balanca);
    EXPECT_EQ(fixture.consultarTexto("SELECT COUNT(*) FROM tabela_config"), "1");
}

TEST(ConfigBaseTest, MissingSwitchIsCreatedOff) {
    BaseFixture fixture;
    fixture.executar("DELETE FROM TABELA_HABILITA");
    fixture.executar(
        "INSERT INTO TABELA_HABILITA (CODIGO, FUNCIONARIO, HABILITADO) VALUES (9010, 0, 1)");
    auto valores = fixture.valores();
    EXPECT_FALSE(configPadrao(*valores).Balanca);
    EXPECT_EQ(
        fixture.consultarTexto(
            "SELECT 0 + HABILITADO FROM TABELA_HABILITA WHERE CODIGO = 9009 AND FUNCIONARIO = 0"),
        "0");
}

TEST(ConfigBaseTest, BoxBarcodesNeedBothColumns) {
    BaseFixture fixture;
    fixture.executar(
        "CREATE TABLE codigo_sem_preco AS SELECT BARRAS, Codigo, Cor, Tamanho, Quantidade FROM "
        "tabela_codigo");
    fixture.executar("DROP TABLE tabela_codigo");
    fixture.executar("ALTER TABLE codigo_sem_preco RENAME TO tabela_codigo");
    auto valores = fixture.valores(true);
    EXPECT_FALSE(configPadrao(*valores).Pode_Usar_BOX_v11);
}

TEST(ConfigBaseTest, CreatedOnlyByBarcodesAndScaleCodes) {
    BaseFixture fixture;
    auto valores = fixture.valores();
    std::string descricao, preco;
    for (const char* codigo : {"1001", "TAP150200045", "123001M", "SER987"}) {
        ASSERT_TRUE(BuscarProduto(*valores, codigo, descricao, preco)) << codigo;
    }
    EXPECT_EQ(valores->config, nullptr);

    ASSERT_TRUE(BuscarProduto(*valores, "7891000200200", descricao, preco));
    ASSERT_NE(valores->config, nullptr);

    auto outros = fixture.valores();
    EXPECT_FALSE(BuscarProduto(*outros, "9999", descricao, preco));  // reaches the scale rule
    EXPECT_NE(outros->config, nullptr);
}

}  // namespace
}  // namespace taliv::lookup::tests

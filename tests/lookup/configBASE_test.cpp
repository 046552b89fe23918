// Store lookup settings: read once, from tabela_config, switch 9009 and TABELA_CODIGO.
#include <gtest/gtest.h>

#include "base_fixture.h"
#include "lookup/AcharProduto.h"
#include "lookup/configBASE.h"

namespace taliv::lookup::tests {
namespace {

// Runs the same fixture with box barcodes off and on. Only Pode_Usar_BOX_v11 follows the context's
// flag. The scale switch and the digits 2, 4 and 7 come from the fixture's stored rows.
TEST(ConfigBaseTest, ReadsTheStoredSettings) {
    BaseFixture fixture;
    for (bool boxBarcodes : {false, true}) {
        auto context = fixture.context(boxBarcodes);
        const configBASE& config = defaultConfig(*context);
        EXPECT_TRUE(config.Balanca);
        EXPECT_EQ(config.DigitoInicial, 2);
        EXPECT_EQ(config.DigitosCodigo, 4);
        EXPECT_EQ(config.DigitosPreco, 7);
        EXPECT_EQ(config.Pode_Usar_BOX_v11, boxBarcodes);
        // A second defaultConfig call on the same context must return the very same object, so the
        // settings are read once per context and not again on each lookup.
        EXPECT_EQ(&defaultConfig(*context), &config);  // one instance for the run
    }
}

// With all three digit columns NULL, DigitoInicial still reads 2 while the other two read 0, so
// the start digit has a fallback of its own.
TEST(ConfigBaseTest, NullDigitSettings) {
    BaseFixture fixture;
    fixture.execute(
        "UPDATE tabela_config SET DigitosInicio = NULL, DigitosCodigo = NULL, DigitosPreco = NULL");
    auto context = fixture.context();
    const configBASE& config = defaultConfig(*context);
    EXPECT_EQ(config.DigitoInicial, 2);
    EXPECT_EQ(config.DigitosCodigo, 0);
    EXPECT_EQ(config.DigitosPreco, 0);
}

// An empty tabela_config gives zeros for the current run, but a single row holding 2/4/7 is
// inserted for later contexts to read.
TEST(ConfigBaseTest, EmptyTableGetsTheDefaultsRowForTheNextRun) {
    BaseFixture fixture;
    fixture.execute("DELETE FROM tabela_config");
    auto context = fixture.context();
    const configBASE& config = defaultConfig(*context);
    EXPECT_EQ(config.DigitoInicial, 0);
    EXPECT_EQ(config.DigitosCodigo, 0);
    EXPECT_EQ(config.DigitosPreco, 0);
    EXPECT_EQ(fixture.queryText("SELECT COUNT(*) FROM tabela_config"), "1");
    EXPECT_EQ(fixture.queryText("SELECT digitosinicio || '/' || digitoscodigo || '/' || "
                                "digitospreco FROM tabela_config"),
              "2/4/7");

    // A fresh context stands for the next run. It must read the inserted row, not repeat this
    // run's zeros.
    auto nextRun = fixture.context();
    EXPECT_EQ(defaultConfig(*nextRun).DigitosPreco, 7);
}

// If the digit columns are missing altogether, reading gives zeros instead of failing, the scale
// stays on, and the table still ends up with exactly one row.
TEST(ConfigBaseTest, TableWithoutTheDigitColumns) {
    BaseFixture fixture;
    fixture.execute("DROP TABLE tabela_config");
    fixture.execute("CREATE TABLE tabela_config (MINHA_UN INTEGER, VERSAO TEXT)");
    fixture.execute("INSERT INTO tabela_config (MINHA_UN, VERSAO) VALUES (1, '10.04.0002')");
    auto context = fixture.context();
    const configBASE& config = defaultConfig(*context);
    EXPECT_EQ(config.DigitoInicial, 0);
    EXPECT_EQ(config.DigitosCodigo, 0);
    EXPECT_EQ(config.DigitosPreco, 0);
    EXPECT_TRUE(config.Balanca);
    EXPECT_EQ(fixture.queryText("SELECT COUNT(*) FROM tabela_config"), "1");
}

// Only switch 9010 exists, so switch 9009 is missing. The scale then reads as off, and a row for
// 9009 with FUNCIONARIO 0 and HABILITADO 0 is created. The "0 +" makes the query return a number.
TEST(ConfigBaseTest, MissingSwitchIsCreatedOff) {
    BaseFixture fixture;
    fixture.execute("DELETE FROM TABELA_HABILITA");
    fixture.execute(
        "INSERT INTO TABELA_HABILITA (CODIGO, FUNCIONARIO, HABILITADO) VALUES (9010, 0, 1)");
    auto context = fixture.context();
    EXPECT_FALSE(defaultConfig(*context).Balanca);
    EXPECT_EQ(
        fixture.queryText(
            "SELECT 0 + HABILITADO FROM TABELA_HABILITA WHERE CODIGO = 9009 AND FUNCIONARIO = 0"),
        "0");
}

// Rebuilds tabela_codigo without its price column (copy, drop, rename). Box barcodes then stay off
// even though the context asks for them.
TEST(ConfigBaseTest, BoxBarcodesNeedBothColumns) {
    BaseFixture fixture;
    fixture.execute(
        "CREATE TABLE codigo_sem_preco AS SELECT BARRAS, Codigo, Cor, Tamanho, Quantidade FROM "
        "tabela_codigo");
    fixture.execute("DROP TABLE tabela_codigo");
    fixture.execute("ALTER TABLE codigo_sem_preco RENAME TO tabela_codigo");
    auto context = fixture.context(true);
    EXPECT_FALSE(defaultConfig(*context).Pode_Usar_BOX_v11);
}

// The first four codes are found without context->config ever being set. Only the 13-digit barcode
// creates it.
TEST(ConfigBaseTest, CreatedOnlyByBarcodesAndScaleCodes) {
    BaseFixture fixture;
    auto context = fixture.context();
    std::string description, price;
    for (const char* code : {"1001", "TAP150200045", "123001M", "SER987"}) {
        ASSERT_TRUE(BuscarProduto(*context, code, description, price)) << code;
    }
    EXPECT_EQ(context->config, nullptr);

    ASSERT_TRUE(BuscarProduto(*context, "7891000200200", description, price));
    ASSERT_NE(context->config, nullptr);

    auto others = fixture.context();
    // A code that no earlier rule matches still reaches the point where the config is built, even
    // though the search fails.
    EXPECT_FALSE(BuscarProduto(*others, "9999", description, price));  // reaches the scale rule
    EXPECT_NE(others->config, nullptr);
}

}  // namespace
}  // namespace taliv::lookup::tests

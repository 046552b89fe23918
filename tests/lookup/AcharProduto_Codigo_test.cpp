// Barcode resolution: the product code and the values a scanned code carries.
#include <gtest/gtest.h>

#include "base_fixture.h"
#include "lookup/AcharProduto.h"

namespace taliv::lookup::tests {
namespace {

TEST(ResolverCodigoBarrasTest, ResolvesEachKindOfCode) {
    BaseFixture fixture;
    const struct {
        const char* codigo;
        bool caixa;
        const char* status;
        const char* produto;
        const char* cor;
        const char* tamanho;
        const char* fornecedor;
        double quantidade;
        Money preco;
    } casos[] = {
        {"abc", false, "T", "ABC", "", "", "", 0, Money()},
        {" 7891000300300", false, "T", "1001", "", "", "", 0, Money()},
        {"7891000200200", true, "T", "2002", "", "", "", 12, Money::fromUnits(30)},
        {"7891000200200", false, "T", "2002", "", "", "", 0, Money()},
        {"TAP150200045", false, "T", "TAP", "150", "200", "045", 0, Money()},
        {"123001m", false, "T", "123", "001", "M", "", 0, Money()},
        {"456002G", false, "T", "45", "600", "2G", "", 0, Money()},
        {"SER987", false, "T", "SER", "987", "", "", 0, Money()},
        {"SER", false, "T", "SER", "", "", "", 0, Money()},
        // Not resolved: only the status and the upper-cased code are written.
        {"zz-nada", false, "F", "ZZ-NADA", "manter", "manter", "manter", -1, Money::fromUnits(-1)},
        {"", false, "F", "", "manter", "manter", "manter", -1, Money::fromUnits(-1)},
        {"   ", false, "F", "   ", "manter", "manter", "manter", -1, Money::fromUnits(-1)},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(std::string("[") + caso.codigo + "]");
        auto valores = fixture.valores(caso.caixa);
        std::string codigo = caso.codigo, cor = "manter", tamanho = "manter", fornecedor = "manter",
                    status;
        double quantidade = -1;
        Money preco = Money::fromUnits(-1);
        ResolverCodigoBarras(*valores, codigo, cor, tamanho, fornecedor, quantidade, preco, status);
        EXPECT_EQ(status, caso.status);
        EXPECT_EQ(codigo, caso.produto);
        EXPECT_EQ(cor, caso.cor);
        EXPECT_EQ(tamanho, caso.tamanho);
        EXPECT_EQ(fornecedor, caso.fornecedor);
        EXPECT_EQ(quantidade, caso.quantidade);
        EXPECT_EQ(preco, caso.preco);
    }
}

TEST(ResolverCodigoBarrasTest, BlankCodeCreatesNoSettings) {
    BaseFixture fixture;
    auto valores = fixture.valores();
    std::string codigo = "  ", cor, tamanho, fornecedor, status;
    double quantidade = 0;
    Money preco;
    ResolverCodigoBarras(*valores, codigo, cor, tamanho, fornecedor, quantidade, preco, status);
    EXPECT_EQ(status, "F");
    EXPECT_EQ(valores->config, nullptr);
}

TEST(AcharComprimentoCodigoTest, FindsTheShortestProductCode) {
    BaseFixture fixture;
    EXPECT_EQ(AcharComprimentoCodigo(*fixture.base, "456002G", 1), 2);
    EXPECT_EQ(AcharComprimentoCodigo(*fixture.base, "123001M", 1), 3);
    EXPECT_EQ(AcharComprimentoCodigo(*fixture.base, "123001X", 1), 0);  // size not in the list
    EXPECT_EQ(AcharComprimentoCodigo(*fixture.base, "123999M", 1), 0);  // colour missing
    EXPECT_EQ(AcharComprimentoCodigo(*fixture.base, "SER987", 2), 3);
    EXPECT_EQ(AcharComprimentoCodigo(*fixture.base, "SER987", 3), 0);
}

TEST(AcharComprimentoCodigoTest, SizeListWithTooFewColumnsIsAnError) {
    BaseFixture fixture;
    fixture.executar("CREATE TABLE grade_curta AS SELECT codigo, Descricao, T01 FROM tabela_grade");
    fixture.executar("DROP TABLE tabela_grade");
    fixture.executar("ALTER TABLE grade_curta RENAME TO tabela_grade");
    EXPECT_THROW(AcharComprimentoCodigo(*fixture.base, "123001M", 1), RuntimeError);
    EXPECT_EQ(AcharComprimentoCodigo(*fixture.base, "123001P", 1), 3);  // matched before the end
}

TEST(ResolverCodigoBalancaTest, ReadsProductAndPriceFromTheCode) {
    BaseFixture fixture;
    auto valores = fixture.valores();
    auto achado = ResolverCodigoBalanca(*valores, "2004200012502", "2004200012502");
    ASSERT_TRUE(achado);
    EXPECT_EQ(achado->codigo, "0042");
    EXPECT_EQ(achado->preco, Money::fromTicks(125000));
    EXPECT_FALSE(ResolverCodigoBalanca(*valores, "2004200012503", "2004200012503"));
    achado.reset();  // closes the product's row

    // Two opening digits: "20", then the product and six price digits.
    fixture.executar("UPDATE tabela_config SET DigitosInicio = 20, DigitosPreco = 6");
    auto valores20 = fixture.valores();
    auto achado20 = ResolverCodigoBalanca(*valores20, "2000420012506", "2000420012506");
    ASSERT_TRUE(achado20);
    EXPECT_EQ(achado20->codigo, "0042");
    EXPECT_EQ(achado20->preco, Money::fromTicks(125000));
}

TEST(ResolverCodigoBalancaTest, NothingWhenScaleCodesAreOff) {
    BaseFixture fixture;
    fixture.executar("UPDATE TABELA_HABILITA SET HABILITADO = 0 WHERE CODIGO = 9009");
    auto valores = fixture.valores();
    EXPECT_FALSE(ResolverCodigoBalanca(*valores, "2004200012502", "2004200012502"));
}

}  // namespace
}  // namespace taliv::lookup::tests

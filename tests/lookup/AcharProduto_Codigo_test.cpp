// Barcode resolution: the product code and the values a scanned code carries.
#include <gtest/gtest.h>

#include "base_fixture.h"
#include "lookup/AcharProduto.h"

namespace taliv::lookup::tests {
namespace {

// Every output starts at a sentinel ("manter", -1, -1 units), so each expected row shows what the
// resolver wrote. A resolved code writes all of them, leaving empty or zero the parts it does not
// carry, while an unresolved one changes only the status and upper-cases the code. For example,
// "456002G" resolves to product "45", colour "600" and size "2G". The registered barcode gives
// quantity 12 and price 30 only when the context is made for box barcodes.
TEST(ResolverCodigoBarrasTest, ResolvesEachKindOfCode) {
    BaseFixture fixture;
    const struct {
        const char* code;
        bool boxBarcodes;
        const char* status;
        const char* product;
        const char* colour;
        const char* size;
        const char* supplier;
        double quantity;
        Money price;
    } cases[] = {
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
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("[") + c.code + "]");
        // A new context for each case, because the box-barcode choice is passed in when the
        // context is built.
        auto context = fixture.context(c.boxBarcodes);
        std::string code = c.code, colour = "manter", size = "manter", supplier = "manter", status;
        double quantity = -1;
        Money price = Money::fromUnits(-1);
        ResolverCodigoBarras(*context, code, colour, size, supplier, quantity, price, status);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(code, c.product);
        EXPECT_EQ(colour, c.colour);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(supplier, c.supplier);
        EXPECT_EQ(quantity, c.quantity);
        EXPECT_EQ(price, c.price);
    }
}

// A blank code is rejected without loading the context's settings, so config is still null
// afterwards.
TEST(ResolverCodigoBarrasTest, BlankCodeCreatesNoSettings) {
    BaseFixture fixture;
    auto context = fixture.context();
    std::string code = "  ", colour, size, supplier, status;
    double quantity = 0;
    Money price;
    ResolverCodigoBarras(*context, code, colour, size, supplier, quantity, price, status);
    EXPECT_EQ(status, "F");
    EXPECT_EQ(context->config, nullptr);
}

// The result is the length of the product-code prefix after which the rest reads as a three-digit
// colour plus a size from that product's size list, or 0 when none fits. "456002G" gives 2: "45"
// uses list 7 (1P, 2G), so colour 600 and size 2G fit. That shorter prefix is returned even though
// "456" with colour 002 and size G from list 5 also fits.
TEST(AcharComprimentoCodigoTest, FindsTheShortestProductCode) {
    BaseFixture fixture;
    EXPECT_EQ(AcharComprimentoCodigo(*fixture.base, "456002G", 1), 2);
    EXPECT_EQ(AcharComprimentoCodigo(*fixture.base, "123001M", 1), 3);
    EXPECT_EQ(AcharComprimentoCodigo(*fixture.base, "123001X", 1), 0);  // size not in the list
    EXPECT_EQ(AcharComprimentoCodigo(*fixture.base, "123999M", 1), 0);  // colour missing
    EXPECT_EQ(AcharComprimentoCodigo(*fixture.base, "SER987", 2), 3);
    EXPECT_EQ(AcharComprimentoCodigo(*fixture.base, "SER987", 3), 0);
}

// Rebuilds tabela_grade with T01 as its only size column. Size M is stored as "m" in T02, so the
// search reaches the missing column and raises. P is in T01 and is found before that.
TEST(AcharComprimentoCodigoTest, SizeListWithTooFewColumnsIsAnError) {
    BaseFixture fixture;
    fixture.execute("CREATE TABLE grade_curta AS SELECT codigo, Descricao, T01 FROM tabela_grade");
    fixture.execute("DROP TABLE tabela_grade");
    fixture.execute("ALTER TABLE grade_curta RENAME TO tabela_grade");
    EXPECT_THROW(AcharComprimentoCodigo(*fixture.base, "123001M", 1), RuntimeError);
    EXPECT_EQ(AcharComprimentoCodigo(*fixture.base, "123001P", 1), 3);  // matched before the end
}

TEST(ResolverCodigoBalancaTest, ReadsProductAndPriceFromTheCode) {
    BaseFixture fixture;
    auto context = fixture.context();
    // The code reads as 2, product 0042, price digits 0001250 (12.50) and a check digit; changing
    // only the check digit to 3 makes the match fail.
    auto match = ResolverCodigoBalanca(*context, "2004200012502", "2004200012502");
    ASSERT_TRUE(match);
    EXPECT_EQ(match->code, "0042");
    EXPECT_EQ(match->price, Money::fromTicks(125000));
    EXPECT_FALSE(ResolverCodigoBalanca(*context, "2004200012503", "2004200012503"));
    match.reset();  // closes the product's row

    // Two opening digits: "20", then the product and six price digits.
    fixture.execute("UPDATE tabela_config SET DigitosInicio = 20, DigitosPreco = 6");
    // A new context is made after the update so that it works with the new digit counts.
    auto context20 = fixture.context();
    // "20", "0042", "001250" and check digit 6 give the same product and price as the single-digit
    // layout above.
    auto match20 = ResolverCodigoBalanca(*context20, "2000420012506", "2000420012506");
    ASSERT_TRUE(match20);
    EXPECT_EQ(match20->code, "0042");
    EXPECT_EQ(match20->price, Money::fromTicks(125000));
}

// The fixture turns switch 9009 on; with it off, the resolver returns nothing even for the code
// the test above resolves.
TEST(ResolverCodigoBalancaTest, NothingWhenScaleCodesAreOff) {
    BaseFixture fixture;
    fixture.execute("UPDATE TABELA_HABILITA SET HABILITADO = 0 WHERE CODIGO = 9009");
    auto context = fixture.context();
    EXPECT_FALSE(ResolverCodigoBalanca(*context, "2004200012502", "2004200012502"));
}

}  // namespace
}  // namespace taliv::lookup::tests

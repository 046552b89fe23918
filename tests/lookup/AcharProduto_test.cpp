// Scanned codes against the description and price texts the terminal shows, over the fixture.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "base_fixture.h"
#include "lookup/AcharProduto.h"
#include "platform/number_format.h"
#include "platform/runtime_error.h"
#include "tests/support/scoped_separators.h"
#include "tools/taliv_db/csv_import.h"

namespace taliv::lookup::tests {
namespace {

const std::optional<std::string> kNotFound;

// A day of the scan (kept as numbers: the table is built before any date routine may run).
struct Day {
    int day, month, year;
    DateTime date() const { return DateTime::fromParts(year, month, day, 9, 0, 0); }
};
constexpr Day kMonday14{14, 12, 2026};

struct Case {
    const char* code;
    std::optional<std::string> description;  // nullopt: not found
    std::string price;
    Day today = kMonday14;
    bool boxBarcodes = false;    // installation designated for box barcodes
    bool counterPrices = false;  // installation designated for counter prices
};

constexpr Day day(int d, int month = 12, int year = 2026) {
    return Day{d, month, year};
}

class BuscarProdutoTest : public ::testing::Test {
  protected:
    const taliv::tests::ScopedSeparators brazilian_{taliv::tests::kBrazilianSeparators};
    BaseFixture fixture;
};

// clang-format off
const Case kCases[] = {
    // Product codes as they stand.
    {"1001", "ARROZ 5KG", "R$ 27,90 / UN"},
    {"2002", "LEITE INTEGRAL 1L", "R$ 4,99 / UN"},
    {"BRANCO", "FEIJAO PRETO 1KG", "R$ 8,46 / KG"},            // blank short description
    {"SEMUN", "PREGO 10MM", "R$ 0,16 / "},                    // NULL unit; 0.155 rounds up
    {"CARO", "TELEVISOR 75 POLEGADAS", "R$ 12.345,68 / UN"},
    {"SEMPRECO", "AMOSTRA GRATIS", "R$ 0,00 / UN"},
    {"123", "CAMISA POLO", "R$ 50,00 / UN"},                  // grade product: no colour, no size
    // Product code rule: upper case and trimmed.
    {"abc", "AMACIANTE ABC 2L", "R$ 12,50 / UN"},
    {" 123", "CAMISA POLO  ", "R$ 50,00 / UN"},
    // Colour-and-size codes.
    {"123001M", "CAMISA POLO AZUL M", "R$ 55,00 / UN"},
    {"123001m", "CAMISA POLO AZUL M", "R$ 55,00 / UN"},
    {"123001G", "CAMISA POLO AZUL G", "R$ 50,00 / UN"},       // size price 0
    {"123001P", "CAMISA POLO AZUL P", "R$ 50,00 / UN"},       // size price NULL
    {"123002U", "CAMISA POLO  ", "R$ 50,00 / UN"},            // colour " SC", size U
    {"123001U", "CAMISA POLO AZUL ", "R$ 50,00 / UN"},
    {"456002G", "BERMUDA 45 VERDE 2G", "R$ 60,00 / UN"},      // the shorter product code wins
    {"GC001M", kNotFound, ""},                                // size list missing
    // Measure codes.
    {"TAP150200045", "TAPETE SALA 1,50 x 2,00 Forn. 045", "R$ 80,00 / M2"},
    {"tap150200045", "TAPETE SALA 1,50 x 2,00 Forn. 045", "R$ 80,00 / M2"},
    {"TPX150200045", kNotFound, ""},                          // TAPETES NULL
    // Serial codes.
    {"SER987", "RELOGIO DIGITAL", "R$ 120,00 / UN"},
    {"SER1", "RELOGIO DIGITAL", "R$ 120,00 / UN"},            // short code, serial rule still runs
    // Registered barcodes.
    {"7891000200200", "LEITE INTEGRAL 1L", "R$ 4,99 / UN"},
    {"7891000200200", "LEITE INTEGRAL 1L ( x 12 )", "R$ 30,00 / UN", kMonday14, true},
    {"7891000200217", "LEITE INTEGRAL 1L ( x 1,500 )", "R$ 4,99 / UN", kMonday14, true},
    {"7890000123001", "CAMISA POLO AZUL M", "R$ 55,00 / UN", kMonday14, true},
    {" 7891000300300", "ARROZ 5KG", "R$ 27,90 / UN"},         // stored with its leading blank
    {"7891000300300", kNotFound, ""},
    {"7890000123999", "CAMISA POLO AZUL GG'", "R$ 99,00 / UN"},  // size with a quote
    {"7890000999999", kNotFound, ""},                         // barcode of a missing product
    // Scale barcodes: 2, product 0042, price 0001250, check digit.
    {"2004200012502", "QUEIJO MINAS KG", "R$ 12,50"},
    {"2004200012503", kNotFound, ""},
    {"200420001250", kNotFound, ""},
    {"20042000125020", kNotFound, ""},
    // Promotions (the product costs 10 otherwise).
    {"P1", "PROMO HOJE", "R$ 8,00 / UN", day(14)},
    {"P1", "PROMO HOJE", "R$ 10,00 / UN", day(15)},
    {"P2", "PROMO DIAS UTEIS", "R$ 10,00 / UN", day(13)},     // Sunday
    {"P2", "PROMO DIAS UTEIS", "R$ 7,00 / UN", day(14)},      // Monday
    {"P2", "PROMO DIAS UTEIS", "R$ 7,00 / UN", day(18)},      // Friday
    {"P2", "PROMO DIAS UTEIS", "R$ 10,00 / UN", day(19)},     // Saturday
    {"P2", "PROMO DIAS UTEIS", "R$ 10,00 / UN", day(4, 1, 2027)},
    {"P3", "PROMO DOIS DIAS", "R$ 10,00 / UN", day(13)},
    {"P3", "PROMO DOIS DIAS", "R$ 7,00 / UN", day(19)},
    {"P4", "PROMO SEM INICIO", "R$ 10,00 / UN", day(14)},
    {"P5", "PROMO COM HORA", "R$ 10,00 / UN", day(14)},       // starts at 08:00 of the 14th
    {"P5", "PROMO COM HORA", "R$ 7,00 / UN", day(15)},
    {"P7", "PROMO ZERADA", "R$ 0,00 / UN", day(14)},
    {"G6001M", "SAIA PLISSADA AZUL M", "R$ 40,00 / UN", day(14)},  // promotion without price
    {"G6001M", "SAIA PLISSADA AZUL M", "R$ 45,00 / UN", day(4, 1, 2027)},
    // Counter prices ("Balcão" stored as "balcão").
    {"1001", "ARROZ 5KG", "R$ 25,50 / UN", kMonday14, false, true},
    {"P1", "PROMO HOJE", "R$ 10,00 / UN", day(14), false, true},   // Balcão price 0, no promotion
    {"ABC", "AMACIANTE ABC 2L", "R$ 12,50 / UN", kMonday14, false, true},  // NULL price
    {"123001M", "CAMISA POLO AZUL M", "R$ 50,00 / UN", kMonday14, false, true},
    // Unknown codes, and codes that try to leave their quotes.
    {"9999", kNotFound, ""},
    {"", kNotFound, ""},
    {"   ", kNotFound, ""},
    {"'", kNotFound, ""},
    {"' OR '1'='1", kNotFound, ""},
    {"1001' --", kNotFound, ""},
    {"X'; DELETE FROM tabela_pro; --", kNotFound, ""},
    {"GS' OR '1'='1", "LENCO ESTAMPADO  ", "R$ 15,00 / UN"},  // serial text stays a literal
    {"GS00'", "LENCO ESTAMPADO ASPAS ", "R$ 15,00 / UN"},
};
// clang-format on

TEST_F(BuscarProdutoTest, ScannedCodesGiveTheirTexts) {
    const std::string products = fixture.queryText("SELECT COUNT(*) FROM tabela_pro");
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string("code [") + c.code + "]" + (c.boxBarcodes ? " box" : "") +
                     (c.counterPrices ? " counter" : "") + " on " + c.today.date().toIso());
        fixture.host.now = c.today.date();
        auto context = fixture.context(c.boxBarcodes, c.counterPrices);
        std::string description = "antes", price = "antes";
        const bool found = BuscarProduto(*context, c.code, description, price);
        if (c.description) {
            EXPECT_TRUE(found);
            EXPECT_EQ(description, *c.description);
            EXPECT_EQ(price, c.price);
        } else {
            EXPECT_FALSE(found);
            EXPECT_EQ(description, "antes");
            EXPECT_EQ(price, "antes");
        }
    }
    EXPECT_TRUE(fixture.host.boxes.empty()) << fixture.host.boxes.front().text;
    EXPECT_EQ(fixture.queryText("SELECT COUNT(*) FROM tabela_pro"), products);
}

TEST_F(BuscarProdutoTest, FaultsEndThePriceQueryWithAnError) {
    struct Fault {
        const char* code;
        int32_t number;
    } const faults[] = {
        {"SEMDESC", err::kInvalidUseOfNull},          // blank short description, NULL description
        {"123009M", err::kInvalidUseOfNull},          // colour without a name
        {"TPSABC", err::kTypeMismatch},               // measure product reached by its serial
        {"TPS99999999999999999999", err::kOverflow},  // a measure beyond a whole number
        {"7890000000011", err::kTypeMismatch},        // measure product reached by a barcode
        {"20042000A2502", err::kTypeMismatch},        // letter inside a scale barcode
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.code);
        auto context = fixture.context();
        std::string description = "antes", price = "antes";
        try {
            BuscarProduto(*context, fault.code, description, price);
            ADD_FAILURE() << "no error";
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.number(), fault.number) << e.description() << " in " << e.source();
        }
        EXPECT_EQ(description, "antes");
        EXPECT_EQ(price, "antes");
    }
}

TEST_F(BuscarProdutoTest, FailedReadIsReportedAndEndsTheQuery) {
    fixture.execute("DROP TABLE tabela_prograde");
    auto context = fixture.context();
    std::string description, price;
    try {
        BuscarProduto(*context, "123001M", description, price);
        ADD_FAILURE() << "no error";
    } catch (const RuntimeError& e) {
        EXPECT_NE(e.number(), err::kObjectNotSet) << "the read's own failure, not a follow-up";
        ASSERT_EQ(fixture.host.boxes.size(), 1u);
        EXPECT_NE(fixture.host.boxes[0].text.find("Ocorreu o erro " + std::to_string(e.number())),
                  std::string::npos)
            << fixture.host.boxes[0].text;
    }
    ASSERT_EQ(fixture.host.boxes.size(), 1u);
    EXPECT_NE(fixture.host.boxes[0].text.find("CONSULTA_Carregar"), std::string::npos);
}

TEST_F(BuscarProdutoTest, CounterPriceTableFailureKeepsTheSellingPrice) {
    fixture.execute("DROP TABLE TABELA_PRECOS");
    auto context = fixture.context(false, true);
    std::string description, price;
    ASSERT_TRUE(BuscarProduto(*context, "1001", description, price));
    EXPECT_EQ(price, "R$ 27,90 / UN");
    EXPECT_TRUE(fixture.host.boxes.empty());
}

// Another program writing the file (prices changed, products imported) between and during
// scans: every scan reads the file as it is when it begins, and neither side waits for the other
// or fails.
TEST_F(BuscarProdutoTest, EachScanReadsTheFileAsItIsWhenItBegins) {
    auto context = fixture.context();
    std::string description, price;
    ASSERT_TRUE(BuscarProduto(*context, "1001", description, price));
    EXPECT_EQ(price, "R$ 27,90 / UN");

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(fixture.file.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other,
                           "BEGIN IMMEDIATE; UPDATE tabela_pro SET Preco_venda = 31 "
                           "WHERE codigo = '1001'",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    ASSERT_TRUE(BuscarProduto(*context, "1001", description, price));  // not committed yet
    EXPECT_EQ(price, "R$ 27,90 / UN");
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_TRUE(BuscarProduto(*context, "1001", description, price));
    EXPECT_EQ(price, "R$ 31,00 / UN");
    sqlite3_close(other);

    fixture.execute("UPDATE tabela_pro SET Preco_venda = 32.5 WHERE codigo = '1001'");
    ASSERT_TRUE(BuscarProduto(*context, "1001", description, price));
    EXPECT_EQ(price, "R$ 32,50 / UN");
    EXPECT_TRUE(fixture.host.boxes.empty());
}

TEST_F(BuscarProdutoTest, AnImportRunningDuringScansNeitherWaitsForThemNorFailsThem) {
    constexpr int kBatches = 40, kRows = 25;
    const auto newCode = [](int batch, int row) {
        return "N" + std::to_string(batch * 1000 + row);
    };
    std::atomic<int> batchesWritten{0};
    std::vector<std::string> importFailures;
    std::thread importer([&] {
        SystemClock clock;
        dao::Engine engine(clock, "R$ ");
        auto db = engine.OpenDatabase(fixture.file, false, false, ";pwd=quintajo");
        for (int batch = 0; batch < kBatches; ++batch) {
            std::stringstream csv;
            csv << "codigo,Descricao,Unidade,Preco_venda\n";
            for (int row = 0; row < kRows; ++row)
                csv << newCode(batch, row) << ",NOVO " << batch << ",UN," << batch + 1 << "\n";
            try {
                auto result = tools::importCsv(*db, "tabela_pro", csv);
                if (!result.problems.empty())
                    importFailures.push_back(result.problems[0].message);
            } catch (const RuntimeError& error) {
                importFailures.push_back(error.description());
            }
            batchesWritten = batch + 1;
        }
    });
    auto context = fixture.context();
    int scans = 0;
    for (int written = 0; written < kBatches || scans < 50; ++scans) {
        written = batchesWritten;
        std::string description, price;
        ASSERT_TRUE(BuscarProduto(*context, "1001", description, price));
        EXPECT_EQ(price, "R$ 27,90 / UN");
        if (written > 0) {  // a batch committed before the scan began is there
            const int batch = written - 1;
            ASSERT_TRUE(BuscarProduto(*context, newCode(batch, kRows - 1), description, price))
                << batch;
            EXPECT_EQ(price, "R$ " + std::to_string(batch + 1) + ",00 / UN");
        }
    }
    importer.join();
    EXPECT_TRUE(importFailures.empty()) << importFailures.front();
    EXPECT_EQ(fixture.queryText("SELECT COUNT(*) FROM tabela_pro WHERE codigo LIKE 'N*'"),
              std::to_string(kBatches * kRows));
    EXPECT_TRUE(fixture.host.boxes.empty());
}

TEST(FormatarQuantidadeTest, WholeNumbersLoseTheirDecimals) {
    const taliv::tests::ScopedSeparators brazilian(taliv::tests::kBrazilianSeparators);
    const struct {
        double quantity;
        const char* text;
    } cases[] = {{12, "12"},           {1.5, "1,500"},         {2.0004, "2"},
                 {2.9996, "3,000"},    {1234567, "1.234.567"}, {0.25, "0,250"},
                 {1234.5, "1.234,500"}};
    for (const auto& c : cases)
        EXPECT_EQ(FormatarQuantidade(c.quantity), c.text) << c.quantity;
}

}  // namespace
}  // namespace taliv::lookup::tests

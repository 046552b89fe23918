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
#include "tools/taliv_db/csv_import.h"

namespace taliv::lookup::tests {
namespace {

const std::optional<std::string> kNaoAchou;

// A day of the scan (kept as numbers: the table is built before any date routine may run).
struct Dia {
    int dia, mes, ano;
    DateTime data() const { return DateTime::fromParts(ano, mes, dia, 9, 0, 0); }
};
constexpr Dia kSegunda14{14, 12, 2026};

struct Caso {
    const char* codigo;
    std::optional<std::string> descricao;  // nullopt: not found
    std::string preco;
    Dia hoje = kSegunda14;
    bool caixa = false;   // installation designated for box barcodes
    bool balcao = false;  // installation designated for counter prices
};

constexpr Dia dia(int d, int mes = 12, int ano = 2026) {
    return Dia{d, mes, ano};
}

class BuscaProdutoTest : public ::testing::Test {
  protected:
    void SetUp() override { overrideRegionalSeparators(NumberSeparators{',', '.'}); }
    void TearDown() override { overrideRegionalSeparators(std::nullopt); }

    BaseFixture fixture;
};

// clang-format off
const Caso kCasos[] = {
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
    {"GC001M", kNaoAchou, ""},                                // size list missing
    // Measure codes.
    {"TAP150200045", "TAPETE SALA 1,50 x 2,00 Forn. 045", "R$ 80,00 / M2"},
    {"tap150200045", "TAPETE SALA 1,50 x 2,00 Forn. 045", "R$ 80,00 / M2"},
    {"TPX150200045", kNaoAchou, ""},                          // TAPETES NULL
    // Serial codes.
    {"SER987", "RELOGIO DIGITAL", "R$ 120,00 / UN"},
    {"SER1", "RELOGIO DIGITAL", "R$ 120,00 / UN"},            // short code, serial rule still runs
    // Registered barcodes.
    {"7891000200200", "LEITE INTEGRAL 1L", "R$ 4,99 / UN"},
    {"7891000200200", "LEITE INTEGRAL 1L ( x 12 )", "R$ 30,00 / UN", kSegunda14, true},
    {"7891000200217", "LEITE INTEGRAL 1L ( x 1,500 )", "R$ 4,99 / UN", kSegunda14, true},
    {"7890000123001", "CAMISA POLO AZUL M", "R$ 55,00 / UN", kSegunda14, true},
    {" 7891000300300", "ARROZ 5KG", "R$ 27,90 / UN"},         // stored with its leading blank
    {"7891000300300", kNaoAchou, ""},
    {"7890000123999", "CAMISA POLO AZUL GG'", "R$ 99,00 / UN"},  // size with a quote
    {"7890000999999", kNaoAchou, ""},                         // barcode of a missing product
    // Scale barcodes: 2, product 0042, price 0001250, check digit.
    {"2004200012502", "QUEIJO MINAS KG", "R$ 12,50"},
    {"2004200012503", kNaoAchou, ""},
    {"200420001250", kNaoAchou, ""},
    {"20042000125020", kNaoAchou, ""},
    // Promotions (the product costs 10 otherwise).
    {"P1", "PROMO HOJE", "R$ 8,00 / UN", dia(14)},
    {"P1", "PROMO HOJE", "R$ 10,00 / UN", dia(15)},
    {"P2", "PROMO DIAS UTEIS", "R$ 10,00 / UN", dia(13)},     // Sunday
    {"P2", "PROMO DIAS UTEIS", "R$ 7,00 / UN", dia(14)},      // Monday
    {"P2", "PROMO DIAS UTEIS", "R$ 7,00 / UN", dia(18)},      // Friday
    {"P2", "PROMO DIAS UTEIS", "R$ 10,00 / UN", dia(19)},     // Saturday
    {"P2", "PROMO DIAS UTEIS", "R$ 10,00 / UN", dia(4, 1, 2027)},
    {"P3", "PROMO DOIS DIAS", "R$ 10,00 / UN", dia(13)},
    {"P3", "PROMO DOIS DIAS", "R$ 7,00 / UN", dia(19)},
    {"P4", "PROMO SEM INICIO", "R$ 10,00 / UN", dia(14)},
    {"P5", "PROMO COM HORA", "R$ 10,00 / UN", dia(14)},       // starts at 08:00 of the 14th
    {"P5", "PROMO COM HORA", "R$ 7,00 / UN", dia(15)},
    {"P7", "PROMO ZERADA", "R$ 0,00 / UN", dia(14)},
    {"G6001M", "SAIA PLISSADA AZUL M", "R$ 40,00 / UN", dia(14)},  // promotion without price
    {"G6001M", "SAIA PLISSADA AZUL M", "R$ 45,00 / UN", dia(4, 1, 2027)},
    // Counter prices ("Balcão" stored as "balcão").
    {"1001", "ARROZ 5KG", "R$ 25,50 / UN", kSegunda14, false, true},
    {"P1", "PROMO HOJE", "R$ 10,00 / UN", dia(14), false, true},   // Balcão price 0, no promotion
    {"ABC", "AMACIANTE ABC 2L", "R$ 12,50 / UN", kSegunda14, false, true},  // NULL price
    {"123001M", "CAMISA POLO AZUL M", "R$ 50,00 / UN", kSegunda14, false, true},
    // Unknown codes, and codes that try to leave their quotes.
    {"9999", kNaoAchou, ""},
    {"", kNaoAchou, ""},
    {"   ", kNaoAchou, ""},
    {"'", kNaoAchou, ""},
    {"' OR '1'='1", kNaoAchou, ""},
    {"1001' --", kNaoAchou, ""},
    {"X'; DELETE FROM tabela_pro; --", kNaoAchou, ""},
    {"GS' OR '1'='1", "LENCO ESTAMPADO  ", "R$ 15,00 / UN"},  // serial text stays a literal
    {"GS00'", "LENCO ESTAMPADO ASPAS ", "R$ 15,00 / UN"},
};
// clang-format on

TEST_F(BuscaProdutoTest, ScannedCodesGiveTheirTexts) {
    const std::string produtos = fixture.consultarTexto("SELECT COUNT(*) FROM tabela_pro");
    for (const Caso& caso : kCasos) {
        SCOPED_TRACE(std::string("code [") + caso.codigo + "]" + (caso.caixa ? " box" : "") +
                     (caso.balcao ? " counter" : "") + " on " + caso.hoje.data().toIso());
        fixture.host.now = caso.hoje.data();
        auto valores = fixture.valores(caso.caixa, caso.balcao);
        std::string descricao = "antes", preco = "antes";
        const bool achou = BuscarProduto(*valores, caso.codigo, descricao, preco);
        if (caso.descricao) {
            EXPECT_TRUE(achou);
            EXPECT_EQ(descricao, *caso.descricao);
            EXPECT_EQ(preco, caso.preco);
        } else {
            EXPECT_FALSE(achou);
            EXPECT_EQ(descricao, "antes");
            EXPECT_EQ(preco, "antes");
        }
    }
    EXPECT_TRUE(fixture.host.boxes.empty()) << fixture.host.boxes.front().text;
    EXPECT_EQ(fixture.consultarTexto("SELECT COUNT(*) FROM tabela_pro"), produtos);
}

TEST_F(BuscaProdutoTest, FaultsEndThePriceQueryWithAnError) {
    struct Falha {
        const char* codigo;
        int32_t numero;
    } const falhas[] = {
        {"SEMDESC", err::kInvalidUseOfNull},          // blank short description, NULL description
        {"123009M", err::kInvalidUseOfNull},          // colour without a name
        {"TPSABC", err::kTypeMismatch},               // measure product reached by its serial
        {"TPS99999999999999999999", err::kOverflow},  // a measure beyond a whole number
        {"7890000000011", err::kTypeMismatch},        // measure product reached by a barcode
        {"20042000A2502", err::kTypeMismatch},        // letter inside a scale barcode
    };
    for (const Falha& falha : falhas) {
        SCOPED_TRACE(falha.codigo);
        auto valores = fixture.valores();
        std::string descricao = "antes", preco = "antes";
        try {
            BuscarProduto(*valores, falha.codigo, descricao, preco);
            ADD_FAILURE() << "no error";
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.number(), falha.numero) << e.description() << " in " << e.source();
        }
        EXPECT_EQ(descricao, "antes");
        EXPECT_EQ(preco, "antes");
    }
}

TEST_F(BuscaProdutoTest, FailedReadIsReportedAndEndsTheQuery) {
    fixture.executar("DROP TABLE tabela_prograde");
    auto valores = fixture.valores();
    std::string descricao, preco;
    try {
        BuscarProduto(*valores, "123001M", descricao, preco);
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

TEST_F(BuscaProdutoTest, CounterPriceTableFailureKeepsTheSellingPrice) {
    fixture.executar("DROP TABLE TABELA_PRECOS");
    auto valores = fixture.valores(false, true);
    std::string descricao, preco;
    ASSERT_TRUE(BuscarProduto(*valores, "1001", descricao, preco));
    EXPECT_EQ(preco, "R$ 27,90 / UN");
    EXPECT_TRUE(fixture.host.boxes.empty());
}

// Another program writing the file (prices changed, products imported) between and during
// scans: every scan reads the file as it is when it begins, and neither side waits for the other
// or fails.
TEST_F(BuscaProdutoTest, EachScanReadsTheFileAsItIsWhenItBegins) {
    auto valores = fixture.valores();
    std::string descricao, preco;
    ASSERT_TRUE(BuscarProduto(*valores, "1001", descricao, preco));
    EXPECT_EQ(preco, "R$ 27,90 / UN");

    sqlite3* outro = nullptr;
    ASSERT_EQ(sqlite3_open(fixture.arquivo.c_str(), &outro), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(outro,
                           "BEGIN IMMEDIATE; UPDATE tabela_pro SET Preco_venda = 31 "
                           "WHERE codigo = '1001'",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    ASSERT_TRUE(BuscarProduto(*valores, "1001", descricao, preco));  // not committed yet
    EXPECT_EQ(preco, "R$ 27,90 / UN");
    ASSERT_EQ(sqlite3_exec(outro, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_TRUE(BuscarProduto(*valores, "1001", descricao, preco));
    EXPECT_EQ(preco, "R$ 31,00 / UN");
    sqlite3_close(outro);

    fixture.executar("UPDATE tabela_pro SET Preco_venda = 32.5 WHERE codigo = '1001'");
    ASSERT_TRUE(BuscarProduto(*valores, "1001", descricao, preco));
    EXPECT_EQ(preco, "R$ 32,50 / UN");
    EXPECT_TRUE(fixture.host.boxes.empty());
}

TEST_F(BuscaProdutoTest, AnImportRunningDuringScansNeitherWaitsForThemNorFailsThem) {
    constexpr int kLotes = 40, kLinhas = 25;
    const auto codigoNovo = [](int lote, int linha) {
        return "N" + std::to_string(lote * 1000 + linha);
    };
    std::atomic<int> lotesGravados{0};
    std::vector<std::string> falhasImportacao;
    std::thread importacao([&] {
        SystemClock relogio;
        dao::Engine motor(relogio, "R$ ");
        auto db = motor.OpenDatabase(fixture.arquivo, false, false, ";pwd=quintajo");
        for (int lote = 0; lote < kLotes; ++lote) {
            std::stringstream csv;
            csv << "codigo,Descricao,Unidade,Preco_venda\n";
            for (int linha = 0; linha < kLinhas; ++linha)
                csv << codigoNovo(lote, linha) << ",NOVO " << lote << ",UN," << lote + 1 << "\n";
            try {
                auto resultado = tools::importCsv(*db, "tabela_pro", csv);
                if (!resultado.problems.empty())
                    falhasImportacao.push_back(resultado.problems[0].message);
            } catch (const RuntimeError& erro) {
                falhasImportacao.push_back(erro.description());
            }
            lotesGravados = lote + 1;
        }
    });
    auto valores = fixture.valores();
    int varreduras = 0;
    for (int gravados = 0; gravados < kLotes || varreduras < 50; ++varreduras) {
        gravados = lotesGravados;
        std::string descricao, preco;
        ASSERT_TRUE(BuscarProduto(*valores, "1001", descricao, preco));
        EXPECT_EQ(preco, "R$ 27,90 / UN");
        if (gravados > 0) {  // a batch committed before the scan began is there
            const int lote = gravados - 1;
            ASSERT_TRUE(BuscarProduto(*valores, codigoNovo(lote, kLinhas - 1), descricao, preco))
                << lote;
            EXPECT_EQ(preco, "R$ " + std::to_string(lote + 1) + ",00 / UN");
        }
    }
    importacao.join();
    EXPECT_TRUE(falhasImportacao.empty()) << falhasImportacao.front();
    EXPECT_EQ(fixture.consultarTexto("SELECT COUNT(*) FROM tabela_pro WHERE codigo LIKE 'N*'"),
              std::to_string(kLotes * kLinhas));
    EXPECT_TRUE(fixture.host.boxes.empty());
}

TEST(FormatarQuantidadeTest, WholeNumbersLoseTheirDecimals) {
    overrideRegionalSeparators(NumberSeparators{',', '.'});
    const struct {
        double quantidade;
        const char* texto;
    } casos[] = {{12, "12"},           {1.5, "1,500"},         {2.0004, "2"},
                 {2.9996, "3,000"},    {1234567, "1.234.567"}, {0.25, "0,250"},
                 {1234.5, "1.234,500"}};
    for (const auto& caso : casos)
        EXPECT_EQ(FormatarQuantidade(caso.quantidade), caso.texto) << caso.quantidade;
    overrideRegionalSeparators(std::nullopt);
}

}  // namespace
}  // namespace taliv::lookup::tests

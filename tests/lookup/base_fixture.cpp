/*
 * Builds a fresh, password-protected TALIV.MDB in the fixture folder for each test and fills it
 * with the schema, the configuration row and the rows below. All of this goes through one
 * arrangement connection inside a single committed transaction. Only after that commit does the
 * constructor set the host clock to Monday 14 December 2026, 10:30, and open a Camada_BaseDados on
 * the same file. Tests then change or read the file through execute and queryText, which share
 * that arrangement connection. They get lookup contexts from context(), each able to open further
 * Camada_BaseDados over the same file.
 */
#include "base_fixture.h"

#include <gtest/gtest.h>

#include <vector>

#include "db/engine/engine.h"
#include "platform/transaction.h"
#include "tools/taliv_db/schema.h"

namespace taliv::lookup::tests {

namespace {

// Used both to create the file and in every ";pwd=" connect string, so all connections open the
// same protected file.
const char* const kPassword = "quintajo";

// Builds one tabela_grade INSERT with a column per size, zero-padded for the first nine. For
// example, {"P", "m"} for code 5 gives "INSERT INTO tabela_grade (codigo, Descricao, T01, T02)
// VALUES (5, 'ADULTO', 'P', 'm')", and a tenth size would go to T10. The variable named context
// holds the VALUES list, and the name and sizes are pasted inside quotes as given.
std::string sizeList(int code, const std::string& name, const std::vector<std::string>& sizes) {
    std::string columns = "codigo, Descricao", context = std::to_string(code) + ", '" + name + "'";
    for (size_t i = 0; i < sizes.size(); ++i) {
        columns += std::string(", T") + (i < 9 ? "0" : "") + std::to_string(i + 1);
        context += ", '" + sizes[i] + "'";
    }
    return "INSERT INTO tabela_grade (" + columns + ") VALUES (" + context + ")";
}

// tabela_pro columns: codigo, Descricao, Descricao_reduzida, Unidade, Preco_venda, grade,
// Num_Grade, TAPETES, Serie, inicio_promocao, final_promocao, DiasPromocao, preco_promocao.
std::string product(const std::string& context) {
    // The caller's text is pasted verbatim as the VALUES list, so it must give all thirteen
    // values, already quoted, in the column order listed above.
    return "INSERT INTO tabela_pro (codigo, Descricao, Descricao_reduzida, Unidade, Preco_venda, "
           "grade, Num_Grade, TAPETES, Serie, inicio_promocao, final_promocao, DiasPromocao, "
           "preco_promocao) VALUES (" +
           context + ")";
}

std::vector<std::string> fixtureRows() {
    // These strings are SQL, so a doubled quote stands for one: colour "00''" is stored as 00' and
    // size "GG''" as GG'. Size list 99 named by GC and the NULL list of GS have no tabela_grade
    // row.
    return {
        // tabela_config: the row of taliv-db init (digits 2, 4 and 7).
        "INSERT INTO TABELA_HABILITA (CODIGO, FUNCIONARIO, HABILITADO) VALUES (9009, 0, 1)",
        // Plain products.
        product("'1001', 'ARROZ AGULHINHA TIPO 1 PACOTE 5KG', 'ARROZ 5KG', 'UN', 27.9, 0, NULL, 0, "
                "0, NULL, NULL, NULL, NULL"),
        product(
            "'ABC', 'AMACIANTE ABC 2L', NULL, 'UN', 12.5, 0, NULL, 0, 0, NULL, NULL, NULL, NULL"),
        product(
            "'2002', 'LEITE INTEGRAL 1L', '', 'UN', 4.99, 0, NULL, 0, 0, NULL, NULL, NULL, NULL"),
        product("'BRANCO', '  FEIJAO PRETO 1KG ', '   ', 'KG', 8.456, 0, NULL, 0, 0, NULL, NULL, "
                "NULL, NULL"),
        product("'SEMUN', 'PREGO 10MM', NULL, NULL, 0.155, 0, NULL, 0, 0, NULL, NULL, NULL, NULL"),
        product("'CARO', 'TELEVISOR 75 POLEGADAS', NULL, 'UN', 12345.675, 0, NULL, 0, 0, NULL, "
                "NULL, NULL, NULL"),
        product("'SEMPRECO', 'AMOSTRA GRATIS', NULL, 'UN', NULL, 0, NULL, 0, 0, NULL, NULL, NULL, "
                "NULL"),
        // Colour-and-size products, their colours, size lists and prices.
        product("'123', 'CAMISA POLO MASCULINA', 'CAMISA POLO', 'UN', 50, 1, 5, 0, 0, NULL, NULL, "
                "NULL, NULL"),
        product("'45', 'BERMUDA 45', NULL, 'UN', 60, 1, 7, 0, 0, NULL, NULL, NULL, NULL"),
        product("'456', 'BERMUDA 456', NULL, 'UN', 65, 1, 5, 0, 0, NULL, NULL, NULL, NULL"),
        product("'G6', 'SAIA PLISSADA', NULL, 'UN', 40, 1, 5, 0, 0, '2026-12-01', '2026-12-31', "
                "NULL, NULL"),
        product("'GC', 'CALCA SEM GRADE', NULL, 'UN', 70, 1, 99, 0, 0, NULL, NULL, NULL, NULL"),
        product("'GS', 'LENCO ESTAMPADO', NULL, 'UN', 15, 1, NULL, 0, 1, NULL, NULL, NULL, NULL"),
        "INSERT INTO tabela_cor (codigo, Nome) VALUES ('001', 'AZUL')",
        "INSERT INTO tabela_cor (codigo, Nome) VALUES ('002', ' SC')",
        "INSERT INTO tabela_cor (codigo, Nome) VALUES ('600', 'VERDE')",
        "INSERT INTO tabela_cor (codigo, Nome) VALUES ('009', NULL)",
        "INSERT INTO tabela_cor (codigo, Nome) VALUES ('00''', 'ASPAS')",
        sizeList(5, "ADULTO", {"P", "m", "G", "U", "GG"}),
        sizeList(7, "NUMERADA", {"1P", "2G"}),
        "INSERT INTO tabela_prograde (codigo, tamanho, cor, Preco_venda) VALUES ('123', 'M', "
        "'001', 55)",
        "INSERT INTO tabela_prograde (codigo, tamanho, cor, Preco_venda) VALUES ('123', 'G', "
        "'001', 0)",
        "INSERT INTO tabela_prograde (codigo, tamanho, cor, Preco_venda) VALUES ('123', 'P', "
        "'001', NULL)",
        "INSERT INTO tabela_prograde (codigo, tamanho, cor, Preco_venda) VALUES ('G6', 'M', '001', "
        "45)",
        "INSERT INTO tabela_prograde (codigo, tamanho, cor, Preco_venda) VALUES ('123', 'GG''', "
        "'001', 99)",
        // Measure, serial and scale products.
        product("'TAP', 'TAPETE SALA', NULL, 'M2', 80, 0, NULL, 1, 0, NULL, NULL, NULL, NULL"),
        product(
            "'TPX', 'TAPETE SEM MEDIDA', NULL, 'M2', 70, 0, NULL, NULL, 0, NULL, NULL, NULL, NULL"),
        product("'TPS', 'PASSADEIRA', NULL, 'M2', 75, 0, NULL, 1, 1, NULL, NULL, NULL, NULL"),
        product("'SER', 'RELOGIO DIGITAL', NULL, 'UN', 120, 0, NULL, 0, 1, NULL, NULL, NULL, NULL"),
        product("'0042', 'QUEIJO MINAS FRESCAL', 'QUEIJO MINAS KG', 'KG', 39.9, 0, NULL, 0, 0, "
                "NULL, NULL, NULL, NULL"),
        // Registered barcodes.
        "INSERT INTO tabela_codigo (BARRAS, Codigo, Cor, Tamanho, Quantidade, Preco_venda) VALUES "
        "('7891000200200', '2002', NULL, NULL, 12, 30)",
        "INSERT INTO tabela_codigo (BARRAS, Codigo, Cor, Tamanho, Quantidade, Preco_venda) VALUES "
        "('7891000200217', '2002', NULL, NULL, 1.5, 0)",
        "INSERT INTO tabela_codigo (BARRAS, Codigo, Cor, Tamanho, Quantidade, Preco_venda) VALUES "
        "('7890000123001', '123', '001', 'M', 6, NULL)",
        "INSERT INTO tabela_codigo (BARRAS, Codigo, Cor, Tamanho, Quantidade, Preco_venda) VALUES "
        "(' 7891000300300', '1001', NULL, NULL, NULL, NULL)",
        "INSERT INTO tabela_codigo (BARRAS, Codigo, Cor, Tamanho, Quantidade, Preco_venda) VALUES "
        "('7890000123999', '123', '001', 'GG''', NULL, NULL)",
        "INSERT INTO tabela_codigo (BARRAS, Codigo, Cor, Tamanho, Quantidade, Preco_venda) VALUES "
        "('7890000999999', 'NAOEXISTE', 'X', 'Y', 3, 3)",
        "INSERT INTO tabela_codigo (BARRAS, Codigo, Cor, Tamanho, Quantidade, Preco_venda) VALUES "
        "('7890000000011', 'TAP', 'AZ', '200', NULL, NULL)",
        // Promotions (price 10 unless promoted).
        product("'P1', 'PROMO HOJE', NULL, 'UN', 10, 0, NULL, 0, 0, '2026-12-14', '2026-12-14', "
                "NULL, 8"),
        product("'P2', 'PROMO DIAS UTEIS', NULL, 'UN', 10, 0, NULL, 0, 0, '2026-12-01', "
                "'2026-12-31', 'x11111x', 7"),
        product("'P3', 'PROMO DOIS DIAS', NULL, 'UN', 10, 0, NULL, 0, 0, '2026-12-01', "
                "'2026-12-31', '01', 7"),
        product(
            "'P4', 'PROMO SEM INICIO', NULL, 'UN', 10, 0, NULL, 0, 0, NULL, '2026-12-31', NULL, 7"),
        product("'P5', 'PROMO COM HORA', NULL, 'UN', 10, 0, NULL, 0, 0, '2026-12-14 08:00:00', "
                "'2026-12-31', NULL, 7"),
        product("'P6', 'PROMO SEM PRECO', NULL, 'UN', 10, 0, NULL, 0, 0, '2026-12-01', "
                "'2026-12-31', NULL, NULL"),
        product("'P7', 'PROMO ZERADA', NULL, 'UN', 10, 0, NULL, 0, 0, '2026-12-01', '2026-12-31', "
                "NULL, 0"),
        // Counter price table.
        "INSERT INTO TABELA_TABPRECO (CODTABPRE, DescTabPre) VALUES (1, 'balcão')",
        "INSERT INTO TABELA_TABPRECO (CODTABPRE, DescTabPre) VALUES (2, 'ATACADO')",
        "INSERT INTO TABELA_PRECOS (CODPRO, CODTABPRE, PRECO) VALUES ('1001', 1, 25.5)",
        "INSERT INTO TABELA_PRECOS (CODPRO, CODTABPRE, PRECO) VALUES ('1001', 2, 20)",
        "INSERT INTO TABELA_PRECOS (CODPRO, CODTABPRE, PRECO) VALUES ('P1', 1, 0)",
        "INSERT INTO TABELA_PRECOS (CODPRO, CODTABPRE, PRECO) VALUES ('ABC', 1, NULL)",
        // Faulty rows.
        product("'SEMDESC', NULL, ' ', 'UN', 1, 0, NULL, 0, 0, NULL, NULL, NULL, NULL"),
    };
}

}  // namespace

// 10:30 on the Monday, a time after the 08:00 start the P5 promotion uses.
DateTime monday14() {
    return DateTime::fromParts(2026, 12, 14, 10, 30, 0);
}

// The transaction block closes after its commit, before the lookup layer is opened, so base meets
// a file that already holds every row.
BaseFixture::BaseFixture() {
    file = (folder / "TALIV.MDB").string();
    dao::Engine::CreateDatabase(file, kPassword);
    {
        Transaction transaction(arrange());
        for (const auto& sql : tools::schemaStatements())
            execute(sql);
        execute(tools::configurationRowStatement());
        for (const auto& sql : fixtureRows())
            execute(sql);
        transaction.commit();
    }

    // Set before base is built, so base and every later context start from this clock.
    host.now = monday14();
    base = std::make_unique<Camada_BaseDados>(host, engine, paths);
    base->BASE_Definir(file, std::string(";pwd=") + kPassword, true, true, false, false, false,
                       false);
}

// Releases the lookup layer first, then the arrangement connection, in an explicit order rather
// than relying on member order.
BaseFixture::~BaseFixture() {
    base.reset();
    arrangement_.reset();
}

// Opened on first use and then kept, so the constructor's transaction, execute and queryText all
// run on this one connection.
dao::Database& BaseFixture::arrange() {
    if (!arrangement_) {
        arrangement_ = engine.OpenDatabase(file, false, false, std::string(";pwd=") + kPassword);
    }
    return *arrangement_;
}

// dbFailOnError makes a failing statement raise, so a broken arrangement stops the test instead of
// passing silently.
void BaseFixture::execute(const std::string& sql) {
    arrange().Execute(sql, dao::dbFailOnError);
}

// Returns the first column of the first row as text, or empty when there is no row or the value is
// NULL. The recordset is closed before returning, so a COUNT(*) query, for example, gives "0" as a
// string.
std::string BaseFixture::queryText(const std::string& sql) {
    auto rs = arrange().OpenRecordset(sql, dao::dbOpenSnapshot);
    std::string text = rs->Eof() ? std::string() : rs->Fields(0).Value().textOrEmpty();
    rs->Close();
    return text;
}

// Each call builds fresh settings from its two flags plus the fixture's file and password. The
// factory lambda captures this, so a context must not outlive the fixture; each lambda call opens
// another Camada_BaseDados on the same host, engine and paths.
std::unique_ptr<LookupContext> BaseFixture::context(bool boxBarcodes, bool counterPrices) {
    LookupSettings settings;
    settings.boxBarcodes = boxBarcodes;
    settings.counterPrices = counterPrices;
    settings.databaseFile = file;
    settings.databaseConnect = std::string(";pwd=") + kPassword;
    return std::make_unique<LookupContext>(
        host, *base, [this] { return std::make_unique<Camada_BaseDados>(host, engine, paths); },
        "R$ ", settings);
}

}  // namespace taliv::lookup::tests

// Time per scan of the product lookup on a store-sized database: 1,000,000 products and
// 1,000,000 registered barcodes, one benchmark per resolution road and one for an unknown
// 13-character code (the worst case: about 2L reads). The database is built once in
// $TALIV_BENCH_DIR (default: the system's temp folder) and reused by later runs.
//
//   build/bench/lookup_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "db/engine/engine.h"
#include "db/layer/Camada_BaseDados.h"
#include "lookup/AcharProduto.h"
#include "lookup/lookup_context.h"
#include "platform/recording_host.h"
#include "tools/taliv_db/schema.h"

namespace {

using namespace taliv;

// Row count for both tabela_pro and tabela_codigo; changing it needs the ready marker below
// removed so the database is rebuilt.
constexpr int kProducts = 1'000'000;
// The same password creates the file and opens it, through the ";pwd=" connect strings.
constexpr const char* kPassword = "quintajo";

// The engine of this benchmark program, on the system clock.
dao::Engine& engine() {
    // Function-local statics: one clock and one engine, built on the first call and shared by the
    // database build and by Setup.
    static SystemClock clock;
    static dao::Engine instance(clock, "R$ ");
    return instance;
}

// Runs SQL with no row callback and turns a failure into an exception with SQLite's message, or
// "?" if it gave none, after freeing that message.
void exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::string text = error ? error : "?";
        sqlite3_free(error);
        throw std::runtime_error(text);
    }
}

// Owns one prepared statement for the whole bulk load; run() steps it once and resets it, so the
// same statement is used again for the next row with fresh bindings. Parameter indexes start at 1.
struct Insert {
    Insert(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    }
    ~Insert() { sqlite3_finalize(stmt); }
    void text(int i, const std::string& t) {
        // SQLITE_TRANSIENT makes SQLite copy the text, so temporaries passed in are fine.
        sqlite3_bind_text(stmt, i, t.c_str(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
    }
    void real(int i, double v) { sqlite3_bind_double(stmt, i, v); }
    void integer(int i, int64_t v) { sqlite3_bind_int64(stmt, i, v); }
    void run() {
        if (sqlite3_step(stmt) != SQLITE_DONE)
            throw std::runtime_error("insert failed");
        sqlite3_reset(stmt);
    }
    sqlite3_stmt* stmt = nullptr;
};

// Seven digits from 1,000,000 + i: i = 0 gives "1000000", i = 500000 gives "1500000", and i =
// 999999 gives "1999999".
std::string productCode(int i) {
    char b[16];
    std::snprintf(b, sizeof b, "%07d", 1'000'000 + i);
    return b;
}

// "789" followed by i padded to ten digits, 13 characters in all: i = 500000 gives
// "7890000500000", the code used by registered_barcode.
std::string barcode(int i) {
    char b[16];
    std::snprintf(b, sizeof b, "789%010d", i);
    return b;
}

// The file and schema as taliv-db init makes them.
void createEmptyDatabase(const std::string& file) {
    // The file is created first and then opened through the engine; the schema and the
    // configuration row go in one transaction, so a failure leaves no partial schema.
    dao::Engine::CreateDatabase(file, kPassword);
    auto db = engine().OpenDatabase(file, true, false, std::string(";pwd=") + kPassword);
    {
        Transaction transaction(*db);
        for (const auto& sql : tools::schemaStatements())
            db->Execute(sql, dao::dbFailOnError);
        db->Execute(tools::configurationRowStatement(), dao::dbFailOnError);
        transaction.commit();
    }
    db->Close();
}

// The schema of taliv-db, then the rows in one transaction with prepared inserts.
void buildDatabase(const std::string& file) {
    createEmptyDatabase(file);
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK)
        throw std::runtime_error("open failed");
    // Without a rollback journal or syncing, the one-time bulk load is fast; a crash during it can
    // leave a broken file, but the ready marker is written only after success, so the next run
    // rebuilds.
    exec(db, "PRAGMA journal_mode = OFF");
    exec(db, "PRAGMA synchronous = OFF");
    exec(db, "BEGIN");
    {
        Insert products(db,
                        "INSERT INTO tabela_pro (codigo, Descricao, Unidade, Preco_venda, grade, "
                        "Num_Grade, TAPETES, Serie) VALUES (?, ?, 'UN', ?, ?, ?, ?, ?)");
        for (int i = 0; i < kProducts; ++i) {
            products.text(1, productCode(i));
            products.text(2, "PRODUTO " + std::to_string(i));
            // Prices cycle through 1.00 to 50.99 in steps of 0.01.
            products.real(3, 1 + (i % 5000) / 100.0);
            products.integer(4, 0);
            sqlite3_bind_null(products.stmt, 5);
            products.integer(6, 0);
            products.integer(7, 0);
            products.run();
        }
        // One extra product for each special flag (grade with Num_Grade, TAPETES, Serie) plus
        // "0042" with none set; these rows feed the non-plain lookup roads.
        const struct {
            const char* code;
            int grid, gridNumber, rugs, serial;
        } special[] = {
            {"123", 1, 1, 0, 0}, {"TAP", 0, 0, 1, 0}, {"SER", 0, 0, 0, 1}, {"0042", 0, 0, 0, 0}};
        for (const auto& e : special) {
            products.text(1, e.code);
            products.text(2, std::string("ESPECIAL ") + e.code);
            products.real(3, 10);
            products.integer(4, e.grid);
            products.integer(5, e.gridNumber);
            products.integer(6, e.rugs);
            products.integer(7, e.serial);
            products.run();
        }

        // Barcode i points to product code i, so each product has exactly one registered barcode.
        Insert barcodes(db, "INSERT INTO tabela_codigo (BARRAS, Codigo) VALUES (?, ?)");
        for (int i = 0; i < kProducts; ++i) {
            barcodes.text(1, barcode(i));
            barcodes.text(2, productCode(i));
            barcodes.run();
        }
    }
    // Colour 001, grade 1 with sizes P/M/G, and a price for product 123 in size M and colour 001:
    // the rows behind "123001M".
    exec(db, "INSERT INTO tabela_cor (codigo, Nome) VALUES ('001', 'AZUL')");
    exec(db,
         "INSERT INTO tabela_grade (codigo, Descricao, T01, T02, T03) "
         "VALUES (1, 'ADULTO', 'P', 'M', 'G')");
    exec(db,
         "INSERT INTO tabela_prograde (codigo, tamanho, cor, Preco_venda) VALUES ('123', 'M', "
         "'001', 12)");
    exec(db, "INSERT INTO TABELA_HABILITA (CODIGO, FUNCIONARIO, HABILITADO) VALUES (9009, 0, 1)");
    // One commit covers every row inserted since BEGIN.
    exec(db, "COMMIT");
    sqlite3_close(db);
}

struct Setup {
    Setup() {
        const char* folderVariable = std::getenv("TALIV_BENCH_DIR");
        const auto folder =
            std::filesystem::path(
                folderVariable ? folderVariable : std::filesystem::temp_directory_path().string()) /
            "taliv-lookup-bench";
        std::filesystem::create_directories(folder);
        file = (folder / "TALIV.MDB").string();
        // The marker exists only once a build has finished; without it, any old file is deleted
        // and the database rebuilt. If the marker cannot be created, the next run simply builds
        // again.
        const auto ready = folder / "pronto-1M";
        if (!std::filesystem::exists(ready)) {
            std::filesystem::remove(file);
            buildDatabase(file);
            std::FILE* f = std::fopen(ready.c_str(), "w");
            if (f)
                std::fclose(f);
        }
        base = std::make_unique<Camada_BaseDados>(host, engine(), paths);
        base->BASE_Definir(file, std::string(";pwd=") + kPassword, true, true, false, false, false,
                           false);
        lookup::LookupSettings installation;
        installation.databaseFile = file;
        installation.databaseConnect = std::string(";pwd=") + kPassword;
        // The factory lambda captures this, which is sound because Setup lives as a function-local
        // static that outlives the context.
        values = std::make_unique<lookup::LookupContext>(
            host, *base,
            [this] { return std::make_unique<Camada_BaseDados>(host, engine(), paths); }, "R$ ",
            installation);
    }
    std::string file;
    RecordingHost host;
    ProgramPaths paths;
    std::unique_ptr<Camada_BaseDados> base;
    std::unique_ptr<lookup::LookupContext> values;
};

// Built on the first call from a benchmark, before its timed loop, so the build and the opening of
// the database are never timed.
Setup& setup() {
    static Setup a;
    return a;
}

// Checks the answer once, untimed, and skips the case if it differs from found; the timed loop
// then repeats only the lookup, with DoNotOptimize keeping its result.
void Scan(benchmark::State& state, const std::string& code, bool found) {
    auto& a = setup();
    std::string description, price;
    if (lookup::BuscarProduto(*a.values, code, description, price) != found) {
        state.SkipWithError(("unexpected answer for " + code).c_str());
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(lookup::BuscarProduto(*a.values, code, description, price));
    }
}

BENCHMARK_CAPTURE(Scan, product_code, std::string("1500000"), true);
BENCHMARK_CAPTURE(Scan, registered_barcode, std::string("7890000500000"), true);
BENCHMARK_CAPTURE(Scan, measure_code, std::string("TAP150200045"), true);
BENCHMARK_CAPTURE(Scan, colour_size_code, std::string("123001M"), true);
BENCHMARK_CAPTURE(Scan, serial_code, std::string("SER987654"), true);
BENCHMARK_CAPTURE(Scan, scale_barcode, std::string("2004200012502"), true);
// The only case expected to find nothing: 13 characters that match no product or barcode.
BENCHMARK_CAPTURE(Scan, unknown_13, std::string("9876543210123"), false);

}  // namespace

// Supplies main, which parses the --benchmark_* flags and runs every case registered above.
BENCHMARK_MAIN();

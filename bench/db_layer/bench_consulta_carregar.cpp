// Reads of one product by key through the layer, as the price lookup makes them, on a file of
// 1,000,000 products; and the cost of opening that file with BASE_Definir. The file is made once
// per run in a temporary folder (the rows are written with SQLite directly, for speed).
//
//   build/bench/bench_db_layer --benchmark_min_time=2
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "db/layer/Camada_BaseDados.h"
#include "platform/recording_host.h"

namespace {

// Codes 0 to kProducts-1 are written, and the benchmark picks from the same range, so every lookup
// hits a row.
constexpr int kProducts = 1'000'000;
const std::string kConnect = ";pwd=quintajo";

// "789" followed by the number padded to ten digits, 13 characters: 5 gives "7890000000005".
std::string barcode(int i) {
    char b[16];
    std::snprintf(b, sizeof b, "789%010d", i);
    return b;
}

// The database file, made on first use and removed at exit.
struct DatabaseFile {
    std::filesystem::path folder;
    std::string path;
    // The schema is made through the engine inside its own block, so that handle is gone before
    // sqlite3_open writes the rows to the same file directly.
    DatabaseFile() {
        char pattern[] = "/tmp/taliv-bench-XXXXXX";
        folder = ::mkdtemp(pattern);
        path = (folder / "TALIV.MDB").string();
        taliv::dao::Engine::CreateDatabase(path, "quintajo");
        {
            taliv::SystemClock clock;
            taliv::dao::Engine engine(clock, "R$ ");
            auto db = engine.OpenDatabase(path, false, false, kConnect);
            db->Execute("CREATE TABLE TABELA_CONFIG (MINHA_UN INTEGER, VERSAO TEXT(20))");
            db->Execute("INSERT INTO TABELA_CONFIG VALUES (1, '10.04.0002')");
            db->Execute(
                "CREATE TABLE tabela_pro (CODIGO TEXT(20) PRIMARY KEY, DESCRICAO TEXT(50), "
                "PRECO_VENDA MONEY, UNIDADE TEXT(4))");
        }
        sqlite3* db = nullptr;
        if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
            throw std::runtime_error("open");
        // One transaction around a million inserts, with one prepared statement reset after each
        // row.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO tabela_pro VALUES (?, ?, ?, 'UN')", -1, &st, nullptr);
        for (int i = 0; i < kProducts; ++i) {
            const std::string c = barcode(i);
            const std::string d = "PRODUTO " + std::to_string(i);
            // SQLITE_TRANSIENT makes SQLite copy the text, since c and d are destroyed at the end
            // of each iteration.
            sqlite3_bind_text(st, 1, c.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, d.c_str(), -1, SQLITE_TRANSIENT);
            // Prices repeat every 1000 rows: row 1234 gets 1.99 + 234 = 235.99.
            sqlite3_bind_double(st, 3, 1.99 + i % 1000);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    ~DatabaseFile() {
        std::error_code e;
        std::filesystem::remove_all(folder, e);
    }
};

// One shared file per process, built on the first call and removed at exit.
DatabaseFile& databaseFile() {
    static DatabaseFile a;
    return a;
}

// Takes the index p*(n-1), truncated: for 1000 samples and p = 0.99 that is 989.01, so index 989.
double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}

void BM_CONSULTA_Carregar_ByCode(benchmark::State& state) {
    taliv::RecordingHost host;
    taliv::dao::Engine engine(host, "R$ ");
    taliv::Camada_BaseDados layer(host, engine, taliv::ProgramPaths{});
    layer.BASE_Definir(databaseFile().path, kConnect, true, true, false, false, false, false);
    std::mt19937 generator(42);
    std::uniform_int_distribution<int> pick(0, kProducts - 1);
    std::vector<double> micros;
    // Reserving about a million slots keeps reallocation out of most iterations, though it stays
    // outside the measured span anyway.
    micros.reserve(1 << 20);
    for (auto _ : state) {
        // The SQL is built with Con_Texto before the clock starts, so quoting is not counted.
        const std::string sql =
            "SELECT * FROM tabela_pro WHERE CODIGO = " + layer.Con_Texto(barcode(pick(generator)));
        const auto start = std::chrono::steady_clock::now();
        auto rs = layer.CONSULTA_Carregar(sql, false, false, 270);
        benchmark::DoNotOptimize(rs->Fields("PRECO_VENDA").Value());
        rs->Close();
        micros.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count());
    }
    state.counters["median_us"] = percentile(micros, 0.5);
    state.counters["p99_us"] = percentile(micros, 0.99);
    // Any message box the recording host collected during the run marks the benchmark as failed.
    if (!host.boxes.empty())
        state.SkipWithError("the layer reported an error");
}
BENCHMARK(BM_CONSULTA_Carregar_ByCode)->Unit(benchmark::kMicrosecond);

void BM_BASE_Definir(benchmark::State& state) {
    taliv::RecordingHost host;
    taliv::dao::Engine engine(host, "R$ ");
    std::vector<double> micros;
    // Builds the file before the loop, so the million-row build does not fall into the first timed
    // iteration.
    databaseFile();
    for (auto _ : state) {
        // A fresh layer each iteration, so every BASE_Definir opens from scratch.
        taliv::Camada_BaseDados layer(host, engine, taliv::ProgramPaths{});
        const auto start = std::chrono::steady_clock::now();
        layer.BASE_Definir(databaseFile().path, kConnect, true, true, false, false, false, false);
        micros.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count());
        // Dropping the layer's database is left out of the framework's timing; the manual samples
        // already end before it.
        state.PauseTiming();
        layer.BancoDados.reset();
        state.ResumeTiming();
    }
    state.counters["median_us"] = percentile(micros, 0.5);
}
BENCHMARK(BM_BASE_Definir)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

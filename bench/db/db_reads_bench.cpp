// Database reads on the real engine: opening the file (lock file, format check, Argon2id
// password verification, Jet functions) and reading one row of tabela_pro by key out of
// 1,000,000 rows, as the lookup reads it (SQL text, recordset, a few fields, close). Each read
// is timed on its own; median and p99 are reported as counters (microseconds).
//
//   build/bench/db_reads_bench            (about 20 s, most of it building the table once)
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>

#include "db/engine/engine.h"

namespace {

using taliv::SystemClock;
using taliv::Transaction;
using taliv::dao::Database;
using taliv::dao::Engine;

// Keys run from 1 to kRows, and the read benchmark draws from the same range, so every key it
// forms is in the table; at 1,000,000 the codes span "0000001" to "1000000", all seven characters.
constexpr int kRows = 1'000'000;
// The same password is given to CreateDatabase for the files made with one; OPEN.MDB is made
// without one and opened with the default connect string.
const char* const kConnect = ";pwd=quintajo";

// A folder from mkdtemp that is removed with everything in it on destruction, with removal errors
// ignored.
class BenchFolder {
  public:
    BenchFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "taliv-bench-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~BenchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string file(const char* name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

// Function-local static, so there is one folder per process, made on the first call and removed
// when statics are destroyed at exit; all benchmarks put their files in it.
BenchFolder& folder() {
    static BenchFolder f;
    return f;
}

// The big file, made once per run.
const std::string& productsFile() {
    // The lambda runs only while this static is first initialised, so the million-row table is
    // built once per run, and every later benchmark and repetition reuses the file.
    static const std::string path = [] {
        std::string p = folder().file("TALIV.MDB");
        Engine::CreateDatabase(p, "quintajo");
        SystemClock clock;
        Engine engine(clock, "R$ ");
        auto db = engine.OpenDatabase(p, true, false, kConnect);
        db->Execute(
            "CREATE TABLE tabela_pro (codigo TEXT(20) NOT NULL PRIMARY KEY, Descricao TEXT(60), "
            "Descricao_reduzida TEXT(40), Unidade TEXT(6), grade BOOLEAN, Num_Grade INTEGER, "
            "TAPETES BOOLEAN, Serie BOOLEAN, Preco_venda MONEY, inicio_promocao DATE, "
            "final_promocao DATE, DiasPromocao TEXT(7), preco_promocao MONEY)");
        // The bulk insert runs inside one transaction that is committed after it.
        Transaction transaction(*db);
        // The recursive query counts 1 to kRows and inserts one row per number: 42 becomes codigo
        // "0000042" with price 42 % 10000 * 0.01 + 1 = 1.42, and 10042 gets the same price.
        db->Execute(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
            std::to_string(kRows) +
            ") INSERT INTO tabela_pro (codigo, Descricao, Unidade, grade, Preco_venda, "
            "inicio_promocao, final_promocao) SELECT printf('%07d', i), 'PRODUTO ' || i, 'UN', "
            "0, (i % 10000) * 0.01 + 1, '2024-01-01', '2024-12-31' FROM n");
        transaction.commit();
        return p;
    }();
    return path;
}

// Sorts in place, then picks the median at size/2 and p99 at size*99/100, capped at size-1; for
// 250 samples these are indexes 125 and 247. With no samples the counters stay unset.
void reportLatencies(benchmark::State& state, std::vector<double>& micros) {
    std::sort(micros.begin(), micros.end());
    if (micros.empty())
        return;
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
}

void BM_OpenWithPassword(benchmark::State& state) {
    // The file is created only when absent, so repetitions reuse it and only open plus close are
    // timed.
    std::string path = folder().file("SMALL.MDB");
    if (!std::filesystem::exists(path))
        Engine::CreateDatabase(path, "quintajo");
    SystemClock clock;
    Engine engine(clock, "R$ ");
    std::vector<double> micros;
    // Each iteration is timed separately besides the framework's own total, so the counters
    // describe the spread, not just the mean.
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        auto db = engine.OpenDatabase(path, false, false, kConnect);
        db->Close();
        micros.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count());
    }
    reportLatencies(state, micros);
}
BENCHMARK(BM_OpenWithPassword)->Unit(benchmark::kMillisecond);

void BM_OpenWithoutPassword(benchmark::State& state) {
    std::string path = folder().file("OPEN.MDB");
    if (!std::filesystem::exists(path))
        Engine::CreateDatabase(path, "");
    SystemClock clock;
    Engine engine(clock, "R$ ");
    std::vector<double> micros;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        auto db = engine.OpenDatabase(path);
        db->Close();
        micros.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count());
    }
    reportLatencies(state, micros);
}
BENCHMARK(BM_OpenWithoutPassword)->Unit(benchmark::kMicrosecond);

void BM_ReadProductByKey(benchmark::State& state) {
    const std::string& path = productsFile();
    SystemClock clock;
    Engine engine(clock, "R$ ");
    auto db = engine.OpenDatabase(path, false, false, kConnect);
    // A fixed seed makes every run read the same key sequence.
    std::mt19937 random(7506);
    std::uniform_int_distribution<int> key(1, kRows);
    std::vector<double> micros;
    // Holds seven digits and the terminator.
    char code[16];
    for (auto _ : state) {
        std::snprintf(code, sizeof code, "%07d", key(random));
        // Formatting the key stays outside the timed span; the span covers the SQL, the recordset,
        // three field reads and the close.
        auto start = std::chrono::steady_clock::now();
        auto rs =
            db->OpenRecordset(std::string("SELECT * FROM tabela_pro WHERE codigo = '") + code + "'",
                              taliv::dao::dbOpenSnapshot);
        if (rs->Eof())
            state.SkipWithError("row missing");
        benchmark::DoNotOptimize(rs->Fields("Descricao").Value());
        benchmark::DoNotOptimize(rs->Fields("Preco_venda").Value().toMoney());
        benchmark::DoNotOptimize(rs->Fields("inicio_promocao").Value());
        rs->Close();
        micros.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count());
    }
    reportLatencies(state, micros);
}
// At least two seconds of reads, for more samples behind p99.
BENCHMARK(BM_ReadProductByKey)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// Times a lookup that finds nothing: the key is not in the seven-digit code set, so the recordset
// opens empty.
void BM_ReadMissingKey(benchmark::State& state) {
    const std::string& path = productsFile();
    SystemClock clock;
    Engine engine(clock, "R$ ");
    auto db = engine.OpenDatabase(path, false, false, kConnect);
    std::vector<double> micros;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        auto rs = db->OpenRecordset("SELECT * FROM tabela_pro WHERE codigo = 'NAO-EXISTE'",
                                    taliv::dao::dbOpenSnapshot);
        benchmark::DoNotOptimize(rs->Eof());
        rs->Close();
        micros.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count());
    }
    reportLatencies(state, micros);
}
BENCHMARK(BM_ReadMissingKey)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

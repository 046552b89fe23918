// Cost of a pass-through read by key through the ODBC transport, with the connection kept for
// the next read (what the transport does) and with a connection opened and closed per read.
// The server is the stand-in: an SQLite file of 10000 products behind the SQLite ODBC driver,
// so the numbers show the transport's and the driver manager's share, not a network's.
//   build/bench/odbc_pass_through_bench
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "db/engine/odbc/odbc_transport.h"

namespace {

using namespace taliv::dao;

class StandIn {
  public:
    StandIn() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "taliv-odbc-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        folder_ = pattern;
        file_ = folder_ / "servidor.db";
        sqlite3* db = nullptr;
        sqlite3_open(file_.c_str(), &db);
        std::string sql =
            "CREATE TABLE tabela_pro (codigo INTEGER PRIMARY KEY, descricao TEXT, preco REAL);"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
            "INSERT INTO tabela_pro SELECT i, 'Produto número ' || i, i * 0.25 FROM n;";
        sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    ~StandIn() { std::filesystem::remove_all(folder_); }
    std::string connect() const { return "ODBC;DRIVER=SQLite3;Database=" + file_.string(); }

  private:
    std::filesystem::path folder_;
    std::filesystem::path file_;
};

PassThroughRequest readByKey(const StandIn& server, int64_t key) {
    return {server.connect(),
            "SELECT codigo, descricao, preco FROM tabela_pro WHERE codigo = " + std::to_string(key),
            270, true};
}

void check(const PassThroughReply& reply, benchmark::State& state) {
    if (reply.status != PassThroughReply::Status::Ok || reply.rows.size() != 1)
        state.SkipWithError("the read failed");
}

void BM_ReadReusingConnection(benchmark::State& state) {
    StandIn server;
    auto pool = std::make_shared<odbc::OdbcConnectionPool>();
    odbc::OdbcTransport transport(pool);
    int64_t key = 0;
    for (auto _ : state) {
        PassThroughReply reply = transport.run(readByKey(server, key % 10000 + 1));
        check(reply, state);
        ++key;
    }
    state.counters["connections"] = static_cast<double>(pool->connectionsOpened());
}
BENCHMARK(BM_ReadReusingConnection);

void BM_ReadReopeningConnection(benchmark::State& state) {
    StandIn server;
    odbc::OdbcPoolOptions options;
    options.maxIdlePerConnect = 0;  // nothing kept: every read logs in again
    auto pool = std::make_shared<odbc::OdbcConnectionPool>(options);
    int64_t key = 0;
    for (auto _ : state) {
        odbc::OdbcTransport transport(pool);
        PassThroughReply reply = transport.run(readByKey(server, key % 10000 + 1));
        check(reply, state);
        ++key;
    }
    state.counters["connections"] = static_cast<double>(pool->connectionsOpened());
}
BENCHMARK(BM_ReadReopeningConnection);

}  // namespace

BENCHMARK_MAIN();

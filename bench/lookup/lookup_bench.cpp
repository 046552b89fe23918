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

#include "db/layer/Camada_BaseDados.h"
#include "db/engine/engine.h"
#include "lookup/AcharProduto.h"
#include "lookup/lookup_context.h"
#include "platform/recording_host.h"
#include "tools/taliv_db/schema.h"

namespace {

using namespace taliv;

constexpr int kProdutos = 1'000'000;
constexpr const char* kSenha = "quintajo";

// The engine of this benchmark program, on the system clock.
dao::Engine& motor() {
    static SystemClock relogio;
    static dao::Engine engine(relogio, "R$ ");
    return engine;
}

void exec(sqlite3* db, const char* sql) {
    char* erro = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &erro) != SQLITE_OK) {
        std::string texto = erro ? erro : "?";
        sqlite3_free(erro);
        throw std::runtime_error(texto);
    }
}

struct Insercao {
    Insercao(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    }
    ~Insercao() { sqlite3_finalize(stmt); }
    void texto(int i, const std::string& t) {
        sqlite3_bind_text(stmt, i, t.c_str(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
    }
    void real(int i, double v) { sqlite3_bind_double(stmt, i, v); }
    void inteiro(int i, int64_t v) { sqlite3_bind_int64(stmt, i, v); }
    void executar() {
        if (sqlite3_step(stmt) != SQLITE_DONE)
            throw std::runtime_error("insert failed");
        sqlite3_reset(stmt);
    }
    sqlite3_stmt* stmt = nullptr;
};

std::string codigoProduto(int i) {
    char b[16];
    std::snprintf(b, sizeof b, "%07d", 1'000'000 + i);
    return b;
}

std::string codigoBarras(int i) {
    char b[16];
    std::snprintf(b, sizeof b, "789%010d", i);
    return b;
}

// The file and schema as taliv-db init makes them.
void criarBaseVazia(const std::string& arquivo) {
    dao::Engine::CreateDatabase(arquivo, kSenha);
    auto db = motor().OpenDatabase(arquivo, true, false, std::string(";pwd=") + kSenha);
    db->BeginTrans();
    for (const auto& sql : tools::schemaStatements())
        db->Execute(sql, dao::dbFailOnError);
    db->Execute(tools::configurationRowStatement(), dao::dbFailOnError);
    db->CommitTrans();
    db->Close();
}

// The schema of taliv-db, then the rows in one transaction with prepared inserts.
void construirBase(const std::string& arquivo) {
    criarBaseVazia(arquivo);
    sqlite3* db = nullptr;
    if (sqlite3_open(arquivo.c_str(), &db) != SQLITE_OK)
        throw std::runtime_error("open failed");
    exec(db, "PRAGMA journal_mode = OFF");
    exec(db, "PRAGMA synchronous = OFF");
    exec(db, "BEGIN");
    {
        Insercao pro(db,
                     "INSERT INTO tabela_pro (codigo, Descricao, Unidade, Preco_venda, grade, "
                     "Num_Grade, TAPETES, Serie) VALUES (?, ?, 'UN', ?, ?, ?, ?, ?)");
        for (int i = 0; i < kProdutos; ++i) {
            pro.texto(1, codigoProduto(i));
            pro.texto(2, "PRODUTO " + std::to_string(i));
            pro.real(3, 1 + (i % 5000) / 100.0);
            pro.inteiro(4, 0);
            sqlite3_bind_null(pro.stmt, 5);
            pro.inteiro(6, 0);
            pro.inteiro(7, 0);
            pro.executar();
        }
        const struct {
            const char* codigo;
            int grade, numGrade, tapetes, serie;
        } especiais[] = {
            {"123", 1, 1, 0, 0}, {"TAP", 0, 0, 1, 0}, {"SER", 0, 0, 0, 1}, {"0042", 0, 0, 0, 0}};
        for (const auto& e : especiais) {
            pro.texto(1, e.codigo);
            pro.texto(2, std::string("ESPECIAL ") + e.codigo);
            pro.real(3, 10);
            pro.inteiro(4, e.grade);
            pro.inteiro(5, e.numGrade);
            pro.inteiro(6, e.tapetes);
            pro.inteiro(7, e.serie);
            pro.executar();
        }

        Insercao barras(db, "INSERT INTO tabela_codigo (BARRAS, Codigo) VALUES (?, ?)");
        for (int i = 0; i < kProdutos; ++i) {
            barras.texto(1, codigoBarras(i));
            barras.texto(2, codigoProduto(i));
            barras.executar();
        }
    }
    exec(db, "INSERT INTO tabela_cor (codigo, Nome) VALUES ('001', 'AZUL')");
    exec(db,
         "INSERT INTO tabela_grade (codigo, Descricao, T01, T02, T03) "
         "VALUES (1, 'ADULTO', 'P', 'M', 'G')");
    exec(db,
         "INSERT INTO tabela_prograde (codigo, tamanho, cor, Preco_venda) VALUES ('123', 'M', "
         "'001', 12)");
    exec(db, "INSERT INTO TABELA_HABILITA (CODIGO, FUNCIONARIO, HABILITADO) VALUES (9009, 0, 1)");
    exec(db, "COMMIT");
    sqlite3_close(db);
}

struct Ambiente {
    Ambiente() {
        const char* pastaEnv = std::getenv("TALIV_BENCH_DIR");
        const auto pasta =
            std::filesystem::path(pastaEnv ? pastaEnv
                                           : std::filesystem::temp_directory_path().string()) /
            "taliv-lookup-bench";
        std::filesystem::create_directories(pasta);
        arquivo = (pasta / "TALIV.MDB").string();
        const auto pronto = pasta / "pronto-1M";
        if (!std::filesystem::exists(pronto)) {
            std::filesystem::remove(arquivo);
            construirBase(arquivo);
            std::FILE* f = std::fopen(pronto.c_str(), "w");
            if (f)
                std::fclose(f);
        }
        base = std::make_unique<Camada_BaseDados>(host, motor(), programa);
        base->BASE_Definir(arquivo, std::string(";pwd=") + kSenha, true, true, false, false, false,
                           false);
        lookup::LookupSettings instalacao;
        instalacao.databaseFile = arquivo;
        instalacao.databaseConnect = std::string(";pwd=") + kSenha;
        valores = std::make_unique<lookup::LookupContext>(
            host, *base,
            [this] { return std::make_unique<Camada_BaseDados>(host, motor(), programa); }, "R$ ",
            instalacao);
    }
    std::string arquivo;
    RecordingHost host;
    ProgramPaths programa;
    std::unique_ptr<Camada_BaseDados> base;
    std::unique_ptr<lookup::LookupContext> valores;
};

Ambiente& ambiente() {
    static Ambiente a;
    return a;
}

void Escanear(benchmark::State& state, const std::string& codigo, bool achado) {
    auto& a = ambiente();
    std::string descricao, preco;
    if (lookup::BuscarProduto(*a.valores, codigo, descricao, preco) != achado) {
        state.SkipWithError(("unexpected answer for " + codigo).c_str());
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(lookup::BuscarProduto(*a.valores, codigo, descricao, preco));
    }
}

BENCHMARK_CAPTURE(Escanear, codigo_produto, std::string("1500000"), true);
BENCHMARK_CAPTURE(Escanear, codigo_barras, std::string("7890000500000"), true);
BENCHMARK_CAPTURE(Escanear, codigo_medida, std::string("TAP150200045"), true);
BENCHMARK_CAPTURE(Escanear, codigo_cor_tamanho, std::string("123001M"), true);
BENCHMARK_CAPTURE(Escanear, codigo_serie, std::string("SER987654"), true);
BENCHMARK_CAPTURE(Escanear, codigo_balanca, std::string("2004200012502"), true);
BENCHMARK_CAPTURE(Escanear, desconhecido_13, std::string("9876543210123"), false);

}  // namespace

BENCHMARK_MAIN();

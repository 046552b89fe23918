// Lookups while a price import runs. In a data folder made by `taliv-db init` whose tabela_pro
// holds products P0..P(n-1), reads one product by key after another for a fixed time, as the
// lookup reads it (SQL text, recordset, two fields, close), and prints how many reads were made,
// how many failed, and the median, p99 and slowest read. Run it once on an idle file and once
// while `taliv-db import-csv` loads another table file into the same database.
//
//   build/bench/import_lookup_bench FILE PRODUCTS SECONDS
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "db/engine/engine.h"
#include "platform/clock.h"
#include "platform/runtime_error.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "uso: %s ARQUIVO PRODUTOS SEGUNDOS\n", argv[0]);
        return 2;
    }
    const std::string file = argv[1];
    const int products = std::atoi(argv[2]);
    const int seconds = std::atoi(argv[3]);
    taliv::SystemClock clock;
    taliv::dao::Engine engine(clock, "R$ ");
    auto db = engine.OpenDatabase(file, false, false, ";pwd=quintajo");
    std::mt19937 random(42);
    std::uniform_int_distribution<int> pick(0, products - 1);
    std::vector<double> micros;
    int failures = 0;
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
        const std::string sql = "SELECT Descricao, Preco_venda FROM tabela_pro WHERE codigo = 'P" +
                                std::to_string(pick(random)) + "'";
        const auto start = Clock::now();
        try {
            auto rs = db->OpenRecordset(sql);
            if (rs->Eof())
                ++failures;
            else
                (void)rs->Fields("Preco_venda").Value();
        } catch (const taliv::RuntimeError&) {
            ++failures;
        }
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    std::sort(micros.begin(), micros.end());
    auto at = [&](double q) { return micros[static_cast<size_t>(q * (micros.size() - 1))]; };
    std::printf("reads %zu failed %d p50 %.1f us p99 %.1f us max %.1f us\n", micros.size(),
                failures, at(0.5), at(0.99), micros.back());
    return failures == 0 ? 0 : 1;
}

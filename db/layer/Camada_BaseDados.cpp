// Life of an instance: engine tuning at start, the database closed at the end.
#include "db/layer/Camada_BaseDados.h"

#include <unistd.h>

#include <array>
#include <filesystem>

namespace taliv {

namespace {

// The running executable's file name without extension (/proc/self/exe).
std::string nomeDoExecutavel() {
    std::array<char, 4096> caminho{};
    ssize_t n = ::readlink("/proc/self/exe", caminho.data(), caminho.size() - 1);
    if (n <= 0)
        return {};
    return std::filesystem::path(std::string(caminho.data(), static_cast<size_t>(n)))
        .stem()
        .string();
}

}  // namespace

Camada_BaseDados::Camada_BaseDados(Host& host, dao::Engine& motor)
    : host_(host), motor_(motor), nomeExecutavel_(nomeDoExecutavel()) {
    motor_.SetOption(dao::dbMaxLocksPerFile, Variant(120000));
    motor_.SetOption(dao::dbMaxBufferSize, Variant(60000));
}

Camada_BaseDados::~Camada_BaseDados() {
    EstruturaTabela.clear();
    EstruturaCampo.clear();
    EstruturaIndice.clear();
    try {
        pFecharBanco();
    } catch (...) {
        // Tear-down ignores every failure.
    }
}

void Camada_BaseDados::pFecharBanco() {
    if (!BancoDados)
        return;
    BancoDados->Close();
    BancoDados.reset();
}

}  // namespace taliv

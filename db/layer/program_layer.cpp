#include "db/layer/program_layer.h"

#include <memory>

namespace taliv {

namespace {

std::unique_ptr<Camada_BaseDados>& instancia() {
    static std::unique_ptr<Camada_BaseDados> unica;
    return unica;
}

}  // namespace

Camada_BaseDados& BaseDadosPrograma(Host& host) {
    auto& unica = instancia();
    if (!unica)
        unica = std::make_unique<Camada_BaseDados>(host);
    return *unica;
}

bool ExisteBaseDadosPrograma() {
    return instancia() != nullptr;
}

void LiberarBaseDadosPrograma() {
    try {
        instancia().reset();
    } catch (...) {
        // Shutdown goes on whatever the database says.
    }
}

}  // namespace taliv

// Life of an instance: engine tuning at start, the database closed at the end.
#include "db/layer/Camada_BaseDados.h"

namespace taliv {

Camada_BaseDados::Camada_BaseDados(Host& host, dao::Engine& motor, const ProgramPaths& programa)
    : host_(host),
      motor_(motor),
      nomeExecutavel_(programa.executableName),
      pastaPerfil_(programa.profileFolder) {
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

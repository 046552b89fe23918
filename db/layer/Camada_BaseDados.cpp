// Life of an instance: engine tuning at start, the database closed at the end.
#include "db/layer/Camada_BaseDados.h"

namespace taliv {

Camada_BaseDados::Camada_BaseDados(Host& host, dao::Engine& engine, const ProgramPaths& paths)
    : host_(host),
      engine_(engine),
      executableName_(paths.executableName),
      profileFolder_(paths.profileFolder) {
    engine_.SetOption(dao::dbMaxLocksPerFile, Variant(120000));
    engine_.SetOption(dao::dbMaxBufferSize, Variant(60000));
}

Camada_BaseDados::~Camada_BaseDados() {
    EstruturaTabela.clear();
    EstruturaCampo.clear();
    EstruturaIndice.clear();
    try {
        closeDatabase();
    } catch (...) {
        // Tear-down ignores every failure.
    }
}

void Camada_BaseDados::closeDatabase() {
    if (!BancoDados)
        return;
    BancoDados->Close();
    BancoDados.reset();
}

}  // namespace taliv

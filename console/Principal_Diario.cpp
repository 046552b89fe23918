// The console's hooks into the scan journal: each answered scan with its outcome, the texts sent
// and its service time; the roster's arrivals and departures; the server's start and stop. They
// hand records to the journal's queue and never wait for its disk; without a journal they do
// nothing. The same hooks feed the status page's board (counts and the roster, under its lock)
// and the service log (arrivals and departures). The log panel shows the journal's own notices
// (file unusable, records dropped).
#include "console/Principal.h"
#include "console/connected_table.h"
#include "platform/runtime_error.h"

namespace taliv {

void Principal::DefinirDiario(journal::Journal* diario) {
    diario_ = diario;
}

void Principal::DefinirQuadroStatus(web::StatusBoard* quadro) {
    quadroStatus_ = quadro;
}

void Principal::AnotarConsulta(journal::ScanRecord& anotacao, const std::string& Codigo,
                               int32_t idTerminal, std::chrono::steady_clock::time_point inicio) {
    if (!diario_ && !quadroStatus_)
        return;
    anotacao.serviceMicroseconds =
        std::chrono::duration_cast<std::chrono::microseconds>(host_.monotonicNow() - inicio)
            .count();
    if (quadroStatus_)
        quadroStatus_->countScan(anotacao.outcome, anotacao.serviceMicroseconds);
    if (!diario_)
        return;
    anotacao.code = Codigo;
    anotacao.terminal = terminalAddress(idTerminal);
    diario_->recordScan(std::move(anotacao));
    MostrarAvisosDoDiario();
}

std::string Principal::terminalAddress(int32_t idTerminal) {
    // Id n is the n-th used slot of the library's table now.
    try {
        ConnectedTableBytes tabela{};
        Link().GetTabConectados(tabela.data());
        const std::vector<uint32_t> enderecos = EnderecosConectados(tabela);
        if (idTerminal >= 1 && static_cast<size_t>(idTerminal) <= enderecos.size())
            return TextoEndereco(enderecos[static_cast<size_t>(idTerminal) - 1]);
    } catch (const RuntimeError&) {
    }
    return {};
}

void Principal::AnotarRoster(const std::vector<std::string>& enderecos) {
    // Each listed address was sent a keep-alive this tick.
    if (quadroStatus_)
        quadroStatus_->publishRoster(enderecos, diario_ ? diario_->dropped() : 0);
    if (!diario_ && !serviceMode_)
        return;
    for (const auto& [endereco, evento] : presencas_.update(enderecos)) {
        if (diario_)
            diario_->recordPresence(endereco, evento);
        logEvent((evento == journal::PresenceEvent::Arrival ? "Terminal conectado: "
                                                            : "Terminal desconectado: ") +
                     endereco,
                 LogPriority::Info);
    }
    if (diario_)
        MostrarAvisosDoDiario();
}

void Principal::AnotarInicioServidor() {
    if (!diario_)
        return;
    diario_->recordPresence({}, journal::PresenceEvent::ServerStart);
    MostrarAvisosDoDiario();
}

void Principal::AnotarFimServidor() {
    if (!diario_)
        return;
    // The stop ends every terminal's connection; no departure of its own is recorded.
    diario_->recordPresence({}, journal::PresenceEvent::ServerStop);
    diario_->close();
}

void Principal::MostrarAvisosDoDiario() {
    for (const std::string& aviso : diario_->takeNotices())
        logLine(aviso, LogPriority::Warning);
}

}  // namespace taliv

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

void Principal::SetJournal(journal::Journal* scanJournal) {
    journal_ = scanJournal;
}

void Principal::SetStatusBoard(web::StatusBoard* board) {
    statusBoard_ = board;
}

void Principal::RecordScan(journal::ScanRecord& entry, const std::string& Codigo,
                           int32_t idTerminal, std::chrono::steady_clock::time_point start) {
    if (!journal_ && !statusBoard_)
        return;
    entry.serviceMicroseconds =
        std::chrono::duration_cast<std::chrono::microseconds>(host_.monotonicNow() - start).count();
    if (statusBoard_)
        statusBoard_->countScan(entry.outcome, entry.serviceMicroseconds);
    if (!journal_)
        return;
    entry.code = Codigo;
    entry.terminal = terminalAddress(idTerminal);
    journal_->recordScan(std::move(entry));
    ShowJournalNotices();
}

std::string Principal::terminalAddress(int32_t idTerminal) {
    // Id n is the n-th used slot of the library's table now.
    try {
        ConnectedTableBytes table{};
        Link().GetTabConectados(table.data());
        const std::vector<uint32_t> addresses = connectedAddresses(table);
        if (idTerminal >= 1 && static_cast<size_t>(idTerminal) <= addresses.size())
            return addressText(addresses[static_cast<size_t>(idTerminal) - 1]);
    } catch (const RuntimeError&) {
    }
    return {};
}

void Principal::RecordRoster(const std::vector<std::string>& addresses) {
    // Each listed address was sent a keep-alive this tick.
    if (statusBoard_)
        statusBoard_->publishRoster(addresses, journal_ ? journal_->dropped() : 0);
    if (!journal_ && !serviceMode_)
        return;
    for (const auto& [address, presenceEvent] : presences_.update(addresses)) {
        if (journal_)
            journal_->recordPresence(address, presenceEvent);
        logEvent((presenceEvent == journal::PresenceEvent::Arrival ? "Terminal conectado: "
                                                                   : "Terminal desconectado: ") +
                     address,
                 LogPriority::Info);
    }
    if (journal_)
        ShowJournalNotices();
}

void Principal::RecordServerStart() {
    if (!journal_)
        return;
    journal_->recordPresence({}, journal::PresenceEvent::ServerStart);
    ShowJournalNotices();
}

void Principal::RecordServerStop() {
    if (!journal_)
        return;
    // The stop ends every terminal's connection; no departure of its own is recorded.
    journal_->recordPresence({}, journal::PresenceEvent::ServerStop);
    journal_->close();
}

void Principal::ShowJournalNotices() {
    for (const std::string& notice : journal_->takeNotices())
        logLine(notice, LogPriority::Warning);
}

}  // namespace taliv

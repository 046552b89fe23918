/*
 * Turns the status data into compact JSON for /api/ through nlohmann::json. Each function takes
 * the journal's result as an optional and reports under "diario" whether it was there, falling
 * back to the live state or an empty list. writeNotFoundJson alone writes to a stream as
 * notFoundReport yields rows, so the whole report is never held in memory.
 */
#include "web/status_json.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <ostream>

#include "web/status_pages.h"

namespace taliv::web {
namespace {

using nlohmann::json;

std::string dump(const json& value) {
    // Compact output with no indentation; invalid UTF-8 from the network is replaced instead of
    // making dump throw.
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

json when(const std::optional<TimePoint>& at) {
    // An absent time becomes JSON null.
    return at ? json(journal::localText(*at)) : json(nullptr);
}

}  // namespace

std::string terminalsJson(const StatusSnapshot& now,
                          const std::optional<std::vector<TerminalLine>>& terminals,
                          const TerminalNames& names) {
    json list = json::array();
    // Without the journal the lines come from liveTerminals, so the counts are zero and no 24h
    // keys are added.
    for (const TerminalLine& line : terminals ? *terminals : liveTerminals(now, names)) {
        json terminal = {{"endereco", line.address},
                         {"nome", line.name},
                         {"conectado", line.connected},
                         {"conectadoDesde", when(line.connectedSince)},
                         {"ultimaVez", when(line.lastSeen)},
                         {"situacao", stateText(line, now.takenAt)},
                         {"ultimoKeepAlive", when(line.lastKeepAlive)},
                         {"consultasHoje", line.scansToday},
                         {"naoEncontradosHoje", line.notFoundToday}};
        if (line.day) {
            const auto& availability = line.day->availability;
            // availability is a fraction shown as a percent with one decimal: 0.97532 becomes
            // round(975.32) / 10 = 97.5; with no value the number is null and the text "-".
            terminal["disponibilidade24h"] =
                availability ? json(std::round(*availability * 1000.0) / 10.0) : json(nullptr);
            terminal["disponibilidade24hTexto"] =
                availability ? percentText(*availability) : std::string("-");
            terminal["quedas24h"] = line.day->outages;
            terminal["faixa24h"] = stripSlots(*line.day);
        }
        list.push_back(std::move(terminal));
    }
    return dump({{"atualizado", journal::localText(now.takenAt)},
                 {"servidorAtivo", now.linkServerUp},
                 {"diario", terminals.has_value()},
                 {"conectados", now.connectedCount()},
                 {"terminais", list}});
}

std::string scansJson(const std::optional<std::vector<journal::RecentScan>>& scans,
                      const TerminalNames& names) {
    json list = json::array();
    // nullopt gives an empty list.
    for (const journal::RecentScan& scan : scans ? *scans : std::vector<journal::RecentScan>{}) {
        list.push_back({{"id", scan.id},
                        {"hora", journal::localText(scan.at)},
                        {"terminal", scan.terminal},
                        {"nomeTerminal", names.shown(scan.terminal)},
                        {"codigo", scan.code},
                        {"resultado", scan.outcome},
                        {"descricao", scan.text1},
                        {"preco", scan.price},
                        {"tempoUs", scan.serviceMicroseconds}});
    }
    return dump({{"diario", scans.has_value()}, {"consultas", list}});
}

void writeNotFoundJson(std::ostream& out, const journal::Period& period,
                       journal::SqliteConnection* journal, const TerminalNames& names) {
    // The keys in the order a whole object would have them.
    out << "{\"ate\":" << dump(journal::localText(period.until)) << ",\"codigos\":[";
    if (journal) {
        bool first = true;
        journal::notFoundReport(*journal, period, {}, journal::kAllRows,
                                [&](const journal::NotFoundRow& row) {
                                    json shown = json::array();
                                    for (const std::string& address : row.terminals)
                                        shown.push_back(names.shown(address));
                                    // A comma goes before every row but the first.
                                    out << (first ? "" : ",")
                                        << dump({{"codigo", row.code},
                                                 {"consultas", row.scans},
                                                 {"primeira", journal::localText(row.first)},
                                                 {"ultima", journal::localText(row.last)},
                                                 {"terminais", row.terminals},
                                                 {"nomesTerminais", shown}});
                                    first = false;
                                    // The callback returns the stream's state, so it answers false
                                    // once a write has failed.
                                    return static_cast<bool>(out);
                                });
    }
    out << "],\"desde\":" << dump(journal::localText(period.since))
        << ",\"diario\":" << (journal ? "true" : "false") << "}";
}

std::string hoursJson(const std::optional<std::vector<HourCount>>& hours) {
    json list = json::array();
    for (const HourCount& h : hours ? *hours : std::vector<HourCount>{})
        list.push_back({{"hora", h.hour}, {"consultas", h.scans}, {"encontrados", h.found}});
    // With hours absent the list is empty and diario is false.
    return dump({{"diario", hours.has_value()}, {"horas", list}});
}

std::string countersJson(const StatusSnapshot& now) {
    const StatusCounters& c = now.counters;
    json buckets = json::array();
    // One entry per bucket plus the overflow one, whose bound is null; the counts are per bucket,
    // not cumulative as in /metrics.
    for (std::size_t i = 0; i < c.serviceBuckets.size(); ++i) {
        buckets.push_back(
            {{"ateSegundos", i < kServiceBuckets.size() ? json(kServiceBuckets[i]) : json(nullptr)},
             {"consultas", c.serviceBuckets[i]}});
    }
    return dump(
        {{"conectados", now.connectedCount()},
         {"servidorAtivo", now.linkServerUp},
         {"consultas",
          {{"found", c.scansFound}, {"not_found", c.scansNotFound}, {"error", c.scansError}}},
         {"tempoDeAtendimento",
          {{"faixas", buckets}, {"somaMicrossegundos", c.serviceMicrosecondsSum}}},
         {"keepAlivesEnviados", c.keepAlivesSent},
         {"respostasDescartadas", c.repliesDropped},
         {"registrosDoDiarioDescartados", c.journalDropped}});
}

}  // namespace taliv::web

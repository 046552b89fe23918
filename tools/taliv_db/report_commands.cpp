/*
 * Runs `taliv-db report`. It matches the first argument to a ReportKind, parses the remaining
 * options, and maps terminal names from the installation settings to addresses. It then sets the
 * period, which defaults to the 7 days ending at `now`. Each ReportTable holds a lambda that
 * streams rows from the journal through a `row` callback. All tables are built and printed inside
 * one read transaction, printed either as aligned columns or as CSV.
 */
#include "tools/taliv_db/report_commands.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <ostream>

#include "journal/journal_reports.h"
#include "journal/journal_schema.h"
#include "journal/report_table.h"
#include "platform/clock.h"
#include "platform/transaction.h"
#include "settings/installation_settings.h"

namespace taliv::tools {

// The first line has no "taliv-db report" prefix because usage() prints that prefix in front of
// it.
const char* const kReportUsage =
    "not-found [--since 7d|DATA] [--terminal ENDEREÇO|NOME] [--csv] [--excel]\n"
    "  taliv-db report scans [--since 7d|DATA] [--by hour|day|terminal] [--csv] [--excel]\n"
    "  taliv-db report terminals [--since 7d|DATA] [--csv] [--excel]";
const char* const kReportSummary =
    "relatórios do diário de consultas (servidor-tc506m-diario.db na pasta atual): códigos não "
    "encontrados, consultas e tempos de resposta, presença dos terminais; período padrão 7d";

namespace {

using journal::ReportTable;
using journal::TimePoint;
constexpr int kDefaultDays = 7;

struct ReportOptions {
    std::string since;
    std::string terminal;
    std::string by = "day";
    bool csv = false;
    bool excel = false;  // CSV as a Brazilian Excel opens it
    // The names of [Terminais] shown in place of addresses; none without names.
    journal::TerminalLabel label;
};

// With no label (no names configured), the raw address is shown.
std::string shown(const ReportOptions& options, const std::string& address) {
    return options.label ? options.label(address) : address;
}

// Each report's options: which it takes besides --since and --csv.
struct ReportKind {
    const char* name;
    bool takesTerminal;
    bool takesBy;
    std::function<ReportTable(journal::SqliteConnection&, const journal::Period&,
                              const ReportOptions&)>
        table;
    // A second table printed after the first (the terminals' outages).
    std::function<ReportTable(journal::SqliteConnection&, const journal::Period&,
                              const ReportOptions&)>
        second;
};

// Fixed decimals; outside CSV the decimal point becomes a comma, so 45.67 with 1 decimal gives
// "45,7".
std::string number(double value, int decimals, bool csv) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string out = text;
    if (!csv) {
        for (char& c : out) {
            if (c == '.')
                c = ',';
        }
    }
    return out;
}

// A share of 0.4567 gives "45,7%" in columns, or "45.7" in CSV.
std::string percent(double share, bool csv) {
    return number(share * 100.0, 1, csv) + (csv ? "" : "%");
}

// Truncates to whole seconds and adds a day prefix only from one day up. For example, 90061000 ms
// is 90061 s, which gives "1d 01:01:01".
std::string duration(std::chrono::milliseconds length) {
    const int64_t total = length.count() / 1000;
    const int64_t days = total / 86400;
    char text[48];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld",
                  static_cast<long long>(total % 86400 / 3600),
                  static_cast<long long>(total % 3600 / 60), static_cast<long long>(total % 60));
    return days ? std::to_string(days) + "d " + text : text;
}

ReportTable notFoundTable(journal::SqliteConnection& journal, const journal::Period& period,
                          const ReportOptions& options) {
    return journal::notFoundTable(journal, period, options.terminal, options.csv, options.label);
}

ReportTable scansTable(journal::SqliteConnection& journal, const journal::Period& period,
                       const ReportOptions& options) {
    // The keys are the --by values that runReportAt has already validated, so at() below finds
    // every value that gets this far.
    static const std::map<std::string, std::pair<journal::ScanGrouping, const char*>> groupings = {
        {"hour", {journal::ScanGrouping::Hour, "HORA"}},
        {"day", {journal::ScanGrouping::Day, "DIA"}},
        {"terminal", {journal::ScanGrouping::Terminal, "TERMINAL"}},
    };
    const auto& [grouping, header] = groupings.at(options.by);
    return {
        {{header},
         {"CONSULTAS", true},
         {"ENCONTRADOS", true},
         {"P50 (µs)", true},
         {"P99 (µs)", true}},
        [&journal, period, grouping = grouping, options](const auto& row) {
            journal::scansReport(journal, period, grouping, [&](const journal::ScanRow& r) {
                // With zero scans the share is 0, avoiding a division by zero.
                const double share =
                    r.scans ? static_cast<double>(r.found) / static_cast<double>(r.scans) : 0;
                // Only the terminal grouping gets labels; hour and day groups are shown as given.
                // The row callback's result is handed back to scansReport.
                return row({grouping == journal::ScanGrouping::Terminal ? shown(options, r.group)
                                                                        : r.group,
                            std::to_string(r.scans), percent(share, options.csv),
                            std::to_string(r.p50Microseconds), std::to_string(r.p99Microseconds)});
            });
        }};
}

ReportTable terminalsTable(journal::SqliteConnection& journal, const journal::Period& period,
                           const ReportOptions& options) {
    return {{{"TERMINAL"},
             {"PRIMEIRA VEZ"},
             {"ÚLTIMA VEZ"},
             {"CONECTADO", true},
             {"QUEDAS", true},
             {"CONSULTAS", true}},
            [&journal, period, options](const auto& row) {
                const bool csv = options.csv;
                const auto seen = [](const std::optional<TimePoint>& at) {
                    return at ? journal::localText(*at) : std::string("-");
                };
                // One row per terminal: few enough to be held.
                for (const auto& r : journal::terminalsReport(journal, period)) {
                    // A false result from row ends the listing. A terminal still connected at the
                    // end of the period shows "conectado" instead of its last-seen time.
                    if (!row({shown(options, r.terminal), seen(r.firstSeen),
                              r.connectedAtEnd ? std::string("conectado") : seen(r.lastSeen),
                              percent(r.connectedShare, csv), std::to_string(r.outages),
                              std::to_string(r.scans)}))
                        return;
                }
            }};
}

ReportTable outagesTable(journal::SqliteConnection& journal, const journal::Period& period,
                         const ReportOptions& options) {
    return {{{"TERMINAL"}, {"INÍCIO DA QUEDA"}, {"FIM"}, {"DURAÇÃO", true}},
            [&journal, period, options](const auto& row) {
                journal::outagesReport(journal, period, [&](const journal::OutageRow& r) {
                    // An outage with no end is shown as "ainda fora".
                    return row({shown(options, r.terminal), journal::localText(r.outage.start),
                                r.outage.end ? journal::localText(*r.outage.end) : "ainda fora",
                                duration(r.outage.length)});
                });
            }};
}

const std::vector<ReportKind>& reportKinds() {
    // Each entry gives the name, whether it takes --terminal, whether it takes --by, the table,
    // and an optional second table. Only "terminals" has a second table.
    static const std::vector<ReportKind> kinds = {
        {"not-found", true, false, notFoundTable, nullptr},
        {"scans", false, true, scansTable, nullptr},
        {"terminals", false, false, terminalsTable, outagesTable},
    };
    return kinds;
}

// Usage errors exit with 2; journal failures in runReportAt exit with 1.
int usage(ToolContext& context, const std::string& problem) {
    context.err << "taliv-db: " << problem << "\nUso: taliv-db report " << kReportUsage << "\n";
    return 2;
}

void print(const ReportTable& table, const ReportOptions& options, bool first,
           ToolContext& context) {
    journal::CsvStyle style = options.excel ? journal::kExcelCsv : journal::CsvStyle{};
    // Only the first table may start with a byte order mark, so a second CSV table printed after
    // it carries none mid-output.
    style.byteOrderMark = style.byteOrderMark && first;  // the mark begins the file only
    if (options.csv)
        printCsv(table, context.out, style);
    else
        printAligned(table, context.out);
}

}  // namespace

int runReportAt(const std::vector<std::string>& args, ToolContext& context, TimePoint now) {
    if (args.empty())
        return usage(context, "falta o relatório (not-found, scans ou terminals)");
    const ReportKind* kind = nullptr;
    // The names are distinct, so at most one kind matches.
    for (const auto& k : reportKinds()) {
        if (args[0] == k.name)
            kind = &k;
    }
    if (!kind)
        return usage(context, "relatório desconhecido");

    ReportOptions options;
    for (size_t i = 1; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool hasValue = false;
        // Accepts both "--since=7d" and "--since 7d".
        if (const size_t equals = name.find('='); equals != std::string::npos) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
            hasValue = true;
        }
        // An option this kind does not take maps to nullptr and falls through to the
        // invalid-option error, for example --by on not-found.
        std::string* target = name == "--since"                             ? &options.since
                              : name == "--terminal" && kind->takesTerminal ? &options.terminal
                              : name == "--by" && kind->takesBy             ? &options.by
                                                                            : nullptr;
        // A value attached to a flag, such as "--csv=1", is rejected as an invalid option.
        if (name == "--csv" && !hasValue) {
            options.csv = true;
        } else if (name == "--excel" && !hasValue) {
            // --excel implies CSV.
            options.csv = options.excel = true;
        } else if (target) {
            if (!hasValue) {
                // A value-taking option given as the last argument has nothing to consume.
                if (i + 1 >= args.size())
                    return usage(context, name + " precisa de um valor");
                value = args[++i];
            }
            *target = value;
        } else {
            return usage(context, "opção inválida para o relatório " + std::string(kind->name));
        }
    }
    // Only scans can change `by`, so every other kind keeps the default "day" and passes this
    // check.
    if (options.by != "hour" && options.by != "day" && options.by != "terminal")
        return usage(context, "--by aceita hour, day ou terminal");

    // Terminals are shown by the names the settings give them; --terminal takes a name too.
    const InstallationSettings settings = loadInstallationSettings(installationSettingsPath());
    // Without configured names, `label` stays empty and --terminal is used exactly as typed.
    if (!settings.terminalNames.empty()) {
        options.label = [names = settings.terminalNames](const std::string& address) {
            return names.shown(address);
        };
        // When --terminal matches a configured name, it is replaced by that terminal's address.
        if (const auto address = settings.terminalNames.addressOf(options.terminal))
            options.terminal = *address;
    }

    // The default window is 7 × 24 hours, ending at `now`.
    journal::Period period{now - std::chrono::hours(24) * kDefaultDays, now};
    if (!options.since.empty()) {
        // --since moves only the start of the period; the end stays at `now`.
        const auto since = parseSince(options.since, now);
        if (!since)
            return usage(context, "--since aceita 7d (dias) ou uma data AAAA-MM-DD [HH:MM]");
        period.since = *since;
    }

    std::unique_ptr<journal::SqliteConnection> journal;
    try {
        // A journal that cannot be opened is reported on `err` with exit 1, before any output.
        journal = journal::openForReading(journal::kJournalFileName);
    } catch (const journal::JournalError& error) {
        context.err << "taliv-db: " << journal::kJournalFileName << ": " << error.what() << "\n";
        return 1;
    }
    try {
        // One snapshot for every pass over the rows, while the console goes on writing.
        Transaction snapshot(*journal, journal::TransactionKind::Read);
        print(kind->table(*journal, period, options), options, true, context);
        if (kind->second) {
            // A blank line separates the two tables, ended with CRLF in CSV.
            context.out << (options.csv ? "\r\n" : "\n");
            print(kind->second(*journal, period, options), options, false, context);
        }
        snapshot.commit();
    } catch (const journal::JournalError& error) {
        context.err << "taliv-db: " << journal::kJournalFileName << ": " << error.what() << "\n";
        return 1;
    }
    return 0;
}

int runReport(const std::vector<std::string>& args, ToolContext& context) {
    // The wall clock's current time becomes the end of the period.
    return runReportAt(args, context, systemClock().wallNow());
}

}  // namespace taliv::tools

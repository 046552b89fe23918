// A report's table printed two ways: aligned columns with a header line for a terminal, or CSV
// (RFC 4180, UTF-8, comma-separated) for a spreadsheet. Cells come from the journal, and so from
// the network: control characters are shown escaped, and a CSV text cell that a spreadsheet
// would take for a formula starts with an apostrophe. The rows are produced as they are printed,
// never held together: CSV reads them once, aligned columns twice (widths, then lines).
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace taliv::journal {

struct ReportColumn {
    std::string header;
    bool number = false;  // right-aligned; never taken for a formula
};

using ReportCells = std::vector<std::string>;
// Hands each row's cells to `row`, in order, until it returns false. Read again for each
// printing pass: run it inside one read transaction when every pass must see the same rows.
using ReportRows = std::function<void(const std::function<bool(const ReportCells&)>& row)>;

struct ReportTable {
    std::vector<ReportColumn> columns;
    ReportRows rows;
};

void printAligned(const ReportTable& table, std::ostream& out);
// Stops early when `out` fails (a reader that went away).
void printCsv(const ReportTable& table, std::ostream& out);

// How a report shows a terminal's address (its name, or the address); none: the address.
using TerminalLabel = std::function<std::string(const std::string& address)>;

class SqliteConnection;
struct Period;
// The not-found report as a table: code, scans, first and last time (local), terminals (all,
// or only `terminal`), shown by `label`; in CSV the terminals are separated by blanks, or by a
// comma and a blank with a label (a name may hold blanks). The table reads `journal` when
// printed.
ReportTable notFoundTable(SqliteConnection& journal, const Period& period,
                          const std::string& terminal, bool csv, const TerminalLabel& label = {});

}  // namespace taliv::journal

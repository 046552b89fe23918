// A report's table printed two ways: aligned columns with a header line for a terminal, or CSV
// (RFC 4180, UTF-8, comma-separated) for a spreadsheet. Cells come from the journal, and so from
// the network: control characters are shown escaped, and a CSV text cell that a spreadsheet
// would take for a formula starts with an apostrophe.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace taliv::journal {

struct ReportColumn {
    std::string header;
    bool number = false;  // right-aligned; never taken for a formula
};

struct ReportTable {
    std::vector<ReportColumn> columns;
    std::vector<std::vector<std::string>> rows;
};

void printAligned(const ReportTable& table, std::ostream& out);
void printCsv(const ReportTable& table, std::ostream& out);

class SqliteConnection;
struct Period;
// The not-found report as a table: code, scans, first and last time (local), terminals (all,
// or only `terminal`); in CSV the terminals are separated by blanks.
ReportTable notFoundTable(SqliteConnection& journal, const Period& period,
                          const std::string& terminal, bool csv);

}  // namespace taliv::journal

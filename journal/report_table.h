// A report's table printed two ways: aligned columns with a header line for a terminal, or CSV
// for a spreadsheet (RFC 4180: UTF-8, comma-separated; or as a Brazilian Excel opens it). Cells
// come from the journal, and so from the network: control characters are shown escaped, and a CSV
// text cell that a spreadsheet would take for a formula starts with an apostrophe. The rows are
// produced as they are printed, never held together: CSV reads them once, aligned columns twice
// (widths, then lines).
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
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

// How a CSV file is written. RFC 4180 by default; kExcelCsv is what a Brazilian Excel opens
// as columns: semicolons, a byte-order mark (so the text is taken as UTF-8) and decimal commas.
struct CsvStyle {
    char separator = ',';
    bool byteOrderMark = false;
    bool decimalComma = false;  // in number cells
};
inline constexpr CsvStyle kExcelCsv{';', true, true};

// A text cell that a spreadsheet would take for a formula (= + - @ first) gets an apostrophe in
// front; so does one made of apostrophes before such a character, so that dropping one
// apostrophe (unguardedCsvText, on reading) always gives the text back.
std::string guardedCsvText(std::string_view text);
std::string unguardedCsvText(std::string_view text);
// One cell as written: a text cell guarded, a number cell with the style's decimal mark, in
// quotes when it holds the separator, a quote or a line break.
std::string csvCell(std::string_view text, bool number, const CsvStyle& style);

void printAligned(const ReportTable& table, std::ostream& out);
// Stops early when `out` fails (a reader that went away).
void printCsv(const ReportTable& table, std::ostream& out, const CsvStyle& style = {});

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

/*
 * Prints a ReportTable as space-padded columns or as CSV, pulling rows from its rows callback and
 * passing every cell through visible() first. Aligned printing calls rows twice, once to widen
 * columns to the widest escaped cell and once to print, so both passes need the same data. CSV
 * calls it once. The helpers above the printers hold the cell rules: escaping, width, formula
 * guard and quoting. notFoundTable wraps notFoundReport as such a table.
 */
#include "journal/report_table.h"

#include <algorithm>
#include <ostream>

#include "journal/journal_reports.h"
#include "platform/visible_text.h"

namespace taliv::journal {
namespace {

// Cells come from the network: nothing in one moves the cursor or styles the terminal, and a
// backslash is doubled so that an escape reads back as what it was.
std::string visible(const std::string& text) {
    return visibleText(text, Backslash::Double);
}

// Characters on screen: UTF-8 continuation bytes take no room.
size_t width(const std::string& text) {
    // Counts the bytes not of the form 10xxxxxx, so "é" (two bytes) takes one column.
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

constexpr std::string_view kFormulaStarts = "=+-@";

// Apostrophes, then a character a spreadsheet starts a formula with.
bool guardable(std::string_view text) {
    // Skips leading apostrophes: "''=x" is guardable, while "'abc" and a text of only apostrophes
    // are not.
    const size_t first = text.find_first_not_of('\'');
    return first != std::string_view::npos &&
           kFormulaStarts.find(text[first]) != std::string_view::npos;
}

}  // namespace

std::string guardedCsvText(std::string_view text) {
    return guardable(text) ? "'" + std::string(text) : std::string(text);
}

std::string unguardedCsvText(std::string_view text) {
    // Drops one apostrophe only where guardedCsvText would have added it: "'=A1" gives "=A1",
    // while "'abc", never guarded, stays as it is.
    return !text.empty() && text[0] == '\'' && guardable(text) ? std::string(text.substr(1))
                                                               : std::string(text);
}

std::string csvCell(std::string_view text, bool number, const CsvStyle& style) {
    std::string cell = number ? std::string(text) : guardedCsvText(text);
    if (number && style.decimalComma)
        std::replace(cell.begin(), cell.end(), '.', ',');
    // Checked after the decimal mark is swapped, so a decimal comma under a comma separator still
    // gets quoted.
    if (cell.find_first_of(std::string{style.separator, '"', '\n', '\r'}) == std::string::npos)
        return cell;
    std::string quoted = "\"";
    for (char c : cell) {
        quoted += c;
        // Quotes inside are doubled: a"b becomes "a""b".
        if (c == '"')
            quoted += '"';
    }
    return quoted + "\"";
}

void printAligned(const ReportTable& table, std::ostream& out) {
    std::vector<size_t> widths;
    for (const auto& column : table.columns)
        widths.push_back(width(column.header));
    // The first pass takes widths from the escaped cells, since escaping can lengthen a cell;
    // cells past the column count are ignored.
    table.rows([&](const ReportCells& row) {
        for (size_t i = 0; i < row.size() && i < widths.size(); ++i)
            widths[i] = std::max(widths[i], width(visible(row[i])));
        return true;
    });
    const auto print = [&](const ReportCells& line) {
        std::string text;
        for (size_t i = 0; i < line.size() && i < widths.size(); ++i) {
            // A row that came after the widths were taken may be wider: it only pushes along.
            const size_t cell = width(line[i]);
            const std::string padding(widths[i] > cell ? widths[i] - cell : 0, ' ');
            if (i)
                text += "  ";
            text += table.columns[i].number ? padding + line[i] : line[i] + padding;
        }
        // Trims the last column's padding; a line of only blanks becomes empty.
        text.erase(text.find_last_not_of(' ') + 1);
        out << text << "\n";
        // Returning the stream's state stops the rows once writing fails.
        return static_cast<bool>(out);
    };
    ReportCells header;
    for (const auto& column : table.columns)
        header.push_back(column.header);
    print(header);
    table.rows([&](const ReportCells& row) {
        ReportCells line;
        for (const auto& cell : row)
            line.push_back(visible(cell));
        return print(line);
    });
}

void printCsv(const ReportTable& table, std::ostream& out, const CsvStyle& style) {
    if (style.byteOrderMark)
        out << "\xEF\xBB\xBF";
    for (size_t i = 0; i < table.columns.size(); ++i)
        out << (i ? std::string(1, style.separator) : "")
            << csvCell(visible(table.columns[i].header), false, style);
    out << "\r\n";
    table.rows([&](const ReportCells& row) {
        for (size_t i = 0; i < row.size() && i < table.columns.size(); ++i)
            out << (i ? std::string(1, style.separator) : "")
                << csvCell(visible(row[i]), table.columns[i].number, style);
        out << "\r\n";
        return static_cast<bool>(out);
    });
}

ReportTable notFoundTable(SqliteConnection& journal, const Period& period,
                          const std::string& terminal, bool csv, const TerminalLabel& label) {
    return {{{"CÓDIGO"}, {"CONSULTAS", true}, {"PRIMEIRA"}, {"ÚLTIMA"}, {"TERMINAIS"}},
            [&journal, period, terminal, csv, label](const auto& row) {
                notFoundReport(journal, period, terminal, kAllRows, [&](const NotFoundRow& r) {
                    std::string terminals;
                    for (size_t i = 0; i < r.terminals.size(); ++i)
                        terminals += (i ? (csv && !label ? " " : ", ") : "") +
                                     (label ? label(r.terminals[i]) : r.terminals[i]);
                    return row({r.code, std::to_string(r.scans), localText(r.first),
                                localText(r.last), terminals});
                });
            }};
}

}  // namespace taliv::journal

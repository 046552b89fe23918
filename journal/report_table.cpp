#include "journal/report_table.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

#include "journal/journal_reports.h"

namespace taliv::journal {
namespace {

// Control characters as \r, \n, \t or \xHH, so nothing in a cell moves the cursor or styles
// the terminal.
std::string visible(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\\')
            out += "\\\\";
        else if (c < 0x20 || c == 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else
            out += static_cast<char>(c);
    }
    return out;
}

// Characters on screen: UTF-8 continuation bytes take no room.
size_t width(const std::string& text) {
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

std::string csvCell(const std::string& text, bool number) {
    std::string cell = visible(text);
    if (!number && !cell.empty() && std::string("=+-@").find(cell[0]) != std::string::npos)
        cell = '\'' + cell;
    if (cell.find_first_of(",\"") == std::string::npos)
        return cell;
    std::string quoted = "\"";
    for (char c : cell) {
        quoted += c;
        if (c == '"')
            quoted += '"';
    }
    return quoted + "\"";
}

}  // namespace

void printAligned(const ReportTable& table, std::ostream& out) {
    std::vector<std::vector<std::string>> lines;
    std::vector<std::string> header;
    for (const auto& column : table.columns)
        header.push_back(column.header);
    lines.push_back(header);
    for (const auto& row : table.rows) {
        std::vector<std::string> line;
        for (const auto& cell : row)
            line.push_back(visible(cell));
        lines.push_back(std::move(line));
    }
    std::vector<size_t> widths(table.columns.size(), 0);
    for (const auto& line : lines) {
        for (size_t i = 0; i < line.size() && i < widths.size(); ++i)
            widths[i] = std::max(widths[i], width(line[i]));
    }
    for (const auto& line : lines) {
        std::string text;
        for (size_t i = 0; i < line.size() && i < widths.size(); ++i) {
            const std::string padding(widths[i] - width(line[i]), ' ');
            if (i)
                text += "  ";
            text += table.columns[i].number ? padding + line[i] : line[i] + padding;
        }
        text.erase(text.find_last_not_of(' ') + 1);
        out << text << "\n";
    }
}

void printCsv(const ReportTable& table, std::ostream& out) {
    for (size_t i = 0; i < table.columns.size(); ++i)
        out << (i ? "," : "") << csvCell(table.columns[i].header, false);
    out << "\r\n";
    for (const auto& row : table.rows) {
        for (size_t i = 0; i < row.size() && i < table.columns.size(); ++i)
            out << (i ? "," : "") << csvCell(row[i], table.columns[i].number);
        out << "\r\n";
    }
}

ReportTable notFoundTable(SqliteConnection& journal, const Period& period,
                          const std::string& terminal, bool csv) {
    ReportTable table{{{"CÓDIGO"}, {"CONSULTAS", true}, {"PRIMEIRA"}, {"ÚLTIMA"}, {"TERMINAIS"}},
                      {}};
    for (const auto& row : notFoundReport(journal, period, terminal)) {
        std::string terminals;
        for (size_t i = 0; i < row.terminals.size(); ++i)
            terminals += (i ? (csv ? " " : ", ") : "") + row.terminals[i];
        table.rows.push_back({row.code, std::to_string(row.scans), localText(row.first),
                              localText(row.last), terminals});
    }
    return table;
}

}  // namespace taliv::journal

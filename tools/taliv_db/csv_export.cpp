#include "tools/taliv_db/csv_export.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "platform/cp1252.h"
#include "platform/money.h"
#include "platform/utf8.h"
#include "tools/taliv_db/csv_import.h"

namespace taliv::tools {
namespace {

// Money with at least two decimals and no trailing zeros beyond them: 27.90, 0.1235.
std::string moneyText(const Money& money) {
    std::string text = money.toDecimalText();
    while (text.size() > 1 && text.back() == '0' && text[text.size() - 3] != '.')
        text.pop_back();
    return text;
}

// The shortest text that reads back as the same double.
std::string doubleText(double value) {
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : std::to_string(value);
}

// A value as its cell: the text, and whether it is a number.
std::pair<std::string, bool> cellOf(const Variant& value) {
    switch (value.type()) {
        case Variant::Type::Empty:
        case Variant::Type::Null:
            return {"", false};
        case Variant::Type::Boolean:
            return {value.toBool() ? "1" : "0", true};
        case Variant::Type::Long:
            return {std::to_string(value.toInt64()), true};
        case Variant::Type::Double:
            return {doubleText(value.toDouble()), true};
        case Variant::Type::Currency:
            return {moneyText(value.toMoney()), true};
        case Variant::Type::Date:
            return {value.toDate().toIso(), false};
        case Variant::Type::String:
            break;
    }
    return {*value.asString(), false};
}

// A UTF-8 line in CP1252; the first character it cannot hold stops it (nullopt, `offset` set).
std::optional<std::string> inCp1252(const std::string& utf8, size_t& offset) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const size_t at = i;
        const auto cp = decodeUtf8(utf8, i);
        const auto byte = cp ? unicodeToCp1252(*cp) : std::nullopt;
        if (!byte) {
            offset = at;
            return std::nullopt;
        }
        out += static_cast<char>(*byte);
    }
    return out;
}

}  // namespace

ExportResult exportCsv(dao::Database& db, const std::string& table, std::ostream& out,
                       const ExportOptions& options) {
    ExportResult result;
    const dao::TableDef def = db.TableDefs(table);
    std::string order;
    for (const auto& column : tablePrimaryKey(db, def.Name()))
        order += (order.empty() ? " ORDER BY [" : ", [") + column + "]";
    auto rs = db.OpenRecordset("SELECT * FROM [" + def.Name() + "]" + order, dao::dbOpenSnapshot);
    const std::string separator(1, options.style.separator);

    int64_t line = 1;
    // Writes one record; false (and the problem set) when CP1252 cannot hold a value of it.
    auto write = [&](const std::vector<std::string>& cells) {
        std::string text;
        for (size_t i = 0; i < cells.size(); ++i) {
            if (i)
                text += separator;
            if (!options.cp1252) {
                text += cells[i];
                continue;
            }
            size_t offset = 0;
            const auto bytes = inCp1252(cells[i], offset);
            if (!bytes) {
                const std::string shown = cells[i].substr(offset, utf8CharLength(cells[i], offset));
                result.problem = CsvProblem{line, static_cast<int32_t>(i + 1),
                                            "o caractere '" + shown + "' não existe em CP1252"};
                return false;
            }
            text += *bytes;
        }
        text += "\r\n";
        out << text;
        line += std::count(text.begin(), text.end(), '\n');
        return true;
    };

    if (options.style.byteOrderMark && !options.cp1252)
        out << "\xEF\xBB\xBF";
    std::vector<std::string> cells;
    for (const auto& name : rs->FieldNames())
        cells.push_back(journal::csvCell(name, false, options.style));
    if (!write(cells))
        return result;
    for (; !rs->Eof() && out; rs->MoveNext()) {
        cells.clear();
        for (int32_t i = 0; i < rs->FieldCount(); ++i) {
            const Variant value = rs->Fields(i).Value();
            const auto [text, number] = cellOf(value);
            // The empty text is written in quotes: an empty cell reads back as NULL.
            const bool emptyText = value.type() == Variant::Type::String && text.empty();
            cells.push_back(emptyText ? "\"\"" : journal::csvCell(text, number, options.style));
        }
        if (!write(cells))
            return result;
        ++result.rows;
    }
    return result;
}

}  // namespace taliv::tools

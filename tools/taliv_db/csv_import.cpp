#include "tools/taliv_db/csv_import.h"

#include <cctype>
#include <cstdlib>
#include <optional>

#include "db/engine/constants.h"
#include "platform/date_time.h"
#include "platform/money.h"
#include "platform/number_format.h"
#include "platform/runtime_error.h"
#include "platform/text.h"

namespace taliv::tools {
namespace {

bool validUtf8(const std::string& text, size_t& badAt) {
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (extra < 0 || (extra == 1 && c < 0xc2) ||
            i + static_cast<size_t>(extra) >= text.size() + (extra == 0)) {
            badAt = i;
            return false;
        }
        for (int k = 1; k <= extra; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xc0) != 0x80) {
                badAt = i;
                return false;
            }
        }
        i += static_cast<size_t>(extra) + 1;
    }
    return true;
}

std::string sqlText(const std::string& value) {
    std::string out = "'";
    for (char c : value)
        out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

bool isInteger(const std::string& v) {
    size_t i = (v[0] == '-' || v[0] == '+') ? 1 : 0;
    if (i == v.size())
        return false;
    for (; i < v.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(v[i])))
            return false;
    }
    return v.size() <= 19;
}

bool isReal(const std::string& v) {
    if (v.empty() || isWhiteSpace(v[0]))
        return false;
    char* end = nullptr;
    std::strtod(v.c_str(), &end);
    return end && *end == '\0' && v.find_first_of("xXnN") == std::string::npos;  // no hex/nan/inf
}

// The SQL literal of a checked value, or the reason it does not fit the column.
std::optional<std::string> literalFor(const std::string& value, bool quoted, int32_t type,
                                      std::string& reason) {
    bool textColumn = type == dao::dbText || type == dao::dbMemo || type == 0;
    if (value.empty() && !(quoted && textColumn))
        return "NULL";
    switch (type) {
        case dao::dbByte:
        case dao::dbInteger:
        case dao::dbLong:
            if (isInteger(value))
                return std::to_string(std::stoll(value));
            reason = "não é um número inteiro";
            return std::nullopt;
        case dao::dbSingle:
        case dao::dbDouble:
            if (isReal(value))
                return value;
            reason = "não é um número (use ponto como separador decimal)";
            return std::nullopt;
        case dao::dbCurrency:
            try {
                return Money::fromDecimalText(value).toDecimalText();
            } catch (const RuntimeError&) {
                reason = "não é um valor monetário (use ponto como separador decimal)";
                return std::nullopt;
            }
        case dao::dbBoolean: {
            const std::string v = lowerAscii(value);
            if (v == "1" || v == "-1" || v == "true" || v == "verdadeiro" || v == "sim")
                return "1";
            if (v == "0" || v == "false" || v == "falso" || v == "não" || v == "nao")
                return "0";
            reason = "não é um valor lógico (use 1 ou 0)";
            return std::nullopt;
        }
        case dao::dbDate:
            if (auto iso = DateTime::parseIso(value))
                return sqlText(iso->toIso());
            if (auto regional = parseRegionalDate(value))
                return sqlText(regional->toIso());
            reason = "não é uma data válida (use AAAA-MM-DD ou DD/MM/AAAA)";
            return std::nullopt;
        default:
            return sqlText(value);
    }
}

}  // namespace

std::vector<CsvRecord> parseCsv(const std::string& input, std::vector<CsvProblem>& problems) {
    std::string text = input.rfind("\xEF\xBB\xBF", 0) == 0 ? input.substr(3) : input;
    std::vector<CsvRecord> records;
    if (size_t badAt = 0; !validUtf8(text, badAt)) {
        int64_t line = 1;
        for (size_t i = 0; i < badAt; ++i)
            line += text[i] == '\n';
        problems.push_back({line, 0, "o texto não está em UTF-8"});
        return records;
    }
    int64_t line = 1;
    size_t i = 0;
    while (i < text.size()) {
        CsvRecord record;
        record.line = line;
        std::string field;
        bool quoted = false;
        bool endOfRecord = false;
        while (!endOfRecord) {
            if (i < text.size() && text[i] == '"' && field.empty() && !quoted) {
                quoted = true;
                ++i;
                bool closed = false;
                while (i < text.size()) {
                    if (text[i] == '"') {
                        if (i + 1 < text.size() && text[i + 1] == '"') {
                            field += '"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        closed = true;
                        break;
                    }
                    if (text[i] == '\n')
                        ++line;
                    field += text[i++];
                }
                if (!closed) {
                    problems.push_back({record.line, static_cast<int32_t>(record.fields.size() + 1),
                                        "aspas abertas e não fechadas"});
                    return records;
                }
                if (i < text.size() && text[i] != ',' && text[i] != '\n' && text[i] != '\r') {
                    problems.push_back({line, static_cast<int32_t>(record.fields.size() + 1),
                                        "texto depois das aspas de fechamento"});
                    return records;
                }
                continue;
            }
            if (i >= text.size() || text[i] == ',' || text[i] == '\n' || text[i] == '\r') {
                record.fields.push_back(field);
                record.quoted.push_back(quoted);
                field.clear();
                quoted = false;
                if (i < text.size() && text[i] == ',') {
                    ++i;
                    continue;
                }
                if (i < text.size() && text[i] == '\r')
                    ++i;
                if (i < text.size() && text[i] == '\n')
                    ++i;
                ++line;
                endOfRecord = true;
                continue;
            }
            if (text[i] == '"') {
                problems.push_back({line, static_cast<int32_t>(record.fields.size() + 1),
                                    "aspas no meio de um valor sem aspas"});
                return records;
            }
            field += text[i++];
        }
        // A blank line carries no record.
        if (!(record.fields.size() == 1 && record.fields[0].empty() && !record.quoted[0])) {
            records.push_back(std::move(record));
        }
    }
    return records;
}

ImportResult importCsv(dao::Database& db, const std::string& table, const std::string& csvText) {
    ImportResult result;
    dao::TableDef def = db.TableDefs(table);
    if (def.IsLink()) {
        result.problems.push_back(
            {0, 0, "a tabela '" + def.Name() + "' é um vínculo; importe no servidor"});
        return result;
    }
    std::vector<CsvRecord> records = parseCsv(csvText, result.problems);
    if (!result.problems.empty())
        return result;
    if (records.empty()) {
        result.problems.push_back({1, 0, "o arquivo não tem a linha de cabeçalho"});
        return result;
    }

    const CsvRecord& header = records.front();
    std::vector<const dao::Field*> columns;
    for (size_t c = 0; c < header.fields.size(); ++c) {
        const dao::Field* found = nullptr;
        for (const auto& field : def.fields()) {
            if (equalsIgnoreCase(field.Name(), header.fields[c]))
                found = &field;
        }
        int32_t column = static_cast<int32_t>(c + 1);
        if (!found) {
            result.problems.push_back(
                {header.line, column,
                 "coluna desconhecida '" + header.fields[c] + "' na tabela " + def.Name()});
            continue;
        }
        for (const auto* earlier : columns) {
            if (earlier == found) {
                result.problems.push_back(
                    {header.line, column, "coluna '" + found->Name() + "' repetida"});
            }
        }
        columns.push_back(found);
    }
    if (!result.problems.empty())
        return result;

    std::string insertHead = "INSERT INTO [" + def.Name() + "] (";
    for (size_t c = 0; c < columns.size(); ++c) {
        insertHead += (c ? ", [" : "[") + columns[c]->Name() + "]";
    }
    insertHead += ") VALUES (";

    std::vector<std::pair<int64_t, std::string>> inserts;
    for (size_t r = 1; r < records.size(); ++r) {
        const CsvRecord& record = records[r];
        if (record.fields.size() != columns.size()) {
            result.problems.push_back({record.line, 0,
                                       std::to_string(record.fields.size()) +
                                           " valores, esperados " +
                                           std::to_string(columns.size())});
            continue;
        }
        std::string statement = insertHead;
        for (size_t c = 0; c < columns.size(); ++c) {
            std::string reason;
            auto literal =
                literalFor(record.fields[c], record.quoted[c], columns[c]->Type(), reason);
            if (!literal) {
                result.problems.push_back(
                    {record.line, static_cast<int32_t>(c + 1),
                     "'" + record.fields[c] + "' na coluna " + columns[c]->Name() + " " + reason});
                continue;
            }
            statement += (c ? ", " : "") + *literal;
        }
        inserts.emplace_back(record.line, statement + ")");
    }
    if (!result.problems.empty())
        return result;

    db.BeginTrans();
    for (const auto& [line, statement] : inserts) {
        try {
            db.Execute(statement, dao::dbFailOnError);
        } catch (const RuntimeError& error) {
            db.Rollback();
            result.problems.push_back(
                {line, 0, "erro " + std::to_string(error.number()) + ": " + error.description()});
            return result;
        }
    }
    db.CommitTrans();
    result.rowsLoaded = static_cast<int64_t>(inserts.size());
    return result;
}

}  // namespace taliv::tools

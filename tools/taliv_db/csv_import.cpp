#include "tools/taliv_db/csv_import.h"

#include <cctype>
#include <cstdlib>
#include <optional>
#include <utility>

#include "db/engine/constants.h"
#include "db/engine/error_numbers.h"
#include "platform/date_time.h"
#include "platform/money.h"
#include "platform/number_format.h"
#include "platform/runtime_error.h"
#include "platform/text.h"
#include "platform/transaction.h"

namespace taliv::tools {
namespace {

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

// A value as a message quotes it: at most 40 characters.
std::string shown(const std::string& value) {
    constexpr size_t kShown = 40;
    if (value.size() <= kShown)
        return value;
    size_t cut = kShown;
    while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xc0) == 0x80)
        --cut;
    return value.substr(0, cut) + "...";
}

// Characters, not bytes: a declared TEXT(20) holds 20 characters.
int64_t characterCount(const std::string& text) {
    int64_t count = 0;
    for (unsigned char c : text)
        count += (c & 0xc0) != 0x80;
    return count;
}

// The table's columns in the header's order; problems for unknown or repeated names.
std::vector<const dao::Field*> headerColumns(const dao::TableDef& def, const CsvRecord& header,
                                             std::vector<CsvProblem>& problems) {
    std::vector<const dao::Field*> columns;
    for (size_t c = 0; c < header.fields.size(); ++c) {
        const dao::Field* found = nullptr;
        for (const auto& field : def.fields()) {
            if (equalsIgnoreCase(field.Name(), header.fields[c]))
                found = &field;
        }
        int32_t column = static_cast<int32_t>(c + 1);
        if (!found) {
            problems.push_back(
                {header.line, column,
                 "coluna desconhecida '" + header.fields[c] + "' na tabela " + def.Name()});
            continue;
        }
        for (const auto* earlier : columns) {
            if (earlier == found)
                problems.push_back(
                    {header.line, column, "coluna '" + found->Name() + "' repetida"});
        }
        columns.push_back(found);
    }
    return columns;
}

// The INSERT for one record, or nullopt after reporting its bad values.
std::optional<std::string> insertFor(const std::string& head,
                                     const std::vector<const dao::Field*>& columns,
                                     const CsvRecord& record, std::vector<CsvProblem>& problems) {
    if (record.fields.size() != columns.size()) {
        problems.push_back({record.line, 0,
                            std::to_string(record.fields.size()) + " valores, esperados " +
                                std::to_string(columns.size())});
        return std::nullopt;
    }
    std::string statement = head;
    bool good = true;
    for (size_t c = 0; c < columns.size(); ++c) {
        const dao::Field& field = *columns[c];
        const std::string& value = record.fields[c];
        int32_t column = static_cast<int32_t>(c + 1);
        if (int64_t length = characterCount(value); field.Size() > 0 && length > field.Size()) {
            problems.push_back({record.line, column,
                                "texto de " + std::to_string(length) + " caracteres na coluna " +
                                    field.Name() + ", que aceita no máximo " +
                                    std::to_string(field.Size()) + " (erro 3163)"});
            good = false;
            continue;
        }
        std::string reason;
        auto literal = literalFor(value, record.quoted[c], field.Type(), reason);
        if (!literal) {
            problems.push_back({record.line, column,
                                "'" + shown(value) + "' na coluna " + field.Name() + " " + reason});
            good = false;
            continue;
        }
        statement += (c ? ", " : "") + *literal;
    }
    if (!good)
        return std::nullopt;
    return statement + ")";
}

}  // namespace

ImportResult importCsv(dao::Database& db, const std::string& table, std::istream& csv,
                       const ImportProgress& progress) {
    constexpr int64_t kProgressEvery = 4096;
    ImportResult result;
    dao::TableDef def = db.TableDefs(table);
    if (def.IsLink()) {
        result.problems.push_back(
            {0, 0, "a tabela '" + def.Name() + "' é um vínculo; importe no servidor"});
        return result;
    }
    std::vector<CsvProblem> problems;
    CsvReader reader(csv, problems);
    CsvRecord header;
    if (!reader.next(header)) {
        if (problems.empty())
            problems.push_back({1, 0, "o arquivo não tem a linha de cabeçalho"});
        result.problems = std::move(problems);
        return result;
    }
    std::vector<const dao::Field*> columns = headerColumns(def, header, problems);
    if (!problems.empty() || header.bad) {
        result.problems = std::move(problems);
        return result;
    }
    std::string head = "INSERT INTO [" + def.Name() + "] (";
    for (size_t c = 0; c < columns.size(); ++c)
        head += (c ? ", [" : "[") + columns[c]->Name() + "]";
    head += ") VALUES (";

    // Problems are kept up to a limit and counted beyond it; inserting stops at the first.
    auto keep = [&] {
        for (auto& problem : problems) {
            if (result.problems.size() < kMaxProblemsKept)
                result.problems.push_back(std::move(problem));
            else
                ++result.problemsNotKept;
        }
        problems.clear();
    };
    // Nothing is loaded unless every row is: the transaction is undone on any problem.
    Transaction transaction(db);
    int64_t rows = 0;
    bool failedToWrite = false;
    CsvRecord record;
    while (!failedToWrite && reader.next(record)) {
        ++rows;
        if (progress && rows % kProgressEvery == 0)
            progress(rows, reader.bytesRead());
        auto statement = record.bad ? std::nullopt : insertFor(head, columns, record, problems);
        keep();
        if (!statement || !result.problems.empty())
            continue;
        try {
            db.Execute(*statement, dao::dbFailOnError);
        } catch (const RuntimeError& error) {
            result.problems.push_back(
                {record.line, 0,
                 "erro " + std::to_string(error.number()) + ": " + error.description()});
            // A duplicate key is the row's fault and the rest is still checked; a disk or
            // engine failure ends the load.
            failedToWrite = error.number() != dao::jet::kDuplicateKey &&
                            error.number() != dao::jet::kFieldTooSmall &&
                            error.number() != dao::jet::kFieldCannotBeNull;
        }
    }
    keep();
    if (progress)
        progress(rows, reader.bytesRead());
    if (!result.problems.empty() || result.problemsNotKept > 0)
        return result;
    transaction.commit();
    result.rowsLoaded = rows;
    return result;
}

}  // namespace taliv::tools

#include "tools/taliv_db/csv_import.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <utility>

#include "db/engine/constants.h"
#include "db/engine/error_numbers.h"
#include "db/engine/sql_quoting.h"
#include "journal/report_table.h"
#include "platform/date_time.h"
#include "platform/money.h"
#include "platform/number_format.h"
#include "platform/runtime_error.h"
#include "platform/text.h"
#include "platform/transaction.h"

namespace taliv::tools {
namespace {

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

// A real number or money written with the decimal mark `decimal` allows, with a point instead;
// nullopt with the reason when the marks do not fit the rule.
std::optional<std::string> withDecimalPoint(std::string value, DecimalMark decimal,
                                            std::string& reason) {
    const auto commas = std::count(value.begin(), value.end(), ',');
    const auto points = std::count(value.begin(), value.end(), '.');
    switch (decimal) {
        case DecimalMark::Either:
            if (commas + points > 1) {
                reason =
                    "é ambíguo: use um só separador decimal (vírgula ou ponto), sem "
                    "separador de milhar";
                return std::nullopt;
            }
            break;
        case DecimalMark::Comma:
            if (points > 0 || commas > 1) {
                reason =
                    "não é um número com vírgula decimal (--decimal ,), sem separador de "
                    "milhar";
                return std::nullopt;
            }
            break;
        case DecimalMark::Point:
            if (commas > 0 || points > 1) {
                reason = "não é um número com ponto decimal (--decimal .), sem separador de milhar";
                return std::nullopt;
            }
            break;
    }
    std::replace(value.begin(), value.end(), ',', '.');
    return value;
}

// The SQL literal of a checked value, or the reason it does not fit the column.
std::optional<std::string> literalFor(const std::string& value, bool quoted, int32_t type,
                                      DecimalMark decimal, std::string& reason) {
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
        case dao::dbDouble: {
            auto number = withDecimalPoint(value, decimal, reason);
            if (number && isReal(*number))
                return number;
            if (number)
                reason = "não é um número";
            return std::nullopt;
        }
        case dao::dbCurrency: {
            auto number = withDecimalPoint(value, decimal, reason);
            if (!number)
                return std::nullopt;
            try {
                return Money::fromDecimalText(*number).toDecimalText();
            } catch (const RuntimeError&) {
                reason = "não é um valor monetário";
                return std::nullopt;
            }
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
                return dao::sqlLiteral(iso->toIso());
            if (auto regional = parseRegionalDate(value))
                return dao::sqlLiteral(regional->toIso());
            reason = "não é uma data válida (use AAAA-MM-DD ou DD/MM/AAAA)";
            return std::nullopt;
        default:
            return dao::sqlLiteral(value);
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

bool isTextType(int32_t type) {
    return type == dao::dbText || type == dao::dbMemo || type == 0;
}

// One record's values as SQL literals, in the header's order, or nullopt after reporting its
// bad values.
std::optional<std::vector<std::string>> literalsFor(const std::vector<const dao::Field*>& columns,
                                                    const CsvRecord& record, DecimalMark decimal,
                                                    std::vector<CsvProblem>& problems) {
    if (record.fields.size() != columns.size()) {
        problems.push_back({record.line, 0,
                            std::to_string(record.fields.size()) + " valores, esperados " +
                                std::to_string(columns.size())});
        return std::nullopt;
    }
    std::vector<std::string> literals;
    bool good = true;
    for (size_t c = 0; c < columns.size(); ++c) {
        const dao::Field& field = *columns[c];
        // A text that a spreadsheet would take for a formula was written with an apostrophe.
        const std::string value = isTextType(field.Type())
                                      ? journal::unguardedCsvText(record.fields[c])
                                      : record.fields[c];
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
        auto literal = literalFor(value, record.quoted[c], field.Type(), decimal, reason);
        if (!literal) {
            problems.push_back({record.line, column,
                                "'" + shown(value) + "' na coluna " + field.Name() + " " + reason});
            good = false;
            continue;
        }
        literals.push_back(std::move(*literal));
    }
    if (!good)
        return std::nullopt;
    return literals;
}

std::string bracketed(const std::string& name) {
    return "[" + name + "]";
}

std::string joined(const std::vector<std::string>& parts, const std::string& separator = ", ") {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i)
        out += (i ? separator : "") + parts[i];
    return out;
}

void appendTuple(std::string& out, const std::vector<std::string>& literals) {
    out += '(';
    for (size_t i = 0; i < literals.size(); ++i) {
        if (i)
            out += ", ";
        out += literals[i];
    }
    out += ')';
}

// A failure that is the row's own (the rest of the file is still checked), not the disk's or
// the engine's (which ends the load).
bool isRowFailure(const RuntimeError& error) {
    return error.number() == dao::jet::kDuplicateKey ||
           error.number() == dao::jet::kFieldTooSmall ||
           error.number() == dao::jet::kFieldCannotBeNull;
}

std::string engineMessage(const RuntimeError& error) {
    return "erro " + std::to_string(error.number()) + ": " + error.description();
}

// Where the problems of one load go: kept up to a limit and counted beyond it.
struct ProblemList {
    std::vector<CsvProblem>& kept;
    int64_t& notKept;

    void add(CsvProblem problem) {
        if (kept.size() < kMaxProblemsKept)
            kept.push_back(std::move(problem));
        else
            ++notKept;
    }
    bool empty() const { return kept.empty() && notKept == 0; }
};

// Multi-row INSERTs: rows gathered and written a batch at a time (one statement parsed per batch,
// not per row). A batch the table refuses is written again row by row, so that each refused row
// is reported with its line.
class BatchInsert {
  public:
    using Describe = std::function<std::string(const std::vector<std::string>& literals,
                                               const RuntimeError& error)>;
    // `head` is "INSERT INTO ... VALUES "; `describe` words a row's refusal.
    BatchInsert(dao::Database& db, std::string head, ProblemList& problems, Describe describe)
        : db_(db), head_(std::move(head)), problems_(problems), describe_(std::move(describe)) {}

    void add(int64_t line, std::vector<std::string> literals) {
        for (const auto& literal : literals)
            bytes_ += literal.size() + 2;
        rows_.push_back({line, std::move(literals)});
        if (rows_.size() >= kRows || bytes_ >= kBytes)
            flush();
    }

    // Writes the gathered rows; false once the database failed for good.
    bool flush() {
        if (rows_.empty() || failed_)
            return !failed_;
        std::string statement;
        statement.reserve(head_.size() + bytes_ + 2 * rows_.size());
        statement += head_;
        for (size_t i = 0; i < rows_.size(); ++i) {
            if (i)
                statement += ", ";
            appendTuple(statement, rows_[i].literals);
        }
        try {
            db_.Execute(statement, dao::dbFailOnError);
            written_ += db_.RecordsAffected();
        } catch (const RuntimeError& error) {
            if (!isRowFailure(error)) {
                problems_.add({rows_.front().line, 0, engineMessage(error)});
                failed_ = true;
            } else {
                rowByRow();
            }
        }
        rows_.clear();
        bytes_ = 0;
        return !failed_;
    }

    bool failed() const { return failed_; }
    int64_t written() const { return written_; }

  private:
    static constexpr size_t kRows = 500;
    static constexpr size_t kBytes = 256 * 1024;

    struct Row {
        int64_t line;
        std::vector<std::string> literals;
    };

    void rowByRow() {
        for (const Row& row : rows_) {
            try {
                std::string statement = head_;
                appendTuple(statement, row.literals);
                db_.Execute(statement, dao::dbFailOnError);
                written_ += db_.RecordsAffected();
            } catch (const RuntimeError& error) {
                problems_.add({row.line, 0, describe_(row.literals, error)});
                if (!isRowFailure(error)) {
                    failed_ = true;
                    return;
                }
            }
        }
    }

    dao::Database& db_;
    std::string head_;
    ProblemList& problems_;
    Describe describe_;
    std::vector<Row> rows_;
    size_t bytes_ = 0;
    int64_t written_ = 0;
    bool failed_ = false;
};

constexpr const char* kStaging = "temp.taliv_import";

// Update and Replace after the file is staged: statements over ranges of the staged rows (the
// progress moves, and a range the table refuses is run again row by row to name the lines).
class StagedChanges {
  public:
    StagedChanges(dao::Database& db, ProblemList& problems) : db_(db), problems_(problems) {}

    // Runs `statement` (which reads the staged rows "f" WHERE f.rowid BETWEEN ?first AND ?last,
    // written as the {range} placeholder) over every range; returns the rows it changed.
    int64_t overRanges(const std::string& statement, int64_t stagedRows) {
        int64_t changed = 0;
        for (int64_t first = 1; first <= stagedRows && !failed_; first += kRange) {
            const int64_t last = std::min(stagedRows, first + kRange - 1);
            try {
                db_.Execute(withRange(statement, first, last), dao::dbFailOnError);
                changed += db_.RecordsAffected();
            } catch (const RuntimeError& error) {
                if (!isRowFailure(error)) {
                    problems_.add({0, 0, engineMessage(error)});
                    failed_ = true;
                    break;
                }
                for (int64_t row = first; row <= last && !failed_; ++row) {
                    try {
                        db_.Execute(withRange(statement, row, row), dao::dbFailOnError);
                        changed += db_.RecordsAffected();
                    } catch (const RuntimeError& rowError) {
                        problems_.add({lineOf(row), 0, engineMessage(rowError)});
                        failed_ = !isRowFailure(rowError);
                    }
                }
            }
        }
        return changed;
    }

    bool failed() const { return failed_; }

  private:
    static constexpr int64_t kRange = 4096;

    static std::string withRange(const std::string& statement, int64_t first, int64_t last) {
        std::string out = statement;
        const std::string range =
            "f.rowid BETWEEN " + std::to_string(first) + " AND " + std::to_string(last);
        out.replace(out.find("{range}"), 7, range);
        return out;
    }

    int64_t lineOf(int64_t row) {
        auto rs = db_.OpenRecordset(std::string("SELECT taliv_line FROM ") + kStaging +
                                        " WHERE rowid = " + std::to_string(row),
                                    dao::dbOpenSnapshot);
        return rs->Eof() ? 0 : rs->Fields(0).Value().toInt64();
    }

    dao::Database& db_;
    ProblemList& problems_;
    bool failed_ = false;
};

}  // namespace

RowKey tableRowKey(dao::Database& db, const std::string& table) {
    const auto texts = [&db](const std::string& sql) {
        std::vector<std::string> values;
        auto rs = db.OpenRecordset(sql, dao::dbOpenSnapshot);
        for (; !rs->Eof(); rs->MoveNext())
            values.push_back(rs->Fields(0).Value().textOrEmpty());
        return values;
    };
    RowKey key{texts("SELECT name FROM pragma_table_info(" + dao::sqlLiteral(table) +
                     ") WHERE pk > 0 ORDER BY pk"),
               "da chave primária"};
    if (!key.columns.empty())
        return key;
    const auto indexes = texts("SELECT name FROM pragma_index_list(" + dao::sqlLiteral(table) +
                               ") WHERE [unique] = 1 ORDER BY name");
    for (const auto& index : indexes) {
        // Rows whose key may be NULL cannot be matched by it.
        const auto nullable =
            texts("SELECT i.name FROM pragma_index_info(" + dao::sqlLiteral(index) +
                  ") i LEFT JOIN pragma_table_info(" + dao::sqlLiteral(table) +
                  ") t ON t.name = i.name WHERE i.name IS NULL OR t.[notnull] = 0");
        if (nullable.empty())
            return {texts("SELECT name FROM pragma_index_info(" + dao::sqlLiteral(index) +
                          ") ORDER BY seqno"),
                    "do índice único " + index};
    }
    return {};
}

ImportResult importCsv(dao::Database& db, const std::string& table, std::istream& csv,
                       const ImportOptions& options, const ImportProgress& progress) {
    constexpr int64_t kProgressEvery = 4096;
    ImportResult result;
    ProblemList problems{result.problems, result.problemsNotKept};
    dao::TableDef def = db.TableDefs(table);
    if (def.IsLink()) {
        problems.add({0, 0, "a tabela '" + def.Name() + "' é um vínculo; importe no servidor"});
        return result;
    }
    const std::string target = bracketed(def.Name());
    RowKey rowKey;
    if (options.mode != ImportMode::Insert)
        rowKey = tableRowKey(db, def.Name());
    const std::vector<std::string>& key = rowKey.columns;
    if (options.mode == ImportMode::Update && key.empty()) {
        problems.add({0, 0,
                      "a tabela '" + def.Name() +
                          "' não tem chave primária nem índice único: --modo atualizar não tem "
                          "como achar as linhas (use inserir ou substituir)"});
        return result;
    }

    std::vector<CsvProblem> found;  // what the reader and the checks find, moved to `problems`
    auto keep = [&] {
        for (auto& problem : found)
            problems.add(std::move(problem));
        found.clear();
    };
    CsvReader reader(csv, found, options.dialect);
    CsvRecord header;
    if (!reader.next(header)) {
        if (found.empty())
            found.push_back({1, 0, "o arquivo não tem a linha de cabeçalho"});
        keep();
        return result;
    }
    std::vector<const dao::Field*> columns = headerColumns(def, header, found);
    // Where each key column is in the header.
    std::vector<size_t> keyAt;
    for (const auto& name : key) {
        auto at = std::find_if(columns.begin(), columns.end(), [&](const dao::Field* field) {
            return equalsIgnoreCase(field->Name(), name);
        });
        if (at == columns.end()) {
            found.push_back({header.line, 0,
                             "falta a coluna " + name + ", " + rowKey.name + " de " + def.Name() +
                                 ", que acha as linhas a atualizar"});
        }
        keyAt.push_back(static_cast<size_t>(at - columns.begin()));
    }
    if (!found.empty() || header.bad) {
        keep();
        return result;
    }
    std::vector<std::string> names;
    for (const auto* column : columns)
        names.push_back(bracketed(column->Name()));
    // Staged columns: c1..cN in the header's order.
    const auto staged = [](size_t c) { return "c" + std::to_string(c + 1); };

    // Nothing is loaded unless every row is: the transaction is undone on any problem.
    Transaction transaction(db);
    const bool staging = !key.empty();
    if (options.mode == ImportMode::Replace && !staging) {
        db.Execute("DELETE FROM " + target, dao::dbFailOnError);
        result.deleted = db.RecordsAffected();
    }
    std::string head;
    if (staging) {
        std::vector<std::string> stagedColumns = {"taliv_line INTEGER"};
        std::vector<std::string> stagedKey;
        for (size_t c = 0; c < columns.size(); ++c)
            stagedColumns.push_back(staged(c));
        for (size_t at : keyAt)
            stagedKey.push_back(staged(at));
        db.Execute(std::string("CREATE TEMP TABLE taliv_import (") + joined(stagedColumns) +
                       ", UNIQUE (" + joined(stagedKey) + "))",
                   dao::dbFailOnError);
        head = std::string("INSERT INTO ") + kStaging + " VALUES ";
    } else {
        head = "INSERT INTO " + target + " (" + joined(names) + ") VALUES ";
    }
    // A key the file repeats: the staged row that has it names the first line.
    auto describe = [&](const std::vector<std::string>& literals, const RuntimeError& error) {
        if (!staging || error.number() != dao::jet::kDuplicateKey)
            return engineMessage(error);
        std::vector<std::string> sameKey;
        for (size_t at : keyAt)
            sameKey.push_back(staged(at) + " = " + literals[at + 1]);
        auto first = db.OpenRecordset(std::string("SELECT taliv_line FROM ") + kStaging +
                                          " WHERE " + joined(sameKey, " AND "),
                                      dao::dbOpenSnapshot);
        return "chave repetida no arquivo (já na linha " +
               (first->Eof() ? std::string("?") : first->Fields(0).Value().textOrEmpty()) + ")";
    };
    BatchInsert rows(db, head, problems, describe);
    CsvRecord record;
    while (!rows.failed() && reader.next(record)) {
        ++result.rows;
        if (progress && result.rows % kProgressEvery == 0)
            progress(result.rows, reader.bytesRead());
        auto literals =
            record.bad ? std::nullopt : literalsFor(columns, record, options.decimal, found);
        if (literals) {
            for (size_t k = 0; k < keyAt.size(); ++k) {
                if ((*literals)[keyAt[k]] == "NULL") {
                    found.push_back({record.line, static_cast<int32_t>(keyAt[k] + 1),
                                     "a coluna " + key[k] + " é " + rowKey.name + " e está vazia"});
                    literals.reset();
                    break;
                }
            }
        }
        keep();
        if (!literals || !problems.empty())
            continue;
        if (staging)
            literals->insert(literals->begin(), std::to_string(record.line));
        rows.add(record.line, std::move(*literals));
    }
    keep();
    if (problems.empty())
        rows.flush();
    if (progress)
        progress(result.rows, reader.bytesRead());
    if (!problems.empty())
        return result;

    if (!staging) {
        result.inserted = rows.written();
    } else {
        StagedChanges changes(db, problems);
        const int64_t stagedRows = rows.written();
        std::vector<std::string> sameKey;
        for (size_t k = 0; k < key.size(); ++k)
            sameKey.push_back("t." + bracketed(key[k]) + " = f." + staged(keyAt[k]));
        if (options.mode == ImportMode::Replace) {
            db.Execute("DELETE FROM " + target + " AS t WHERE NOT EXISTS (SELECT 1 FROM " +
                           kStaging + " AS f WHERE " + joined(sameKey, " AND ") + ")",
                       dao::dbFailOnError);
            result.deleted = db.RecordsAffected();
        }
        std::vector<std::string> assignments;
        std::vector<std::string> same;
        for (size_t c = 0; c < columns.size(); ++c) {
            if (std::find(keyAt.begin(), keyAt.end(), c) != keyAt.end())
                continue;
            assignments.push_back(names[c] + " = f." + staged(c));
            same.push_back("t." + names[c] + " IS f." + staged(c));
        }
        if (!assignments.empty()) {
            result.updated = changes.overRanges(
                "UPDATE " + target + " AS t SET " + joined(assignments) + " FROM " + kStaging +
                    " AS f WHERE {range} AND " + joined(sameKey, " AND ") + " AND NOT (" +
                    joined(same, " AND ") + ")",
                stagedRows);
        }
        std::vector<std::string> values;
        for (size_t c = 0; c < columns.size(); ++c)
            values.push_back("f." + staged(c));
        if (!changes.failed()) {
            result.inserted = changes.overRanges(
                "INSERT INTO " + target + " (" + joined(names) + ") SELECT " + joined(values) +
                    " FROM " + kStaging + " AS f WHERE {range} AND NOT EXISTS (SELECT 1 FROM " +
                    target + " AS t WHERE " + joined(sameKey, " AND ") + ")",
                stagedRows);
        }
        if (!problems.empty())
            return result;
        result.unchanged = result.rows - result.inserted - result.updated;
        db.Execute(std::string("DROP TABLE ") + kStaging, dao::dbFailOnError);
    }
    if (!options.dryRun)
        transaction.commit();
    return result;
}

}  // namespace taliv::tools

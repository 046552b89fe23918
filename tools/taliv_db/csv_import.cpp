#include "tools/taliv_db/csv_import.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <utility>

#include "db/engine/action_statement.h"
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

// A checked value as it is bound to its column: NULL, an integer or a text. Also the size it
// takes written as an SQL literal, which is what a batch of rows is measured in.
struct BoundValue {
    enum class Kind { Null, Integer, Text };
    Kind kind = Kind::Null;
    int64_t integer = 0;
    std::string text;
    size_t literalSize = 0;

    bool setNull() {
        kind = Kind::Null;
        literalSize = 4;
        return true;
    }
    bool setInteger(int64_t value) {
        kind = Kind::Integer;
        integer = value;
        literalSize = std::to_string(value).size();
        return true;
    }
    // A number's text, written bare.
    bool setText(std::string number) {
        kind = Kind::Text;
        text = std::move(number);
        literalSize = text.size();
        return true;
    }
    // A text, written in quotes (and a quote in it twice).
    bool setQuoted(const std::string& value) {
        kind = Kind::Text;
        text = value;
        literalSize = value.size() + 2 + std::count(value.begin(), value.end(), '\'');
        return true;
    }
};
using BoundRow = std::vector<BoundValue>;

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

// The value a checked text binds to its column, or the reason it does not fit the column. A
// number with decimals is bound as its text (with a decimal point): the column's numeric type
// reads it as it reads that number written as a literal.
bool valueFor(const std::string& value, bool quoted, int32_t type, DecimalMark decimal,
              BoundValue& out, std::string& reason) {
    bool textColumn = type == dao::dbText || type == dao::dbMemo || type == 0;
    if (value.empty() && !(quoted && textColumn))
        return out.setNull();
    switch (type) {
        case dao::dbByte:
        case dao::dbInteger:
        case dao::dbLong:
            if (isInteger(value))
                return out.setInteger(std::stoll(value));
            reason = "não é um número inteiro";
            return false;
        case dao::dbSingle:
        case dao::dbDouble: {
            auto number = withDecimalPoint(value, decimal, reason);
            if (number && isReal(*number))
                return out.setText(*number);
            if (number)
                reason = "não é um número";
            return false;
        }
        case dao::dbCurrency: {
            auto number = withDecimalPoint(value, decimal, reason);
            if (!number)
                return false;
            try {
                return out.setText(Money::fromDecimalText(*number).toDecimalText());
            } catch (const RuntimeError&) {
                reason = "não é um valor monetário";
                return false;
            }
        }
        case dao::dbBoolean: {
            const std::string v = lowerAscii(value);
            if (v == "1" || v == "-1" || v == "true" || v == "verdadeiro" || v == "sim")
                return out.setInteger(1);
            if (v == "0" || v == "false" || v == "falso" || v == "não" || v == "nao")
                return out.setInteger(0);
            reason = "não é um valor lógico (use 1 ou 0)";
            return false;
        }
        case dao::dbDate:
            if (auto iso = DateTime::parseIso(value))
                return out.setQuoted(iso->toIso());
            if (auto regional = parseRegionalDate(value))
                return out.setQuoted(regional->toIso());
            reason = "não é uma data válida (use AAAA-MM-DD ou DD/MM/AAAA)";
            return false;
        default:
            return out.setQuoted(value);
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

// One record's values in the header's order, into `values`; false after reporting its bad
// values.
bool valuesFor(const std::vector<const dao::Field*>& columns, const CsvRecord& record,
               DecimalMark decimal, std::vector<CsvProblem>& problems, BoundRow& values) {
    if (record.fields.size() != columns.size()) {
        problems.push_back({record.line, 0,
                            std::to_string(record.fields.size()) + " valores, esperados " +
                                std::to_string(columns.size())});
        return false;
    }
    values.resize(columns.size());
    bool good = true;
    std::string unguarded;
    for (size_t c = 0; c < columns.size(); ++c) {
        const dao::Field& field = *columns[c];
        // A text that a spreadsheet would take for a formula was written with an apostrophe.
        const std::string* value = &record.fields[c];
        if (isTextType(field.Type()) && value->rfind('\'', 0) == 0) {
            unguarded = journal::unguardedCsvText(*value);
            value = &unguarded;
        }
        int32_t column = static_cast<int32_t>(c + 1);
        if (int64_t length = characterCount(*value); field.Size() > 0 && length > field.Size()) {
            problems.push_back({record.line, column,
                                "texto de " + std::to_string(length) + " caracteres na coluna " +
                                    field.Name() + ", que aceita no máximo " +
                                    std::to_string(field.Size()) + " (erro 3163)"});
            good = false;
            continue;
        }
        std::string reason;
        if (!valueFor(*value, record.quoted[c], field.Type(), decimal, values[c], reason)) {
            problems.push_back(
                {record.line, column,
                 "'" + shown(*value) + "' na coluna " + field.Name() + " " + reason});
            good = false;
        }
    }
    return good;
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

// Rows gathered and written a batch at a time through one INSERT, prepared at the first batch
// and run with each row's values bound. When the table refuses a row, the rest of its batch is
// still written, so that every refused row of the batch is reported with its line; after that batch
// nothing more is.
class BatchInsert {
  public:
    using Describe = std::function<std::string(const BoundRow& values, const RuntimeError& error)>;
    // `insert` takes a row's values in order, after its line when `withLine`; `describe` words
    // a row's refusal.
    BatchInsert(dao::Database& db, std::string insert, bool withLine, ProblemList& problems,
                Describe describe)
        : db_(db),
          sql_(std::move(insert)),
          withLine_(withLine),
          problems_(problems),
          describe_(std::move(describe)) {}

    // A row to fill and then add(): its values' buffers are kept from batch to batch.
    BoundRow& nextRow() {
        if (count_ == rows_.size())
            rows_.emplace_back();
        return rows_[count_].values;
    }
    void add(int64_t line) {
        Row& row = rows_[count_++];
        row.line = line;
        if (withLine_)
            bytes_ += std::to_string(line).size() + 2;
        for (const auto& value : row.values)
            bytes_ += value.literalSize + 2;
        if (count_ >= kRows || bytes_ >= kBytes)
            flush();
    }

    // Writes the gathered rows; false once the database failed for good.
    bool flush() {
        bool refused = false;
        for (size_t i = 0; i < count_ && !failed_; ++i) {
            const Row& row = rows_[i];
            try {
                if (!insert_)
                    insert_ = db_.PrepareAction(sql_);
                bind(row);
                written_ += insert_->Run();
            } catch (const RuntimeError& error) {
                if (isRowFailure(error)) {
                    problems_.add({row.line, 0, describe_(row.values, error)});
                    refused = true;
                } else {
                    // The disk's or the engine's: the batch's, unless a row of it was refused.
                    problems_.add(refused
                                      ? CsvProblem{row.line, 0, describe_(row.values, error)}
                                      : CsvProblem{rows_.front().line, 0, engineMessage(error)});
                    failed_ = true;
                }
            }
        }
        count_ = 0;
        bytes_ = 0;
        return !failed_;
    }

    bool failed() const { return failed_; }
    int64_t written() const { return written_; }

  private:
    static constexpr size_t kRows = 500;
    static constexpr size_t kBytes = 256 * 1024;

    struct Row {
        int64_t line = 0;
        BoundRow values;
    };

    void bind(const Row& row) {
        int32_t at = 1;
        if (withLine_)
            insert_->BindInteger(at++, row.line);
        for (const BoundValue& value : row.values) {
            switch (value.kind) {
                case BoundValue::Kind::Null:
                    insert_->BindNull(at++);
                    break;
                case BoundValue::Kind::Integer:
                    insert_->BindInteger(at++, value.integer);
                    break;
                case BoundValue::Kind::Text:
                    insert_->BindText(at++, value.text);
                    break;
            }
        }
    }

    dao::Database& db_;
    std::string sql_;
    std::unique_ptr<dao::ActionStatement> insert_;
    bool withLine_;
    ProblemList& problems_;
    Describe describe_;
    std::vector<Row> rows_;  // the first count_ are the batch
    size_t count_ = 0;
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
    std::string insert;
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
        insert = std::string("INSERT INTO ") + kStaging + " VALUES (" +
                 joined(std::vector<std::string>(columns.size() + 1, "?")) + ")";
    } else {
        insert = "INSERT INTO " + target + " (" + joined(names) + ") VALUES (" +
                 joined(std::vector<std::string>(columns.size(), "?")) + ")";
    }
    // A key the file repeats: the staged row that has it names the first line.
    auto describe = [&](const BoundRow& values, const RuntimeError& error) {
        if (!staging || error.number() != dao::jet::kDuplicateKey)
            return engineMessage(error);
        std::vector<std::string> sameKey;
        for (size_t at : keyAt) {
            const BoundValue& value = values[at];
            sameKey.push_back(staged(at) + " = " +
                              (value.kind == BoundValue::Kind::Integer
                                   ? std::to_string(value.integer)
                                   : dao::sqlLiteral(value.text)));
        }
        auto first = db.OpenRecordset(std::string("SELECT taliv_line FROM ") + kStaging +
                                          " WHERE " + joined(sameKey, " AND "),
                                      dao::dbOpenSnapshot);
        return "chave repetida no arquivo (já na linha " +
               (first->Eof() ? std::string("?") : first->Fields(0).Value().textOrEmpty()) + ")";
    };
    BatchInsert rows(db, insert, staging, problems, describe);
    CsvRecord record;
    while (!rows.failed() && reader.next(record)) {
        ++result.rows;
        if (progress && result.rows % kProgressEvery == 0)
            progress(result.rows, reader.bytesRead());
        BoundRow& values = rows.nextRow();
        bool good = !record.bad && valuesFor(columns, record, options.decimal, found, values);
        for (size_t k = 0; good && k < keyAt.size(); ++k) {
            if (values[keyAt[k]].kind == BoundValue::Kind::Null) {
                found.push_back({record.line, static_cast<int32_t>(keyAt[k] + 1),
                                 "a coluna " + key[k] + " é " + rowKey.name + " e está vazia"});
                good = false;
            }
        }
        keep();
        if (good && problems.empty())
            rows.add(record.line);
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

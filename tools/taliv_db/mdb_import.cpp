#include "tools/taliv_db/mdb_import.h"

#include <mdbtools.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>

#include "db/engine/access_file.h"
#include "db/engine/sql_quoting.h"
#include "platform/date_time.h"
#include "platform/money.h"
#include "platform/runtime_error.h"
#include "platform/transaction.h"
#include "tools/taliv_db/new_database.h"
#include "tools/taliv_db/password_input.h"
#include "tools/taliv_db/progress_line.h"

namespace taliv::tools {
namespace {

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& name : names)
        out += (out.empty() ? "" : ", ") + name;
    return out;
}

// The database password an Access file stores in its header page, masked ("" for none). Jet 4
// keeps 20 UCS-2 characters at 0x42 under a fixed mask, the characters above 255 also under a
// key from the file's creation date; Jet 3 keeps 20 bytes under a fixed mask. An ACE file's
// password encrypts the file, which libmdb cannot read: nullopt.
std::optional<std::string> storedPassword(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char page[0x80] = {};
    if (!in.read(reinterpret_cast<char*>(page), sizeof page))
        return std::nullopt;
    const uint32_t version = page[0x14] | page[0x15] << 8 | page[0x16] << 16 | page[0x17] << 24;
    auto u16 = [&](size_t at) { return static_cast<uint16_t>(page[at] | page[at + 1] << 8); };
    std::string password;
    if (version == MDB_VER_JET3) {
        static const unsigned char kMask[] = {0x86, 0xfb, 0xec, 0x37, 0x5d, 0x44, 0x9c, 0xfa, 0xc6,
                                              0x5e, 0x28, 0xe6, 0x13, 0xb6, 0x8a, 0x60, 0x54, 0x94};
        for (size_t i = 0; i < sizeof kMask; ++i) {
            const unsigned char c = page[0x42 + i] ^ kMask[i];
            if (c == 0)
                break;
            password += static_cast<char>(c);
        }
        return password;
    }
    if (version != MDB_VER_JET4)
        return std::nullopt;
    static const uint16_t kMask[] = {0x6aba, 0x37ec, 0xd561, 0xfa9c, 0xcffa, 0xe628, 0x272f,
                                     0x608a, 0x0568, 0x367b, 0xe3c9, 0xb1df, 0x654b, 0x4313,
                                     0x3ef3, 0x33b1, 0xf008, 0x5b79, 0x24ae, 0x2a7c};
    const uint16_t dateKey = u16(0x66) ^ kMask[18];
    for (size_t i = 0; i < 20; ++i) {
        uint16_t c = u16(0x42 + 2 * i) ^ kMask[i];
        if (c > 255)
            c ^= dateKey;
        if (c == 0)
            break;
        // As UTF-8 (the characters of a Jet password are of the file's code page, Latin here).
        if (c < 0x80) {
            password += static_cast<char>(c);
        } else {
            password += static_cast<char>(0xc0 | (c >> 6));
            password += static_cast<char>(0x80 | (c & 0x3f));
        }
    }
    return password;
}

struct MdbCloser {
    void operator()(MdbHandle* mdb) const { mdb_close(mdb); }
};
struct TableCloser {
    void operator()(MdbTableDef* table) const { mdb_free_tabledef(table); }
};
using TablePtr = std::unique_ptr<MdbTableDef, TableCloser>;

// Jet's column types as the engine's declared types (db/engine/column_types.h).
std::string engineType(const MdbHandle& mdb, const MdbColumn& column) {
    switch (column.col_type) {
        case MDB_BOOL:
            return "BOOLEAN";
        case MDB_BYTE:
            return "BYTE";
        case MDB_INT:
            return "SMALLINT";
        case MDB_LONGINT:
        case MDB_COMPLEX:
            return "INTEGER";
        case MDB_MONEY:
            return "MONEY";
        case MDB_FLOAT:
            return "SINGLE";
        case MDB_DOUBLE:
        case MDB_NUMERIC:
            return "DOUBLE";
        case MDB_DATETIME:
            return "DATETIME";
        case MDB_TEXT: {
            // Jet 4 and later keep text as UCS-2: the size is given in bytes.
            const int characters =
                mdb.f->jet_version == MDB_VER_JET3 ? column.col_size : column.col_size / 2;
            return "TEXT(" + std::to_string(std::max(1, characters)) + ")";
        }
        case MDB_MEMO:
            return "MEMO";
        case MDB_REPID:
            return "TEXT(38)";
        case MDB_BINARY:
            return "BINARY";
        case MDB_OLE:
        default:
            return "LONGBINARY";
    }
}

std::string hexBlob(const unsigned char* bytes, size_t length) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out = "X'";
    for (size_t i = 0; i < length; ++i) {
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 15];
    }
    return out + "'";
}

bool isNumber(const std::string& text) {
    if (text.empty())
        return false;
    char* end = nullptr;
    std::strtod(text.c_str(), &end);
    return end && *end == '\0' && text.find_first_of("xXnN") == std::string::npos;
}

// The SQL literal of one bound value, as libmdb gives it (its text; bytes for binary columns).
std::string literal(MdbHandle* mdb, MdbColumn* column, const char* value, int length) {
    if (length <= 0)
        return "NULL";  // libmdb gives a NULL and an empty text alike
    const std::string text(value, static_cast<size_t>(length));
    switch (column->col_type) {
        case MDB_BOOL:
            return text == "0" ? "0" : "1";
        case MDB_BYTE:
        case MDB_INT:
        case MDB_LONGINT:
        case MDB_COMPLEX:
        case MDB_FLOAT:
        case MDB_DOUBLE:
        case MDB_NUMERIC:
            return isNumber(text) ? text : dao::sqlLiteral(text);
        case MDB_MONEY:
            try {
                return Money::fromDecimalText(text).toDecimalText();
            } catch (const RuntimeError&) {
                return dao::sqlLiteral(text);
            }
        case MDB_DATETIME:
            if (auto date = DateTime::parseIso(text))
                return dao::sqlLiteral(date->toIso());
            return dao::sqlLiteral(text);
        case MDB_BINARY:
            return hexBlob(reinterpret_cast<const unsigned char*>(value),
                           static_cast<size_t>(length));
        case MDB_OLE: {
            size_t size = 0;
            void* whole = mdb_ole_read_full(mdb, column, &size);
            std::string blob = hexBlob(static_cast<const unsigned char*>(whole), size);
            free(whole);
            return size ? blob : "NULL";
        }
        default:
            return dao::sqlLiteral(text);
    }
}

// The primary key and indexes of a table, as SQLite's clauses: the key inside CREATE TABLE, the
// others as CREATE INDEX (named after the table: Jet's index names repeat from table to table).
struct TableShape {
    std::string create;
    std::vector<std::string> indexes;
};

TableShape shapeOf(MdbHandle* mdb, MdbTableDef* table) {
    const std::string name = table->name;
    TableShape shape;
    shape.create = "CREATE TABLE " + dao::sqlIdentifier(name) + " (";
    for (unsigned i = 0; i < table->num_cols; ++i) {
        auto* column = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
        shape.create +=
            (i ? ", " : "") + dao::sqlIdentifier(column->name) + " " + engineType(*mdb, *column);
    }
    for (unsigned i = 0; table->indices && i < table->indices->len; ++i) {
        auto* index = static_cast<MdbIndex*>(g_ptr_array_index(table->indices, i));
        if (index->index_type == 2)  // the other side of a relationship: not an index of its own
            continue;
        std::string keys;
        for (unsigned k = 0; k < index->num_keys; ++k) {
            const int at = index->key_col_num[k] - 1;
            if (at < 0 || static_cast<unsigned>(at) >= table->num_cols)
                continue;
            auto* column = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, at));
            keys += (keys.empty() ? "" : ", ") + dao::sqlIdentifier(column->name) +
                    (index->key_col_order[k] == MDB_DESC ? " DESC" : "");
        }
        if (keys.empty())
            continue;
        if (index->index_type == 1) {
            shape.create += ", PRIMARY KEY (" + keys + ")";
        } else {
            shape.indexes.push_back(std::string("CREATE ") +
                                    (index->flags & MDB_IDX_UNIQUE ? "UNIQUE " : "") + "INDEX " +
                                    dao::sqlIdentifier(name + "_" + index->name) + " ON " +
                                    dao::sqlIdentifier(name) + " (" + keys + ")");
        }
    }
    shape.create += ")";
    return shape;
}

struct Source {
    std::vector<MdbCatalogEntry*> tables;
    std::vector<std::string> systemTables;
    std::vector<std::string> queries;
    std::vector<std::string> linkedTables;
};

Source catalogOf(MdbHandle* mdb) {
    Source source;
    GPtrArray* catalog = mdb_read_catalog(mdb, MDB_ANY);
    for (unsigned i = 0; catalog && i < catalog->len; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(catalog, i));
        switch (entry->object_type) {
            case MDB_TABLE:
                if (mdb_is_system_table(entry))
                    source.systemTables.emplace_back(entry->object_name);
                else
                    source.tables.push_back(entry);
                break;
            case MDB_QUERY:
                source.queries.emplace_back(entry->object_name);
                break;
            case MDB_LINKED_TABLE:
                source.linkedTables.emplace_back(entry->object_name);
                break;
            default:
                break;
        }
    }
    return source;
}

// Copies one table's rows; returns how many.
int64_t copyRows(MdbHandle* mdb, MdbTableDef* table, dao::Database& db, int64_t& done,
                 ProgressLine& progress) {
    const unsigned columns = table->num_cols;
    std::vector<std::vector<char>> values(columns, std::vector<char>(mdb->bind_size + 1));
    std::vector<int> lengths(columns, 0);
    for (unsigned i = 0; i < columns; ++i)
        mdb_bind_column(table, static_cast<int>(i + 1), values[i].data(), &lengths[i]);
    mdb_rewind_table(table);
    const std::string insert = "INSERT INTO " + dao::sqlIdentifier(table->name) + " VALUES (";
    int64_t rows = 0;
    while (mdb_fetch_row(table)) {
        std::string sql = insert;
        for (unsigned i = 0; i < columns; ++i) {
            auto* column = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
            sql += (i ? ", " : "") + literal(mdb, column, values[i].data(), lengths[i]);
        }
        db.Execute(sql + ")", dao::dbFailOnError);
        ++rows;
        progress(++done, done);
    }
    return rows;
}

}  // namespace

int runImportMdb(const std::vector<std::string>& args, ToolContext& context) {
    std::string file = "TALIV.MDB";
    std::string origin;
    bool force = false;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--file" && i + 1 < args.size()) {
            file = args[++i];
        } else if (args[i].rfind("--file=", 0) == 0) {
            file = args[i].substr(7);
        } else if (args[i] == "--force") {
            force = true;
        } else if (origin.empty() && !args[i].empty() && args[i][0] != '-') {
            origin = args[i];
        } else {
            origin.clear();
            break;
        }
    }
    if (origin.empty()) {
        context.err << "Uso: taliv-db import-mdb " << kImportMdbUsage << "\n";
        return 2;
    }
    std::replace(file.begin(), file.end(), '\\', '/');
    std::replace(origin.begin(), origin.end(), '\\', '/');

    if (!std::ifstream(origin, std::ios::binary)) {
        context.err << "taliv-db: não foi possível ler o arquivo '" << origin << "'\n";
        return 1;
    }
    if (!dao::isAccessFile(origin)) {
        context.err << "taliv-db: '" << origin
                    << "' não é um arquivo do Access (Jet 3 ou 4); nada foi importado\n";
        return 1;
    }
    std::error_code different;
    if (std::filesystem::equivalent(origin, file, different)) {
        context.err << "taliv-db: o arquivo do Access e o banco a criar são o mesmo arquivo; "
                       "use --file para criar outro\n";
        return 1;
    }
    const std::optional<std::string> stored = storedPassword(origin);
    if (!stored) {
        context.err << "taliv-db: '" << origin
                    << "' é de uma versão do Access que não pode ser lida (só Jet 3 ou 4)\n";
        return 1;
    }
    if (!stored->empty()) {
        std::optional<std::string> given =
            readPassword(context.in, context.err, "Senha do arquivo do Access: ");
        if (!given)
            return 1;
        if (*given != *stored) {
            context.err << "taliv-db: senha incorreta para '" << origin << "'\n";
            return 1;
        }
    }

    std::unique_ptr<MdbHandle, MdbCloser> mdb(mdb_open(origin.c_str(), MDB_NOFLAGS));
    if (!mdb) {
        context.err << "taliv-db: não foi possível ler o arquivo do Access '" << origin << "'\n";
        return 1;
    }
    mdb_set_date_fmt(mdb.get(), "%Y-%m-%d %H:%M:%S");
    mdb_set_shortdate_fmt(mdb.get(), "%Y-%m-%d %H:%M:%S");
    mdb_set_boolean_fmt_numbers(mdb.get());
    const Source source = catalogOf(mdb.get());
    std::vector<TablePtr> tables;
    int64_t totalRows = 0;
    for (MdbCatalogEntry* entry : source.tables) {
        TablePtr table(mdb_read_table(entry));
        if (!table) {
            context.err << "taliv-db: não foi possível ler a tabela '" << entry->object_name
                        << "' do arquivo do Access\n";
            return 1;
        }
        // The indexes are read from where the columns' definitions end: right after them.
        mdb_read_columns(table.get());
        mdb_read_indices(table.get());
        totalRows += table->num_rows;
        tables.push_back(std::move(table));
    }

    ProgressLine progress(context.err, totalRows);
    std::vector<std::string> copied;
    int64_t done = 0;
    const int made = makeDatabaseFile(file, force, context, [&](dao::Database& db) {
        Transaction transaction(db);
        for (const TablePtr& table : tables) {
            TableShape shape = shapeOf(mdb.get(), table.get());
            db.Execute(shape.create, dao::dbFailOnError);
            const int64_t rows = copyRows(mdb.get(), table.get(), db, done, progress);
            for (const std::string& index : shape.indexes)
                db.Execute(index, dao::dbFailOnError);
            copied.push_back(std::string(table->name) + " (" + std::to_string(rows) + " linhas)");
        }
        transaction.commit();
    });
    progress.finish();
    if (made != 0)
        return made;
    context.out << "Banco de dados criado: " << file << "\n";
    context.out << "Tabelas importadas: " << (copied.empty() ? "nenhuma" : joined(copied)) << "\n";
    if (!source.systemTables.empty())
        context.out << "Tabelas de sistema ignoradas: " << joined(source.systemTables) << "\n";
    if (!source.queries.empty())
        context.out << "Consultas ignoradas: " << joined(source.queries) << "\n";
    if (!source.linkedTables.empty())
        context.out << "Tabelas vinculadas ignoradas: " << joined(source.linkedTables) << "\n";
    return 0;
}

}  // namespace taliv::tools

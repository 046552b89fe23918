// The system tables are the engine's: SQL from outside the engine (the layer, taliv-db sql, a
// stored query) cannot write, drop, alter or plant anything on them, rename to or from their
// names, build views or triggers over them, or read the password verifier, while the engine's
// own operations on them go on working.
#include <sqlite3.h>

#include "db/engine/error_numbers.h"
#include "engine_fixture.h"
#include "platform/transaction.h"

namespace taliv::dao::tests {
namespace {

using SystemTableGuard = EngineTest;

// Every object of the file and of the connection's temporary schema, by name.
std::string schemaOf(Database& db) {
    auto rs = db.OpenRecordset(
        "SELECT name FROM sqlite_schema UNION ALL SELECT name FROM sqlite_temp_schema ORDER BY 1",
        dbOpenSnapshot);
    std::string names;
    for (; !rs->Eof(); rs->MoveNext())
        names += rs->Fields(0).Value().toText() + " ";
    return names;
}

TEST_F(SystemTableGuard, StatementsOnSystemTablesAreRefusedAndTheFileStaysOpenable) {
    // What another program left in the file: a view and a trigger that reach system tables.
    {
        OtherProgram other(path_);
        ASSERT_EQ(other.exec("CREATE VIEW plantada AS SELECT * FROM MSysLinks;"
                             "CREATE TABLE diario (x INTEGER);"
                             "CREATE TRIGGER plantado AFTER INSERT ON diario BEGIN "
                             "DELETE FROM MSysQueries; END"),
                  SQLITE_OK);
    }
    auto db = open();
    db->Execute("CREATE TABLE tabela (codigo TEXT(5))");
    db->Execute("CREATE VIEW visao AS SELECT codigo FROM tabela");
    const std::string schema = schemaOf(*db);
    struct Case {
        const char* sql;
        const char* named;  // "" when the refusal names no table
    } cases[] = {
        {"UPDATE MSysDatabase SET password_verifier = 'x'", "MSysDatabase"},
        {"update msysdatabase set password_verifier = NULL", ""},
        {"DELETE FROM MSysDatabase", "MSysDatabase"},
        {"DROP TABLE MSysDatabase", "MSysDatabase"},
        {"INSERT INTO MSysLinks (name, connect, source_table) VALUES ('a', 'b', 'c')", "MSysLinks"},
        {"INSERT INTO main.MSysQueries (name, sql) VALUES ('q', 'DELETE FROM tabela')",
         "MSysQueries"},
        {"ALTER TABLE MSysQueries RENAME TO antigas", "MSysQueries"},
        {"ALTER TABLE MSysLinks ADD COLUMN extra TEXT", "MSysLinks"},
        {"CREATE INDEX i ON MSysLinks (connect)", "MSysLinks"},
        {"CREATE TRIGGER t AFTER INSERT ON MSysLinks BEGIN DELETE FROM tabela; END", "MSysLinks"},
        {"CREATE TABLE MSysNova (x INTEGER)", "MSysNova"},
        {"CREATE VIEW MSysVisao AS SELECT 1", "MSysVisao"},
        {"PRAGMA writable_schema = 1", ""},
        {"PRAGMA journal_mode = DELETE", ""},
        {"ATTACH DATABASE 'outro.db' AS outro", ""},
        // Renames, to and from the system names, however the name is written.
        {"ALTER TABLE tabela RENAME TO MSysCores", "MSysCores"},
        {"ALTER TABLE tabela RENAME TO \"MSysCores\"", "MSysCores"},
        {"ALTER TABLE [tabela] RENAME TO [MSysCores]", "MSysCores"},
        {"ALTER TABLE main.tabela RENAME TO `msyscores`", "msyscores"},
        {"ALTER TABLE \"MSysLinks\" RENAME TO vinculos", "MSysLinks"},
        {"ALTER TABLE [msyslinks] RENAME TO vinculos", "MSysLinks"},
        {"ALTER TABLE `MSYSQUERIES` RENAME TO consultas", "MSysQueries"},
        {"ALTER TABLE tabela RENAME TO sqlite_tabela", "sqlite_tabela"},
        {"ALTER TABLE sqlite_schema RENAME TO esquema", ""},
        // Triggers whose body reads or writes a system table, directly or through another
        // trigger; temporary ones too.
        {"CREATE TRIGGER t AFTER UPDATE ON tabela BEGIN DELETE FROM MSysDatabase; END",
         "MSysDatabase"},
        {"CREATE TRIGGER t BEFORE INSERT ON tabela BEGIN SELECT COUNT(*) FROM [msyslinks]; END",
         "msyslinks"},
        {"CREATE TRIGGER t AFTER UPDATE OF codigo ON tabela "
         "WHEN EXISTS (SELECT 1 FROM MSysQueries) BEGIN SELECT 1; END",
         "MSysQueries"},
        {"CREATE TEMP TRIGGER t AFTER DELETE ON tabela BEGIN UPDATE MSysQueries SET sql = ''; END",
         "MSysQueries"},
        {"CREATE TRIGGER t INSTEAD OF INSERT ON visao BEGIN DELETE FROM MSysLinks; END",
         "MSysLinks"},
        {"CREATE TRIGGER t AFTER INSERT ON tabela BEGIN INSERT INTO diario VALUES (1); END",
         "MSysQueries"},
        // Views that read one, directly or through another view; temporary ones too.
        {"CREATE VIEW v AS SELECT * FROM MSysDatabase", "MSysDatabase"},
        {"CREATE TEMP VIEW v AS SELECT name FROM main.MSysQueries", "MSysQueries"},
        {"CREATE VIEW v AS SELECT codigo FROM tabela WHERE EXISTS (SELECT 1 FROM \"MSysLinks\")",
         "MSysLinks"},
        {"CREATE VIEW v AS SELECT * FROM plantada", "MSysLinks"},
    };
    for (const auto& c : cases) {
        std::string text;
        EXPECT_EQ(errorNumberOf([&] { db->Execute(c.sql); }), jet::kReadOnlyDatabase) << c.sql;
        text = errorTextOf([&] { db->Execute(c.sql); });
        if (*c.named) {
            EXPECT_NE(text.find(std::string("'") + c.named + "'"), std::string::npos) << text;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(folder_.file("outro.db")));
    // A view or trigger SQLite cannot compile yet is not made either: it names a table still to
    // come, and would reach a system table once that table came.
    for (const char* sql : {
             "CREATE VIEW v AS SELECT * FROM futura, MSysDatabase",
             "CREATE TRIGGER t AFTER INSERT ON tabela BEGIN "
             "DELETE FROM futura; DELETE FROM MSysDatabase; END",
             "CREATE TRIGGER t INSTEAD OF UPDATE ON visao BEGIN "
             "DELETE FROM futura; DELETE FROM MSysDatabase; END",
         }) {
        EXPECT_EQ(errorNumberOf([&] { db->Execute(sql); }), jet::kTableNotFound) << sql;
    }
    // Nothing was renamed or left behind, and the suite's table takes every write.
    EXPECT_EQ(schemaOf(*db), schema);
    db->Execute("CREATE TABLE futura (x INTEGER)");
    db->Execute("INSERT INTO tabela VALUES ('1')");
    db->Execute("UPDATE tabela SET codigo = '2'");
    db->Execute("DELETE FROM tabela");
    db->Close();
    EXPECT_EQ(errorNumberOf([&] { engine_.OpenDatabase(path_, false, false, ";pwd=errada"); }),
              jet::kNotValidPassword);
    EXPECT_NO_THROW(open());
}

TEST_F(SystemTableGuard, ATriggerPlantedByAnotherProgramCannotWriteThemEither) {
    {
        OtherProgram other(path_);
        ASSERT_EQ(other.exec("CREATE TABLE tabela (codigo TEXT(5));"
                             "CREATE TRIGGER planted AFTER INSERT ON tabela BEGIN "
                             "UPDATE MSysDatabase SET password_verifier = NULL; END;"
                             "CREATE TRIGGER planted2 AFTER INSERT ON MSysQueries BEGIN "
                             "UPDATE MSysDatabase SET password_verifier = NULL; END"),
                  SQLITE_OK);
    }
    auto db = open();
    EXPECT_EQ(errorNumberOf([&] { db->Execute("INSERT INTO tabela VALUES ('1')"); }),
              jet::kReadOnlyDatabase);
    // Nor does the engine's own write to a system table run a planted trigger's body as its own.
    EXPECT_EQ(errorNumberOf([&] { db->CreateQueryDef("consulta", "SELECT 1 AS um"); }),
              jet::kReadOnlyDatabase);
    db->Close();
    EXPECT_EQ(errorNumberOf([&] { engine_.OpenDatabase(path_, false, false, ""); }),
              jet::kNotValidPassword);
}

// Views and triggers that reach no system table - made by another program before, or now -
// are made, kept and used as ever, inside transactions too.
TEST_F(SystemTableGuard, UserViewsTriggersAndRenamesThatReachNoSystemTableKeepWorking) {
    {
        OtherProgram other(path_);
        ASSERT_EQ(other.exec("CREATE TABLE tabela (codigo TEXT(5));"
                             "CREATE TABLE diario (codigo TEXT, origem TEXT);"
                             "CREATE TRIGGER registra AFTER INSERT ON tabela BEGIN "
                             "INSERT INTO diario VALUES (NEW.codigo, 'antigo'); END;"
                             "CREATE VIEW visao AS SELECT codigo FROM tabela;"
                             "CREATE TABLE suja (x INTEGER);"
                             "CREATE TRIGGER ruim AFTER INSERT ON suja BEGIN "
                             "DELETE FROM MSysLinks; END"),
                  SQLITE_OK);
    }
    auto db = open();
    for (const char* sql : {
             "CREATE VIEW sobre_visao AS SELECT codigo FROM visao",
             "CREATE TEMP VIEW temporaria AS SELECT COUNT(*) AS n FROM sobre_visao",
             "CREATE TRIGGER tambem AFTER INSERT ON tabela BEGIN "
             "INSERT INTO diario VALUES (NEW.codigo, 'novo'); END",
             "CREATE TEMP TRIGGER apaga AFTER DELETE ON tabela BEGIN "
             "DELETE FROM diario WHERE codigo = OLD.codigo; END",
             "CREATE TRIGGER pela_visao INSTEAD OF INSERT ON visao BEGIN "
             "INSERT INTO tabela VALUES (NEW.codigo); END",
             // A table that already has a trigger reaching a system table takes one that does
             // not.
             "CREATE TRIGGER boa AFTER UPDATE ON suja BEGIN SELECT 1; END",
             "CREATE TABLE velha (x INTEGER)",
             "ALTER TABLE velha RENAME TO nova",
             "ALTER TABLE nova RENAME COLUMN x TO MSysX",
         }) {
        EXPECT_NO_THROW(db->Execute(sql)) << sql;
    }
    db->Execute("INSERT INTO visao VALUES ('A1')");
    auto rs = db->OpenRecordset("SELECT origem FROM diario ORDER BY origem", dbOpenSnapshot);
    std::vector<std::string> origins;
    for (; !rs->Eof(); rs->MoveNext())
        origins.push_back(rs->Fields(0).Value().toText());
    EXPECT_EQ(origins, (std::vector<std::string>{"antigo", "novo"}));
    EXPECT_EQ(db->OpenRecordset("temporaria", dbOpenSnapshot)->Fields("n").Value().toInt32(), 1);
    db->Execute("DELETE FROM tabela");
    EXPECT_TRUE(db->OpenRecordset("diario", dbOpenSnapshot)->Eof());

    // Inside a transaction a refused statement undoes only itself.
    {
        Transaction transaction(*db);
        db->Execute("CREATE VIEW guardada AS SELECT codigo FROM tabela");
        EXPECT_EQ(errorNumberOf([&] { db->Execute("CREATE VIEW v AS SELECT * FROM MSysLinks"); }),
                  jet::kReadOnlyDatabase);
        EXPECT_EQ(errorNumberOf([&] { db->Execute("ALTER TABLE nova RENAME TO MSysNova"); }),
                  jet::kReadOnlyDatabase);
        db->Execute("INSERT INTO tabela VALUES ('B2')");
        transaction.commit();
    }
    {
        Transaction undone(*db);
        db->Execute("CREATE VIEW desfeita AS SELECT codigo FROM tabela");
    }
    db->Close();

    auto reopened = open();
    EXPECT_EQ(reopened->OpenRecordset("guardada", dbOpenSnapshot)->Fields(0).Value().toText(),
              "B2");
    const std::string schema = schemaOf(*reopened);
    EXPECT_NE(schema.find(" nova "), std::string::npos) << schema;
    EXPECT_EQ(schema.find("desfeita"), std::string::npos) << schema;
    EXPECT_EQ(schema.find(" v "), std::string::npos) << schema;
}

// SQL from outside the engine reads the verifier as NULL wherever it reads it from; the rest of
// the system tables stays readable.
TEST_F(SystemTableGuard, ThePasswordVerifierReadsAsNull) {
    {
        OtherProgram other(path_);
        ASSERT_EQ(other.exec("CREATE VIEW verificador AS "
                             "SELECT password_verifier AS v FROM MSysDatabase"),
                  SQLITE_OK);
    }
    auto db = open();
    db->CreateQueryDef("consulta", "SELECT 1 AS um");
    struct Case {
        const char* sql;
        const char* field;
    } cases[] = {
        {"SELECT * FROM MSysDatabase", "password_verifier"},
        {"SELECT * FROM MSysDatabase WHERE id = 1", "password_verifier"},
        {"SELECT password_verifier FROM msysdatabase", "password_verifier"},
        {"SELECT [password_verifier] AS v FROM [MSysDatabase] AS d", "v"},
        {"SELECT (SELECT password_verifier FROM MSysDatabase) AS v", "v"},
        {"SELECT d.v FROM (SELECT password_verifier AS v FROM MSysDatabase) AS d", "v"},
        {"SELECT v FROM verificador", "v"},
        {"SELECT COUNT(*) = 0 AS v FROM MSysDatabase WHERE password_verifier IS NOT NULL", ""},
    };
    for (const auto& c : cases) {
        auto rs = db->OpenRecordset(c.sql, dbOpenSnapshot);
        ASSERT_FALSE(rs->Eof()) << c.sql;
        if (*c.field) {
            EXPECT_TRUE(rs->Fields(c.field).Value().isNull()) << c.sql;
        } else {
            EXPECT_TRUE(rs->Fields("v").Value().toBool()) << c.sql;
        }
    }
    EXPECT_EQ(db->OpenRecordset("SELECT * FROM MSysDatabase", dbOpenSnapshot)
                  ->Fields("format")
                  .Value()
                  .toInt32(),
              1);
    EXPECT_EQ(db->OpenRecordset("SELECT * FROM MSysQueries", dbOpenSnapshot)
                  ->Fields("sql")
                  .Value()
                  .toText(),
              "SELECT 1 AS um");
    // A copy made by SQL carries no verifier either.
    db->Execute("CREATE TABLE copia AS SELECT * FROM MSysDatabase");
    EXPECT_TRUE(
        db->OpenRecordset("copia", dbOpenSnapshot)->Fields("password_verifier").Value().isNull());
    db->Close();
    EXPECT_EQ(errorNumberOf([&] { engine_.OpenDatabase(path_, false, false, ";pwd=errada"); }),
              jet::kNotValidPassword);
    EXPECT_NO_THROW(open());
}

TEST_F(SystemTableGuard, TheEnginesOwnOperationsOnThemStillWork) {
    auto db = open(true);
    db->CreateQueryDef("consulta", "SELECT 1 AS um");
    db->CreateTableLink("vinculo", "ODBC;DSN=loja", "dbo.tabela", {"codigo"});
    EXPECT_EQ(db->QueryDefNames(), std::vector<std::string>{"consulta"});
    db->DeleteQueryDef("consulta");
    db->DeleteTableLink("vinculo");
    db->NewPassword("quintajo", "nova");
    db->Close();
    EXPECT_NO_THROW(engine_.OpenDatabase(path_, false, false, ";pwd=nova"));
}

// The verifier row is made with the file; a file whose row was deleted behind the engine's back
// (by another program) is refused as damaged instead of opening without a password check.
TEST_F(SystemTableGuard, AFileWithoutItsVerifierRowIsRefused) {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw, "DELETE FROM MSysDatabase", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
    EXPECT_EQ(errorNumberOf([&] { engine_.OpenDatabase(path_, false, false, ""); }),
              jet::kCannotOpenDatabase);
}

}  // namespace
}  // namespace taliv::dao::tests

// The system tables are the engine's: SQL from outside the engine (the layer, taliv-db sql, a
// stored query) cannot write, drop, alter or plant anything on them, while the engine's own
// operations on them go on working.
#include <sqlite3.h>

#include "db/engine/error_numbers.h"
#include "engine_fixture.h"

namespace taliv::dao::tests {
namespace {

using SystemTableGuard = EngineTest;

TEST_F(SystemTableGuard, StatementsOnSystemTablesAreRefusedAndTheFileStaysOpenable) {
    auto db = open();
    db->Execute("CREATE TABLE tabela (codigo TEXT(5))");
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
    db->Close();
    EXPECT_EQ(errorNumberOf([&] { engine_.OpenDatabase(path_, false, false, ";pwd=errada"); }),
              jet::kNotValidPassword);
    EXPECT_NO_THROW(open());
}

TEST_F(SystemTableGuard, ATriggerPlantedOnAUserTableCannotWriteThemEither) {
    auto db = open();
    db->Execute("CREATE TABLE tabela (codigo TEXT(5))");
    db->Execute(
        "CREATE TRIGGER planted AFTER INSERT ON tabela BEGIN "
        "UPDATE MSysDatabase SET password_verifier = NULL; END");
    EXPECT_EQ(errorNumberOf([&] { db->Execute("INSERT INTO tabela VALUES ('1')"); }),
              jet::kReadOnlyDatabase);
    // Nor does the engine's own write to a system table run a planted trigger's body as its own.
    db->Execute("DROP TRIGGER planted");
    db->Execute(
        "CREATE TRIGGER planted2 AFTER INSERT ON tabela BEGIN "
        "DELETE FROM MSysLinks; END");
    EXPECT_EQ(errorNumberOf([&] { db->Execute("INSERT INTO tabela VALUES ('2')"); }),
              jet::kReadOnlyDatabase);
    db->Close();
    EXPECT_EQ(errorNumberOf([&] { engine_.OpenDatabase(path_, false, false, ""); }),
              jet::kNotValidPassword);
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

// Reads that share a prepared statement: each read still gets exactly its own rows, columns and
// errors as the file is at that moment, and a kept statement holds nothing of the file.
#include <sqlite3.h>

#include <filesystem>

#include "db/engine/detail/statement_cache.h"
#include "db/engine/error_numbers.h"
#include "engine_fixture.h"
#include "platform/transaction.h"

namespace taliv::dao::tests {
namespace {

// The pro table holds five rows, chosen so that WHERE literals of text, integer, money and date,
// and LIKE patterns, each select a known set of codes.
class CachedReads : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        db_ = open();
        db_->Execute(
            "CREATE TABLE pro (codigo TEXT PRIMARY KEY, descricao TEXT, preco MONEY, "
            "estoque INTEGER, grupo INTEGER, data DATE)");
        // The rows include a doubled quote and a % inside text, a negative stock, a stock too
        // large for 32 bits, null dates and the numeric-looking code '7'.
        for (const char* row : {
                 "('A1', 'Camisa', 10.5, 5, 1, '2024-01-31')",
                 "('B2', 'CAMISETA', 20, -3, 1, '2024-02-01')",
                 "('C3', 'O''Brien 50%', 7.25, 0, 2, '2023-12-25')",
                 "('D4', 'Calça *', 99.99, 123456789012, 2, NULL)",
                 "('7', 'Sete', 1, 7, 3, NULL)",
             }) {
            db_->Execute(std::string("INSERT INTO pro VALUES ") + row);
        }
    }

    // The codes of the rows the SELECT gives, in its order, joined by spaces.
    static std::string codes(Database& db, const std::string& sql) {
        // The recordset is closed explicitly, so its statement is released before the next read of
        // the same shape.
        auto rs = db.OpenRecordset(sql, dbOpenSnapshot);
        std::string out;
        for (; !rs->Eof(); rs->MoveNext())
            out += (out.empty() ? "" : " ") + rs->Fields("codigo").Value().toText();
        rs->Close();
        return out;
    }

    std::unique_ptr<Database> db_;
};

TEST_F(CachedReads, EachReadOfAShapeGetsTheRowsOfItsOwnValues) {
    // "codigo = 7" matches '7' and "estoque = '5'" matches A1 because SQLite applies the column's
    // affinity to the other operand, while "estoque + 0 = '5'" has no column affinity, so the
    // integer never equals the text.
    const struct {
        const char* where;
        const char* codes;
    } cases[] = {
        {"codigo = 'A1'", "A1"},
        {"codigo = 'B2'", "B2"},
        {"codigo = 'ZZ'", ""},
        {"descricao = 'O''Brien 50%'", "C3"},
        {"descricao = 'O''Brien'", ""},
        {"descricao LIKE 'cam*'", "A1 B2"},  // LIKE ignores the case of ASCII letters
        {"descricao LIKE 'CAM*'", "A1 B2"},
        {"descricao LIKE '*50%'", "C3"},
        {"descricao LIKE 'cal?a *'", "D4"},  // ? is one character, ç included
        {"descricao LIKE 'c*'", "A1 B2 D4"},
        {"estoque = -3", "B2"},
        {"estoque = 123456789012", "D4"},
        {"estoque > -1 AND estoque < 6", "A1 C3"},
        {"preco = 7.25", "C3"},
        {"preco > 20", "D4"},
        {"data = #1/31/2024#", "A1"},
        {"data = #2024-02-01#", "B2"},
        // A bound value has no type affinity, just like the literal it replaces.
        {"codigo = 7", "7"},
        {"estoque = '5'", "A1"},
        {"estoque + 0 = '5'", ""},
        {"codigo IN ('A1', 'C3', 'X')", "A1 C3"},
        {"grupo = 2 AND codigo IN (SELECT codigo FROM pro WHERE preco < 50)", "C3"},
    };
    // The second pass repeats every text after all of them were read once, so reads that reuse a
    // prepared statement must give the same codes as the first reads.
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& c : cases) {
            EXPECT_EQ(
                codes(*db_, std::string("SELECT * FROM pro WHERE ") + c.where + " ORDER BY codigo"),
                c.codes)
                << c.where << " (pass " << pass << ")";
        }
    }
}

// Two recordsets of one shape are open at the same time and read in turn, row by row, so they
// would mix values if they shared a statement.
TEST_F(CachedReads, TwoOpenRecordsetsOfOneShapeReadTheirOwnRows) {
    db_->Execute("CREATE TABLE muitos (n INTEGER, par INTEGER)");
    {
        // All 1200 inserts happen in one transaction, and commit makes them visible.
        Transaction transaction(*db_);
        for (int n = 0; n < 1200; ++n) {
            db_->Execute("INSERT INTO muitos VALUES (" + std::to_string(n) + ", " +
                         std::to_string(n % 2) + ")");
        }
        transaction.commit();
    }
    // Only the parity literal differs, so both SELECTs share one shape and bind 0 and 1.
    const auto sql = [](int parity) {
        return "SELECT n FROM muitos WHERE par = " + std::to_string(parity) + " ORDER BY n";
    };
    // Both results are longer than one read-ahead, so both statements are still running.
    auto evens = db_->OpenRecordset(sql(0), dbOpenSnapshot);
    auto odds = db_->OpenRecordset(sql(1), dbOpenSnapshot);
    int expectedEven = 0, expectedOdd = 1;
    // The loop advances each recordset in turn until both reach Eof, and ASSERT stops at the first
    // wrong value.
    while (!evens->Eof() || !odds->Eof()) {
        if (!evens->Eof()) {
            ASSERT_EQ(evens->Fields("n").Value().toInt32(), expectedEven);
            expectedEven += 2;
            evens->MoveNext();
        }
        if (!odds->Eof()) {
            ASSERT_EQ(odds->Fields("n").Value().toInt32(), expectedOdd);
            expectedOdd += 2;
            odds->MoveNext();
        }
    }
    // The 600 even values end at 1198, which leaves 1200 as the next expected value; the 600 odd
    // values end at 1199, which leaves 1201.
    EXPECT_EQ(expectedEven, 1200);
    EXPECT_EQ(expectedOdd, 1201);
    evens->Close();
    // Dropping the pointer without calling Close must also release the statement.
    odds.reset();  // let go without Close

    // One closed half-way gives back a statement that starts again from the first row.
    auto partial = db_->OpenRecordset(sql(1), dbOpenSnapshot);
    // After one MoveNext the statement stood on the second row (n = 3) when it was closed, yet the
    // next read of this shape must start at n = 1.
    partial->MoveNext();
    partial->Close();
    auto again = db_->OpenRecordset(sql(1), dbOpenSnapshot);
    EXPECT_EQ(again->Fields("n").Value().toInt32(), 1);
    // The other parity value, read through the same shape, starts at 0.
    auto third = db_->OpenRecordset(sql(0), dbOpenSnapshot);
    EXPECT_EQ(third->Fields("n").Value().toInt32(), 0);
}

// This test drives StatementCache directly, on an in-memory SQLite database, without the engine.
TEST(StatementCache, KeepsAFewIdleStatementsOfOneShapeAndForgetsTheOldestFirst) {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &raw), SQLITE_OK);
    // The connection is closed when the test function ends, after each cache block below has
    // already destroyed its statements.
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(raw, sqlite3_close);
    // Every statement has the same SQL, SELECT 1; the tests store and look up entries only by the
    // shape string.
    const auto read = [&](const std::string& shape) {
        sqlite3_stmt* stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(raw, "SELECT 1", -1, &stmt, nullptr), SQLITE_OK);
        return detail::PreparedRead{shape, detail::Statement(stmt), nullptr, 0};
    };
    using detail::StatementCache;
    {
        // A scan reads one shape twice, nested: both statements come back for the next scan.
        StatementCache cache;
        // Two statements given under one shape are both kept: take returns two different
        // statements, and then nothing.
        cache.give(read("produto"));
        cache.give(read("produto"));
        const auto first = cache.take("produto");
        const auto second = cache.take("produto");
        ASSERT_TRUE(first && second);
        EXPECT_NE(first->stmt.get(), second->stmt.get());
        EXPECT_FALSE(cache.take("produto"));
    }
    {
        StatementCache cache;
        // Giving kPerShape + 2 statements of one shape leaves only kPerShape of them kept.
        for (size_t i = 0; i < StatementCache::kPerShape + 2; ++i)
            cache.give(read("produto"));
        EXPECT_EQ(cache.size(), StatementCache::kPerShape);
    }
    {
        // The least recently given goes first, whatever shape it shares with others.
        StatementCache cache;
        // Two "produto" statements come first, followed by kCapacity - 1 others, which makes
        // kCapacity + 1 in all, one over capacity, so the older "produto" is dropped.
        cache.give(read("produto"));
        cache.give(read("produto"));
        for (size_t i = 0; i + 1 < StatementCache::kCapacity; ++i)
            cache.give(read("outra " + std::to_string(i)));
        EXPECT_EQ(cache.size(), StatementCache::kCapacity);
        // Only the later "produto" remains, and "outra 0", given after both of them, was not
        // dropped.
        ASSERT_TRUE(cache.take("produto"));
        EXPECT_FALSE(cache.take("produto"));
        EXPECT_TRUE(cache.take("outra 0"));
        // The two takes removed two entries.
        EXPECT_EQ(cache.size(), StatementCache::kCapacity - 2);
    }
}

// The constant in the select list is never turned into a parameter, so each i is a shape of its
// own; on both passes, each read must return its own k.
TEST_F(CachedReads, ManyShapesEachKeepTheirOwnResult) {
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < 150; ++i) {
            auto rs = db_->OpenRecordset(
                "SELECT codigo, " + std::to_string(i) + " AS k FROM pro WHERE codigo = 'C3'",
                dbOpenSnapshot);
            ASSERT_FALSE(rs->Eof()) << i;
            EXPECT_EQ(rs->Fields("k").Value().toInt32(), i);
            EXPECT_EQ(rs->Fields("codigo").Value().toText(), "C3");
        }
    }
}

TEST_F(CachedReads, ASchemaChangeBetweenReadsShowsTheNewColumns) {
    const std::string sql = "SELECT * FROM pro WHERE codigo = 'A1'";
    // pro has six columns at first.
    EXPECT_EQ(db_->OpenRecordset(sql)->FieldCount(), 6);

    // The column is added through this connection; the next read of the same text shows seven
    // columns and the default value.
    db_->Execute("ALTER TABLE pro ADD COLUMN extra TEXT DEFAULT 'novo'");
    auto rs = db_->OpenRecordset(sql);
    EXPECT_EQ(rs->FieldCount(), 7);
    EXPECT_EQ(rs->Fields("extra").Value().toText(), "novo");
    rs->Close();

    // Here another connection changes the schema, and the next read must still return the new
    // column list and the new column's type.
    OtherProgram other(path_);
    ASSERT_EQ(other.exec("ALTER TABLE pro ADD COLUMN outro INTEGER DEFAULT 9"), SQLITE_OK);
    rs = db_->OpenRecordset(sql);
    EXPECT_EQ(rs->FieldCount(), 8);
    EXPECT_EQ(rs->Fields("outro").Value().toInt32(), 9);
    EXPECT_EQ(rs->Fields("outro").Type(), dbLong);
    rs->Close();

    // The table is dropped and recreated with other columns, and after that the same text returns
    // only codigo and qtd.
    ASSERT_EQ(other.exec("DROP TABLE pro; CREATE TABLE pro (codigo TEXT, qtd INTEGER);"
                         "INSERT INTO pro VALUES ('A1', 3)"),
              SQLITE_OK);
    rs = db_->OpenRecordset(sql);
    EXPECT_EQ(rs->FieldNames(), (std::vector<std::string>{"codigo", "qtd"}));
    EXPECT_EQ(rs->Fields("qtd").Value().toInt32(), 3);
    EXPECT_EQ(rs->Fields("qtd").Type(), dbLong);
    rs->Close();
}

// The same failure, word for word and from the same object, whether the shape was read before
// on this connection or never.
TEST_F(CachedReads, FailuresAreThoseOfTheTextAsWritten) {
    // number stays 0 when the read succeeds, and description and source are then left empty.
    struct Failure {
        int32_t number = 0;
        std::string description, source;
    };
    // Errors()[0] is read right after the failed open, so it is the first entry that open
    // recorded.
    const auto failureOf = [this](Database& db, const std::string& sql) {
        Failure failure;
        failure.number = errorNumberOf([&] { db.OpenRecordset(sql); });
        if (failure.number != 0) {
            failure.description = engine_.Errors()[0].Description;
            failure.source = engine_.Errors()[0].Source;
        }
        return failure;
    };
    // Each text is read twice on one connection, and the second read must fail with the same
    // number, source and, where one is given, description; an unknown column name is expected to
    // be reported as a missing parameter.
    const struct {
        const char* sql;
        int32_t number;
        const char* description;
    } cases[] = {
        {"SELECT * FROM pro WHERE codigo = ?", jet::kTooFewParameters,
         "Parâmetros insuficientes. Eram esperados 1."},
        {"SELECT * FROM pro WHERE codigo = 'a' AND descricao = :d", jet::kTooFewParameters,
         "Parâmetros insuficientes. Eram esperados 1."},
        {"SELECT * FROM pro WHERE codigo = 'a' 'b'", jet::kSyntaxError,
         "Erro de sintaxe na expressão de consulta, perto de ''b''."},
        {"SELECT * FROM pro WHERE semcampo = 'x'", jet::kTooFewParameters, nullptr},
        {"SELECT * FROM nada WHERE codigo = 'x'", jet::kTableNotFound, nullptr},
    };
    for (const auto& c : cases) {
        for (int pass = 0; pass < 2; ++pass) {
            Failure failure = failureOf(*db_, c.sql);
            EXPECT_EQ(failure.number, c.number) << c.sql;
            EXPECT_EQ(failure.source, "DAO.Database") << c.sql;
            if (c.description) {
                EXPECT_EQ(failure.description, c.description) << c.sql;
            }
        }
    }

    // A table dropped after its reads were kept: the failure of a first read of that text.
    const std::string sql = "SELECT * FROM pro WHERE codigo = 'A1'";
    // This successful read lets the connection keep a statement for this text before the table is
    // dropped.
    ASSERT_FALSE(db_->OpenRecordset(sql)->Eof());
    db_->Execute("DROP TABLE pro");
    Failure kept = failureOf(*db_, sql);
    auto fresh = open();
    // A newly opened database has read nothing, so its failure is that of a first read, and the
    // kept path must match it in number, description and source.
    Failure first = failureOf(*fresh, sql);
    EXPECT_EQ(kept.number, jet::kTableNotFound);
    EXPECT_EQ(kept.number, first.number);
    EXPECT_EQ(kept.description, first.description);
    EXPECT_EQ(kept.source, first.source);
}

// Neither a statement kept after a finished read nor a recordset still open on another text may
// stop another program from checkpointing.
TEST_F(CachedReads, AKeptStatementHoldsNoLockAndSeesEveryCommit) {
    OtherProgram other(path_);
    const std::string sql = "SELECT * FROM pro WHERE grupo = 3 ORDER BY codigo";
    EXPECT_EQ(codes(*db_, sql), "7");
    auto stillOpen = db_->OpenRecordset("SELECT * FROM pro WHERE codigo = 'A1'");

    ASSERT_EQ(other.exec("INSERT INTO pro (codigo, grupo) VALUES ('8', 3)"), SQLITE_OK);
    int log = -1, done = -1;
    // With SQLITE_CHECKPOINT_TRUNCATE, SQLITE_OK with log 0 means the whole log was written back
    // and truncated, which requires that no reader still holds an older snapshot.
    EXPECT_EQ(sqlite3_wal_checkpoint_v2(other.db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &log, &done),
              SQLITE_OK);
    EXPECT_EQ(log, 0);  // every reader let go: the log was emptied
    // The next read of the same shape sees the row the other program inserted.
    EXPECT_EQ(codes(*db_, sql), "7 8");
    // The recordset opened before the checkpoint still gives its row.
    EXPECT_FALSE(stillOpen->Eof());
}

TEST_F(CachedReads, ClosingWithKeptStatementsClosesTheFile) {
    for (const char* code : {"A1", "B2", "C3"})
        codes(*db_, std::string("SELECT * FROM pro WHERE codigo = '") + code + "'");
    auto open = db_->OpenRecordset("SELECT * FROM pro WHERE grupo = 1");
    // Closing with kept statements and an open recordset must still close the file: the -wal and
    // lock files are gone, and the recordset becomes invalid.
    db_->Close();
    EXPECT_FALSE(std::filesystem::exists(path_ + "-wal"));
    EXPECT_FALSE(std::filesystem::exists(lockPath()));
    EXPECT_EQ(errorNumberOf([&] { open->Eof(); }), jet::kObjectInvalid);
    // true is the exclusive flag of OpenDatabase; reading B2 through this open shows that the file
    // opens again after Close.
    auto exclusive = engine_.OpenDatabase(path_, true, false, ";pwd=quintajo");
    EXPECT_EQ(codes(*exclusive, "SELECT * FROM pro WHERE codigo = 'B2'"), "B2");
}

}  // namespace
}  // namespace taliv::dao::tests

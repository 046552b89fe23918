// Readers never wait for a writer: the file keeps a write-ahead log, so a reader sees the last
// committed state while another connection's transaction is open, and a second writer gets the
// busy error (3260) after its time-out instead of hanging.
#include <sqlite3.h>

#include "db/engine/error_numbers.h"
#include "engine_fixture.h"
#include "platform/money.h"
#include "platform/transaction.h"

namespace taliv::dao::tests {
namespace {

using WriteAheadLog = EngineTest;

std::string journalMode(const std::string& path) {
    sqlite3* raw = nullptr;
    sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(raw, "PRAGMA journal_mode", -1, &stmt, nullptr);
    std::string mode;
    if (sqlite3_step(stmt) == SQLITE_ROW)
        mode = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
    sqlite3_close(raw);
    return mode;
}

int32_t count(Database& db) {
    return db.OpenRecordset("SELECT COUNT(*) AS n FROM produtos")->Fields("n").Value().toInt32();
}

TEST_F(WriteAheadLog, ReadersSeeTheLastCommitWhileAWriterHoldsItsTransaction) {
    auto writer = open();
    writer->Execute("CREATE TABLE produtos (codigo TEXT(20) PRIMARY KEY, preco MONEY)");
    writer->Execute("INSERT INTO produtos VALUES ('1', 10)");
    EXPECT_EQ(journalMode(path_), "wal");

    Engine other(clock_, "R$ ");  // another program with the file open
    auto reader = other.OpenDatabase(path_, false, false, ";pwd=quintajo");
    Transaction writing(*writer);
    writer->Execute("UPDATE produtos SET preco = 20 WHERE codigo = '1'");
    for (int i = 2; i < 500; ++i)
        writer->Execute("INSERT INTO produtos VALUES ('" + std::to_string(i) + "', 1)");

    EXPECT_EQ(count(*reader), 1);
    EXPECT_EQ(reader->OpenRecordset("SELECT preco FROM produtos WHERE codigo = '1'")
                  ->Fields("preco")
                  .Value()
                  .toMoney(),
              Money::fromTicks(100000));
    EXPECT_EQ(errorNumberOf([&] { reader->Execute("INSERT INTO produtos VALUES ('x', 1)"); }),
              jet::kLockedByUser);

    writing.commit();
    EXPECT_EQ(count(*reader), 499);
    EXPECT_NO_THROW(reader->Execute("INSERT INTO produtos VALUES ('x', 1)"));
}

// When the last one closes, the log is folded into the file and removed: the file alone is the
// whole database again (what a copy of it or a rename over it relies on).
TEST_F(WriteAheadLog, TheLastCloseLeavesTheFileWholeWithoutALog) {
    {
        auto db = open();
        db->Execute("CREATE TABLE produtos (codigo TEXT(20) PRIMARY KEY, preco MONEY)");
        db->Execute("INSERT INTO produtos VALUES ('1', 10)");
        EXPECT_TRUE(std::filesystem::exists(path_ + "-wal"));
    }
    EXPECT_FALSE(std::filesystem::exists(path_ + "-wal"));
    std::filesystem::copy_file(path_, folder_.file("COPIA.MDB"));
    auto copy = engine_.OpenDatabase(folder_.file("COPIA.MDB"), false, true, ";pwd=quintajo");
    EXPECT_EQ(count(*copy), 1);
}

}  // namespace
}  // namespace taliv::dao::tests

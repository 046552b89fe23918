// Reads under a hold share one snapshot of the file; nothing of it reaches a write, another
// program's writer, a transaction of the caller or the reads after the hold.
#include "db/engine/read_hold.h"

#include <sqlite3.h>

#include <filesystem>
#include <optional>

#include "db/engine/error_numbers.h"
#include "engine_fixture.h"

namespace taliv::dao::tests {
namespace {

class ReadHoldTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        db_ = open();
        db_->Execute("CREATE TABLE pro (codigo TEXT PRIMARY KEY, preco INTEGER, estoque INTEGER)");
        db_->Execute("INSERT INTO pro VALUES ('A1', 10, 0)");
    }
    static int32_t field(Database& db, const char* name) {
        auto rs = db.OpenRecordset("SELECT * FROM pro WHERE codigo = 'A1'", dbOpenSnapshot);
        return rs->Fields(name).Value().toInt32();
    }
    std::unique_ptr<Database> db_;
};

TEST_F(ReadHoldTest, ReadsUnderAHoldSeeOneSnapshotAndTheWriterNeverWaits) {
    OtherProgram other(path_);
    std::optional<ReadHold> hold(db_->HoldReads());
    EXPECT_EQ(field(*db_, "preco"), 10);
    ASSERT_EQ(other.exec("UPDATE pro SET preco = 11 WHERE codigo = 'A1'"), SQLITE_OK);
    EXPECT_EQ(field(*db_, "preco"), 10);  // the snapshot of the first read
    EXPECT_FALSE(other.checkpointEmptiesTheLog());
    hold.reset();
    EXPECT_TRUE(other.checkpointEmptiesTheLog());  // nothing held after the hold
    EXPECT_EQ(field(*db_, "preco"), 11);
}

TEST_F(ReadHoldTest, AWriteUnderAHoldRunsOnTheFileAsItIsNow) {
    OtherProgram other(path_);
    ReadHold hold = db_->HoldReads();
    EXPECT_EQ(field(*db_, "preco"), 10);
    ASSERT_EQ(other.exec("UPDATE pro SET preco = 12 WHERE codigo = 'A1'"), SQLITE_OK);
    // On the old snapshot this write would be refused (the file changed since it began).
    db_->Execute("UPDATE pro SET estoque = preco WHERE codigo = 'A1'");
    EXPECT_EQ(db_->RecordsAffected(), 1);
    EXPECT_EQ(field(*db_, "estoque"), 12);
    EXPECT_EQ(field(*db_, "preco"), 12);

    // The caller's transactions under a hold are the caller's own, as without one.
    EXPECT_EQ(errorNumberOf([&] { db_->CommitTrans(); }), jet::kTransactionNotStarted);
    EXPECT_EQ(field(*db_, "preco"), 12);
    db_->BeginTrans();
    db_->Execute("UPDATE pro SET preco = 13 WHERE codigo = 'A1'");
    EXPECT_EQ(field(*db_, "preco"), 13);
    db_->Rollback();
    EXPECT_EQ(field(*db_, "preco"), 12);
    ASSERT_EQ(other.exec("UPDATE pro SET preco = 14 WHERE codigo = 'A1'"), SQLITE_OK);
    EXPECT_EQ(field(*db_, "preco"), 12);  // a new snapshot began at the read after the rollback
}

TEST_F(ReadHoldTest, AFailedReadEndsTheSnapshot) {
    OtherProgram other(path_);
    ReadHold hold = db_->HoldReads();
    EXPECT_EQ(field(*db_, "preco"), 10);
    ASSERT_EQ(other.exec("UPDATE pro SET preco = 16 WHERE codigo = 'A1'"), SQLITE_OK);
    EXPECT_EQ(errorNumberOf([&] { db_->OpenRecordset("SELECT * FROM nada WHERE a = 'x'"); }),
              jet::kTableNotFound);
    EXPECT_TRUE(other.checkpointEmptiesTheLog());
    EXPECT_EQ(field(*db_, "preco"), 16);
}

TEST_F(ReadHoldTest, NothingIsHeldOnAFileOutsideWalMode) {
    db_.reset();
    {
        OtherProgram setup(path_);
        ASSERT_EQ(setup.exec("PRAGMA journal_mode=DELETE"), SQLITE_OK);
    }
    auto reader = engine_.OpenDatabase(path_, false, true, ";pwd=quintajo");
    OtherProgram other(path_);
    ReadHold hold = reader->HoldReads();
    EXPECT_EQ(field(*reader, "preco"), 10);
    // A reader's lock would stop this writer at once (it does not wait).
    ASSERT_EQ(other.exec("UPDATE pro SET preco = 15 WHERE codigo = 'A1'"), SQLITE_OK);
    EXPECT_EQ(field(*reader, "preco"), 15);
}

TEST_F(ReadHoldTest, ClosingUnderAHoldClosesTheFile) {
    std::optional<ReadHold> hold(db_->HoldReads());
    EXPECT_EQ(field(*db_, "preco"), 10);
    db_->Close();
    EXPECT_FALSE(std::filesystem::exists(path_ + "-wal"));
    EXPECT_EQ(errorNumberOf([&] { db_->HoldReads(); }), jet::kObjectInvalid);
    hold.reset();
}

}  // namespace
}  // namespace taliv::dao::tests

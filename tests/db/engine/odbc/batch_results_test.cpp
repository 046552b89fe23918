// The walk over the results of a batch, with result sequences that only a server (SQL Server's
// T-SQL batches) produces; the stand-in driver runs one statement per batch.
#include "db/engine/odbc/batch_results.h"

#include <gtest/gtest.h>

#include "db/engine/odbc/odbc_handles.h"

namespace taliv::dao::odbc {
namespace {

struct Result {
    std::vector<std::string> columns;  // empty: a result without rows
    std::vector<std::vector<Variant>> rows;
    int64_t rowCount = -1;
    bool failsOnArrival = false;  // SQLMoreResults reports this result's error
};

class ScriptedResults {
  public:
    explicit ScriptedResults(std::vector<Result> results) : results_(std::move(results)) {}
    int16_t columnCount() { return static_cast<int16_t>(current().columns.size()); }
    std::vector<std::string> columnNames() { return current().columns; }
    bool fetch() {
        if (nextRow_ >= current().rows.size())
            return false;
        ++nextRow_;
        return true;
    }
    std::vector<Variant> row() { return current().rows[nextRow_ - 1]; }
    int64_t rowCount() { return current().rowCount; }
    bool moreResults() {
        if (index_ + 1 >= results_.size())
            return false;
        ++index_;
        nextRow_ = 0;
        if (current().failsOnArrival)
            throw OdbcFailure({{2627, "23000", "Violation of PRIMARY KEY constraint"},
                               {3621, "01000", "The statement has been terminated."}});
        return true;
    }

  private:
    const Result& current() const { return results_.at(index_); }
    std::vector<Result> results_;
    size_t index_ = 0;
    size_t nextRow_ = 0;
};

TEST(BatchResults, TheFirstResultWithColumnsIsTheRecordset) {
    // SET LANGUAGE / SET NOCOUNT leave results without rows before the SELECT.
    ScriptedResults batch({{{}, {}, -1},
                           {{}, {}, 3},
                           {{"RegistroAfetados"}, {{Variant(int64_t{1})}}, -1},
                           {{"Outra"}, {{Variant("ignorada")}}, -1}});
    PassThroughReply reply = readBatchResults(batch);
    EXPECT_EQ(reply.status, PassThroughReply::Status::Ok);
    ASSERT_EQ(reply.columns, std::vector<std::string>{"RegistroAfetados"});
    ASSERT_EQ(reply.rows.size(), 1u);
    EXPECT_EQ(reply.rows[0][0].toInt32(), 1);
    EXPECT_EQ(reply.rowsAffected, 3);
}

TEST(BatchResults, ABatchWithoutRecordsKeepsTheLastRowCount) {
    ScriptedResults batch({{{}, {}, 2}, {{}, {}, 5}, {{}, {}, -1}});
    PassThroughReply reply = readBatchResults(batch);
    EXPECT_TRUE(reply.columns.empty());
    EXPECT_TRUE(reply.rows.empty());
    EXPECT_EQ(reply.rowsAffected, 5);
}

TEST(BatchResults, AnErrorFurtherDownTheBatchFailsTheCall) {
    // " SET NOCOUNT ON " / INSERT that violates the key / " SELECT @@RowCount ...": the SELECT
    // would answer 0 rows, but the failed INSERT must not pass for a command that touched none.
    ScriptedResults batch({{{}, {}, -1}, {{}, {}, -1, true}, {{"RegistroAfetados"}, {{0}}, -1}});
    try {
        readBatchResults(batch);
        FAIL() << "the failed INSERT was not reported";
    } catch (const OdbcFailure& failure) {
        ASSERT_EQ(failure.diagnostics().size(), 2u);
        EXPECT_EQ(failure.diagnostics()[0].nativeError, 2627);
    }
}

}  // namespace
}  // namespace taliv::dao::odbc

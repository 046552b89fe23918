// How the reply of a pass-through batch is read off a statement: the first result that has
// columns becomes the recordset, results without columns (SET statements, row counts of
// commands) are passed over, and every later result is still walked through so that an error
// raised further down the batch (a failed INSERT before "SELECT @@RowCount") fails the call
// instead of being lost. A template over the statement so that the walk itself can be exercised
// with result sequences no local driver produces.
#pragma once

#include "db/engine/pass_through.h"

namespace taliv::dao::odbc {

// Statement: columnCount(), columnNames(), fetch(), row(), rowCount(), moreResults(); its
// failures propagate (the caller turns them into a failed reply).
template <class Statement>
PassThroughReply readBatchResults(Statement& statement) {
    PassThroughReply reply;
    bool haveRecords = false;
    do {
        if (statement.columnCount() > 0) {
            if (!haveRecords) {
                reply.columns = statement.columnNames();
                while (statement.fetch())
                    reply.rows.push_back(statement.row());
                haveRecords = true;
            }
        } else if (int64_t count = statement.rowCount(); count >= 0) {
            reply.rowsAffected = count;
        }
    } while (statement.moreResults());
    return reply;
}

}  // namespace taliv::dao::odbc

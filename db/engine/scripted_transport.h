// TEST TRANSPORT - not a connection to any server. ScriptedTransport stands in for the ODBC
// transport in tests: it records every batch the engine sends (SQL, connect string, time-out)
// and answers each one with the next scripted reply (rows, or a failure with the driver's
// diagnostic records). With no reply scripted it answers Ok with no rows.
#pragma once

#include <deque>
#include <vector>

#include "db/engine/pass_through.h"

namespace taliv::dao::tests {

class ScriptedTransport : public PassThroughTransport {
  public:
    // Replies, answered in the order they were queued.
    void queueRows(std::vector<std::string> columns, std::vector<std::vector<Variant>> rows);
    void queueCallFailure(std::vector<DriverDiagnostic> diagnostics);
    void queueConnectionFailure(std::vector<DriverDiagnostic> diagnostics);
    void queue(PassThroughReply reply);

    const std::vector<PassThroughRequest>& sent() const { return sent_; }
    size_t pendingReplies() const { return replies_.size(); }

    PassThroughReply run(const PassThroughRequest& request) override;

  private:
    std::deque<PassThroughReply> replies_;
    std::vector<PassThroughRequest> sent_;
};

}  // namespace taliv::dao::tests

/*
 * A test transport that replays queued replies in order and records every request it is sent, so
 * they can be checked afterwards.
 */
#include "db/engine/scripted_transport.h"

namespace taliv::dao::tests {

void ScriptedTransport::queueRows(std::vector<std::string> columns,
                                  std::vector<std::vector<Variant>> rows) {
    PassThroughReply reply;
    reply.columns = std::move(columns);
    // rowsAffected is the number of queued rows; for example, three rows give 3.
    reply.rowsAffected = static_cast<int64_t>(rows.size());
    reply.rows = std::move(rows);
    queue(std::move(reply));
}

void ScriptedTransport::queueCallFailure(std::vector<DriverDiagnostic> diagnostics) {
    PassThroughReply reply;
    reply.status = PassThroughReply::Status::CallFailed;
    reply.diagnostics = std::move(diagnostics);
    queue(std::move(reply));
}

void ScriptedTransport::queueConnectionFailure(std::vector<DriverDiagnostic> diagnostics) {
    PassThroughReply reply;
    reply.status = PassThroughReply::Status::ConnectionFailed;
    reply.diagnostics = std::move(diagnostics);
    queue(std::move(reply));
}

void ScriptedTransport::queue(PassThroughReply reply) {
    replies_.push_back(std::move(reply));
}

PassThroughReply ScriptedTransport::run(const PassThroughRequest& request) {
    // The request is recorded before the queue is checked, so a call with no scripted reply is
    // still seen.
    sent_.push_back(request);
    if (replies_.empty())
        return {};
    PassThroughReply reply = std::move(replies_.front());
    replies_.pop_front();
    return reply;
}

}  // namespace taliv::dao::tests

/*
 * Runs a loopback TCP server that answers TDS clients from a script of rules, for tests that drive
 * a real ODBC driver. The constructor binds a free port and starts acceptLoop, which gives each
 * connection a Session and a serve thread. serve reads whole messages with readMessage and answers
 * pre-login, login and attention directly. It passes each SQL batch to replyFor, which logs it and
 * picks the newest matching rule, then turns the reply's steps into tokens with TokenWriter and
 * sends them framed by framePackets. Rules, records, sessions and workers are shared under mutex_,
 * and stopping_ coordinates shutdown with the destructor.
 */
#include "tests/support/tds_server/scripted_tds_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace taliv::tests::tds {
namespace {

// Size of every reply packet this server frames, the same figure the login answer announces as the
// packet size.
constexpr size_t kPacketSize = 4096;

struct Message {
    uint8_t type = 0;
    std::string payload;
};

// recv may return fewer bytes than asked, so this loops until `size` is filled; it returns false
// on end of stream (0) or error, leaving `into` partly written.
bool readExactly(int fd, char* into, size_t size) {
    while (size > 0) {
        const ssize_t got = ::recv(fd, into, size, 0);
        if (got <= 0)
            return false;
        into += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

// One whole message: its packets up to the one marked end-of-message.
bool readMessage(int fd, Message& message) {
    // The type is overwritten by each packet, so a message takes the type of its last packet.
    message.payload.clear();
    for (;;) {
        char header[8];
        if (!readExactly(fd, header, sizeof header))
            return false;
        message.type = static_cast<uint8_t>(header[0]);
        // The packet length is big-endian and counts the 8-byte header: bytes 0x10 0x00 give 4096,
        // so 4088 body bytes follow.
        const size_t length = static_cast<size_t>(static_cast<uint8_t>(header[2])) << 8 |
                              static_cast<uint8_t>(header[3]);
        // A length shorter than the header itself cannot be framed, so the stream is treated as
        // broken and the session ends.
        if (length < 8)
            return false;
        std::string body(length - 8, '\0');
        if (!readExactly(fd, body.data(), body.size()))
            return false;
        message.payload += body;
        // Status bit 0x01 marks the last packet of a message; until it comes, bodies keep being
        // appended.
        if (header[1] & 0x01)
            return true;
    }
}

// MSG_NOSIGNAL stops a peer that has already closed from raising SIGPIPE in the test process; on
// any send failure the rest is dropped without a report.
void sendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0)
            return;
        bytes.remove_prefix(static_cast<size_t>(sent));
    }
}

}  // namespace

// Severity 0 makes TokenWriter::message emit an INFO token, which is used for severities up to 10.
Reply& Reply::info(int32_t number, std::string text) {
    steps.emplace_back(ServerMessage{number, 0, std::move(text)});
    return *this;
}

// Above severity 10, serve also closes the step with a DONE carrying the error bit.
Reply& Reply::error(int32_t number, std::string text, uint8_t severity) {
    steps.emplace_back(ServerMessage{number, severity, std::move(text)});
    return *this;
}

Reply& Reply::rows(ResultSet result) {
    steps.emplace_back(std::move(result));
    return *this;
}

Reply& Reply::cut(Cut how) {
    steps.emplace_back(how);
    return *this;
}

// A single info step; because it is the last step, serve adds the final DONE.
Reply languageSet() {
    return Reply{}.info(5703, "Changed language setting to us_english.");
}

// The default version only shapes tokens written before a login arrives; parseLogin7's version
// replaces it.
struct ScriptedTdsServer::Session {
    int fd = -1;
    uint32_t tdsVersion = 0x74000004;
};

// The zeroed address has port 0, so the kernel picks a free port, which getsockname then reads
// back; the listener is closed before each throw so no descriptor leaks.
ScriptedTdsServer::ScriptedTdsServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0)
        throw std::runtime_error("scripted TDS server: no socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        ::close(listener_);
        throw std::runtime_error("scripted TDS server: cannot listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
    // The accept thread starts last, once port_ is known and the listener is ready.
    acceptor_ = std::thread([this] { acceptLoop(); });
}

// The order matters: stopping_ is set before shutdown wakes the blocked accept4, the acceptor is
// joined before workers_ is read without the lock, and connections are shut so every worker's recv
// returns and the join can finish.
ScriptedTdsServer::~ScriptedTdsServer() {
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    acceptor_.join();
    ::close(listener_);
    closeConnections();
    for (auto& worker : workers_)
        worker.join();
}

std::string ScriptedTdsServer::connect() const {
    return "ODBC;DRIVER=FreeTDS;SERVER=127.0.0.1;PORT=" + std::to_string(port_) +
           ";DATABASE=TALIV;UID=taliv;TDS_Version=7.4";
}

// Rules are only appended; replyFor scans them from the back, so a later rule for the same text
// wins.
void ScriptedTdsServer::answer(std::string text, Reply reply) {
    std::lock_guard lock(mutex_);
    rules_.push_back({std::move(text), std::move(reply), false});
}

void ScriptedTdsServer::answerOnce(std::string text, Reply reply) {
    std::lock_guard lock(mutex_);
    rules_.push_back({std::move(text), std::move(reply), true});
}

// shutdown rather than close: each serve thread still owns its descriptor and closes it itself.
// Holding the lock pairs with closeSession, so a descriptor number is never shut after being
// closed and reused.
void ScriptedTdsServer::closeConnections() {
    std::lock_guard lock(mutex_);
    for (const auto& session : sessions_) {
        if (session->fd >= 0)
            ::shutdown(session->fd, SHUT_RDWR);
    }
}

// Returns a copy, so the test can inspect it while worker threads keep appending.
std::vector<std::string> ScriptedTdsServer::batches() const {
    std::lock_guard lock(mutex_);
    return batches_;
}

std::vector<LoginRecord> ScriptedTdsServer::logins() const {
    std::lock_guard lock(mutex_);
    return logins_;
}

int ScriptedTdsServer::attentions() const {
    std::lock_guard lock(mutex_);
    return attentions_;
}

// Only the records are reset; the rules stay.
void ScriptedTdsServer::clearRecords() {
    std::lock_guard lock(mutex_);
    batches_.clear();
    logins_.clear();
    attentions_ = 0;
}

// A failed accept4 while not stopping simply retries; after the destructor's shutdown it ends the
// loop.
void ScriptedTdsServer::acceptLoop() {
    while (!stopping_) {
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (stopping_)
                return;
            continue;
        }
        auto session = std::make_shared<Session>();
        session->fd = fd;
        // stopping_ is checked again under the lock so that a connection accepted during shutdown
        // is closed instead of getting a worker.
        std::lock_guard lock(mutex_);
        if (stopping_) {
            ::close(fd);
            return;
        }
        sessions_.push_back(session);
        workers_.emplace_back([this, session] { serve(session); });
    }
}

// Every batch is recorded, matched or not. A rule matches when its text occurs anywhere in the
// batch. For example, after answer("SELECT", A) and answerOnce("SELECT 1", B), the batch "SELECT
// 1" gets B and the next one gets A.
Reply ScriptedTdsServer::replyFor(const std::string& batch) {
    std::lock_guard lock(mutex_);
    batches_.push_back(batch);
    for (auto rule = rules_.rbegin(); rule != rules_.rend(); ++rule) {
        if (batch.find(rule->text) == std::string::npos)
            continue;
        // The reply is copied before a once-rule is erased; std::next(rule).base() is the forward
        // iterator to the same element.
        Reply reply = rule->reply;
        if (rule->once)
            rules_.erase(std::next(rule).base());
        return reply;
    }
    // An empty reply; serve answers it with a bare final DONE.
    return {};
}

void ScriptedTdsServer::serve(std::shared_ptr<Session> session) {
    const int fd = session->fd;
    // Closing under the lock means closeConnections sees either a live descriptor or -1, never a
    // closed one.
    auto closeSession = [&] {
        std::lock_guard lock(mutex_);
        ::close(fd);
        session->fd = -1;
    };
    // Reads and discards until the peer closes or errors, sending nothing, so even a cancel goes
    // unanswered.
    auto drainUntilClosed = [&] {
        char discard[512];
        while (::recv(fd, discard, sizeof discard, 0) > 0) {
        }
    };
    Message message;
    // The loop ends when the client closes or a header is malformed; the session is then closed at
    // the bottom.
    while (readMessage(fd, message)) {
        // A fresh writer per message, built with the session's version at that moment.
        TokenWriter writer(session->tdsVersion);
        switch (message.type) {
            case kPreLogin:
                sendAll(fd, framePackets(kReply, preLoginAnswer(), kPacketSize));
                continue;
            case kLogin7: {
                auto login = parseLogin7(message.payload);
                // A login that cannot be parsed closes the connection without any answer.
                if (!login)
                    return closeSession();
                // The client's version is stored first, so the login answer and all later tokens
                // use its layout.
                session->tdsVersion = login->tdsVersion;
                {
                    std::lock_guard lock(mutex_);
                    logins_.push_back(*login);
                }
                TokenWriter answer(session->tdsVersion);
                answer.loginAnswer(*login);
                sendAll(fd, framePackets(kReply, answer.bytes(), kPacketSize));
                continue;
            }
            // A cancel outside a stall is still counted and acknowledged with an attention DONE.
            case kAttention: {
                std::lock_guard lock(mutex_);
                ++attentions_;
            }
                writer.done(kDoneAttention);
                sendAll(fd, framePackets(kReply, writer.bytes(), kPacketSize));
                continue;
            case kSqlBatch:
                break;
            default:
                writer.message({0, 16, "The scripted server answers SQL batches only."});
                writer.done(kDoneError);
                sendAll(fd, framePackets(kReply, writer.bytes(), kPacketSize));
                continue;
        }

        // The batch text is decoded with the session's version, since only TDS 7.2 and later
        // prefix it with headers.
        const Reply reply = replyFor(batchText(message.payload, session->tdsVersion));
        bool stalled = false;
        // Each step's DONE says more follows unless it is the last: with three steps, the first
        // two carry kDoneMore and the third kDoneFinal.
        for (size_t i = 0; i < reply.steps.size() && !stalled; ++i) {
            const bool last = i + 1 == reply.steps.size();
            const uint16_t more = last ? kDoneFinal : kDoneMore;
            const auto& step = reply.steps[i];
            if (const auto* text = std::get_if<ServerMessage>(&step)) {
                writer.message(*text);
                // Errors always close with their own DONE carrying the error bit; infos get a DONE
                // only when they are the last step.
                if (text->severity > 10) {
                    writer.done(kDoneError | more);
                } else if (last) {
                    writer.done(kDoneFinal);
                }
            } else if (const auto* result = std::get_if<ResultSet>(&step)) {
                writer.resultSet(*result);
                writer.done(kDoneCount | more, result->rows.size());
            } else {
                // What was written so far reaches the client, then the cut.
                if (!writer.bytes().empty())
                    sendAll(fd, framePackets(kReply, writer.bytes(), kPacketSize, false));
                // Cleared so the flushed bytes are not sent again by the final send.
                writer.clear();
                switch (std::get<Cut>(step)) {
                    case Cut::Close:
                        ::shutdown(fd, SHUT_RDWR);
                        return closeSession();
                    case Cut::Reset: {
                        // SO_LINGER on with a zero timeout makes the close send RST instead of
                        // FIN.
                        linger abortive{1, 0};
                        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
                        return closeSession();
                    }
                    case Cut::Silent:
                        drainUntilClosed();
                        return closeSession();
                    // Any steps after the stall are skipped: stalled ends the loop, and the
                    // attention DONE goes out in the final send.
                    case Cut::Stall:
                        // Wait for the client's cancel; whatever comes before it is dropped.
                        do {
                            if (!readMessage(fd, message))
                                return closeSession();
                        } while (message.type != kAttention);
                        {
                            std::lock_guard lock(mutex_);
                            ++attentions_;
                        }
                        writer.done(kDoneAttention);
                        stalled = true;
                        break;
                }
            }
        }
        // An empty reply, as for a batch no rule knows, still needs a DONE to finish the client's
        // request.
        if (reply.steps.empty())
            writer.done(kDoneFinal);
        // The last send carries end-of-message, completing the reply.
        sendAll(fd, framePackets(kReply, writer.bytes(), kPacketSize));
    }
    closeSession();
}

}  // namespace taliv::tests::tds

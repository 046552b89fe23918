// A scripted SQL Server for the tests: a TCP listener on 127.0.0.1 speaking enough TDS 7.x for
// the real FreeTDS ODBC driver to log in (no encryption) and run batches. Each batch is answered
// by the newest rule whose text occurs in it, with the steps of its reply in order (infos,
// result sets, errors); a batch no rule knows gets a bare DONE, as a SET statement would. Every
// batch and login is recorded. A reply can end in a cut, mid-result: the server closes the
// connection, resets it (SO_LINGER 0) or goes silent (answers nothing more, not even a cancel);
// a stall answers nothing until the client cancels, as a long query that hits its time-out.
//
// The server runs its own threads (one accepting, one per connection); its methods may be
// called from the test's thread at any time.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "tests/support/tds_server/tds_wire.h"

namespace taliv::tests::tds {

enum class Cut {
    Close,   // orderly close (FIN)
    Reset,   // abortive close (RST)
    Silent,  // the connection stays open and nothing more is answered
    Stall,   // nothing until the client's cancel, which is then acknowledged
};

struct Reply {
    using Step = std::variant<ServerMessage, ResultSet, Cut>;
    std::vector<Step> steps;

    Reply& info(int32_t number, std::string text);
    Reply& error(int32_t number, std::string text, uint8_t severity = 16);
    Reply& rows(ResultSet result);
    Reply& cut(Cut how);
};

// The reply of SQL Server to a batch that opens with " SET LANGUAGE 'English' ".
Reply languageSet();

class ScriptedTdsServer {
  public:
    ScriptedTdsServer();
    ~ScriptedTdsServer();
    ScriptedTdsServer(const ScriptedTdsServer&) = delete;
    ScriptedTdsServer& operator=(const ScriptedTdsServer&) = delete;

    uint16_t port() const { return port_; }
    // "ODBC;DRIVER=FreeTDS;SERVER=127.0.0.1;PORT=<port>;DATABASE=TALIV;UID=taliv;TDS_Version=7.4"
    std::string connect() const;

    // Batches containing `text` are answered with `reply` (newest rule first); a rule made with
    // once serves one batch only.
    void answer(std::string text, Reply reply);
    void answerOnce(std::string text, Reply reply);

    // Closes every open connection, as a server restarting or a firewall dropping idle sessions.
    void closeConnections();

    std::vector<std::string> batches() const;
    std::vector<LoginRecord> logins() const;
    int attentions() const;
    void clearRecords();

  private:
    struct Rule {
        std::string text;
        Reply reply;
        bool once = false;
    };
    struct Session;

    void acceptLoop();
    void serve(std::shared_ptr<Session> session);
    Reply replyFor(const std::string& batch);

    int listener_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;

    mutable std::mutex mutex_;
    std::vector<Rule> rules_;
    std::vector<std::string> batches_;
    std::vector<LoginRecord> logins_;
    int attentions_ = 0;
    std::vector<std::shared_ptr<Session>> sessions_;
    std::vector<std::thread> workers_;
};

}  // namespace taliv::tests::tds

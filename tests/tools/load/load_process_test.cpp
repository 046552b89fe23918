// tc506m-load as the installer runs it: against the real servidor-tc506m on the demo database,
// and against a scripted server that misanswers, to see that the tool catches what it must.
#include <gtest/gtest.h>

#include <asio.hpp>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <thread>

#include "SC504.h"
#include "frame.h"
#include "platform/cp1252.h"
#include "tests/support/child_process.h"
#include "tests/support/installed_console.h"
#include "tests/support/wait.h"

namespace tc506m::load {
namespace {

namespace protocol = sc504::protocol;
using protocol::Kind;
using taliv::tests::builtProgram;
using taliv::tests::ProgramRun;
using taliv::tests::runProgram;

// A port of 127.0.0.1 held by a bound socket that does not listen: a connection to it is refused
// for as long as the socket lives, and no other program can take the port meanwhile.
class RefusingPort {
  public:
    RefusingPort()
        : socket_(io_, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {}
    int port() const { return socket_.local_endpoint().port(); }

  private:
    asio::io_context io_;
    asio::ip::tcp::socket socket_;
};

const std::regex kReportLine(
    R"(answered=(\d+) lost=(\d+) wrong=(\d+) p50_ms=\d+\.\d{3} p99_ms=\d+\.\d{3} )"
    R"(max_ms=\d+\.\d{3} rate=\d+\.\d\n)");

struct Report {
    long answered = -1, lost = -1, wrong = -1;
};

Report parseReport(const std::string& out) {
    std::smatch m;
    if (!std::regex_match(out, m, kReportLine))
        return {};
    return {std::stol(m[1]), std::stol(m[2]), std::stol(m[3])};
}

class LoadProcessTest : public taliv::tests::InstalledConsoleTest {
  protected:
    LoadProcessTest() : InstalledConsoleTest("load") {}

    ProgramRun load(int port, std::vector<std::string> args) {
        args.insert(args.begin(), {"--server", "127.0.0.1:" + std::to_string(port)});
        return runProgram(builtProgram("tc506m-load"), args, {folder_});
    }
};

TEST_F(LoadProcessTest, EveryAnswerOfTheRealServerArrivesOnItsTerminalInOrder) {
    ASSERT_EQ(talivDb({"demo"}).status, 0);
    std::string log;
    const auto console = startServingConsole(log);
    ASSERT_FALSE(HasFailure()) << "the console does not serve";
    const int port = linkPort();
    // Three codes with three different answers (one not found), in turn on every terminal, so a
    // misrouted or reordered answer differs from the one due.
    const auto fast =
        load(port, {"--terminals", "5", "--scans-per-terminal", "12", "--rate", "max", "--window",
                    "3", "--code", "1001", "--code", "3001", "--code", "0000000000000"});
    EXPECT_EQ(fast.status, 0) << fast.err;
    const Report report = parseReport(fast.out);
    EXPECT_EQ(report.answered, 60) << fast.out << fast.err;
    EXPECT_EQ(report.lost, 0);
    EXPECT_EQ(report.wrong, 0);

    // More terminals than the server lets wait for their hello at once: the tool opens them a
    // window at a time, so none is closed for arriving in the crowd.
    const auto crowd = load(port, {"--terminals", "300", "--scans-per-terminal", "1", "--rate",
                                   "max", "--code", "1001"});
    EXPECT_EQ(crowd.status, 0) << crowd.err;
    EXPECT_EQ(parseReport(crowd.out).answered, 300) << crowd.out << crowd.err;

    const auto paced = load(port, {"--terminals", "3", "--rate", "30", "--duration", "1", "--code",
                                   "1001", "--code", "2001"});
    EXPECT_EQ(paced.status, 0) << paced.err;
    EXPECT_GT(parseReport(paced.out).answered, 0) << paced.out << paced.err;
    EXPECT_TRUE(taliv::tests::waitUntil([&] {
        log += console->takeOutput();
        return log.find(" Enviou o código de barras: 3001") != std::string::npos;
    })) << log;
    EXPECT_NE(log.find("Eventos dos terminais na chegada"), std::string::npos) << log;
}

TEST_F(LoadProcessTest, NoServerAndBadCommandLines) {
    const RefusingPort nobody;
    const int port = nobody.port();
    const auto refused = load(port, {"--terminals", "2"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.out, "");
    EXPECT_NE(refused.err.find("cannot connect"), std::string::npos) << refused.err;

    const auto bad = load(port, {"--terminals", "2", "--window", "none"});
    EXPECT_EQ(bad.status, 64);
    EXPECT_NE(bad.err.find("usage: tc506m-load"), std::string::npos) << bad.err;
}

// A server that answers each scan with a clear and one price text naming the code, except where
// its script says otherwise. Terminals are told apart by their source address (127.0.0.N).
class ScriptedServer {
  public:
    enum class Fault {
        None,
        SwapsTwoAnswers,      // terminal 1's 3rd and 4th answers change places
        CrossesTerminals,     // terminal 1's 3rd and terminal 2's 1st answers change terminals
        DropsSecondTerminal,  // closes terminal 2's link at its first scan
    };

    explicit ScriptedServer(Fault fault) : fault_(fault) {
        accept();
        thread_ = std::thread([this] { io_.run(); });
    }
    ~ScriptedServer() {
        io_.stop();
        thread_.join();
    }
    int port() const { return acceptor_.local_endpoint().port(); }

  private:
    struct Peer {
        explicit Peer(asio::ip::tcp::socket s) : socket(std::move(s)) {}
        asio::ip::tcp::socket socket;
        protocol::FrameDecoder decoder{protocol::Direction::ToServer};
        std::array<std::uint8_t, 4096> buffer{};
        int scans = 0;
        int number = 0;  // last octet of the address
    };

    static std::vector<std::uint8_t> answer(const std::string& code) {
        RegistroTexto record{};
        taliv::fillCp1252Field(record.Texto, code);
        record.Tamanho = 38;
        std::vector<std::uint8_t> bytes = protocol::encodeInt32(Kind::ClearDisplay, 271);
        const auto text = protocol::encode(
            Kind::Text, {reinterpret_cast<const std::uint8_t*>(&record), sizeof record});
        bytes.insert(bytes.end(), text.begin(), text.end());
        return bytes;
    }

    void accept() {
        acceptor_.async_accept([this](std::error_code ec, asio::ip::tcp::socket socket) {
            if (ec)
                return;
            auto peer = std::make_shared<Peer>(std::move(socket));
            peer->number = peer->socket.remote_endpoint().address().to_v4().to_bytes()[3];
            peers_[peer->number] = peer;
            read(peer);
            accept();
        });
    }

    void read(const std::shared_ptr<Peer>& peer) {
        peer->socket.async_read_some(
            asio::buffer(peer->buffer), [this, peer](std::error_code ec, std::size_t n) {
                if (ec)
                    return;
                std::span<const std::uint8_t> bytes(peer->buffer.data(), n);
                while (!bytes.empty()) {
                    bytes = bytes.subspan(peer->decoder.feed(bytes));
                    if (peer->decoder.status() != protocol::FrameDecoder::Status::Ready)
                        continue;
                    const protocol::Frame frame = peer->decoder.take();
                    if (frame.kind == Kind::Scan &&
                        !scanned(*peer, std::string(frame.payload.begin(), frame.payload.end())))
                        return;
                }
                read(peer);
            });
    }

    void write(Peer& peer, const std::vector<std::uint8_t>& bytes) {
        std::error_code ignored;
        asio::write(peer.socket, asio::buffer(bytes), ignored);
    }

    // False when the peer's link was closed.
    bool scanned(Peer& peer, const std::string& code) {
        const int scan = ++peer.scans;
        if (fault_ == Fault::DropsSecondTerminal && peer.number == 2 && scan == 1) {
            peer.socket.close();
            return false;
        }
        if (fault_ == Fault::SwapsTwoAnswers && peer.number == 1 && scan == 3) {
            held_[1] = answer(code);
            return true;
        }
        if (fault_ == Fault::SwapsTwoAnswers && peer.number == 1 && scan == 4) {
            write(peer, answer(code));
            write(peer, held_[1]);
            return true;
        }
        const bool crossing = fault_ == Fault::CrossesTerminals &&
                              ((peer.number == 1 && scan == 3) || (peer.number == 2 && scan == 1));
        if (crossing) {
            held_[peer.number] = answer(code);
            if (held_.size() == 2) {
                write(*peers_[1], held_[2]);
                write(*peers_[2], held_[1]);
            }
            return true;
        }
        write(peer, answer(code));
        return true;
    }

    Fault fault_;
    asio::io_context io_;
    asio::ip::tcp::acceptor acceptor_{io_, {asio::ip::make_address("127.0.0.1"), 0}};
    std::map<int, std::shared_ptr<Peer>> peers_;
    std::map<int, std::vector<std::uint8_t>> held_;
    std::thread thread_;
};

TEST_F(LoadProcessTest, CatchesAnswersLostReorderedOrOnTheWrongTerminal) {
    const struct {
        const char* name;
        ScriptedServer::Fault fault;
        int status;
        long answered, lost, wrong;
    } cases[] = {
        {"faithful", ScriptedServer::Fault::None, 0, 12, 0, 0},
        {"two answers swapped", ScriptedServer::Fault::SwapsTwoAnswers, 1, 10, 0, 2},
        {"answers crossed between terminals", ScriptedServer::Fault::CrossesTerminals, 1, 10, 0, 2},
        {"a terminal's link dropped", ScriptedServer::Fault::DropsSecondTerminal, 1, 6, 6, 0},
    };
    for (const auto& c : cases) {
        ScriptedServer server(c.fault);
        // The first terminal learns A and B first (its scans 1 and 2); then terminal 1 scans
        // A B A B A B and terminal 2 B A B A B A, two in flight each.
        const auto run =
            load(server.port(), {"--terminals", "2", "--scans-per-terminal", "6", "--rate", "max",
                                 "--window", "2", "--code", "A", "--code", "B"});
        EXPECT_EQ(run.status, c.status) << c.name << "\n" << run.err;
        const Report report = parseReport(run.out);
        EXPECT_EQ(report.answered, c.answered) << c.name << "\n" << run.out << run.err;
        EXPECT_EQ(report.lost, c.lost) << c.name;
        EXPECT_EQ(report.wrong, c.wrong) << c.name;
    }
}

}  // namespace
}  // namespace tc506m::load

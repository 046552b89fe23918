// bench_scan_latency: how long a shopper waits. N virtual terminals speak the link protocol to
// the console window (in this process, with its real timers, Consulta and Dlls/SC504.DLL over TCP
// on 127.0.0.1); each scan's latency runs from the moment the terminal sends the code to the
// moment it receives the answer's last record (the price text). The lookup answers at once with
// the code as description, so each terminal can check that its answers come in its own order.
//
//   bench_scan_latency --terminals N --scans M [--rate R] [--window W] [--journal 1] [--attack A]
//     --rate R    scans per second over all terminals, at random phases (0 = as fast as they can:
//                 each terminal keeps W scans in flight)
//     --journal 1 the console keeps its scan journal in the data folder, as the program does
//     --attack A  hostile peers kept up meanwhile (bench/console/hostile_load.h lists them)
//     --page R    the status page runs (on 127.0.0.1, a free port) and a browser-like reader
//                 fetches R pages per second from it ("/terminais", "/consultas", "/metrics" in
//                 turn) while the terminals scan
// Each terminal connects from an address of its own (127.0.2.1, 127.0.2.2, ...).
// Prints one Markdown table row: (with --attack: the attack,) terminals, scans, rate, p50, p99,
// max (ms), answered scans per second, lost scans, answers out of order.
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <asio.hpp>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "SC504.h"
#include "console/Principal.h"
#include "db/layer/startup_check.h"
#include "frame.h"
#include "hostile_load.h"
#include "journal/journal.h"
#include "journal/journal_schema.h"
#include "lookup/product_lookup.h"
#include "settings/installation_settings.h"
#include "ui/qt_host.h"
#include "web/status_board.h"
#include "web/status_page.h"

namespace {

namespace fs = std::filesystem;
namespace protocol = sc504::protocol;
using Clock = std::chrono::steady_clock;

struct Options {
    int terminals = 1;
    int scans = 100;  // per terminal
    double rate = 10;
    int window = 4;
    std::string database;  // a TALIV.MDB: answer with the real product lookup on it
    std::string code;      // with a database: the code every terminal scans
    bool journal = false;  // keep the scan journal
    std::string attack;    // empty: no attack, and no attack column in the row
    double pageRate = -1;  // page fetches per second; below 0: no status page at all
};

struct Results {
    std::mutex mutex;
    std::vector<double> latenciesMs;
    int outOfOrder = 0;
    Clock::time_point firstSend = Clock::time_point::max();
    Clock::time_point lastAnswer{};
};

class Terminal : public std::enable_shared_from_this<Terminal> {
  public:
    Terminal(asio::io_context& io, int number, const Options& options, Results& results,
             std::atomic<int>& done)
        : io_(io),
          socket_(io),
          scanTimer_(io),
          aliveTimer_(io),
          number_(number),
          options_(options),
          results_(results),
          done_(done),
          decoder_(protocol::Direction::ToTerminal) {}

    void start(int port, std::mt19937& random) {
        random_.seed(random());
        // One address per terminal: the library keeps one session per address.
        const std::string source = "127.0.2." + std::to_string(number_ % 250 + 1);
        socket_.open(asio::ip::tcp::v4());
        socket_.bind({asio::ip::make_address(source), 0});
        socket_.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)});
        socket_.set_option(asio::ip::tcp::no_delay(true));
        write(protocol::encodeHello());
        read();
        alive();
        if (options_.rate > 0) {
            period_ = std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double>(options_.terminals / options_.rate));
            std::uniform_int_distribution<long long> phase(0, period_.count());
            next_ = Clock::now() + std::chrono::milliseconds(300) + Clock::duration(phase(random));
            schedule();
        } else {
            next_ = Clock::now() + std::chrono::milliseconds(300);
            scanTimer_.expires_at(next_);
            scanTimer_.async_wait([self = shared_from_this()](std::error_code ec) {
                if (!ec)
                    self->fillWindow();
            });
        }
    }

  private:
    std::string code(int sequence) const {
        if (!options_.code.empty())
            return options_.code;
        char text[32];
        std::snprintf(text, sizeof text, "T%03d-%06d", number_, sequence);
        return text;
    }

    void write(const std::vector<uint8_t>& frame) { asio::write(socket_, asio::buffer(frame)); }

    void send() {
        const std::string text = code(sent_++);
        const auto now = Clock::now();
        inFlight_.push_back({text, now});
        {
            std::lock_guard lock(results_.mutex);
            results_.firstSend = std::min(results_.firstSend, now);
        }
        write(protocol::encodeText(protocol::Kind::Scan, text));
    }

    void schedule() {
        if (sent_ >= options_.scans)
            return;
        scanTimer_.expires_at(next_);
        scanTimer_.async_wait([self = shared_from_this()](std::error_code ec) {
            if (ec)
                return;
            self->send();
            // Random gaps (mean = the period) so that scans do not lock onto the poll's phase.
            std::uniform_real_distribution<double> gap(0.5, 1.5);
            self->next_ +=
                std::chrono::duration_cast<Clock::duration>(self->period_ * gap(self->random_));
            self->schedule();
        });
    }

    void fillWindow() {
        while (sent_ < options_.scans && static_cast<int>(inFlight_.size()) < options_.window)
            send();
    }

    void alive() {
        aliveTimer_.expires_after(std::chrono::seconds(5));
        aliveTimer_.async_wait([self = shared_from_this()](std::error_code ec) {
            if (ec)
                return;
            self->write(protocol::encode(protocol::Kind::Alive));
            self->alive();
        });
    }

    void read() {
        socket_.async_read_some(
            asio::buffer(buffer_), [self = shared_from_this()](std::error_code ec, std::size_t n) {
                if (ec)
                    return;
                std::span<const uint8_t> bytes(self->buffer_.data(), n);
                while (!bytes.empty()) {
                    bytes = bytes.subspan(self->decoder_.feed(bytes));
                    if (self->decoder_.status() == protocol::FrameDecoder::Status::Ready) {
                        self->handle(self->decoder_.take());
                    }
                }
                self->read();
            });
    }

    void handle(const protocol::Frame& frame) {
        if (frame.kind != protocol::Kind::Text || frame.payload.size() != sizeof(RegistroTexto)) {
            return;
        }
        RegistroTexto record;
        std::memcpy(&record, frame.payload.data(), sizeof record);
        const std::string text(reinterpret_cast<const char*>(record.Texto),
                               strnlen(reinterpret_cast<const char*>(record.Texto), 128));
        if (record.Tamanho != 38) {  // the description: the code this answer belongs to
            description_ = text;
            return;
        }
        const auto now = Clock::now();
        if (inFlight_.empty())
            return;
        const auto [expected, sentAt] = inFlight_.front();
        inFlight_.pop_front();
        {
            std::lock_guard lock(results_.mutex);
            results_.latenciesMs.push_back(
                std::chrono::duration<double, std::milli>(now - sentAt).count());
            if (options_.code.empty() && description_ != expected)
                ++results_.outOfOrder;
            results_.lastAnswer = std::max(results_.lastAnswer, now);
        }
        if (++answered_ == options_.scans) {
            ++done_;
            scanTimer_.cancel();
            aliveTimer_.cancel();
            return;
        }
        if (options_.rate <= 0)
            fillWindow();
    }

    asio::io_context& io_;
    asio::ip::tcp::socket socket_;
    asio::steady_timer scanTimer_;
    asio::steady_timer aliveTimer_;
    int number_;
    const Options& options_;
    Results& results_;
    std::atomic<int>& done_;
    protocol::FrameDecoder decoder_;
    std::array<uint8_t, 4096> buffer_{};
    std::deque<std::pair<std::string, Clock::time_point>> inFlight_;
    std::string description_;
    Clock::duration period_{};
    std::mt19937 random_;
    Clock::time_point next_{};
    int sent_ = 0;
    int answered_ = 0;
};

double percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, static_cast<size_t>(p * values.size()));
    return values[index];
}

Options parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const double value = std::atof(argv[i + 1]);
        if (name == "--database")
            options.database = fs::absolute(argv[i + 1]).string();
        if (name == "--code")
            options.code = argv[i + 1];
        if (name == "--attack")
            options.attack = argv[i + 1];
        if (name == "--terminals")
            options.terminals = static_cast<int>(value);
        if (name == "--scans")
            options.scans = static_cast<int>(value);
        if (name == "--rate")
            options.rate = value;
        if (name == "--window")
            options.window = static_cast<int>(value);
        if (name == "--journal")
            options.journal = value != 0;
        if (name == "--page")
            options.pageRate = value;
    }
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    // The console's log goes to standard output: keep it out of the result.
    const int resultOut = ::dup(STDOUT_FILENO);
    const int devNull = ::open("/dev/null", O_WRONLY);
    ::dup2(devNull, STDOUT_FILENO);

    const fs::path data = fs::temp_directory_path() / ("bench_scan_" + std::to_string(::getpid()));
    fs::create_directories(data / "Dlls");
    fs::create_symlink(fs::path(TALIV_BUILT_PROGRAM_DIR) / "Dlls" / "SC504.DLL",
                       data / "Dlls" / "SC504.DLL");
    fs::current_path(data);
    // The library listens on a port the system picks and names it in a file.
    ::setenv("SC504_PORT", "0", 1);
    ::setenv("SC504_PORT_FILE", (data / "sc504.port").c_str(), 1);

    taliv::QtHost host;
    taliv::ProgramContext program(host, taliv::readProgramPaths(), taliv::InstallationSettings{},
                                  "R$ ");
    taliv::Principal window(program);
    if (options.database.empty()) {
        window.SetProductLookup(
            [](const std::string& code, std::string& description, std::string& price) {
                description = code;
                price = "R$ 1,00";
                return true;
            });
    } else {
        // The real road, as the program's main wires it: start-up check, then the lookup.
        fs::create_symlink(options.database, data / "TALIV.MDB");
        window.SetStartupCheck([&program] {
            taliv::checkDatabaseAtStartup(program.layer, program.host,
                                          program.settings.databaseConnect());
        });
        window.SetProductLookup(taliv::lookup::makeProductSearch(
            host, program.layer, program.currencySymbol, program.settings));
    }
    std::unique_ptr<taliv::journal::Journal> journal;
    if (options.journal) {
        taliv::journal::JournalOptions journalOptions;
        journalOptions.path = (data / taliv::journal::kJournalFileName).string();
        journal = std::make_unique<taliv::journal::Journal>(journalOptions);
        window.SetJournal(journal.get());
    }
    taliv::web::StatusBoard board;
    if (options.pageRate >= 0)
        window.SetStatusBoard(&board);
    window.Form_Load();
    if (!window.ServerStarted()) {
        std::fprintf(stderr, "console did not start: %s\n", window.LogText().c_str());
        return 1;
    }
    int port = 0;
    std::ifstream(data / "sc504.port") >> port;

    bench::HostileLoad attack;
    if (!options.attack.empty()) {
        if (!attack.start(options.attack, port)) {
            std::fprintf(stderr, "unknown attack %s\n", options.attack.c_str());
            return 64;
        }
        // Let the attack get going before the first scan.
        QElapsedTimer warmUp;
        warmUp.start();
        while (warmUp.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    // The status page and its reader, as an office browser refreshing it.
    std::unique_ptr<taliv::web::StatusPage> page;
    std::atomic<bool> reading{true};
    std::atomic<int> pagesRead{0};
    std::thread reader;
    if (options.pageRate >= 0) {
        taliv::InstallationSettings settings;
        settings.webPort = 0;
        std::string line;
        page = taliv::web::startStatusPage(settings, board,
                                           journal ? journal->path() : std::string(), line);
        if (!page) {
            std::fprintf(stderr, "%s\n", line.c_str());
            return 1;
        }
        reader = std::thread([&, port = page->server().port()] {
            httplib::Client http("127.0.0.1", port);
            const char* const paths[] = {"/terminais", "/consultas", "/metrics"};
            auto next = Clock::now();
            for (int i = 0; reading.load(); ++i) {
                if (options.pageRate > 0) {
                    next += std::chrono::microseconds(static_cast<int64_t>(1e6 / options.pageRate));
                    std::this_thread::sleep_until(next);
                } else {
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    continue;
                }
                if (auto answer = http.Get(paths[i % 3]); answer && answer->status == 200)
                    ++pagesRead;
            }
        });
    }

    Results results;
    std::atomic<int> done{0};
    asio::io_context io;
    std::mt19937 random(12345);
    std::vector<std::shared_ptr<Terminal>> terminals;
    for (int t = 0; t < options.terminals; ++t) {
        terminals.push_back(std::make_shared<Terminal>(io, t, options, results, done));
        terminals.back()->start(port, random);
    }
    std::thread driver([&io] { io.run(); });

    // The window's thread runs the event loop until every terminal has all its answers, or the
    // time budget is spent (then the missing answers count as lost).
    const double expectedSeconds = options.rate > 0
                                       ? options.terminals * options.scans / options.rate
                                       : options.terminals * options.scans / 90.0;
    int ticks = 0;
    QObject::connect(window.Timer2(), &QTimer::timeout, [&ticks] { ++ticks; });
    QElapsedTimer clock;
    clock.start();
    while (done.load() < options.terminals && clock.elapsed() < (expectedSeconds * 2 + 10) * 1000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    io.stop();
    driver.join();
    attack.stop();
    reading = false;
    if (reader.joinable())
        reader.join();
    if (options.pageRate > 0)
        std::fprintf(stderr, "status pages read: %.1f/s\n", pagesRead * 1000.0 / clock.elapsed());

    const int expected = options.terminals * options.scans;
    const int answered = static_cast<int>(results.latenciesMs.size());
    const double span =
        std::chrono::duration<double>(results.lastAnswer - results.firstSend).count();
    if (std::getenv("BENCH_DECILES") != nullptr) {
        std::fprintf(stderr, "poll ticks per second: %.1f\n", ticks * 1000.0 / clock.elapsed());
        for (int d = 0; d <= 10; ++d) {
            std::fprintf(stderr, "p%d=%.2f ", d * 10, percentile(results.latenciesMs, d / 10.0));
        }
        std::fprintf(stderr, "\n");
    }
    FILE* out = ::fdopen(resultOut, "w");
    if (!options.attack.empty())
        std::fprintf(out, "| %s ", options.attack.c_str());
    std::fprintf(out, "| %d | %d | %s | %.2f | %.2f | %.2f | %.1f | %d | %d |\n", options.terminals,
                 expected,
                 options.rate > 0
                     ? (std::to_string(static_cast<int>(options.rate)) + "/s").c_str()
                     : ("max, " + std::to_string(options.window) + " in flight").c_str(),
                 percentile(results.latenciesMs, 0.50), percentile(results.latenciesMs, 0.99),
                 percentile(results.latenciesMs, 1.0), span > 0 ? answered / span : 0.0,
                 expected - answered, results.outOfOrder);
    std::fflush(out);
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(data);
    // The library's server thread is stopped by the process exit, as at the console's end.
    host.endProgram(answered == expected && results.outOfOrder == 0 ? 0 : 1);
}

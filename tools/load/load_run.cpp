/*
 * Drives one load run on a single io_context: run resolves the server and connects the terminals a
 * window at a time, the Learning phase has terminal 0 scan each distinct code alone and keeps its
 * answer as the expected one, and the Scanning phase sends scans on per-terminal timers (or as
 * fast as the window allows) and checks every answer. LoadRun is the Listener of every terminal,
 * so connections, answers and lost links come back through connected, answered and linkLost, which
 * move the phase along. A sweep every kSweepPeriod enforces the connect and learn deadlines, the
 * duration and the stall rule. finish counts what was lost, and stopAll ends io_.run.
 */
#include "load_run.h"

#include <algorithm>
#include <asio.hpp>
#include <map>
#include <memory>
#include <ostream>
#include <random>

#include "load_terminal.h"

namespace tc506m::load {
namespace {

// A scan still unanswered this long, while no answer at all has come for as long, is lost.
constexpr auto kAnswerTimeout = std::chrono::seconds(10);
// Covers all terminals together, counted from just before the first connect; sweep enforces it.
constexpr auto kConnectTimeout = std::chrono::seconds(10);
// Connections opened at once before each says hello; well under the server's bound on connections
// that have not said hello (256).
constexpr int kConnectWindow = 64;
constexpr auto kSweepPeriod = std::chrono::milliseconds(100);
constexpr int kWrongAnswersShown = 3;

// Joins an answer's lines with " | ", says "nothing" for no lines and marks an incomplete answer,
// e.g. lines A and B cut short give "A | B (cut short)".
std::string describe(const Answer& answer) {
    std::string text;
    for (const std::string& line : answer.lines)
        text += (text.empty() ? "" : " | ") + line;
    return (text.empty() ? "nothing" : text) + (answer.complete ? "" : " (cut short)");
}

class LoadRun final : public LoadTerminal::Listener {
  public:
    LoadRun(const LoadOptions& options, std::ostream& status)
        : options_(options), status_(status) {}

    LoadResult run();

  private:
    // Phases only move forward, Connecting, Learning, Scanning, then Done; fail and finish jump to
    // Done, and callbacks ignore events that do not belong to the current phase.
    enum class Phase { Connecting, Learning, Scanning, Done };

    // Pace of one terminal's scans.
    struct Pace {
        explicit Pace(asio::io_context& io) : timer(io) {}
        asio::steady_timer timer;
        Clock::time_point due;
        int sent = 0;
        // Each timer firing adds one owed scan and sendWhatIsDue pays them off as window slots
        // free up, so a full window delays scans instead of dropping them.
        int owed = 0;           // scans due while the window was full
        // When set, finish counts the scans this terminal never sent, up to the cap, as lost.
        bool cutShort = false;  // its link was lost
    };

    void connected(LoadTerminal& terminal, const std::error_code& error) override;
    void answered(LoadTerminal& terminal, std::optional<ScanInFlight> scan, Answer answer,
                  Clock::time_point at) override;
    void linkLost(LoadTerminal& terminal, const std::string& why) override;

    bool prepare();
    void connectNext();
    void learnNext();
    void learned(std::optional<ScanInFlight> scan, Answer answer);
    void startScanning();
    void check(const ScanInFlight& scan, const Answer& answer, LoadTerminal& terminal,
               Clock::time_point at);
    bool canSend(int index) const;
    void sendScan(int index);
    void sendWhatIsDue(int index);
    void armPace(int index);
    void sweep();
    void finishIfDone();
    void finish(bool stalled);
    void fail(int exitCode);
    void stopAll();

    const LoadOptions& options_;
    std::ostream& status_;
    asio::io_context io_;
    asio::ip::tcp::endpoint server_;
    std::vector<std::optional<asio::ip::address_v4>> sources_;
    std::vector<std::unique_ptr<LoadTerminal>> terminals_;
    std::vector<std::unique_ptr<Pace>> paces_;
    asio::steady_timer sweepTimer_{io_};
    asio::signal_set signals_{io_, SIGINT, SIGTERM};
    // Seeded with a constant, so the pacing draws repeat from run to run with the same options.
    std::mt19937 random_{506};

    Phase phase_ = Phase::Connecting;
    // Shared by the connect and learn phases; sweep compares it with the current time.
    Clock::time_point deadline_;  // of the connections, or of the code being learned
    int connectedCount_ = 0;
    int nextToConnect_ = 0;
    std::vector<std::string> codesToLearn_;
    std::size_t learning_ = 0;
    std::map<std::string, Answer> expected_;

    // terminals / rate, e.g. 100 terminals at rate 10 give 10 s per terminal, so all together send
    // 10 scans per second; stays zero without a rate.
    Clock::duration period_{};  // between two scans of one terminal, with a rate
    std::optional<Clock::time_point> stopSendingAt_;
    bool stopped_ = false;  // no more scans are sent
    Clock::time_point lastAnswer_;
    std::optional<Clock::time_point> firstSend_;
    int wrongShown_ = 0;
    LoadResult result_;
};

LoadResult LoadRun::run() {
    if (!prepare())
        return result_;
    deadline_ = Clock::now() + kConnectTimeout;
    for (int i = 0; i < options_.terminals; ++i) {
        // Terminals and paces live behind unique_ptr because their handlers capture their
        // addresses, which must not move as the vectors grow.
        terminals_.push_back(std::make_unique<LoadTerminal>(io_, i, *this));
        paces_.push_back(std::make_unique<Pace>(io_));
    }
    // A window of connections at a time: the server closes the oldest of too many connections
    // that have not said hello yet, so a thousand at once would lose some.
    for (int i = 0; i < std::min(options_.terminals, kConnectWindow); ++i)
        connectNext();
    // An interrupt while scanning still ends with a report of what was counted; earlier it ends
    // the run without one.
    signals_.async_wait([this](std::error_code ec, int) {
        if (ec || phase_ == Phase::Done)
            return;
        status_ << "tc506m-load: interrupted; scans in flight count as lost\n";
        if (phase_ == Phase::Scanning)
            finish(false);
        else
            fail(kExitFailed);
    });
    // This first call arms the sweep timer, which keeps rearming itself until the run is Done.
    sweep();
    // Returns once stopAll stops the io_context, on every path that ends the run.
    io_.run();
    return result_;
}

bool LoadRun::prepare() {
    std::error_code error;
    asio::ip::tcp::resolver resolver(io_);
    // Only IPv4 is asked for, to match the IPv4 sockets and source addresses the terminals use;
    // the first address found is taken.
    const auto found =
        resolver.resolve(asio::ip::tcp::v4(), options_.host, std::to_string(options_.port), error);
    if (error || found.empty()) {
        status_ << "tc506m-load: cannot resolve " << options_.host << ": "
                << (error ? error.message() : "no IPv4 address") << "\n";
        result_.exitCode = kExitNoConnection;
        return false;
    }
    server_ = found.begin()->endpoint();

    // Consecutive source addresses, so that each terminal is a terminal of its own to the server.
    std::optional<asio::ip::address_v4> first;
    // make_address_v4 throws on a string that is not an IPv4 address, which reaches main's
    // catch-all.
    if (!options_.bindFrom.empty())
        first = asio::ip::make_address_v4(options_.bindFrom);
    else if (server_.address().is_loopback())
        first = asio::ip::make_address_v4("127.0.0.1");
    else if (options_.terminals > 1)
        status_ << "tc506m-load: all terminals come from one address; give --bind-from for "
                   "consecutive ones\n";
    for (int i = 0; i < options_.terminals; ++i) {
        if (first)
            sources_.push_back(asio::ip::address_v4(first->to_uint() + static_cast<unsigned>(i)));
        else
            sources_.push_back(std::nullopt);
    }

    // A code given twice is learned once; scanning still cycles through the full list, repeats
    // included.
    for (const std::string& code : options_.codes) {
        if (std::find(codesToLearn_.begin(), codesToLearn_.end(), code) == codesToLearn_.end())
            codesToLearn_.push_back(code);
    }
    if (options_.rate > 0) {
        period_ = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(options_.terminals / options_.rate));
    }
    return true;
}

void LoadRun::connected(LoadTerminal& terminal, const std::error_code& error) {
    // Connect results arriving after this phase has ended are ignored.
    if (phase_ != Phase::Connecting)
        return;
    if (error) {
        const auto& from = sources_[static_cast<std::size_t>(terminal.index())];
        status_ << "tc506m-load: cannot connect to " << options_.host << ":" << options_.port
                << (from ? " from " + from->to_string() : std::string()) << ": " << error.message()
                << "\n";
        fail(kExitNoConnection);
        return;
    }
    // Each success frees a slot in the connect window for the next waiting terminal.
    connectNext();
    // Learning starts only once every terminal is connected.
    if (++connectedCount_ < options_.terminals)
        return;
    status_ << "tc506m-load: " << options_.terminals
            << (options_.terminals == 1 ? " terminal connected from "
                                        : " terminals connected from ")
            << terminals_.front()->sourceAddress();
    if (options_.terminals > 1)
        status_ << " to " << terminals_.back()->sourceAddress();
    status_ << "\n";
    phase_ = Phase::Learning;
    learnNext();
}

void LoadRun::connectNext() {
    if (nextToConnect_ >= options_.terminals)
        return;
    const int i = nextToConnect_++;
    terminals_[static_cast<std::size_t>(i)]->connect(server_,
                                                     sources_[static_cast<std::size_t>(i)]);
}

// The first terminal scans each code once, alone, and its answer becomes the expected one.
void LoadRun::learnNext() {
    // learning_ indexes codesToLearn_; once past the last code, scanning begins.
    if (learning_ == codesToLearn_.size()) {
        startScanning();
        return;
    }
    // Each code gets its own kAnswerTimeout, which sweep checks.
    deadline_ = Clock::now() + kAnswerTimeout;
    terminals_.front()->scan(codesToLearn_[learning_]);
}

void LoadRun::learned(std::optional<ScanInFlight> scan, Answer answer) {
    // An answer with no scan in flight, or one cut short, aborts the run; the message uses
    // codesToLearn_[learning_] because scan may be empty.
    if (!scan || !answer.complete) {
        status_ << "tc506m-load: the answer to " << codesToLearn_[learning_]
                << " was not a whole answer: " << describe(answer) << "\n";
        fail(kExitFailed);
        return;
    }
    // Only one scan is in flight while learning, so scan->code is the code being learned.
    expected_[scan->code] = std::move(answer);
    ++learning_;
    learnNext();
}

void LoadRun::startScanning() {
    phase_ = Phase::Scanning;
    const auto now = Clock::now();
    // Starting lastAnswer_ now gives the first answers a full kAnswerTimeout before the stall rule
    // can apply.
    lastAnswer_ = now;
    if (options_.duration) {
        stopSendingAt_ = now + std::chrono::duration_cast<Clock::duration>(
                                   std::chrono::duration<double>(*options_.duration));
    }
    for (int i = 0; i < options_.terminals; ++i) {
        if (options_.rate > 0) {
            // Random phases and gaps (mean = the period), so the terminals do not scan in step.
            std::uniform_int_distribution<Clock::rep> phase(0, period_.count());
            paces_[i]->due = now + Clock::duration(phase(random_));
            armPace(i);
        } else {
            sendWhatIsDue(i);
        }
    }
    // Ends at once when there is nothing to send, e.g. with a cap of zero scans per terminal.
    finishIfDone();
}

void LoadRun::answered(LoadTerminal& terminal, std::optional<ScanInFlight> scan, Answer answer,
                       Clock::time_point at) {
    // Any answer in this phase, from any terminal, is taken as the answer to the code being
    // learned.
    if (phase_ == Phase::Learning) {
        learned(std::move(scan), std::move(answer));
        return;
    }
    if (phase_ != Phase::Scanning)
        return;
    // Any answer, right, wrong or unasked, counts as activity for the stall rule in sweep.
    lastAnswer_ = at;
    // An unasked answer frees no window slot, so it sends nothing and cannot complete the run.
    if (!scan) {
        ++result_.totals.wrong;
        if (wrongShown_++ < kWrongAnswersShown)
            status_ << "tc506m-load: terminal " << terminal.index() + 1 << " ("
                    << terminal.sourceAddress()
                    << ") got an answer it did not ask for: " << describe(answer) << "\n";
        return;
    }
    check(*scan, answer, terminal, at);
    // The answered scan has left the window, so owed scans (or, without a rate, new ones) go out
    // at once.
    sendWhatIsDue(terminal.index());
    finishIfDone();
}

void LoadRun::check(const ScanInFlight& scan, const Answer& answer, LoadTerminal& terminal,
                    Clock::time_point at) {
    // expected_ holds every code in options_.codes, since codesToLearn_ takes them all.
    const Answer& expected = expected_[scan.code];
    if (answer == expected) {
        ++result_.totals.answered;
        // Latency runs from the scan's sentAt to at, the arrival time the terminal reports for the
        // read that completed the answer.
        result_.totals.latenciesMs.push_back(
            std::chrono::duration<double, std::milli>(at - scan.sentAt).count());
        return;
    }
    ++result_.totals.wrong;
    // One counter covers both kinds of wrong answer, so at most kWrongAnswersShown messages are
    // printed in all.
    if (wrongShown_++ < kWrongAnswersShown)
        status_ << "tc506m-load: terminal " << terminal.index() + 1 << " ("
                << terminal.sourceAddress() << ") scanned " << scan.code
                << " and got: " << describe(answer) << "; expected: " << describe(expected) << "\n";
}

void LoadRun::linkLost(LoadTerminal& terminal, const std::string& why) {
    status_ << "tc506m-load: terminal " << terminal.index() + 1 << " lost its link: " << why
            << "\n";
    // Cancelling wakes the pace handler with an error, which stops its pacing.
    paces_[static_cast<std::size_t>(terminal.index())]->cutShort = true;
    paces_[static_cast<std::size_t>(terminal.index())]->timer.cancel();
    // Losing any terminal while connecting, or terminal 0 while learning, ends the run without a
    // report; in other cases the terminal drops out of finishIfDone.
    if (phase_ == Phase::Connecting || (phase_ == Phase::Learning && terminal.index() == 0)) {
        fail(kExitFailed);
        return;
    }
    finishIfDone();
}

bool LoadRun::canSend(int index) const {
    const LoadTerminal& terminal = *terminals_[static_cast<std::size_t>(index)];
    // A negative limit is treated as no cap, so only the duration stops sending.
    const int limit = options_.scansOrDefault();
    return !stopped_ && terminal.isOpen() &&
           (limit < 0 || paces_[static_cast<std::size_t>(index)]->sent < limit) &&
           terminal.inFlight().size() < static_cast<std::size_t>(options_.window);
}

void LoadRun::sendScan(int index) {
    Pace& pace = *paces_[static_cast<std::size_t>(index)];
    const auto& codes = options_.codes;
    // Each terminal starts at its own offset in the list, e.g. codes A, B, C and terminal 1 send
    // B, C, A, B and so on.
    const std::string& code = codes[static_cast<std::size_t>(index + pace.sent) % codes.size()];
    ++pace.sent;
    // The first scan sent marks the start of the report's seconds.
    if (!firstSend_)
        firstSend_ = Clock::now();
    terminals_[static_cast<std::size_t>(index)]->scan(code);
}

// With a rate: the scans that came due while the window was full. Without: fill the window.
void LoadRun::sendWhatIsDue(int index) {
    Pace& pace = *paces_[static_cast<std::size_t>(index)];
    if (options_.rate > 0) {
        // With a rate, a freed slot sends only scans already owed, never extra ones.
        while (pace.owed > 0 && canSend(index)) {
            --pace.owed;
            sendScan(index);
        }
        return;
    }
    while (canSend(index))
        sendScan(index);
}

void LoadRun::armPace(int index) {
    Pace& pace = *paces_[static_cast<std::size_t>(index)];
    const int limit = options_.scansOrDefault();
    // Stops arming once sent plus owed reaches the cap, so no timer fires after the last scan is
    // due.
    if (stopped_ || (limit >= 0 && pace.sent + pace.owed >= limit))
        return;
    pace.timer.expires_at(pace.due);
    pace.timer.async_wait([this, index](std::error_code ec) {
        if (ec || phase_ != Phase::Scanning)
            return;
        Pace& due = *paces_[static_cast<std::size_t>(index)];
        ++due.owed;
        sendWhatIsDue(index);
        std::uniform_real_distribution<double> gap(0.5, 1.5);
        // Each gap is period times a draw from 0.5 to 1.5, so the mean is one period, e.g. 2 s
        // times 0.75 is 1.5 s; due advances from the previous due rather than from now, so a late
        // handler does not drift the schedule.
        due.due += std::chrono::duration_cast<Clock::duration>(period_ * gap(random_));
        armPace(index);
    });
}

void LoadRun::sweep() {
    if (phase_ == Phase::Done)
        return;
    const auto now = Clock::now();
    if (phase_ == Phase::Connecting && now > deadline_) {
        status_ << "tc506m-load: " << connectedCount_ << " of " << options_.terminals
                << " terminals connected within " << kConnectTimeout.count() << " s\n";
        fail(kExitNoConnection);
        return;
    }
    if (phase_ == Phase::Learning && now > deadline_) {
        status_ << "tc506m-load: no whole answer to " << codesToLearn_[learning_] << " within "
                << kAnswerTimeout.count() << " s\n";
        fail(kExitFailed);
        return;
    }
    if (phase_ == Phase::Scanning) {
        // When the duration ends, stopped_ blocks new sends and the pace timers stop; scans
        // already in flight are still awaited.
        if (stopSendingAt_ && now >= *stopSendingAt_ && !stopped_) {
            stopped_ = true;
            for (auto& pace : paces_)
                pace->timer.cancel();
        }
        // Finds the earliest send time among open terminals with scans in flight.
        std::optional<Clock::time_point> oldest;
        for (const auto& terminal : terminals_) {
            if (terminal->isOpen() && !terminal->inFlight().empty())
                oldest = std::min(oldest.value_or(Clock::time_point::max()),
                                  terminal->inFlight().front().sentAt);
        }
        // Both must hold, e.g. the oldest scan sent 12 s ago but an answer seen 3 s ago means the
        // server is slow, not stalled, and the run keeps waiting.
        if (oldest && now - *oldest > kAnswerTimeout && now - lastAnswer_ > kAnswerTimeout) {
            status_ << "tc506m-load: no answer for " << kAnswerTimeout.count()
                    << " s; the scans in flight count as lost\n";
            finish(true);
            return;
        }
        // Needed because the duration can end with nothing in flight and no answer left to call
        // finishIfDone.
        finishIfDone();
        if (phase_ == Phase::Done)
            return;
    }
    sweepTimer_.expires_after(kSweepPeriod);
    sweepTimer_.async_wait([this](std::error_code ec) {
        if (!ec)
            sweep();
    });
}

void LoadRun::finishIfDone() {
    if (phase_ != Phase::Scanning)
        return;
    // Done only when every open terminal has nothing in flight and nothing left to send; closed
    // terminals are skipped.
    for (std::size_t i = 0; i < terminals_.size(); ++i) {
        const LoadTerminal& terminal = *terminals_[i];
        if (!terminal.isOpen())
            continue;
        if (!terminal.inFlight().empty())
            return;
        const int limit = options_.scansOrDefault();
        // With no cap, moreToSend stays true until stopped_, so an uncapped run ends only by the
        // duration, a stall or an interrupt.
        const bool moreToSend = !stopped_ && (limit < 0 || paces_[i]->sent < limit);
        if (moreToSend)
            return;
    }
    finish(false);
}

void LoadRun::finish(bool stalled) {
    LoadTotals& totals = result_.totals;
    const int limit = options_.scansOrDefault();
    for (std::size_t i = 0; i < terminals_.size(); ++i) {
        // close leaves inFlight_ as it is, so a lost terminal's unanswered scans are counted here
        // too.
        totals.lost += static_cast<std::int64_t>(terminals_[i]->inFlight().size());
        // Scans a terminal could not send because its link went or the server stopped answering.
        if (limit >= 0 && (stalled || paces_[i]->cutShort))
            totals.lost += limit - paces_[i]->sent;
    }
    // Measured only when some answer was right: from the first send to the last answer of any
    // kind.
    if (firstSend_ && !totals.latenciesMs.empty())
        totals.seconds = std::chrono::duration<double>(lastAnswer_ - *firstSend_).count();
    result_.ran = true;
    result_.exitCode = totals.passed() ? kExitPassed : kExitFailed;
    stopAll();
}

void LoadRun::fail(int exitCode) {
    result_.exitCode = exitCode;
    // With ran false, main prints no report line.
    result_.ran = false;
    stopAll();
}

void LoadRun::stopAll() {
    phase_ = Phase::Done;
    std::error_code ignored;
    sweepTimer_.cancel();
    signals_.cancel(ignored);
    for (auto& pace : paces_)
        pace->timer.cancel();
    for (auto& terminal : terminals_)
        terminal->close();
    // Makes io_.run return at once, without running the handlers the cancellations queued.
    io_.stop();
}

}  // namespace

LoadResult runLoad(const LoadOptions& options, std::ostream& status) {
    LoadRun run(options, status);
    return run.run();
}

}  // namespace tc506m::load

#include "journal/journal.h"

#include <utility>

#include "journal/journal_schema.h"
#include "journal/sqlite_connection.h"
#include "platform/cp1252.h"

namespace taliv::journal {
namespace {

constexpr auto kPruneEvery = std::chrono::hours(24);
constexpr auto kDropNoticeEvery = std::chrono::minutes(1);
// The writer takes what has queued this often; the window thread wakes it only for a flush or a
// queue half full, so handing a record in makes no system call.
constexpr auto kBatchEvery = std::chrono::milliseconds(250);

const char* outcomeText(Outcome outcome) {
    switch (outcome) {
        case Outcome::Found:
            return kFound;
        case Outcome::NotFound:
            return kNotFound;
        case Outcome::Error:
            break;
    }
    return kError;
}

const char* eventText(PresenceEvent event) {
    switch (event) {
        case PresenceEvent::Arrival:
            return kArrival;
        case PresenceEvent::Departure:
            return kDeparture;
        case PresenceEvent::ServerStart:
            return kServerStart;
        case PresenceEvent::ServerStop:
            break;
    }
    return kServerStop;
}

void bindText(Statement& statement, int index, const std::optional<std::string>& cp1252) {
    if (cp1252)
        statement.bind(index, utf8FromCp1252(*cp1252));
    else
        statement.bindNull(index);
}

}  // namespace

// The prepared statements of one transaction.
class Journal::Batch {
  public:
    explicit Batch(SqliteConnection& connection)
        : connection_(connection),
          scan_(connection.handle(),
                "INSERT INTO scans (at, terminal, code, outcome, error_number, text1, text2, "
                "price, service_us) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
          presence_(connection.handle(),
                    "INSERT INTO presence (at, terminal, event) VALUES (?, ?, ?)"),
          drops_(connection.handle(), "INSERT INTO drops (at, records) VALUES (?, ?)") {
        connection_.exec("BEGIN IMMEDIATE");
    }
    ~Batch() {
        if (!committed_) {
            try {
                connection_.exec("ROLLBACK");
            } catch (const JournalError&) {
            }
        }
    }

    void add(const std::string& at, const ScanRecord& scan) {
        scan_.bind(1, at)
            .bind(2, scan.terminal)
            .bind(3, scan.code)
            .bind(4, std::string(outcomeText(scan.outcome)));
        if (scan.outcome == Outcome::Error)
            scan_.bind(5, static_cast<int64_t>(scan.errorNumber));
        else
            scan_.bindNull(5);
        bindText(scan_, 6, scan.text1);
        bindText(scan_, 7, scan.text2);
        bindText(scan_, 8, scan.price);
        scan_.bind(9, scan.serviceMicroseconds);
        scan_.run();
    }
    void add(const std::string& at, const Presence& presence) {
        presence_.bind(1, at)
            .bind(2, presence.terminal)
            .bind(3, std::string(eventText(presence.event)));
        presence_.run();
    }
    void addDrops(const std::string& at, uint64_t records) {
        drops_.bind(1, at).bind(2, static_cast<int64_t>(records));
        drops_.run();
    }
    void commit() {
        connection_.exec("COMMIT");
        committed_ = true;
    }

  private:
    SqliteConnection& connection_;
    Statement scan_;
    Statement presence_;
    Statement drops_;
    bool committed_ = false;
};

Journal::Journal(JournalOptions options) : options_(std::move(options)) {
    try {
        connection_ = openForWriting(options_.path, options_.busyTimeoutMs);
    } catch (const JournalError& error) {
        notice("Diário de consultas indisponível (" + options_.path + ": " + error.what() +
               "); as consultas continuam sendo respondidas.");
        return;
    }
    queue_.reserve(options_.queueCapacity);
    writer_ = std::thread([this] { writerLoop(); });
}

Journal::~Journal() {
    close();
}

void Journal::close() {
    {
        std::lock_guard lock(mutex_);
        if (closed_)
            return;
        closed_ = true;
        stopping_ = true;
    }
    wake_.notify_one();
    if (writer_.joinable())
        writer_.join();
    connection_.reset();
}

bool Journal::enqueue(Item item, bool bounded) {
    {
        std::lock_guard lock(mutex_);
        if (closed_ || !writer_.joinable())
            return false;
        if (bounded && queue_.size() >= options_.queueCapacity) {
            dropped_.fetch_add(1, std::memory_order_relaxed);
            const auto now = std::chrono::steady_clock::now();
            if (!dropNoticeGiven_ || now - lastDropNotice_ >= kDropNoticeEvery) {
                dropNoticeGiven_ = true;
                lastDropNotice_ = now;
                notice("Diário de consultas: fila cheia, registros descartados (" +
                       std::to_string(dropped()) + " até agora).");
            }
            return false;
        }
        queue_.push_back(std::move(item));
        if (bounded && queue_.size() < options_.queueCapacity / 2)
            return true;
        urgent_ = true;
    }
    wake_.notify_one();
    return true;
}

void Journal::recordScan(ScanRecord scan) {
    enqueue(Item{options_.clock(), std::move(scan)}, true);
}

void Journal::recordPresence(const std::string& terminal, PresenceEvent event) {
    enqueue(Item{options_.clock(), Presence{terminal, event}}, true);
}

void Journal::flush() {
    std::mutex mutex;
    std::condition_variable done;
    bool reached = false;
    if (!enqueue(Item{TimePoint{}, Barrier{&mutex, &done, &reached}}, false))
        return;
    std::unique_lock lock(mutex);
    done.wait(lock, [&] { return reached; });
}

std::vector<std::string> Journal::takeNotices() {
    if (!noticesPending_.load(std::memory_order_acquire))
        return {};
    std::lock_guard lock(noticesMutex_);
    noticesPending_.store(false, std::memory_order_release);
    return std::exchange(notices_, {});
}

void Journal::notice(std::string line) {
    std::lock_guard lock(noticesMutex_);
    notices_.push_back(std::move(line));
    noticesPending_.store(true, std::memory_order_release);
}

void Journal::writerLoop() {
    std::vector<Item> items;
    items.reserve(options_.queueCapacity);
    for (;;) {
        pruneWhenDue();
        {
            std::unique_lock lock(mutex_);
            wake_.wait_for(lock, kBatchEvery, [&] { return urgent_ || stopping_; });
            urgent_ = false;
            if (queue_.empty() && stopping_)
                return;
            items.swap(queue_);
        }
        if (!items.empty())
            writeItems(items);
        items.clear();
    }
}

void Journal::writeItems(std::vector<Item>& items) {
    std::vector<Barrier> barriers;
    uint64_t records = 0;
    const uint64_t droppedNow = dropped();
    try {
        Batch batch(*connection_);
        for (const Item& item : items) {
            if (const auto* barrier = std::get_if<Barrier>(&item.what)) {
                barriers.push_back(*barrier);
                continue;
            }
            ++records;
            const std::string at = utcText(item.at);
            if (const auto* scan = std::get_if<ScanRecord>(&item.what))
                batch.add(at, *scan);
            else
                batch.add(at, std::get<Presence>(item.what));
        }
        if (droppedNow > droppedWritten_)
            batch.addDrops(utcText(options_.clock()), droppedNow - droppedWritten_);
        batch.commit();
        droppedWritten_ = droppedNow;
        failing_ = false;
    } catch (const JournalError& error) {
        dropped_.fetch_add(records, std::memory_order_relaxed);
        if (!failing_) {
            failing_ = true;
            notice("Diário de consultas: falha ao gravar (" + std::string(error.what()) +
                   "); as consultas continuam sendo respondidas.");
        }
    }
    // Pruning due at this time is part of what a flush waits for.
    pruneWhenDue();
    for (const Barrier& barrier : barriers) {
        std::lock_guard lock(*barrier.mutex);
        *barrier.reached = true;
        barrier.done->notify_all();
    }
}

void Journal::pruneWhenDue() {
    const TimePoint now = options_.clock();
    if (pruned_ && now - lastPrune_ < kPruneEvery)
        return;
    pruned_ = true;
    lastPrune_ = now;
    const std::string cutoff = utcText(now - std::chrono::hours(24) * options_.retentionDays);
    try {
        connection_->exec("BEGIN IMMEDIATE");
        for (const char* table : {"scans", "presence", "drops"}) {
            Statement prune(connection_->handle(),
                            (std::string("DELETE FROM ") + table + " WHERE at < ?").c_str());
            prune.bind(1, cutoff);
            prune.run();
        }
        connection_->exec("COMMIT");
    } catch (const JournalError& error) {
        try {
            connection_->exec("ROLLBACK");
        } catch (const JournalError&) {
        }
        notice("Diário de consultas: falha ao remover registros antigos (" +
               std::string(error.what()) + ").");
    }
}

}  // namespace taliv::journal

/*
 * Writes scan and presence records to an SQLite journal on a writer thread of its own. The window
 * thread hands records to enqueue, which adds them to a bounded queue under mutex_. writerLoop
 * opens the file and takes the queue in batches, writing each batch in one transaction through
 * Batch. It also prunes records past the retention once a day and keeps the file under its size
 * cap. notice collects user messages from either thread and takeNotices hands them out; flush
 * waits through a barrier item until everything queued before it has been handled.
 */
#include "journal/journal.h"

#include <algorithm>
#include <utility>

#include "journal/journal_reports.h"
#include "journal/journal_schema.h"
#include "journal/sqlite_connection.h"
#include "platform/cp1252.h"
#include "platform/transaction.h"

namespace taliv::journal {
namespace {

constexpr auto kPruneEvery = std::chrono::hours(24);
constexpr auto kDropNoticeEvery = std::chrono::minutes(1);
// The writer takes what has queued this often; the window thread wakes it only for a flush or a
// queue half full, so handing a record in makes no system call.
constexpr auto kBatchEvery = std::chrono::milliseconds(250);
// A file held by another program is tried again this often, each try waiting at most this long
// for the lock (so closing the console waits no longer than that).
constexpr auto kOpenAgainEvery = std::chrono::seconds(1);
constexpr int kOpenPatienceMs = 1000;
// The size cap: at most this many rows removed per transaction, and how long one round of
// removals may run before the writer takes the queue again.
constexpr int64_t kRowsPerRemoval = 2000;
constexpr auto kCapRound = std::chrono::milliseconds(200);
// Pages given back to the system per round when a file is larger than its cap.
constexpr int64_t kPagesPerShrink = 2048;
constexpr auto kCapNoticeEvery = std::chrono::hours(1);
constexpr auto kRateNoticeEvery = std::chrono::minutes(1);

std::string sizeText(uint64_t bytes) {
    // Whole megabytes from 1 MiB up, otherwise whole kilobytes: 1572864 bytes gives "1 MB", 1000
    // bytes gives "0 KB".
    if (bytes >= (uint64_t{1} << 20))
        return std::to_string(bytes >> 20) + " MB";
    return std::to_string(bytes >> 10) + " KB";
}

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

// A missing text is stored as NULL; a present one is converted from CP1252 to UTF-8 first.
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
    // Member order matters: the statements are prepared before the write transaction is begun, and
    // since members are destroyed in reverse order, the transaction object goes before the
    // statements.
    explicit Batch(SqliteConnection& connection)
        : scan_(connection.handle(),
                "INSERT INTO scans (at, terminal, code, outcome, error_number, text1, text2, "
                "price, service_us) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
          presence_(connection.handle(),
                    "INSERT INTO presence (at, terminal, event) VALUES (?, ?, ?)"),
          drops_(connection.handle(), "INSERT INTO drops (at, records) VALUES (?, ?)"),
          transaction_(connection, TransactionKind::Write) {}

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
    void commit() { transaction_.commit(); }

  private:
    Statement scan_;
    Statement presence_;
    Statement drops_;
    Transaction<SqliteConnection> transaction_;
};

Journal::Journal(JournalOptions options) : options_(std::move(options)) {
    // Both this queue and the writer's items vector reserve the capacity, and because they swap
    // buffers, neither needs to grow in normal use.
    queue_.reserve(options_.queueCapacity);
    // The writer opens the file: a lock held by another program delays nobody here.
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
    // The connection is reset only after the writer has joined, because the writer uses it without
    // holding the lock.
    connection_.reset();
}

bool Journal::enqueue(Item item, bool bounded) {
    {
        std::lock_guard lock(mutex_);
        if (closed_ || unusable_)
            return false;
        // Only records are bounded; a flush barrier is always queued, so a full queue cannot keep
        // flush from being answered.
        if (bounded && queue_.size() >= options_.queueCapacity) {
            dropped_.fetch_add(1, std::memory_order_relaxed);
            const auto now = options_.clock->monotonicNow();
            // A full queue gives at most one notice a minute, and its count includes every record
            // dropped so far.
            if (!dropNoticeGiven_ || now - lastDropNotice_ >= kDropNoticeEvery) {
                dropNoticeGiven_ = true;
                lastDropNotice_ = now;
                notice("Diário de consultas: fila cheia, registros descartados (" +
                       std::to_string(dropped()) + " até agora).");
            }
            return false;
        }
        queue_.push_back(std::move(item));
        // A bounded record wakes the writer only once the queue reaches half its capacity; below
        // that it waits for the writer's next 250 ms round. With a capacity of 100, the 50th
        // queued record sets urgent_.
        if (bounded && queue_.size() < options_.queueCapacity / 2)
            return true;
        urgent_ = true;
    }
    wake_.notify_one();
    return true;
}

void Journal::recordScan(ScanRecord scan) {
    enqueue(Item{options_.clock->wallNow(), std::move(scan)}, true);
}

void Journal::recordPresence(const std::string& terminal, PresenceEvent event) {
    enqueue(Item{options_.clock->wallNow(), Presence{terminal, event}}, true);
}

void Journal::flush() {
    // The barrier points at these locals, so flush must not return before reached is set. The
    // writer answers every barrier it takes, whether it writes, waits for the file or closes.
    std::mutex mutex;
    std::condition_variable done;
    bool reached = false;
    // enqueue fails only when the journal is closed or unusable; then nothing would answer the
    // barrier, so flush returns at once.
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
    bool moreCapWork = false;
    for (;;) {
        // open clears usable_ only for a failure other than a busy file. The writer then ends,
        // discarding queued records and answering waiting flushes; a busy file is retried in the
        // next round instead.
        if (!connection_ && !open() && !usable_.load(std::memory_order_relaxed)) {
            std::lock_guard lock(mutex_);
            items.swap(queue_);
            releaseBarriers(items, false);
            return;
        }
        if (connection_) {
            pruneWhenDue();
            moreCapWork = keepUnderCap();
        }
        bool finishing = false;
        {
            std::unique_lock lock(mutex_);
            // Without a file it waits a second before retrying; with cap work left it does not
            // wait at all; otherwise it sleeps up to 250 ms unless woken.
            const auto pause = !connection_  ? std::chrono::milliseconds(kOpenAgainEvery)
                               : moreCapWork ? std::chrono::milliseconds(0)
                                             : kBatchEvery;
            wake_.wait_for(lock, pause, [&] { return urgent_ || stopping_; });
            urgent_ = false;
            // On stop, the writer finishes once the queue is empty or there is no file. With a
            // file and records still queued, it runs one more round to write them first.
            if (stopping_ && (queue_.empty() || !connection_)) {
                finishing = true;
                items.swap(queue_);
            } else if (connection_) {
                items.swap(queue_);
            } else {
                // Waiting for the file: the records stay queued, a flush is answered.
                const auto barrier = [](const Item& item) {
                    return std::holds_alternative<Barrier>(item.what);
                };
                // Barriers are pulled out of the queue in order and answered at once, while the
                // records stay behind them until the file opens.
                std::copy_if(queue_.begin(), queue_.end(), std::back_inserter(items), barrier);
                queue_.erase(std::remove_if(queue_.begin(), queue_.end(), barrier), queue_.end());
            }
        }
        if (finishing) {
            // Records still queued when the journal closes without its file are lost.
            releaseBarriers(items, true);
            return;
        }
        if (connection_)
            writeItems(items);
        else
            releaseBarriers(items, false);
        items.clear();
    }
}

bool Journal::open() {
    try {
        connection_ =
            openForWriting(options_.path, std::min(options_.busyTimeoutMs, kOpenPatienceMs));
        connection_->setBusyTimeout(options_.busyTimeoutMs);
        // The page size feeds usedBytes and the cap arithmetic; the floor of 512 keeps it nonzero
        // for the division in shrinkFile.
        pageSize_ = std::max<int64_t>(connection_->pragmaNumber("PRAGMA page_size"), 512);
        if (waitNoticeGiven_)
            notice("Diário de consultas: arquivo liberado; as consultas voltam a ser registradas.");
        return true;
    } catch (const JournalError& error) {
        connection_.reset();
        // A busy file is noted only once and retried by writerLoop. Any other failure marks the
        // journal unusable, so enqueue refuses from then on.
        if (error.busy()) {
            if (!waitNoticeGiven_) {
                waitNoticeGiven_ = true;
                notice("Diário de consultas ocupado por outro programa (" + options_.path + ": " +
                       error.what() +
                       "); as consultas continuam sendo respondidas e serão registradas quando "
                       "o arquivo for liberado.");
            }
            return false;
        }
        notice("Diário de consultas indisponível (" + options_.path + ": " + error.what() +
               "); as consultas continuam sendo respondidas.");
        std::lock_guard lock(mutex_);
        unusable_ = true;
        usable_.store(false, std::memory_order_relaxed);
        return false;
    }
}

void Journal::releaseBarriers(std::vector<Item>& items, bool countDropped) {
    uint64_t records = 0;
    for (const Item& item : items) {
        // Each barrier's flag is set under its own mutex before the notify, so the waiting flush
        // cannot miss the wake-up.
        if (const auto* barrier = std::get_if<Barrier>(&item.what)) {
            std::lock_guard lock(*barrier->mutex);
            *barrier->reached = true;
            barrier->done->notify_all();
        } else {
            ++records;
        }
    }
    if (countDropped)
        dropped_.fetch_add(records, std::memory_order_relaxed);
    items.clear();
}

bool Journal::admitNotFound(const ScanRecord& scan, TimePoint at) {
    const int limit = options_.notFoundCodesPerMinute;
    if (limit <= 0)
        return true;
    const int64_t minute =
        std::chrono::duration_cast<std::chrono::minutes>(at.time_since_epoch()).count();
    // Counting restarts with each new wall-clock minute of the record's time. Per terminal, the
    // first distinct not-found codes up to the limit are kept, and repeats of a kept code are kept
    // too. With a limit of 3, codes A B C A D in one minute keep A B C A and drop D.
    if (minute != rateMinute_) {
        rateMinute_ = minute;
        notFoundCodes_.clear();
    }
    auto& codes = notFoundCodes_[scan.terminal];
    if (codes.count(scan.code))
        return true;
    if (codes.size() < static_cast<size_t>(limit)) {
        codes.insert(scan.code);
        return true;
    }
    const uint64_t total = unrecorded_.fetch_add(1, std::memory_order_relaxed) + 1;
    if (!rateNoticeGiven_ || at - lastRateNotice_ >= kRateNoticeEvery) {
        rateNoticeGiven_ = true;
        lastRateNotice_ = at;
        notice("Diário de consultas: o terminal " +
               (scan.terminal.empty() ? std::string("?") : scan.terminal) + " enviou mais de " +
               std::to_string(limit) +
               " códigos não encontrados diferentes em um minuto; os demais desse minuto não são "
               "registrados (" +
               std::to_string(total) + " até agora).");
    }
    return false;
}

void Journal::writeItems(std::vector<Item>& items) {
    bool barriers = false;
    uint64_t records = 0;
    // The dropped count is read before the batch is written, so records dropped meanwhile are
    // reported with the next batch.
    const uint64_t droppedNow = dropped();
    try {
        Batch batch(*connection_);
        for (const Item& item : items) {
            if (std::holds_alternative<Barrier>(item.what)) {
                barriers = true;
                continue;
            }
            const auto* scan = std::get_if<ScanRecord>(&item.what);
            if (scan && scan->outcome == Outcome::NotFound && !admitNotFound(*scan, item.at))
                continue;
            ++records;
            const std::string at = utcText(item.at);
            if (scan)
                batch.add(at, *scan);
            else
                batch.add(at, std::get<Presence>(item.what));
        }
        // Records dropped since the last successful commit go in as one drops row. droppedWritten_
        // advances only after the commit, so a failed batch reports them again next time.
        if (droppedNow > droppedWritten_)
            batch.addDrops(utcText(options_.clock->wallNow()), droppedNow - droppedWritten_);
        batch.commit();
        droppedWritten_ = droppedNow;
        failing_ = false;
    } catch (const JournalError& error) {
        // On failure, the batch's records count as dropped too; the failure notice is given only
        // once until a batch commits again.
        dropped_.fetch_add(records, std::memory_order_relaxed);
        if (!failing_) {
            failing_ = true;
            notice("Diário de consultas: falha ao gravar (" + std::string(error.what()) +
                   "); as consultas continuam sendo respondidas.");
        }
    }
    // Pruning due at this time, and the size cap, are part of what a flush waits for.
    pruneWhenDue();
    if (barriers) {
        // When a flush is waiting, the cap work runs to its end instead of one 200 ms round at a
        // time.
        while (keepUnderCap()) {
        }
    }
    releaseBarriers(items, false);
}

void Journal::pruneWhenDue() {
    const TimePoint now = options_.clock->wallNow();
    // The first call always prunes; after that, at most once every 24 hours.
    if (pruned_ && now - lastPrune_ < kPruneEvery)
        return;
    pruned_ = true;
    lastPrune_ = now;
    // The cutoff is the retention in days before now, in the same utcText form the rows were
    // written with, and rows are compared with it as text.
    const std::string cutoff = utcText(now - std::chrono::hours(24) * options_.retentionDays);
    try {
        Transaction transaction(*connection_, TransactionKind::Write);
        for (const char* table : {"scans", "presence", "drops"}) {
            Statement prune(connection_->handle(),
                            (std::string("DELETE FROM ") + table + " WHERE at < ?").c_str());
            prune.bind(1, cutoff);
            prune.run();
        }
        transaction.commit();
    } catch (const JournalError& error) {
        notice("Diário de consultas: falha ao remover registros antigos (" +
               std::string(error.what()) + ").");
    }
}

int64_t Journal::usedBytes() {
    // Pages in use (all pages minus free ones) times the page size; free pages still held in the
    // file are not counted.
    return (connection_->pragmaNumber("PRAGMA page_count") -
            connection_->pragmaNumber("PRAGMA freelist_count")) *
           pageSize_;
}

bool Journal::keepUnderCap() {
    const auto maxBytes = static_cast<int64_t>(options_.maxBytes);
    if (maxBytes <= 0)
        return false;
    try {
        // Each call spends at most about 200 ms on removals; returning true tells writerLoop to
        // come back without waiting.
        const auto until = options_.clock->monotonicNow() + kCapRound;
        int64_t used = usedBytes();
        // Trimming starts only above the cap and continues, possibly across calls, until usage
        // falls to the low mark. With a 10 MB cap it starts above 10 MB and stops at 9 MB.
        if (!trimming_ && used > maxBytes)
            trimming_ = true;
        if (trimming_) {
            // Down to nine tenths of the cap, so that removals come in steps and not with every
            // batch; the pages freed are reused by the rows written next.
            const int64_t lowMark = maxBytes - maxBytes / 10;
            while (used > lowMark && removeOldest(used, lowMark)) {
                used = usedBytes();
                if (options_.clock->monotonicNow() >= until)
                    return true;
            }
            trimming_ = false;
            const TimePoint now = options_.clock->wallNow();
            // The notice sums all rows removed since the last notice and comes at most once an
            // hour; rowsRemoved_ keeps growing between notices.
            if (rowsRemoved_ > 0 && (!capNoticeGiven_ || now - lastCapNotice_ >= kCapNoticeEvery)) {
                capNoticeGiven_ = true;
                lastCapNotice_ = now;
                const auto newest = parseUtcText(removedUntil_);
                notice("Diário de consultas: tamanho máximo de " + sizeText(options_.maxBytes) +
                       " atingido; removidos os " + std::to_string(rowsRemoved_) +
                       " registros mais antigos (até " +
                       (newest ? localText(*newest) : removedUntil_) + ").");
                rowsRemoved_ = 0;
            }
        }
        capFailing_ = false;
        return shrinkFile();
    } catch (const JournalError& error) {
        // A failure stops this trimming; it starts again when usage is next found above the cap.
        trimming_ = false;
        if (!capFailing_) {
            capFailing_ = true;
            notice("Diário de consultas: falha ao remover registros antigos (" +
                   std::string(error.what()) + ").");
        }
        return false;
    }
}

// Removes the oldest rows, about as many as hold the bytes above the low mark (at most
// kRowsPerRemoval): every row up to the time of the n-th oldest scan or presence. False when
// there was nothing left to remove.
bool Journal::removeOldest(int64_t usedBytes, int64_t lowMark) {
    std::string cutoff;
    {
        // The tables' rows, estimated from their ids (they are removed oldest first).
        Statement span(connection_->handle(),
                       "SELECT (SELECT ifnull(max(id) - min(id) + 1, 0) FROM scans) + "
                       "(SELECT ifnull(max(id) - min(id) + 1, 0) FROM presence)");
        // max(id) - min(id) + 1 also counts gaps in the ids; the figure only scales how many rows
        // to remove.
        const int64_t rows = span.step() ? span.integer(0) : 0;
        const double share = static_cast<double>(usedBytes - lowMark) /
                             static_cast<double>(std::max<int64_t>(usedBytes, 1));
        // n is the row count times the share of used bytes above the low mark, plus one, clamped
        // to 1 to 2000. With 10000 rows, 11 MB used and a 9 MB low mark, the share is 2/11 and n
        // is 1819.
        const int64_t n = std::clamp<int64_t>(
            static_cast<int64_t>(static_cast<double>(rows) * share) + 1, 1, kRowsPerRemoval);
        Statement nth(connection_->handle(),
                      "SELECT at FROM (SELECT at FROM scans UNION ALL SELECT at FROM presence) "
                      "ORDER BY at LIMIT 1 OFFSET ?1");
        nth.bind(1, n - 1);
        if (nth.step()) {
            cutoff = nth.text(0);
        } else {
            Statement newest(connection_->handle(),
                             "SELECT max(at) FROM (SELECT max(at) AS at FROM scans UNION ALL "
                             "SELECT max(at) FROM presence UNION ALL SELECT max(at) FROM drops)");
            if (!newest.step() || newest.isNull(0))
                return false;
            cutoff = newest.text(0);
        }
    }
    Transaction transaction(*connection_, TransactionKind::Write);
    int64_t removed = 0;
    for (const char* table : {"scans", "presence", "drops"}) {
        Statement remove(connection_->handle(),
                         (std::string("DELETE FROM ") + table + " WHERE at <= ?").c_str());
        remove.bind(1, cutoff);
        remove.run();
        removed += connection_->changes();
    }
    transaction.commit();
    rowsRemoved_ += static_cast<uint64_t>(removed);
    removedUntil_ = cutoff;
    // False when nothing was deleted, which ends the loop in keepUnderCap even if usage stays
    // above the low mark.
    return removed > 0;
}

// Gives free pages back to the system when the file is larger than its cap (a file written
// before the cap, or a cap lowered). A file of the current layout does it a few pages a round;
// an older one, whose free pages cannot be given back, is rewritten once.
bool Journal::shrinkFile() {
    const int64_t capPages = static_cast<int64_t>(options_.maxBytes) / pageSize_;
    const int64_t pages = connection_->pragmaNumber("PRAGMA page_count");
    const int64_t free = connection_->pragmaNumber("PRAGMA freelist_count");
    // A sixteenth over the cap is left alone: a batch written just before the removals.
    if (pages <= capPages + capPages / 16 || free == 0)
        return false;
    // Mode 2 is incremental auto-vacuum: free pages are released up to 2048 at a time, never
    // taking the file below the cap.
    if (connection_->pragmaNumber("PRAGMA auto_vacuum") == 2) {
        const int64_t release = std::min({free, pages - capPages, kPagesPerShrink});
        connection_->exec(("PRAGMA incremental_vacuum(" + std::to_string(release) + ")").c_str());
        // The WAL is truncated on the last step, when fewer than a full step were released or the
        // file has reached the cap.
        if (release < kPagesPerShrink || pages - release <= capPages)
            connection_->exec("PRAGMA wal_checkpoint(TRUNCATE)");
        // True means more pages remain to release, so the writer calls again without waiting.
        return pages - release > capPages && free > release;
    }
    // Without incremental mode, the file is rewritten by VACUUM once per journal object, which
    // also switches it to incremental mode for later rounds.
    if (shrunk_)
        return false;
    shrunk_ = true;
    const uint64_t before = static_cast<uint64_t>(pages * pageSize_);
    connection_->exec("PRAGMA auto_vacuum = INCREMENTAL");
    connection_->exec("VACUUM");
    connection_->exec("PRAGMA wal_checkpoint(TRUNCATE)");
    const auto after =
        static_cast<uint64_t>(connection_->pragmaNumber("PRAGMA page_count") * pageSize_);
    notice("Diário de consultas: arquivo reduzido de " + sizeText(before) + " para " +
           sizeText(after) + ".");
    return false;
}

}  // namespace taliv::journal

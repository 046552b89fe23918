// Journal: the record of every answered scan and of every terminal's arrival and departure.
// The window thread hands records in (record*, about a microsecond: a lock and a move into a
// bounded queue, no system call); one writer thread of its own takes what has queued every
// 250 ms and writes it to the journal file as one batch, one transaction. The window thread
// never waits for the disk: when the queue is full a record is dropped and counted. The writer
// thread also opens the file, so a file held by another program delays nothing: records wait in
// the queue until it is freed. A file that cannot be used leaves the journal idle and says so
// once through takeNotices(); the caller goes on answering. The file is kept under a size cap
// (oldest rows removed first) and one terminal's unknown codes are recorded at a bounded rate.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "journal/journal_time.h"
#include "platform/clock.h"

namespace taliv::journal {

class SqliteConnection;

enum class Outcome { Found, NotFound, Error };
enum class PresenceEvent { Arrival, Departure, ServerStart, ServerStop };

// One answered scan. Texts are as sent to the terminal (CP1252 bytes); the code as received
// (UTF-8). A text that was not sent stays absent.
struct ScanRecord {
    std::string terminal;  // dotted address; empty when unknown
    std::string code;
    Outcome outcome = Outcome::NotFound;
    int32_t errorNumber = 0;           // with Outcome::Error
    std::optional<std::string> text1;  // first line: the description, or the not-found notice
    std::optional<std::string> text2;  // second description line
    std::optional<std::string> price;
    int64_t serviceMicroseconds = 0;
};

struct JournalOptions {
    std::string path;
    int retentionDays = 90;
    // The file's size cap (0: none). Past it the oldest rows are removed until a tenth of it is
    // free again; the space they took is reused, so the file stays near the cap.
    uint64_t maxBytes = uint64_t{512} << 20;
    // New not-found codes recorded per terminal per minute of the clock (0: no bound). A code
    // the terminal already had recorded in that minute is recorded again.
    int notFoundCodesPerMinute = 30;
    std::size_t queueCapacity = 16384;
    // Stamps the records and paces the notices and the upkeep; read by the window thread and the
    // writer thread.
    Clock* clock = &systemClock();
    // How long a batch waits for a lock held by another writer of the same file.
    int busyTimeoutMs = 10000;
};

class Journal {
  public:
    explicit Journal(JournalOptions options);
    ~Journal();  // close()
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    // False once the file was found unusable (not a journal, not writable); records are then
    // ignored. A file held by another program is not unusable: the writer waits for it.
    bool available() const { return usable_.load(std::memory_order_relaxed); }
    const std::string& path() const { return options_.path; }

    // Window thread. Each is stamped with the clock's time now.
    void recordScan(ScanRecord scan);
    void recordPresence(const std::string& terminal, PresenceEvent event);

    // Blocks until everything handed in so far is written (or failed), and the size cap kept.
    // While another program holds the file it returns once the writer has tried it again.
    void flush();
    // Writes what is queued and stops the writer; later records are ignored.
    void close();

    // Records dropped on a full queue or lost with a failed batch, since the start.
    uint64_t dropped() const { return dropped_.load(std::memory_order_relaxed); }
    // Not-found scans left out by the per-terminal rate, since the start.
    uint64_t unrecorded() const { return unrecorded_.load(std::memory_order_relaxed); }
    // Lines for the log: the file could not be used, records were dropped. Each problem is told
    // once (drops at most once a minute). Cheap when there is nothing to tell.
    std::vector<std::string> takeNotices();

  private:
    struct Presence {
        std::string terminal;
        PresenceEvent event;
    };
    struct Barrier {
        std::mutex* mutex;
        std::condition_variable* done;
        bool* reached;
    };
    struct Item {
        TimePoint at;
        std::variant<ScanRecord, Presence, Barrier> what;
    };
    class Batch;

    bool enqueue(Item item, bool bounded);
    void writerLoop();
    bool open();
    void writeItems(std::vector<Item>& items);
    void releaseBarriers(std::vector<Item>& items, bool countDropped);
    bool admitNotFound(const ScanRecord& scan, TimePoint at);
    void pruneWhenDue();
    // One step of keeping the file under its cap; true while more steps are due.
    bool keepUnderCap();
    bool removeOldest(int64_t usedBytes, int64_t lowMark);
    bool shrinkFile();
    int64_t usedBytes();
    void notice(std::string line);

    JournalOptions options_;
    std::unique_ptr<SqliteConnection> connection_;  // writer thread only; null until opened

    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Item> queue_;
    bool stopping_ = false;
    bool urgent_ = false;  // a flush waits, or the queue is half full
    bool closed_ = false;
    bool unusable_ = false;  // the writer gave the file up: records are ignored
    std::atomic<bool> usable_{true};

    std::atomic<uint64_t> dropped_{0};
    std::atomic<uint64_t> unrecorded_{0};
    uint64_t droppedWritten_ = 0;  // writer thread
    std::chrono::steady_clock::time_point lastDropNotice_{};
    bool dropNoticeGiven_ = false;
    bool failing_ = false;  // writer thread: the last batch failed
    TimePoint lastPrune_{};
    bool pruned_ = false;
    bool waitNoticeGiven_ = false;  // told that another program holds the file

    // Writer thread: the size cap.
    int64_t pageSize_ = 4096;
    bool trimming_ = false;  // removing the oldest rows down to the low mark
    bool shrunk_ = false;    // an old file was rewritten this run
    bool capFailing_ = false;
    uint64_t rowsRemoved_ = 0;  // since the last notice
    std::string removedUntil_;  // UTC text of the newest row removed
    TimePoint lastCapNotice_{};
    bool capNoticeGiven_ = false;

    // Writer thread: the not-found codes each terminal had recorded in the current minute.
    int64_t rateMinute_ = 0;
    std::unordered_map<std::string, std::unordered_set<std::string>> notFoundCodes_;
    TimePoint lastRateNotice_{};
    bool rateNoticeGiven_ = false;

    std::mutex noticesMutex_;
    std::vector<std::string> notices_;
    std::atomic<bool> noticesPending_{false};

    std::thread writer_;
};

}  // namespace taliv::journal

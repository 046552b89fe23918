// Journal: the record of every answered scan and of every terminal's arrival and departure.
// The window thread hands records in (record*, about a microsecond: a lock and a move into a
// bounded queue, no system call); one writer thread of its own takes what has queued every
// 250 ms and writes it to the journal file as one batch, one transaction. The window thread never waits for the disk: when the queue
// is full a record is dropped and counted. A file that cannot be opened or written leaves the
// journal idle and says so once through takeNotices(); the caller goes on answering.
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
#include <variant>
#include <vector>

#include "journal/journal_time.h"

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
    std::size_t queueCapacity = 16384;
    Clock clock = systemClock();
    // How long a batch waits for a lock held by another writer of the same file.
    int busyTimeoutMs = 10000;
};

class Journal {
  public:
    explicit Journal(JournalOptions options);
    ~Journal();  // close()
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    // False when the file could not be opened; records are then ignored.
    bool available() const { return writer_.joinable(); }
    const std::string& path() const { return options_.path; }

    // Window thread. Each is stamped with the clock's time now.
    void recordScan(ScanRecord scan);
    void recordPresence(const std::string& terminal, PresenceEvent event);

    // Blocks until everything handed in so far is written (or failed).
    void flush();
    // Writes what is queued and stops the writer; later records are ignored.
    void close();

    // Records dropped on a full queue or lost with a failed batch, since the start.
    uint64_t dropped() const { return dropped_.load(std::memory_order_relaxed); }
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
    void writeItems(std::vector<Item>& items);
    void pruneWhenDue();
    void notice(std::string line);

    JournalOptions options_;
    std::unique_ptr<SqliteConnection> connection_;  // writer thread only, after the start

    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Item> queue_;
    bool stopping_ = false;
    bool urgent_ = false;  // a flush waits, or the queue is half full
    bool closed_ = false;

    std::atomic<uint64_t> dropped_{0};
    uint64_t droppedWritten_ = 0;  // writer thread
    std::chrono::steady_clock::time_point lastDropNotice_{};
    bool dropNoticeGiven_ = false;
    bool failing_ = false;  // writer thread: the last batch failed
    TimePoint lastPrune_{};
    bool pruned_ = false;

    std::mutex noticesMutex_;
    std::vector<std::string> notices_;
    std::atomic<bool> noticesPending_{false};

    std::thread writer_;
};

}  // namespace taliv::journal

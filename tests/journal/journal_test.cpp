// The journal writing a real SQLite file: what a record holds, a full queue, retention by the
// injected clock, the size cap, the rate of one terminal's unknown codes, a file that cannot be
// written and one that another program holds.
#include "journal/journal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "journal/journal_schema.h"
#include "platform/transaction.h"
#include "tests/support/manual_clock.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait.h"

namespace taliv::journal {
namespace {

using namespace std::chrono_literals;
using tests::waitUntil;

ScanRecord scan(std::string terminal, std::string code, Outcome outcome) {
    ScanRecord record;
    record.terminal = std::move(terminal);
    record.code = std::move(code);
    record.outcome = outcome;
    return record;
}

std::vector<std::string> column(const std::string& path, const std::string& sql) {
    auto connection = openForReading(path);
    Statement query(connection->handle(), sql.c_str());
    std::vector<std::string> values;
    while (query.step())
        values.push_back(query.isNull(0) ? "NULL" : query.text(0));
    return values;
}

int64_t number(const std::string& path, const std::string& sql) {
    return std::stoll(column(path, sql).at(0));
}

// The journal's size as SQLite counts it (the file's, once the log is written into it).
int64_t logicalBytes(const std::string& path) {
    return number(path, "PRAGMA page_count") * number(path, "PRAGMA page_size");
}

size_t countContaining(const std::vector<std::string>& lines, const std::string& part) {
    return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const auto& line) {
        return line.find(part) != std::string::npos;
    }));
}

class JournalFile : public tests::DataFolderTest {
  protected:
    JournalFile() : DataFolderTest("journal") {}

    JournalOptions options() {
        JournalOptions o;
        o.path = (folder_ / kJournalFileName).string();
        o.clock = &clock_;
        return o;
    }

    tests::ManualClock clock_{"2026-03-01 12:00:00.000"};
};

TEST_F(JournalFile, KeepsEachScanAndPresenceAsHandedIn) {
    Journal journal(options());
    ASSERT_TRUE(journal.available());

    ScanRecord found = scan("192.168.0.21", "7891000100103", Outcome::Found);
    found.text1 = "ARROZ TIPO 1 5KG";
    found.price = "R$ 27,90 / UN";
    found.serviceMicroseconds = 812;
    ScanRecord twoLines = scan("192.168.0.22", "17891000053505", Outcome::Found);
    twoLines.text1 = "LEITE INTEGRAL 1L ( x 12";
    twoLines.text2 = ")";
    twoLines.price = "R$ 30,00 / UN";
    ScanRecord notFound = scan("192.168.0.21", "ABÇ", Outcome::NotFound);
    notFound.text1 = std::string("Produto n\xE3o encontrado!");  // CP1252, as sent
    ScanRecord failed = scan("", "SEMNOME", Outcome::Error);
    failed.errorNumber = 94;

    journal.recordPresence("", PresenceEvent::ServerStart);
    journal.recordPresence("192.168.0.21", PresenceEvent::Arrival);
    clock_.advance(1500ms);
    journal.recordScan(found);
    clock_.advance(7ms);
    journal.recordScan(twoLines);
    journal.recordScan(notFound);
    journal.recordScan(failed);
    journal.recordPresence("192.168.0.21", PresenceEvent::Departure);
    journal.flush();

    const std::string path = journal.path();
    EXPECT_EQ(column(path,
                     "SELECT at || '|' || terminal || '|' || code || '|' || outcome || '|' || "
                     "ifnull(error_number, 'NULL') || '|' || ifnull(text1, 'NULL') || '|' || "
                     "ifnull(text2, 'NULL') || '|' || ifnull(price, 'NULL') || '|' || service_us "
                     "FROM scans ORDER BY id"),
              (std::vector<std::string>{
                  "2026-03-01 12:00:01.500|192.168.0.21|7891000100103|found|NULL|ARROZ TIPO 1 "
                  "5KG|NULL|R$ 27,90 / UN|812",
                  "2026-03-01 12:00:01.507|192.168.0.22|17891000053505|found|NULL|LEITE INTEGRAL "
                  "1L ( x 12|)|R$ 30,00 / UN|0",
                  "2026-03-01 12:00:01.507|192.168.0.21|ABÇ|not_found|NULL|Produto não "
                  "encontrado!|NULL|NULL|0",
                  "2026-03-01 12:00:01.507||SEMNOME|error|94|NULL|NULL|NULL|0",
              }));
    EXPECT_EQ(
        column(path, "SELECT at || '|' || terminal || '|' || event FROM presence ORDER BY id"),
        (std::vector<std::string>{"2026-03-01 12:00:00.000||server_start",
                                  "2026-03-01 12:00:00.000|192.168.0.21|arrival",
                                  "2026-03-01 12:00:01.507|192.168.0.21|departure"}));
    EXPECT_EQ(column(path, "PRAGMA journal_mode"), std::vector<std::string>{"wal"});
    EXPECT_EQ(journal.dropped(), 0u);
    EXPECT_TRUE(journal.takeNotices().empty());
}

// Another writer holds the file's write lock, so the writer thread waits while the queue fills:
// what does not fit is dropped, counted, written to the drops table later and told once.
TEST_F(JournalFile, AFullQueueDropsAndCountsAndSaysSoOnce) {
    JournalOptions o = options();
    o.queueCapacity = 8;
    Journal journal(o);
    ASSERT_TRUE(journal.available());
    constexpr int kRecords = 100;
    {
        auto blocker = openForWriting(journal.path(), 1000);
        Transaction blocking(*blocker, TransactionKind::Write);
        for (int i = 0; i < kRecords; ++i)
            journal.recordScan(scan("10.0.0.1", std::to_string(i), Outcome::NotFound));
        EXPECT_GE(journal.dropped(), static_cast<uint64_t>(kRecords - 2 * 8));
        blocking.commit();
    }
    journal.flush();

    const uint64_t dropped = journal.dropped();
    const auto written = column(journal.path(), "SELECT count(*) FROM scans");
    EXPECT_EQ(std::stoull(written.at(0)) + dropped, static_cast<uint64_t>(kRecords));
    EXPECT_EQ(column(journal.path(), "SELECT sum(records) FROM drops"),
              std::vector<std::string>{std::to_string(dropped)});
    const auto notices = journal.takeNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("fila cheia"), std::string::npos) << notices[0];

    // Room again: the next records are kept.
    journal.recordScan(scan("10.0.0.1", "again", Outcome::NotFound));
    journal.flush();
    EXPECT_EQ(column(journal.path(), "SELECT count(*) FROM scans WHERE code = 'again'"),
              std::vector<std::string>{"1"});
}

TEST_F(JournalFile, RecordsOlderThanTheRetentionArePrunedOnceADay) {
    JournalOptions o = options();
    o.retentionDays = 90;
    Journal journal(o);
    static const struct {
        const char* now;  // the clock when the code is recorded
        const char* code;
        std::vector<std::string> kept;  // codes in the file after the flush
    } steps[] = {
        {"2026-03-01 12:00:00.000", "A", {"A"}},
        {"2026-04-15 08:00:00.000", "B", {"A", "B"}},
        // 90 days after A, to the millisecond: A is not older than the retention.
        {"2026-05-30 12:00:00.000", "C", {"A", "B", "C"}},
        // Less than a day after the last pruning: A stays until the next one.
        {"2026-05-31 11:00:00.000", "D", {"A", "B", "C", "D"}},
        {"2026-05-31 12:00:00.001", "E", {"B", "C", "D", "E"}},
        {"2026-09-01 00:00:00.000", "F", {"F"}},
    };
    for (const auto& step : steps) {
        clock_.set(step.now);
        journal.recordScan(scan("10.0.0.1", step.code, Outcome::NotFound));
        journal.recordPresence("10.0.0.1", PresenceEvent::Arrival);
        journal.flush();
        EXPECT_EQ(column(journal.path(), "SELECT code FROM scans ORDER BY id"), step.kept)
            << step.now;
        EXPECT_EQ(column(journal.path(), "SELECT count(*) FROM presence"),
                  std::vector<std::string>{std::to_string(step.kept.size())})
            << step.now;
    }
}

TEST_F(JournalFile, AFileThatCannotBeOpenedIsToldOnceAndRecordsAreIgnored) {
    static const struct {
        const char* name;
        std::function<std::string(const std::filesystem::path&)> prepare;
    } cases[] = {
        {"missing folder", [](const auto& dir) { return (dir / "nowhere" / "j.db").string(); }},
        {"not a database",
         [](const auto& dir) {
             std::ofstream(dir / "texto.db") << std::string(4096, 'x');
             return (dir / "texto.db").string();
         }},
        {"read-only folder",
         [](const auto& dir) {
             std::filesystem::create_directories(dir / "ro");
             ::chmod((dir / "ro").c_str(), 0555);
             return (dir / "ro" / "j.db").string();
         }},
    };
    for (const auto& c : cases) {
        if (std::string(c.name) == "read-only folder" && ::geteuid() == 0)
            continue;  // root writes anywhere
        JournalOptions o = options();
        o.path = c.prepare(folder_);
        Journal journal(o);
        journal.flush();  // the writer has tried the file
        EXPECT_FALSE(journal.available()) << c.name;
        journal.recordScan(scan("10.0.0.1", "1", Outcome::Found));
        journal.recordPresence("10.0.0.1", PresenceEvent::Arrival);
        journal.flush();
        const auto notices = journal.takeNotices();
        ASSERT_EQ(notices.size(), 1u) << c.name;
        EXPECT_NE(notices[0].find("Diário de consultas indisponível"), std::string::npos)
            << notices[0];
        EXPECT_NE(notices[0].find(o.path), std::string::npos) << notices[0];
        EXPECT_TRUE(journal.takeNotices().empty()) << c.name;
    }
    ::chmod((folder_ / "ro").c_str(), 0755);
}

// Past its cap the journal removes its oldest rows, down to nine tenths of the cap, and the
// rows written next reuse their space: the file stays near the cap, the newest rows all kept.
TEST_F(JournalFile, PastItsCapTheOldestRowsGoAndTheFileStaysNearIt) {
    constexpr int64_t kCap = 256 * 1024;
    JournalOptions o = options();
    o.maxBytes = kCap;
    Journal journal(o);
    int written = 0;
    std::vector<std::string> notices;
    for (int round = 0; round < 40; ++round) {
        for (int i = 0; i < 100; ++i) {
            clock_.advance(10ms);
            journal.recordScan(scan("10.0.0.1", std::to_string(++written) + std::string(200, 'x'),
                                    Outcome::Found));
        }
        journal.recordPresence("10.0.0.1", PresenceEvent::Arrival);
        journal.flush();
        for (auto& line : journal.takeNotices())
            notices.push_back(line);
        EXPECT_LE(logicalBytes(journal.path()), kCap + kCap / 4) << "round " << round;
        EXPECT_LE(static_cast<int64_t>(std::filesystem::file_size(journal.path())), kCap + kCap / 4)
            << "round " << round;
    }
    const std::string path = journal.path();
    // The rows kept are the newest, every one of them.
    EXPECT_EQ(number(path, "SELECT max(id) FROM scans"), written);
    EXPECT_EQ(number(path, "SELECT max(id) - min(id) + 1 - count(*) FROM scans"), 0);
    EXPECT_LT(number(path, "SELECT count(*) FROM scans"), written / 2);
    EXPECT_GT(number(path, "SELECT sum(length(code)) FROM scans"), kCap / 3)
        << "only what the cap needs is removed";
    EXPECT_EQ(number(path, "SELECT count(*) FROM presence WHERE at < (SELECT min(at) FROM scans)"),
              0)
        << "older presence rows go with the scans of their time";
    // Told once: the clock ran less than the hour between two notices.
    EXPECT_EQ(countContaining(notices, "tamanho máximo de 256 KB atingido"), 1u)
        << ::testing::PrintToString(notices);
    EXPECT_EQ(notices.size(), 1u) << ::testing::PrintToString(notices);
}

// A file larger than its cap (written before there was one, or the cap lowered) is brought
// down to it: a file of this version gives its free pages back a few at a time, an older one
// (no incremental vacuum) is rewritten once.
TEST_F(JournalFile, AFileLargerThanItsCapIsShrunkToIt) {
    constexpr int64_t kCap = 256 * 1024;
    static const struct {
        const char* name;
        bool older;
        const char* notice;  // a line the shrinking gives, besides the removal's
    } cases[] = {
        {"file of this version", false, nullptr},
        {"file without incremental vacuum", true, "arquivo reduzido de "},
    };
    for (const auto& c : cases) {
        const std::string path = (folder_ / (std::string(c.name) + ".db")).string();
        {
            if (c.older) {
                // A file that had a page before the journal's tables: no incremental vacuum.
                SqliteConnection early(path, SqliteConnection::Mode::ReadWrite);
                early.exec("CREATE TABLE early (x); DROP TABLE early;");
            }
            auto writer = openForWriting(path, 1000);
            writer->exec(
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 6000) "
                "INSERT INTO scans (at, terminal, code, outcome, service_us) "
                "SELECT strftime('%Y-%m-%d %H:%M:%f', '2026-03-01 11:00:00', '+' || i || "
                "' seconds'), '10.0.0.1', printf('%0200d', i), 'found', 0 FROM n");
            writer->exec("PRAGMA wal_checkpoint(TRUNCATE)");
        }
        ASSERT_GT(static_cast<int64_t>(std::filesystem::file_size(path)), 4 * kCap) << c.name;

        JournalOptions o = options();
        o.path = path;
        o.maxBytes = kCap;
        Journal journal(o);
        journal.recordScan(scan("10.0.0.1", "newest", Outcome::Found));
        journal.flush();
        EXPECT_LE(static_cast<int64_t>(std::filesystem::file_size(path)), kCap + kCap / 8)
            << c.name;
        EXPECT_EQ(column(path, "SELECT code FROM scans ORDER BY id DESC LIMIT 1"),
                  std::vector<std::string>{"newest"})
            << c.name;
        EXPECT_EQ(column(path, "PRAGMA auto_vacuum"), std::vector<std::string>{"2"})
            << c.name << ": incremental from now on";
        const auto notices = journal.takeNotices();
        EXPECT_EQ(countContaining(notices, "tamanho máximo de 256 KB atingido"), 1u)
            << c.name << ": " << ::testing::PrintToString(notices);
        if (c.notice) {
            EXPECT_EQ(countContaining(notices, c.notice), 1u)
                << c.name << ": " << ::testing::PrintToString(notices);
        }
    }
}

// A terminal sending unknown codes of its own by the hundred (a script, a stuck reader): each
// minute only its first new codes are recorded, a code it repeats is recorded again, found codes
// and the other terminals are untouched, and the log says so once.
TEST_F(JournalFile, OneTerminalsNewUnknownCodesAreRecordedAtABoundedRate) {
    JournalOptions o = options();
    o.notFoundCodesPerMinute = 30;
    Journal journal(o);
    for (int i = 0; i < 200; ++i) {
        journal.recordScan(scan("10.0.0.1", "N" + std::to_string(i), Outcome::NotFound));
        journal.recordScan(scan("10.0.0.1", "7891000100103", Outcome::Found));
        clock_.advance(100ms);
    }
    journal.recordScan(scan("10.0.0.1", "N0", Outcome::NotFound));
    for (int i = 0; i < 5; ++i)
        journal.recordScan(scan("10.0.0.2", "M" + std::to_string(i), Outcome::NotFound));
    journal.flush();

    const std::string path = journal.path();
    const auto counts = [&](const char* terminal) {
        return column(path, std::string("SELECT count(*) || '/' || count(DISTINCT code) FROM scans "
                                        "WHERE outcome = 'not_found' AND terminal = '") +
                                terminal + "'")
            .at(0);
    };
    EXPECT_EQ(counts("10.0.0.1"), "31/30") << "thirty new codes, and one of them again";
    EXPECT_EQ(number(path,
                     "SELECT max(CAST(substr(code, 2) AS INTEGER)) FROM scans "
                     "WHERE code LIKE 'N%'"),
              29)
        << "the first ones of the minute";
    EXPECT_EQ(counts("10.0.0.2"), "5/5");
    EXPECT_EQ(number(path, "SELECT count(*) FROM scans WHERE outcome = 'found'"), 200);
    EXPECT_EQ(journal.unrecorded(), 170u);
    EXPECT_EQ(journal.dropped(), 0u);
    const auto notices = journal.takeNotices();
    ASSERT_EQ(notices.size(), 1u) << ::testing::PrintToString(notices);
    EXPECT_NE(notices[0].find("o terminal 10.0.0.1 enviou mais de 30 códigos não encontrados"),
              std::string::npos)
        << notices[0];

    // The next minute of the clock: new codes are recorded again.
    clock_.set("2026-03-01 12:01:00.000");
    journal.recordScan(scan("10.0.0.1", "N200", Outcome::NotFound));
    journal.flush();
    EXPECT_EQ(counts("10.0.0.1"), "32/31");
}

// Another program holds the journal file: neither the journal's owner nor its records wait for
// it. The records stay queued, and are written once the file is free.
TEST_F(JournalFile, AFileHeldByAnotherProgramDelaysNothingAndIsWrittenOnceFree) {
    static const struct {
        const char* name;
        // Holds the file (the returned connection) from before the journal opens it.
        std::function<std::unique_ptr<SqliteConnection>(const std::string&)> hold;
        bool told;  // the log says the file is held, and then that it is free
    } cases[] = {
        {"a journal in another writer's transaction",
         [](const std::string& path) {
             openForWriting(path, 1000).reset();
             auto other = openForWriting(path, 1000);
             other->exec("BEGIN IMMEDIATE");
             return other;
         },
         false},
        {"a new file under another program's exclusive lock",
         [](const std::string& path) {
             auto other =
                 std::make_unique<SqliteConnection>(path, SqliteConnection::Mode::ReadWrite);
             other->exec("BEGIN EXCLUSIVE; CREATE TABLE other (x)");
             return other;
         },
         true},
    };
    for (const auto& c : cases) {
        JournalOptions o = options();
        o.path = (folder_ / (std::string(c.name) + ".db")).string();
        auto other = c.hold(o.path);
        Journal journal(o);
        journal.recordScan(scan("10.0.0.1", "1", Outcome::NotFound));
        std::vector<std::string> notices;
        if (c.told) {
            ASSERT_TRUE(waitUntil([&] {
                for (auto& line : journal.takeNotices())
                    notices.push_back(line);
                return !notices.empty();
            })) << c.name;
        }
        other.reset();  // the other program lets go (its transaction rolled back)

        ASSERT_TRUE(waitUntil([&] {
            journal.flush();
            try {
                return column(o.path, "SELECT count(*) FROM scans WHERE code = '1'") ==
                       std::vector<std::string>{"1"};
            } catch (const JournalError&) {
                return false;  // not a journal yet
            }
        })) << c.name;
        for (auto& line : journal.takeNotices())
            notices.push_back(line);
        EXPECT_TRUE(journal.available()) << c.name;
        EXPECT_EQ(journal.dropped(), 0u) << c.name;
        if (c.told) {
            ASSERT_EQ(notices.size(), 2u) << c.name << ::testing::PrintToString(notices);
            EXPECT_NE(notices[0].find("Diário de consultas ocupado por outro programa"),
                      std::string::npos)
                << notices[0];
            EXPECT_NE(notices[1].find("arquivo liberado"), std::string::npos) << notices[1];
        } else {
            EXPECT_TRUE(notices.empty()) << c.name << ::testing::PrintToString(notices);
        }
    }
}

}  // namespace
}  // namespace taliv::journal

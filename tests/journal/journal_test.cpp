// The journal writing a real SQLite file: what a record holds, a full queue, retention by the
// injected clock, a file that cannot be written.
#include "journal/journal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "tests/support/manual_clock.h"
#include "tests/support/temp_folder.h"
#include "journal/journal_schema.h"

namespace taliv::journal {
namespace {

using namespace std::chrono_literals;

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

class JournalFile : public tests::DataFolderTest {
  protected:
    JournalFile() : DataFolderTest("journal") {}

    JournalOptions options() {
        JournalOptions o;
        o.path = (folder_ / kJournalFileName).string();
        o.clock = clock_.clock();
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
        blocker->exec("BEGIN IMMEDIATE");
        for (int i = 0; i < kRecords; ++i)
            journal.recordScan(scan("10.0.0.1", std::to_string(i), Outcome::NotFound));
        EXPECT_GE(journal.dropped(), static_cast<uint64_t>(kRecords - 2 * 8));
        blocker->exec("COMMIT");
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
        const char* caso;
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
        if (std::string(c.caso) == "read-only folder" && ::geteuid() == 0)
            continue;  // root writes anywhere
        JournalOptions o = options();
        o.path = c.prepare(folder_);
        Journal journal(o);
        EXPECT_FALSE(journal.available()) << c.caso;
        journal.recordScan(scan("10.0.0.1", "1", Outcome::Found));
        journal.recordPresence("10.0.0.1", PresenceEvent::Arrival);
        journal.flush();
        const auto notices = journal.takeNotices();
        ASSERT_EQ(notices.size(), 1u) << c.caso;
        EXPECT_NE(notices[0].find("Diário de consultas indisponível"), std::string::npos)
            << notices[0];
        EXPECT_NE(notices[0].find(o.path), std::string::npos) << notices[0];
        EXPECT_TRUE(journal.takeNotices().empty()) << c.caso;
    }
    ::chmod((folder_ / "ro").c_str(), 0755);
}

}  // namespace
}  // namespace taliv::journal

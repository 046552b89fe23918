// taliv-db report on a journal written with known times: what each report shows, in CSV and
// aligned, and the command lines it refuses.
#include "tools/taliv_db/report_commands.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <sstream>

#include "journal/journal.h"
#include "journal/journal_schema.h"
#include "platform/recording_host.h"
#include "tests/support/manual_clock.h"
#include "tests/support/temp_folder.h"

namespace taliv::tools {
namespace {

using journal::Outcome;
using journal::PresenceEvent;

class Reports : public tests::DataFolderTest {
  protected:
    Reports() : DataFolderTest("reports") {}

    static void SetUpTestSuite() {
        // Report times are local; these expectations are written in UTC.
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }

    void SetUp() override {
        journal::JournalOptions options;
        options.path = journal::kJournalFileName;
        options.clock = &clock_;
        journal::Journal journal(options);
        const auto presence = [&](const char* at, const char* terminal, PresenceEvent event) {
            clock_.set(at);
            journal.recordPresence(terminal, event);
        };
        const auto scan = [&](const char* at, const char* terminal, const char* code,
                              Outcome outcome, int64_t micros) {
            clock_.set(at);
            journal::ScanRecord record;
            record.terminal = terminal;
            record.code = code;
            record.outcome = outcome;
            record.serviceMicroseconds = micros;
            journal.recordScan(record);
        };
        presence("2026-03-01 08:00:00.000", "", PresenceEvent::ServerStart);
        presence("2026-03-01 08:00:01.000", "10.0.0.1", PresenceEvent::Arrival);
        presence("2026-03-01 08:00:02.000", "10.0.0.2", PresenceEvent::Arrival);
        scan("2026-03-01 09:00:00.000", "10.0.0.1", "111", Outcome::Found, 100);
        scan("2026-03-01 09:10:00.000", "10.0.0.1", "999", Outcome::NotFound, 200);
        presence("2026-03-01 09:30:00.000", "10.0.0.10", PresenceEvent::Arrival);
        presence("2026-03-01 10:00:00.000", "10.0.0.2", PresenceEvent::Departure);
        scan("2026-03-01 10:30:00.000", "10.0.0.1", "999", Outcome::NotFound, 300);
        scan("2026-03-01 10:30:00.000", "10.0.0.10", "888", Outcome::NotFound, 400);
        presence("2026-03-01 11:00:00.000", "10.0.0.2", PresenceEvent::Arrival);
        scan("2026-03-01 11:30:00.000", "10.0.0.10", "999", Outcome::NotFound, 500);
        scan("2026-03-01 11:45:00.000", "10.0.0.1", "=1+1,\x1b[2J", Outcome::NotFound, 600);
        presence("2026-03-01 12:00:00.000", "", PresenceEvent::ServerStop);
        presence("2026-03-01 12:30:00.000", "", PresenceEvent::ServerStart);
        presence("2026-03-01 12:30:05.000", "10.0.0.1", PresenceEvent::Arrival);
        journal.close();
    }

    struct Run {
        int status;
        std::string out;
        std::string err;
    };
    Run report(std::vector<std::string> args) {
        std::istringstream in;
        std::ostringstream out;
        std::ostringstream err;
        RecordingHost host;
        dao::Engine engine(host, "R$ ");
        ToolContext context{in, out, err, engine};
        const int status =
            runReportAt(args, context, *journal::parseUtcText("2026-03-01 13:00:00"));
        return {status, out.str(), err.str()};
    }

    tests::ManualClock clock_{"2026-03-01 08:00:00.000"};
};

TEST_F(Reports, EachReportInCsv) {
    static const struct {
        std::vector<std::string> args;
        const char* csv;
    } cases[] = {
        {{"not-found", "--since", "2026-03-01", "--csv"},
         "CÓDIGO,CONSULTAS,PRIMEIRA,ÚLTIMA,TERMINAIS\r\n"
         "999,3,2026-03-01 09:10:00,2026-03-01 11:30:00,10.0.0.1 10.0.0.10\r\n"
         "888,1,2026-03-01 10:30:00,2026-03-01 10:30:00,10.0.0.10\r\n"
         "\"'=1+1,\\x1b[2J\",1,2026-03-01 11:45:00,2026-03-01 11:45:00,10.0.0.1\r\n"},
        {{"not-found", "--terminal", "10.0.0.10", "--csv"},
         "CÓDIGO,CONSULTAS,PRIMEIRA,ÚLTIMA,TERMINAIS\r\n"
         "888,1,2026-03-01 10:30:00,2026-03-01 10:30:00,10.0.0.10\r\n"
         "999,1,2026-03-01 11:30:00,2026-03-01 11:30:00,10.0.0.10\r\n"},
        {{"not-found", "--since=2026-03-01 11:00", "--csv"},
         "CÓDIGO,CONSULTAS,PRIMEIRA,ÚLTIMA,TERMINAIS\r\n"
         "999,1,2026-03-01 11:30:00,2026-03-01 11:30:00,10.0.0.10\r\n"
         "\"'=1+1,\\x1b[2J\",1,2026-03-01 11:45:00,2026-03-01 11:45:00,10.0.0.1\r\n"},
        {{"scans", "--by", "hour", "--csv"},
         "HORA,CONSULTAS,ENCONTRADOS,P50 (µs),P99 (µs)\r\n"
         "2026-03-01 09h,2,50.0,100,200\r\n"
         "2026-03-01 10h,2,0.0,300,400\r\n"
         "2026-03-01 11h,2,0.0,500,600\r\n"},
        {{"scans", "--csv"},
         "DIA,CONSULTAS,ENCONTRADOS,P50 (µs),P99 (µs)\r\n"
         "2026-03-01,6,16.7,300,600\r\n"},
        {{"scans", "--by=terminal", "--csv"},
         "TERMINAL,CONSULTAS,ENCONTRADOS,P50 (µs),P99 (µs)\r\n"
         "10.0.0.1,4,25.0,200,600\r\n"
         "10.0.0.10,2,0.0,400,500\r\n"},
        {{"terminals", "--since", "2026-03-01 08:00", "--csv"},
         "TERMINAL,PRIMEIRA VEZ,ÚLTIMA VEZ,CONECTADO,QUEDAS,CONSULTAS\r\n"
         "10.0.0.1,2026-03-01 08:00:01,conectado,90.0,1,4\r\n"
         "10.0.0.2,2026-03-01 08:00:02,2026-03-01 12:00:00,60.0,2,0\r\n"
         "10.0.0.10,2026-03-01 09:30:00,2026-03-01 12:00:00,50.0,1,2\r\n"
         "\r\n"
         "TERMINAL,INÍCIO DA QUEDA,FIM,DURAÇÃO\r\n"
         "10.0.0.1,2026-03-01 12:30:00,2026-03-01 12:30:05,00:00:05\r\n"
         "10.0.0.2,2026-03-01 10:00:00,2026-03-01 11:00:00,01:00:00\r\n"
         "10.0.0.2,2026-03-01 12:30:00,ainda fora,00:30:00\r\n"
         "10.0.0.10,2026-03-01 12:30:00,ainda fora,00:30:00\r\n"},
        // As a Brazilian Excel opens it: semicolons, decimal commas, one byte-order mark.
        {{"not-found", "--since", "2026-03-01", "--excel"},
         "\xEF\xBB\xBF"
         "CÓDIGO;CONSULTAS;PRIMEIRA;ÚLTIMA;TERMINAIS\r\n"
         "999;3;2026-03-01 09:10:00;2026-03-01 11:30:00;10.0.0.1 10.0.0.10\r\n"
         "888;1;2026-03-01 10:30:00;2026-03-01 10:30:00;10.0.0.10\r\n"
         "'=1+1,\\x1b[2J;1;2026-03-01 11:45:00;2026-03-01 11:45:00;10.0.0.1\r\n"},
        {{"terminals", "--since", "2026-03-01 08:00", "--csv", "--excel"},
         "\xEF\xBB\xBF"
         "TERMINAL;PRIMEIRA VEZ;ÚLTIMA VEZ;CONECTADO;QUEDAS;CONSULTAS\r\n"
         "10.0.0.1;2026-03-01 08:00:01;conectado;90,0;1;4\r\n"
         "10.0.0.2;2026-03-01 08:00:02;2026-03-01 12:00:00;60,0;2;0\r\n"
         "10.0.0.10;2026-03-01 09:30:00;2026-03-01 12:00:00;50,0;1;2\r\n"
         "\r\n"
         "TERMINAL;INÍCIO DA QUEDA;FIM;DURAÇÃO\r\n"
         "10.0.0.1;2026-03-01 12:30:00;2026-03-01 12:30:05;00:00:05\r\n"
         "10.0.0.2;2026-03-01 10:00:00;2026-03-01 11:00:00;01:00:00\r\n"
         "10.0.0.2;2026-03-01 12:30:00;ainda fora;00:30:00\r\n"
         "10.0.0.10;2026-03-01 12:30:00;ainda fora;00:30:00\r\n"},
        // A period starting inside an outage counts it from the start of the period.
        {{"terminals", "--since", "2026-03-01 10:30", "--csv"},
         "TERMINAL,PRIMEIRA VEZ,ÚLTIMA VEZ,CONECTADO,QUEDAS,CONSULTAS\r\n"
         "10.0.0.1,2026-03-01 10:30:00,conectado,79.9,1,2\r\n"
         "10.0.0.2,2026-03-01 11:00:00,2026-03-01 12:00:00,40.0,2,0\r\n"
         "10.0.0.10,2026-03-01 10:30:00,2026-03-01 12:00:00,60.0,1,2\r\n"
         "\r\n"
         "TERMINAL,INÍCIO DA QUEDA,FIM,DURAÇÃO\r\n"
         "10.0.0.1,2026-03-01 12:30:00,2026-03-01 12:30:05,00:00:05\r\n"
         "10.0.0.2,2026-03-01 10:30:00,2026-03-01 11:00:00,00:30:00\r\n"
         "10.0.0.2,2026-03-01 12:30:00,ainda fora,00:30:00\r\n"
         "10.0.0.10,2026-03-01 12:30:00,ainda fora,00:30:00\r\n"},
    };
    for (const auto& c : cases) {
        const Run run = report(c.args);
        EXPECT_EQ(run.status, 0) << c.args[0] << " " << run.err;
        EXPECT_EQ(run.out, c.csv) << c.args[0] << " " << c.args[1];
    }
}

TEST_F(Reports, AlignedColumnsOnATerminal) {
    EXPECT_EQ(report({"scans", "--by", "terminal"}).out,
              "TERMINAL   CONSULTAS  ENCONTRADOS  P50 (µs)  P99 (µs)\n"
              "10.0.0.1           4        25,0%       200       600\n"
              "10.0.0.10          2         0,0%       400       500\n");
    // A code's control characters are shown, never sent to the terminal.
    const std::string notFound = report({"not-found", "--terminal", "10.0.0.1"}).out;
    EXPECT_EQ(notFound,
              "CÓDIGO        CONSULTAS  PRIMEIRA             ÚLTIMA               TERMINAIS\n"
              "999                   2  2026-03-01 09:10:00  2026-03-01 10:30:00  10.0.0.1\n"
              "=1+1,\\x1b[2J          1  2026-03-01 11:45:00  2026-03-01 11:45:00  10.0.0.1\n");
}

TEST_F(Reports, RefusesWhatItDoesNotKnow) {
    static const struct {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{}, 2},
        {{"everything"}, 2},
        {{"scans", "--by", "week"}, 2},
        {{"scans", "--by"}, 2},
        {{"not-found", "--since", "ontem"}, 2},
        {{"not-found", "--since", "0d"}, 2},
        {{"not-found", "--since", "2026-02-30x"}, 2},
        {{"scans", "--terminal", "10.0.0.1"}, 2},
        {{"terminals", "--by", "day"}, 2},
        {{"terminals", "--csv=1"}, 2},
        {{"terminals", "--file", "x.db"}, 2},
    };
    for (const auto& c : cases) {
        const Run run = report(c.args);
        EXPECT_EQ(run.status, c.status)
            << (c.args.empty() ? "" : c.args[0]) << " " << c.args.size();
        EXPECT_NE(run.err.find("Uso: taliv-db report"), std::string::npos) << run.err;
        EXPECT_TRUE(run.out.empty());
    }
    std::filesystem::remove(journal::kJournalFileName);
    const Run missing = report({"scans"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("não encontrado"), std::string::npos) << missing.err;
}

TEST(ReportSince, DaysBackOrALocalDate) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    const journal::TimePoint now = *journal::parseUtcText("2026-03-10 15:00:00");
    static const struct {
        const char* text;
        const char* since;  // UTC; nullptr = refused
    } cases[] = {
        {"7d", "2026-03-03 15:00:00.000"},
        {"1d", "2026-03-09 15:00:00.000"},
        {"2026-03-01", "2026-03-01 00:00:00.000"},
        {"2026-03-01 10:30", "2026-03-01 10:30:00.000"},
        {"2026-03-01 10:30:15", "2026-03-01 10:30:15.000"},
        {"0d", nullptr},
        {"-1d", nullptr},
        {"d", nullptr},
        {"7", nullptr},
        {"7h", nullptr},
        {"2026-13-01", nullptr},
        {"2026-03-01T10:30", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        const auto since = parseSince(c.text, now);
        if (!c.since) {
            EXPECT_FALSE(since) << c.text;
            continue;
        }
        ASSERT_TRUE(since) << c.text;
        EXPECT_EQ(journal::utcText(*since), c.since) << c.text;
    }
}

}  // namespace
}  // namespace taliv::tools

// taliv-db report on a journal written with known times: what each report shows, in CSV and
// aligned, and the command lines it refuses.
#include "tools/taliv_db/report_commands.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <sstream>

#include "journal/journal.h"
#include "journal/journal_reports.h"
#include "journal/journal_schema.h"
#include "platform/recording_host.h"
#include "tests/support/manual_clock.h"
#include "tests/support/temp_folder.h"

namespace taliv::tools {
namespace {

using journal::Outcome;
using journal::PresenceEvent;

// Every test runs in its own data folder, where SetUp writes the journal under its bare file name.
// Report runs read it from there, at a fixed now of 13:00 UTC.
class Reports : public tests::DataFolderTest {
  protected:
    Reports() : DataFolderTest("reports") {}

    // SetUpTestSuite runs once before the suite's first test, so TZ is UTC for every Reports test.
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
        // This code starts like a spreadsheet formula and holds a comma and an escape character.
        // The expectations show how each format writes it: quoted and prefixed with a quote mark
        // in CSV, prefixed but unquoted in the semicolon form, and with the escape spelled out as
        // text everywhere.
        scan("2026-03-01 11:45:00.000", "10.0.0.1", "=1+1,\x1b[2J", Outcome::NotFound, 600);
        presence("2026-03-01 12:00:00.000", "", PresenceEvent::ServerStop);
        presence("2026-03-01 12:30:00.000", "", PresenceEvent::ServerStart);
        presence("2026-03-01 12:30:05.000", "10.0.0.1", PresenceEvent::Arrival);
        // The journal is closed before any test reads it.
        journal.close();
    }

    struct Run {
        int status;
        std::string out;
        std::string err;
    };
    // Each run gets its own streams and engine. The fixed now of 13:00 bounds the period and ends
    // the outages still open, which is why they last 00:30:00 from the 12:30 restart.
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
    // Failures name the subcommand and its first option, because several cases share a subcommand.
    for (const auto& c : cases) {
        const Run run = report(c.args);
        EXPECT_EQ(run.status, 0) << c.args[0] << " " << run.err;
        EXPECT_EQ(run.out, c.csv) << c.args[0] << " " << c.args[1];
    }
}

// Aligned output right-aligns the numbers under their headings and writes percentages with a
// decimal comma and a % sign, where CSV writes 25.0.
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

// Each refusal exits with 2, prints the usage text on err and prints nothing on out. Among them:
// --terminal is taken by not-found but not by scans, --by is taken by scans but not by terminals,
// --csv takes no value, and report has no --file option.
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
    // With the journal gone, the command line is still valid, so the exit is 1 with a not-found
    // message rather than the usage error's 2.
    std::filesystem::remove(journal::kJournalFileName);
    const Run missing = report({"scans"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("não encontrado"), std::string::npos) << missing.err;
}

// [Terminais] names stand for the addresses in every report, and --terminal takes a name; an
// address without a name stays as it is.
TEST_F(Reports, TerminalsAreShownByTheNamesOfTheSettings) {
    tests::writeFile("servidor-tc506m.ini",
                     "[Terminais]\n10.0.0.1=Corredor 3\n10.0.0.10=Açougue\n");
    // With names, the TERMINAIS list is joined with a comma and a space, so the field is quoted in
    // CSV; addresses were joined with a space alone.
    static const struct {
        std::vector<std::string> args;
        const char* csv;
    } cases[] = {
        {{"not-found", "--since", "2026-03-01", "--csv"},
         "CÓDIGO,CONSULTAS,PRIMEIRA,ÚLTIMA,TERMINAIS\r\n"
         "999,3,2026-03-01 09:10:00,2026-03-01 11:30:00,\"Corredor 3, Açougue\"\r\n"
         "888,1,2026-03-01 10:30:00,2026-03-01 10:30:00,Açougue\r\n"
         "\"'=1+1,\\x1b[2J\",1,2026-03-01 11:45:00,2026-03-01 11:45:00,Corredor 3\r\n"},
        {{"not-found", "--terminal", "Açougue", "--csv"},
         "CÓDIGO,CONSULTAS,PRIMEIRA,ÚLTIMA,TERMINAIS\r\n"
         "888,1,2026-03-01 10:30:00,2026-03-01 10:30:00,Açougue\r\n"
         "999,1,2026-03-01 11:30:00,2026-03-01 11:30:00,Açougue\r\n"},
        {{"scans", "--by=terminal", "--csv"},
         "TERMINAL,CONSULTAS,ENCONTRADOS,P50 (µs),P99 (µs)\r\n"
         "Corredor 3,4,25.0,200,600\r\n"
         "Açougue,2,0.0,400,500\r\n"},
        {{"terminals", "--since", "2026-03-01 08:00", "--csv"},
         "TERMINAL,PRIMEIRA VEZ,ÚLTIMA VEZ,CONECTADO,QUEDAS,CONSULTAS\r\n"
         "Corredor 3,2026-03-01 08:00:01,conectado,90.0,1,4\r\n"
         "10.0.0.2,2026-03-01 08:00:02,2026-03-01 12:00:00,60.0,2,0\r\n"
         "Açougue,2026-03-01 09:30:00,2026-03-01 12:00:00,50.0,1,2\r\n"
         "\r\n"
         "TERMINAL,INÍCIO DA QUEDA,FIM,DURAÇÃO\r\n"
         "Corredor 3,2026-03-01 12:30:00,2026-03-01 12:30:05,00:00:05\r\n"
         "10.0.0.2,2026-03-01 10:00:00,2026-03-01 11:00:00,01:00:00\r\n"
         "10.0.0.2,2026-03-01 12:30:00,ainda fora,00:30:00\r\n"
         "Açougue,2026-03-01 12:30:00,ainda fora,00:30:00\r\n"},
    };
    for (const auto& c : cases) {
        const Run run = report(c.args);
        EXPECT_EQ(run.status, 0) << c.args[0] << " " << run.err;
        EXPECT_EQ(run.out, c.csv) << c.args[0] << " " << c.args[1];
    }
    // The TERMINAL column widens to fit Corredor 3, which moves every column to its right.
    EXPECT_EQ(report({"scans", "--by", "terminal"}).out,
              "TERMINAL    CONSULTAS  ENCONTRADOS  P50 (µs)  P99 (µs)\n"
              "Corredor 3          4        25,0%       200       600\n"
              "Açougue             2         0,0%       400       500\n");
}

// The strip of each terminal's presence: a period of five hours in hour slots. 10.0.0.1 is out
// five seconds after the restart; 10.0.0.2 left for an hour and is out since the restart; the
// half hour the server was stopped is nobody's.
TEST_F(Reports, PresenceStripsShareEachSlotBetweenConnectedOutAndUnknown) {
    auto file = journal::openForReading(journal::kJournalFileName);
    const journal::Period period{*journal::parseUtcText("2026-03-01 08:00:00"),
                                 *journal::parseUtcText("2026-03-01 13:00:00")};
    const auto strips = journal::presenceStrips(*file, period, 5);
    ASSERT_EQ(strips.size(), 3u);
    struct Expected {
        const char* terminal;
        std::vector<double> connected;
        std::vector<double> out;
        double availability;
        int64_t outages;
        bool connectedAtEnd;
    };
    const Expected expected[] = {
        {"10.0.0.1",
         {3599.0 / 3600, 1, 1, 1, 1795.0 / 3600},
         {0, 0, 0, 0, 5.0 / 3600},
         (3599.0 + 3 * 3600 + 1795) / (3599.0 + 3 * 3600 + 1800),
         1,
         true},
        {"10.0.0.2",
         {3598.0 / 3600, 1, 0, 1, 0},
         {0, 0, 1, 0, 0.5},
         (3598.0 + 2 * 3600) / (3598.0 + 2 * 3600 + 3600 + 1800),
         2,
         false},
        {"10.0.0.10", {0, 0.5, 1, 1, 0}, {0, 0, 0, 0, 0.5}, 9000.0 / 10800, 1, false},
    };
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& strip = strips[i];
        const Expected& e = expected[i];
        EXPECT_EQ(strip.terminal, e.terminal);
        ASSERT_EQ(strip.connected.size(), 5u);
        for (std::size_t slot = 0; slot < 5; ++slot) {
            EXPECT_NEAR(strip.connected[slot], e.connected[slot], 1e-9) << e.terminal << slot;
            EXPECT_NEAR(strip.out[slot], e.out[slot], 1e-9) << e.terminal << slot;
        }
        ASSERT_TRUE(strip.availability) << e.terminal;
        EXPECT_NEAR(*strip.availability, e.availability, 1e-9) << e.terminal;
        EXPECT_EQ(strip.outages, e.outages) << e.terminal;
        EXPECT_EQ(strip.connectedAtEnd, e.connectedAtEnd) << e.terminal;
    }
    EXPECT_EQ(journal::utcText(strips[0].connectedSince.value()), "2026-03-01 12:30:05.000");
    EXPECT_FALSE(strips[0].lastSeen);
    EXPECT_EQ(journal::utcText(strips[1].lastSeen.value()), "2026-03-01 12:00:00.000");
    EXPECT_FALSE(strips[1].connectedSince);
}

// This test is outside the Reports fixture, so it sets TZ itself. Nd counts N days of 24 hours
// back from now, so 7d gives 2026-03-03 15:00. Dates and times are read as local time, which here
// is UTC.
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
    // Refusals include a zero or negative count, a count with no unit or with another unit, an
    // impossible month, the T separator and empty text. For these, only the absence of a result is
    // checked.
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

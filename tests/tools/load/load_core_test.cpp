// The load tool's pieces without a network: its command line, how display frames group into
// answers, and the closing line.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "SC504.h"
#include "answer_assembler.h"
#include "load_options.h"
#include "load_report.h"
#include "platform/cp1252.h"

namespace tc506m::load {
namespace {

namespace protocol = sc504::protocol;
using protocol::Kind;

TEST(LoadOptionsTest, ReadsTheCommandLine) {
    // The server splits at the colon into host and port.
    const LoadOptions o =
        parseLoadOptions({"--server", "10.0.0.5:7506", "--terminals", "100", "--bind-from",
                          "127.0.1.1", "--scans-per-terminal", "50", "--rate", "max", "--window",
                          "4", "--code", "1001", "--code", "3001", "--duration", "2.5"});
    EXPECT_EQ(o.host, "10.0.0.5");
    EXPECT_EQ(o.port, 7506);
    EXPECT_EQ(o.terminals, 100);
    EXPECT_EQ(o.bindFrom, "127.0.1.1");
    EXPECT_EQ(o.scansOrDefault(), 50);
    // "--rate max" is stored as 0. The refusals below show that "--rate 0" itself is not accepted.
    EXPECT_EQ(o.rate, 0);
    EXPECT_EQ(o.window, 4);
    EXPECT_EQ(o.codes, (std::vector<std::string>{"1001", "3001"}));
    EXPECT_EQ(o.duration, 2.5);

    const LoadOptions defaults = parseLoadOptions({"--server", "h:1", "--terminals", "3"});
    EXPECT_EQ(defaults.rate, 10);
    EXPECT_EQ(defaults.window, 1);
    EXPECT_EQ(defaults.scansOrDefault(), kDefaultScansPerTerminal);
    EXPECT_EQ(defaults.codes, std::vector<std::string>{kDefaultCode});
    // A duration alone scans until it ends.
    EXPECT_EQ(parseLoadOptions({"--server", "h:1", "--terminals", "1", "--duration", "3"})
                  .scansOrDefault(),
              -1);
}

TEST(LoadOptionsTest, RefusesBadCommandLines) {
    // Each case must throw invalid_argument. They cover a missing server or terminal count, a
    // server without host or port, ports 0 and 70000, counts with trailing letters, a rate of 0,
    // -5, "fast" or "nan", windows 0 and 65, a duration of 0, an empty code, a three-part or
    // broadcast bind address, and the unknown --scans.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--server", "h:1"},
        {"--terminals", "2"},
        {"--server", "h", "--terminals", "2"},
        {"--server", ":7506", "--terminals", "2"},
        {"--server", "h:0", "--terminals", "2"},
        {"--server", "h:70000", "--terminals", "2"},
        {"--server", "h:1", "--terminals", "0"},
        {"--server", "h:1", "--terminals", "2x"},
        {"--server", "h:1", "--terminals"},
        {"--server", "h:1", "--terminals", "2", "--rate", "0"},
        {"--server", "h:1", "--terminals", "2", "--rate", "-5"},
        {"--server", "h:1", "--terminals", "2", "--rate", "fast"},
        {"--server", "h:1", "--terminals", "2", "--rate", "nan"},
        {"--server", "h:1", "--terminals", "2", "--window", "0"},
        {"--server", "h:1", "--terminals", "2", "--window", "65"},
        {"--server", "h:1", "--terminals", "2", "--duration", "0"},
        {"--server", "h:1", "--terminals", "2", "--code", ""},
        {"--server", "h:1", "--terminals", "2", "--bind-from", "127.0.0"},
        {"--server", "h:1", "--terminals", "2", "--bind-from", "255.255.255.255"},
        {"--server", "h:1", "--terminals", "2", "--scans", "5"},
    };
    for (const auto& args : cases) {
        std::string line;
        for (const auto& a : args)
            line += a + " ";
        EXPECT_THROW(parseLoadOptions(args), std::invalid_argument) << line;
    }
}

TEST(LoadOptionsTest, TellsUnknownWordsAndRequestsApart) {
    // A word the tool does not know is a usage error of its own (status 2), whatever comes
    // before or after it; a later value of a single option replaces an earlier one.
    const std::vector<std::vector<std::string>> unknown = {
        {"--server", "h:1", "--terminals", "2", "--scans", "5"},
        {"-z", "--server", "h:1", "--terminals", "2"},
        {"--server", "h:1", "stray", "--terminals", "2"},
    };
    // "--scans" is in both lists. EXPECT_THROW catches by the named type, so UnknownOption must
    // derive from std::invalid_argument for both checks to pass.
    for (const auto& args : unknown)
        EXPECT_THROW(parseLoadOptions(args), tc506m::UnknownOption) << args.front();
    EXPECT_THROW(parseLoadOptions({"--help"}), tc506m::InformationRequested);
    // --version before an unknown word still asks for information.
    EXPECT_THROW(parseLoadOptions({"--version", "--bogus"}), tc506m::InformationRequested);
    EXPECT_EQ(
        parseLoadOptions({"--server", "h:1", "--terminals", "2", "--window", "3", "--window", "5"})
            .window,
        5);
}

// A ClearDisplay frame whose payload is only the colour, as an int32.
protocol::Frame clear(std::int32_t colour) {
    protocol::Frame frame{Kind::ClearDisplay, {}};
    protocol::appendInt32(frame.payload, colour);
    return frame;
}

// The record is copied byte for byte, so the payload is sizeof(RegistroTexto) long. Position, font
// and colours are fixed and match the "TEXT x=10 y=20 ..." strings expected below.
protocol::Frame text(const char* utf8, std::int16_t size) {
    RegistroTexto record{};
    record.PosX = 10;
    record.PosY = 20;
    taliv::fillCp1252Field(record.Texto, utf8);
    taliv::fillCp1252Field(record.Fonte, "Vera.ttf");
    record.Tamanho = size;
    record.CorLetra = 260;
    record.CorFundo = 271;
    protocol::Frame frame{Kind::Text, std::vector<std::uint8_t>(sizeof record)};
    std::memcpy(frame.payload.data(), &record, sizeof record);
    return frame;
}

// An Answer pairs the frames rendered as lines with whether it ended complete. In these cases an
// answer completes at the price text or the not-found notice. A new clear cuts an open answer
// short, a text with no open answer stands alone as incomplete, and a clear with only a
// description stays open.
TEST(AnswerAssemblerTest, GroupsFramesIntoAnswers) {
    const std::string notFound =
        "TEXT x=10 y=20 font=Vera.ttf size=26 fg=260 bg=271 text=Produto não encontrado!";
    const std::string description = "TEXT x=10 y=20 font=Vera.ttf size=26 fg=260 bg=271 text=ARROZ";
    const std::string price = "TEXT x=10 y=20 font=Vera.ttf size=38 fg=260 bg=271 text=R$ 1";
    const struct {
        const char* name;
        std::vector<protocol::Frame> frames;
        std::vector<Answer> answers;
        bool openAtEnd;
    } cases[] = {
        {"price answer",
         {clear(271), text("ARROZ", 26), text("ARROZ", 26), text("R$ 1", 38)},
         {{{"CLEAR 271", description, description, price}, true}},
         false},
        {"not-found notice",
         {clear(271), text("Produto não encontrado!", 26)},
         {{{"CLEAR 271", notFound}, true}},
         false},
        {"two answers back to back",
         {clear(271), text("R$ 1", 38), clear(256), text("Produto não encontrado!", 26)},
         {{{"CLEAR 271", price}, true}, {{"CLEAR 256", notFound}, true}},
         false},
        {"cut short by the next answer",
         {clear(271), text("ARROZ", 26), clear(271), text("R$ 1", 38)},
         {{{"CLEAR 271", description}, false}, {{"CLEAR 271", price}, true}},
         false},
        {"a text with no answer open", {text("R$ 1", 38)}, {{{price}, false}}, false},
        {"still open", {clear(271), text("ARROZ", 26)}, {}, true},
    };
    for (const auto& c : cases) {
        AnswerAssembler assembler;
        std::vector<Answer> got;
        for (const auto& frame : c.frames) {
            // add returns the answers the frame closes, which may be none or, with a clear
            // arriving mid-answer, the one cut short.
            for (auto& answer : assembler.add(frame))
                got.push_back(std::move(answer));
        }
        EXPECT_EQ(got, c.answers) << c.name;
        EXPECT_EQ(assembler.hasOpenAnswer(), c.openAtEnd) << c.name;
    }
}

TEST(LoadReportTest, TheClosingLine) {
    LoadTotals totals;
    // Empty totals give zero percentiles and rate.
    EXPECT_EQ(reportLine(totals),
              "answered=0 lost=0 wrong=0 p50_ms=0.000 p99_ms=0.000 max_ms=0.000 rate=0.0");
    totals.answered = 200;
    totals.lost = 1;
    totals.wrong = 2;
    // Fed in descending order, so percentiles cannot rely on input order.
    for (int i = 200; i >= 1; --i)
        totals.latenciesMs.push_back(i * 0.01);  // 0.01 .. 2.00 ms
    totals.seconds = 4;
    // Nearest rank gives these values: the 100th of 200 is 1.00, the 198th is 1.98, and the
    // largest is 2.00. The rate is 200 answers over 4 seconds, 50.0.
    EXPECT_EQ(reportLine(totals),
              "answered=200 lost=1 wrong=2 p50_ms=1.000 p99_ms=1.980 max_ms=2.000 rate=50.0");
    EXPECT_FALSE(totals.passed());
    // With a single latency, any percentile returns it.
    EXPECT_EQ(percentile({7.0}, 0.99), 7.0);
}

}  // namespace
}  // namespace tc506m::load

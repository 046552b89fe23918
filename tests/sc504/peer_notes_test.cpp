// The library's notes on dropped frames: one line per terminal per period, naming the address
// and what was dropped, with the count of the ones it kept quiet about.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "peer_notes.h"

namespace sc504 {
namespace {

std::string readAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(PeerNotes, OneLinePerTerminalPerPeriodWithTheQuietCount) {
    const auto file = std::filesystem::path(::testing::TempDir()) /
                      ("peer-notes-" + std::to_string(::getpid()) + ".txt");
    std::filesystem::remove(file);
    PeerNotes notes(file);
    const auto start = PeerNotes::Clock::time_point{} + std::chrono::hours(1);
    const std::uint32_t rogue = 127u | 3u << 24;
    const std::uint32_t other = 127u | 4u << 24;
    for (int i = 0; i < 1000; ++i)
        notes.note(rogue, "resposta 187 não pedida", start + std::chrono::milliseconds(i));
    notes.note(other, "leitura além do limite", start);
    notes.note(rogue, "resposta 185 não pedida", start + kNotePeriod);
    EXPECT_EQ(notes.linesWritten(), 3u);

    const std::string text = readAll(file);
    EXPECT_NE(text.find(" 127.0.0.3: descartado resposta 187 não pedida\r\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find(" 127.0.0.4: descartado leitura além do limite\r\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find(" 127.0.0.3: descartado resposta 185 não pedida (e mais 999 desde a nota "
                        "anterior)\r\n"),
              std::string::npos)
        << text;
    std::filesystem::remove(file);
}

}  // namespace
}  // namespace sc504

// The real tc506m-terminal against the link library of this process, over loopback: every line
// it prints and every reply the console's calls get back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QColor>
#include <QImage>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "SC504.h"
#include "link_test_support.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace tc506m::testing {
namespace {
namespace fs = std::filesystem;
using sc504::testing::connectedCount;
using sc504::testing::RunningLibrary;
using sc504::testing::tableAddresses;
using taliv::tests::ChildProcess;
using taliv::tests::waitUntil;

// The built tc506m-terminal with these arguments.
std::unique_ptr<ChildProcess> terminal(const std::vector<std::string>& args) {
    // Held by pointer so a fixture helper can hand the running child back to the test.
    return std::make_unique<ChildProcess>(taliv::tests::builtProgram("tc506m-terminal"), args);
}

RegistroTexto record(int x, int y, const std::string& cp1252Text, const char* font, int size,
                     int fg, int bg) {
    // Value-initialised, so every byte not copied below stays zero and ends shorter texts and font
    // names.
    RegistroTexto r{};
    r.PosX = static_cast<int16_t>(x);
    r.PosY = static_cast<int16_t>(y);
    // At most 128 text bytes and 32 font bytes are copied; a text of exactly 128 has no zero after
    // it, the case the display test checks.
    std::memcpy(r.Texto, cp1252Text.data(), std::min<std::size_t>(cp1252Text.size(), 128));
    std::memcpy(r.Fonte, font, std::min<std::size_t>(std::strlen(font), 32));
    r.Tamanho = static_cast<int16_t>(size);
    r.CorLetra = static_cast<int16_t>(fg);
    r.CorFundo = static_cast<int16_t>(bg);
    return r;
}

class TerminalLinkTest : public ::testing::Test {
  protected:
    // Every test needs the link library listening; without it no terminal could connect.
    void SetUp() override { ASSERT_TRUE(library.started()); }

    // The terminal connects over loopback to whatever port the library got.
    std::string server() const { return "127.0.0.1:" + std::to_string(library.port()); }

    // A terminal that stays connected until told to stop.
    std::unique_ptr<ChildProcess> idleTerminal(std::vector<std::string> extra = {}) {
        // Each terminal keeps its media in a memory folder inside the test's temporary folder,
        // where the playlist test later reads files back.
        std::vector<std::string> args{"--server", server(), "--memory-dir",
                                      (folder / "memory").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        auto t = terminal(args);
        // EXPECT rather than ASSERT, since an ASSERT cannot sit in a function returning a value;
        // the terminal is returned either way.
        EXPECT_TRUE(waitUntil([] { return connectedCount() == 1; })) << "terminal did not connect";
        return t;
    }

    // Collects up to count replies in arrival order as terminal id and reply code; a wait that
    // runs out ends the loop early, so a short result shows which replies did come.
    std::vector<std::pair<std::int32_t, int>> replies(std::size_t count) {
        std::vector<std::pair<std::int32_t, int>> got;
        std::int32_t id = 0, r1 = 0, r2 = 0;
        std::uint8_t code = 0;
        while (got.size() < count &&
               waitUntil([&] { return tc_TemResposta(&id, &code, &r1, &r2) == 1; })) {
            got.emplace_back(id, code);
        }
        return got;
    }

    RunningLibrary library;
    // Declared before folder: members are built in declaration order, so folder can read the
    // temporary folder's path.
    taliv::tests::TempFolder temp{"tc506m-test"};
    const fs::path folder = temp.path();
};

TEST_F(TerminalLinkTest, DisplayCommandsBecomeLinesAndThePicture) {
    const std::string png = (folder / "display.png").string();
    auto t = idleTerminal({"--png", png});
    // The lone terminal is addressed as 1; the order of these calls is the order of the lines read
    // below.
    ASSERT_EQ(ClearDisplay(1, 271), 1);
    // \xE3 is the Windows-1252 byte for ã; the printed line below carries it as UTF-8.
    auto text = record(65, 100, "Produto n\xE3o encontrado!", "Vera.ttf", 26, 260, 271);
    ASSERT_EQ(tc_sendtext(1, &text), 1);
    // Fills all 128 text bytes and names a font the terminal does not have.
    auto price = record(0, 150, std::string(128, '9'), "NoSuchFont.ttf", 38, 265, 267);
    ASSERT_EQ(tc_sendtext(1, &price), 1);

    EXPECT_EQ(t->readLine(), "CLEAR 271");
    EXPECT_EQ(t->readLine(),
              "TEXT x=65 y=100 font=Vera.ttf size=26 fg=260 bg=271 text=Produto não encontrado!");
    EXPECT_EQ(t->readLine(), "TEXT x=0 y=150 font=NoSuchFont.ttf size=38 fg=265 bg=267 text=" +
                                 std::string(128, '9'))
        << "a text filling all 128 bytes has no zero byte and is read whole";

    // The PNG is loaded only after the terminal has exited.
    t->terminate();
    EXPECT_EQ(t->waitExit(), 0);
    QImage image;
    ASSERT_TRUE(image.load(QString::fromStdString(png)));
    EXPECT_EQ(image.size(), QSize(480, 272));
    EXPECT_EQ(image.pixelColor(5, 5), QColor(255, 255, 255)) << "cleared to white";
    EXPECT_EQ(image.pixelColor(5, 140), QColor(255, 255, 255));
    int navy = 0, yellowOrRed = 0;
    // Rows 100 to 129, columns 65 to 399: the band where the first text starts at (65, 100).
    for (int y = 100; y < 130; ++y) {
        for (int x = 65; x < 400; ++x)
            navy += image.pixelColor(x, y) == QColor(0, 0, 128);
    }
    // Rows 150 to 189 across the full width, from the price text's top at y 150.
    for (int y = 150; y < 190; ++y) {
        for (int x = 0; x < 480; ++x) {
            const QColor c = image.pixelColor(x, y);
            yellowOrRed += c == QColor(255, 255, 0) || c == QColor(255, 0, 0);
        }
    }
    EXPECT_GT(navy, 100) << "navy letters drawn where the text stands";
    EXPECT_GT(yellowOrRed, 1000) << "the price on its yellow background with the default font";
}

// Each scan is answered with a clear; the keep-alive after the second answer completes it, and
// the terminal started with --answers 2 ends without showing anything more.
TEST_F(TerminalLinkTest, ScansArriveInOrderWithTheTerminalIdAndItEndsAfterItsAnswers) {
    auto t = terminal({"--server", server(), "--bind", "127.0.0.3", "--scan", "7891000100103",
                       "--scan", "Ação", "--scan-interval-ms", "20", "--answers", "2"});
    std::vector<std::string> codes;
    std::int32_t id = 0, ignored = 0;
    std::uint8_t buffer[SC504_SERIAL_SIZE];
    // Ends after two codes or at the first wait that runs out, so a missing scan fails the
    // comparison below instead of hanging.
    while (codes.size() < 2 &&
           waitUntil([&] { return GetSerial(&id, &ignored, buffer, &ignored) == 1; })) {
        EXPECT_EQ(id, 1);
        codes.emplace_back(reinterpret_cast<const char*>(buffer));
        // Answers each scan with a clear, 257 for the first and 258 for the second, matching the
        // lines the terminal prints.
        EXPECT_EQ(ClearDisplay(id, 256 + static_cast<int>(codes.size())), 1);
    }
    EXPECT_EQ(codes, (std::vector<std::string>{"7891000100103", "A\xE7\xE3o"}))
        << "sent as Windows-1252 bytes";
    EXPECT_EQ(tableAddresses()[0], sc504::testing::ipv4("127.0.0.3"));
    EXPECT_EQ(t->readLine(), "CLEAR 257");
    EXPECT_EQ(t->readLine(), "CLEAR 258");
    // This keep-alive is the frame after the second answer that completes it; with --answers 2 the
    // terminal then exits.
    EXPECT_EQ(tc_sendlive(sc504::testing::ipv4("127.0.0.3")), 1);
    EXPECT_EQ(t->waitExit(), 0);
    // Nothing printed after the two clears.
    EXPECT_EQ(t->takeOutput(), "");
    // The library sees the connection drop once the terminal has exited.
    EXPECT_TRUE(waitUntil([] { return connectedCount() == 0; }));
}

TEST_F(TerminalLinkTest, LinesOnStandardInputAreScans) {
    auto t = terminal({"--server", server(), "--stdin", "--linger-ms", "0"});
    ASSERT_TRUE(waitUntil([] { return connectedCount() == 1; }));
    // One line ends in CR LF and the other in LF; both arrive without line endings, as 123 and
    // 456.
    t->writeStdin("123\r\n456\n");
    std::vector<std::string> codes;
    std::int32_t id = 0, ignored = 0;
    std::uint8_t buffer[SC504_SERIAL_SIZE];
    while (codes.size() < 2 &&
           waitUntil([&] { return GetSerial(&id, &ignored, buffer, &ignored) == 1; })) {
        codes.emplace_back(reinterpret_cast<const char*>(buffer));
    }
    EXPECT_EQ(codes, (std::vector<std::string>{"123", "456"}));
    // This terminal has no --answers limit; the end of its input is what ends it.
    t->closeStdin();
    EXPECT_EQ(t->waitExit(), 0) << "the end of the input ends the terminal";
}

TEST_F(TerminalLinkTest, SettingsAreAnsweredAndApplied) {
    // Starting values the terminal reports before any change: audio 2, volume 35, brightness 80,
    // sensor 257.
    auto t =
        idleTerminal({"--volume", "35", "--brightness", "80", "--audio", "2", "--sensor", "257"});
    EXPECT_EQ(tc_pedeaudiostatus(1), SC504_REQUEST_SENT);
    EXPECT_EQ(tc_pedevolume(1), SC504_REQUEST_SENT);
    EXPECT_EQ(tc_pedebrightness(1), SC504_REQUEST_SENT);
    EXPECT_EQ(tc_pedesensorstatus(1), SC504_REQUEST_SENT);
    // One reply per request, in request order, each with its own code; the values are read back
    // only after their replies came.
    EXPECT_EQ(replies(4),
              (std::vector<std::pair<std::int32_t, int>>{{1, 175}, {1, 179}, {1, 183}, {1, 171}}));
    EXPECT_EQ(tc_getaudiostatus(1), 2);
    EXPECT_EQ(tc_getvolume(1), 35);
    EXPECT_EQ(tc_getbrightness(1), 80);
    EXPECT_EQ(tc_getsensorstatus(1), 257);

    EXPECT_EQ(tc_setaudio(1, 1), SC504_SETTING_ACCEPTED);
    EXPECT_EQ(tc_setvolume(1, 40), SC504_SETTING_ACCEPTED);
    EXPECT_EQ(tc_setsensor(1, 0), SC504_SETTING_ACCEPTED);
    EXPECT_EQ(tc_setbrightness(1, 100), SC504_SETTING_ACCEPTED);
    // Sensor 257 is 0x101; setting 0 clears only the 0x100 bit, so the next report is 1.
    EXPECT_EQ(tc_pedesensorstatus(1), SC504_REQUEST_SENT);
    EXPECT_EQ(tc_pedevolume(1), SC504_REQUEST_SENT);
    EXPECT_EQ(replies(2), (std::vector<std::pair<std::int32_t, int>>{{1, 171}, {1, 179}}));
    EXPECT_EQ(tc_getsensorstatus(1), 1) << "switched off; the sensor's active bit stays";
    EXPECT_EQ(tc_getvolume(1), 40);

    // The terminal prints each request with the value it answered and each setting it applied, in
    // arrival order.
    for (const char* line : {"REQUEST audio=2", "REQUEST volume=35", "REQUEST brightness=80",
                             "REQUEST sensor=257", "SET audio=1", "SET volume=40", "SET sensor=0",
                             "SET brightness=100", "REQUEST sensor=1", "REQUEST volume=40"}) {
        EXPECT_EQ(t->readLine(), line);
    }
}

TEST_F(TerminalLinkTest, MediaIsStoredListedShownAndDeleted) {
    const std::string png = (folder / "display.png").string();
    auto t = idleTerminal({"--png", png});
    // Gives the library the test folder as its work folder before any file is sent.
    tc_setWorkDir(folder.string().c_str());
    {  // a 2x2 red 24-bit BMP in the program folder
        QImage red(2, 2, QImage::Format_RGB32);
        red.fill(QColor(255, 0, 0));
        ASSERT_TRUE(red.save(QString::fromStdString((folder / "oferta.bmp").string()), "BMP"));
    }
    // The source path joins the test folder with a Windows backslash; the library accepts it and
    // sends the file.
    EXPECT_EQ(
        tc_sendfileStatus(1, (folder.string() + "\\oferta.bmp").c_str(), "INT_MEM\\oferta.bmp", 0),
        1);
    // A source file that does not exist returns 0.
    EXPECT_EQ(tc_sendfileStatus(1, "missing.bmp", "INT_MEM\\missing.bmp", 0), 0);
    EXPECT_TRUE(t->waitForLine("MEDIA stored INT_MEM\\oferta.bmp"));

    // Listing takes a request, then its reply (98), then the list read from the library.
    ASSERT_EQ(tc_pedeallmedias(1), 1);
    EXPECT_EQ(replies(1), (std::vector<std::pair<std::int32_t, int>>{{1, 98}}));
    // Filled with 0xEE so the zero after the name and the one at index 8000 prove the call wrote
    // them.
    std::vector<std::uint8_t> list(SC504_MEDIA_LIST_SIZE, 0xEE);
    ASSERT_EQ(tc_getallmedias(1, list.data(), 200), 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(list.data())), "INT_MEM\\oferta.bmp");
    EXPECT_EQ(list[8000], 0);
    EXPECT_TRUE(t->waitForLine("MEDIA list 1 entries"));

    // Shown with a doubled backslash, which the terminal takes as the same file; it confirms with
    // reply 167 and the picture replaces the display.
    EXPECT_EQ(tc_ShowLocalMedia(1, "INT_MEM\\\\oferta.bmp"), 1);
    EXPECT_EQ(replies(1), (std::vector<std::pair<std::int32_t, int>>{{1, 167}}));
    EXPECT_TRUE(t->waitForLine("MEDIA show INT_MEM\\\\oferta.bmp"));
    QImage shown;
    ASSERT_TRUE(shown.load(QString::fromStdString(png)));
    // Centre pixel of the 480x272 display.
    EXPECT_EQ(shown.pixelColor(240, 136), QColor(255, 0, 0)) << "the picture fills the display";

    EXPECT_EQ(tc_DeleteLocalMedia(1, "INT_MEM\\oferta.bmp"), 1);
    EXPECT_EQ(replies(1), (std::vector<std::pair<std::int32_t, int>>{{1, 185}}));
    EXPECT_TRUE(t->waitForLine("MEDIA delete INT_MEM\\oferta.bmp"));
    // After deletion the show still goes out, but the terminal answers nothing; the next reply to
    // arrive, from the memory clean, proves nothing came in between.
    EXPECT_EQ(tc_ShowLocalMedia(1, "INT_MEM\\oferta.bmp"), 1);
    EXPECT_TRUE(t->waitForLine("MEDIA missing INT_MEM\\oferta.bmp"))
        << "no confirmation for media the terminal does not have";

    EXPECT_EQ(tc_CleanInternalMem(1), 1);
    EXPECT_EQ(replies(1), (std::vector<std::pair<std::int32_t, int>>{{1, 187}}))
        << "the missing media got no reply";
    EXPECT_TRUE(t->waitForLine("MEMORY cleared"));
}

TEST_F(TerminalLinkTest, PlaylistsAreSavedThenSent) {
    auto t = idleTerminal();
    // Playlist buffer of the library's fixed size, zero beyond the two lines.
    std::vector<std::uint8_t> buffer(SC504_PLAYLIST_SIZE, 0);
    const std::string lines =
        "|INT_MEM\\\\480x272_feijoada.bmp|1|1|\r\n|INT_MEM\\\\480x272_chickencurry.bmp|1|1|\r\n";
    std::copy(lines.begin(), lines.end(), buffer.begin());
    const std::string dir = folder.string();
    // Saves two lines to a file in the test folder, its path written with Windows separators.
    ASSERT_EQ(tc_savemedias(buffer.data(), 2, (dir + "\\SlideShow.txt").c_str()), 1);
    // Sent with a doubled backslash in the path and printed by the terminal as a slideshow of two
    // lines.
    EXPECT_EQ(tc_sendmediaconf(1, (dir + "\\\\SlideShow.txt").c_str()), 1);
    EXPECT_TRUE(t->waitForLine("PLAYLIST slideshow 2 lines"));

    // Zero lines saved, then sent as the presence-sensor playlist.
    ASSERT_EQ(tc_savemedias(buffer.data(), 0, (dir + "\\MySensorListShow.txt").c_str()), 1);
    EXPECT_EQ(tc_sendpresencesensorconf(1, (dir + "\\\\MySensorListShow.txt").c_str()), 1);
    EXPECT_TRUE(t->waitForLine("PLAYLIST sensor 0 lines"));
    // Sending to a terminal number no connection holds returns 0.
    EXPECT_EQ(tc_sendmediaconf(2, (dir + "\\\\SlideShow.txt").c_str()), 0) << "no terminal 2";

    // The terminal keeps received playlists in the hidden .playlists folder of its memory, byte
    // for byte, CR LF included.
    std::ifstream received(folder / "memory" / ".playlists" / "SlideShow.txt", std::ios::binary);
    std::stringstream content;
    content << received.rdbuf();
    EXPECT_EQ(content.str(), lines);
}

TEST_F(TerminalLinkTest, WindowModeScansAndEndsLikeTheCommandLine) {
    // Same scan and answer rules with the window open in the child process.
    auto t = terminal({"--server", server(), "--gui", "--scan", "42", "--answers", "1"});
    std::int32_t id = 0, ignored = 0;
    std::uint8_t buffer[SC504_SERIAL_SIZE];
    ASSERT_TRUE(waitUntil([&] { return GetSerial(&id, &ignored, buffer, &ignored) == 1; }));
    EXPECT_STREQ(reinterpret_cast<const char*>(buffer), "42");
    // This clear is the one answer; the second clear, a frame that is no text, completes it.
    ASSERT_EQ(ClearDisplay(1, 256), 1);
    EXPECT_EQ(t->readLine(), "CLEAR 256");
    ASSERT_EQ(ClearDisplay(1, 257), 1);
    EXPECT_EQ(t->waitExit(), 0) << "the next clear completed its one answer";
    // The terminal exited before printing a line for the second clear.
    EXPECT_EQ(t->takeOutput(), "");
}

TEST(TerminalCommandLine, ReportsAConnectionFailure) {
    ChildProcess t(taliv::tests::builtProgram("tc506m-terminal"),
                   {"--server", "127.0.0.1:1", "--scan", "1"});
    const auto code = t.waitExit();
    // ASSERT first: reading *code needs an exit code to exist.
    ASSERT_TRUE(code);
    EXPECT_NE(*code, 0);
    EXPECT_NE(t.takeErrors().find("cannot connect to 127.0.0.1:1"), std::string::npos);
}

TEST(TerminalCommandLine, RefusesABadCommandLine) {
    ChildProcess t(taliv::tests::builtProgram("tc506m-terminal"), {"--server"});
    // --server without its value: exit code 64 and the usage line on standard error.
    EXPECT_EQ(t.waitExit(), 64);
    EXPECT_NE(t.takeErrors().find("usage: tc506m-terminal --server HOST:PORT"), std::string::npos);
}

}  // namespace
}  // namespace tc506m::testing

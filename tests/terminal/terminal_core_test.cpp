// The terminal's own pieces without a connection: its memory folder, the media list as the
// console scans it, and the device's answers to commands.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "answer_counter.h"
#include "media_memory.h"
#include "terminal_device.h"
#include "terminal_options.h"

namespace tc506m {
namespace {
namespace fs = std::filesystem;
using sc504::protocol::Frame;
using sc504::protocol::Kind;

// The console's scan of the media list: an "I" or "S" opens an entry of 101 characters, the
// byte after it is skipped unexamined; entries shown up to their first zero.
std::vector<std::string> consoleScan(const std::vector<std::uint8_t>& list) {
    // Bytes past the end of the list read as zeros, as in a fixed console buffer; the loop looks
    // only at the first 8000.
    std::vector<std::uint8_t> buffer(8001, 0);
    std::copy(list.begin(), list.end(), buffer.begin());
    std::vector<std::string> entries;
    bool inside = false;
    int count = 0;
    std::string entry;
    for (std::size_t i = 0; i < 8000; ++i) {
        const char c = static_cast<char>(buffer[i]);
        if (!inside) {
            // Outside an entry only these two letters start one; zeros and any other bytes between
            // entries are passed over.
            if (c == 'I' || c == 'S') {
                inside = true;
                entry.assign(1, c);
                count = 0;
            }
        } else if (count < 100) {
            entry.push_back(c);
            ++count;
        } else {
            // The name is cut at its first zero, so the padding after a short name is not part of
            // it.
            entries.push_back(entry.substr(0, entry.find('\0')));
            inside = false;
            count = 0;
        }
    }
    return entries;
}

// Display that discards every command and reports each picture as shown, for device tests that
// look only at logged lines and settings.
struct NoDisplay : DisplaySink {
    void clear(std::int32_t) override {}
    void text(const TextCommand&) override {}
    bool showMedia(const fs::path&) override { return true; }
};

class MemoryTest : public ::testing::Test {
  protected:
    // Built on an empty path; the tests below locate files only through folder() and fileFor().
    MediaMemory memory{fs::path{}};
};

TEST_F(MemoryTest, TerminalPathsNameOneFileDirectlyInTheMemoryFolder) {
    const struct {
        const char* path;
        const char* file;  // nullptr = refused
    } cases[] = {
        {"INT_MEM\\a.bmp", "a.bmp"},
        {"INT_MEM\\\\480x272_feijoada.bmp", "480x272_feijoada.bmp"},
        {"int_mem/a.bmp", "a.bmp"},
        {"INT_MEM\\..\\a.bmp", nullptr},
        {"INT_MEM\\..", nullptr},
        {"..\\a.bmp", nullptr},
        {"/etc/passwd", nullptr},
        {"INT_MEM\\sub\\a.bmp", nullptr},
        {"SD\\a.bmp", nullptr},
        {"INT_MEM\\", nullptr},
        {"INT_MEM\\.playlists", nullptr},
        {"", nullptr},
    };
    // Accepted: one file name right under INT_MEM, in any case, after a backslash, a slash or a
    // doubled backslash. Refused: parent steps, absolute paths, subfolders, other devices, an
    // empty name and the hidden .playlists entry.
    for (const auto& c : cases) {
        const auto file = memory.fileFor(c.path);
        if (c.file) {
            ASSERT_TRUE(file) << c.path;
            // The file lands directly in the memory folder under its bare name, with the device
            // prefix and separators dropped.
            EXPECT_EQ(*file, memory.folder() / c.file) << c.path;
        } else {
            EXPECT_FALSE(file) << c.path;
        }
    }
}

TEST_F(MemoryTest, MediaListIsFoundWholeByTheConsoleScan) {
    // "S" and "I" inside names must not confuse the scan: it never looks inside an entry.
    for (const char* name : {"SIS.bmp", "b I S.bmp", "a.bmp"}) {
        ASSERT_EQ(memory.store(std::string("INT_MEM\\") + name, "x"), StoreResult::Stored);
    }
    // A playlist in the same memory, which must not show up among the media.
    memory.storePlaylist("SlideShow.txt", "|x|1|1|\r\n");
    const auto list = memory.mediaList();
    EXPECT_EQ(list.size(), 3 * kMediaEntrySlot);
    // Three slots for three files, so the playlist is not listed; byte order puts uppercase S
    // before lowercase a and b, so SIS.bmp comes first.
    EXPECT_EQ(consoleScan(list), (std::vector<std::string>{"INT_MEM\\SIS.bmp", "INT_MEM\\a.bmp",
                                                           "INT_MEM\\b I S.bmp"}));
}

TEST_F(MemoryTest, MediaListHoldsAtMost78EntriesAndSkipsNamesTooLongToList) {
    // Names m100 to m179 all have the same width, so byte order equals number order.
    for (int i = 0; i < 80; ++i) {
        ASSERT_EQ(memory.store("INT_MEM\\m" + std::to_string(100 + i) + ".bmp", "x"),
                  StoreResult::Stored);
    }
    // 108 characters with its prefix, more than the 101 an entry holds; listed, it would sort
    // first because L comes before m, so the front check also proves it was skipped.
    ASSERT_EQ(memory.store("INT_MEM\\" + std::string(100, 'L'), "x"), StoreResult::Stored);
    const auto list = memory.mediaList();
    EXPECT_LE(list.size(), 8000u);
    const auto entries = consoleScan(list);
    // 78 entries of 102 bytes take 7956, the most that fits in the scanned 8000; m178 and m179
    // fall off.
    ASSERT_EQ(entries.size(), 78u);
    EXPECT_EQ(entries.front(), "INT_MEM\\m100.bmp");
    EXPECT_EQ(entries.back(), "INT_MEM\\m177.bmp");
}

TEST(TerminalDeviceTest, FileTransferMustMatchItsAnnouncedSize) {
    MediaMemory memory{fs::path{}};
    NoDisplay display;
    std::vector<std::string> lines;
    TerminalDevice device({}, memory, display, [&](const std::string& l) { lines.push_back(l); });
    // FileBegin payload: the announced size as a 32-bit integer, then the terminal path with no
    // terminator.
    const auto begin = [&](std::int32_t size, const std::string& path) {
        Frame f{Kind::FileBegin, {}};
        sc504::protocol::appendInt32(f.payload, size);
        f.payload.insert(f.payload.end(), path.begin(), path.end());
        device.handle(f);
    };
    // Announces five bytes but sends three; the next transfer announces two but sends three; both
    // must be refused by size.
    begin(5, "INT_MEM\\short.bin");
    device.handle(Frame{Kind::FileChunk, {'a', 'b', 'c'}});
    device.handle(Frame{Kind::FileEnd, {}});
    begin(2, "INT_MEM\\long.bin");
    device.handle(Frame{Kind::FileChunk, {'a', 'b', 'c'}});
    device.handle(Frame{Kind::FileEnd, {}});
    // Right size but a path climbing out of the memory folder; the chunk still arrives and must
    // not be written anywhere.
    begin(3, "INT_MEM\\..\\escape.bin");
    device.handle(Frame{Kind::FileChunk, {'a', 'b', 'c'}});
    device.handle(Frame{Kind::FileEnd, {}});
    EXPECT_EQ(lines, (std::vector<std::string>{"MEDIA refused INT_MEM\\short.bin (size)",
                                               "MEDIA refused INT_MEM\\long.bin (size)",
                                               "MEDIA refused INT_MEM\\..\\escape.bin (path)"}));
    // Nothing stored from any of the three transfers, and nothing written beside the memory
    // folder.
    EXPECT_EQ(memory.mediaCount(), 0u);
    EXPECT_FALSE(fs::exists(memory.folder().parent_path() / "escape.bin"));
}

TEST(TerminalDeviceTest, SensorSwitchKeepsTheActiveBit) {
    MediaMemory memory{fs::path{}};
    NoDisplay display;
    // The fourth setting is the sensor word, 0x101 at start.
    TerminalDevice device({50, 50, 1, 0x101}, memory, display, [](const std::string&) {});
    // Payload 0 clears only the 0x100 bit: 0x101 becomes 0x001, the low bit staying set.
    device.handle(Frame{Kind::SetSensor, {0, 0, 0, 0}});
    EXPECT_EQ(device.settings().sensor, 0x001);
    // Payload 1 sets 0x100 again next to the kept low bit.
    device.handle(Frame{Kind::SetSensor, {1, 0, 0, 0}});
    EXPECT_EQ(device.settings().sensor, 0x101);
}

TEST(AnswerCounterTest, AnAnswerIsCompleteWhenTheNextFrameIsNoText) {
    // An answer opens with a clear, may carry texts, and is complete at the first later frame that
    // is not a text; texts and keep-alives with no open answer count for nothing.
    const Kind C = Kind::ClearDisplay, T = Kind::Text, K = Kind::KeepAlive, V = Kind::RequestVolume;
    const struct {
        const char* what;
        std::vector<Kind> frames;
        std::size_t complete;
    } cases[] = {
        {"texts still coming", {C, T, T}, 0},
        {"closed by the keep-alive", {C, T, T, T, K}, 1},
        {"closed by the next answer's clear", {C, T, C, T}, 1},
        {"a failed query: the clear alone", {C, K}, 1},
        {"keep-alives and texts without a clear", {K, T, K, V, K}, 0},
        {"a command closes it too", {C, T, V}, 1},
        {"one answer counted once", {C, T, K, K, T, K}, 1},
        {"three answers", {C, T, C, T, T, C, K}, 3},
    };
    for (const auto& c : cases) {
        // A fresh counter per case; in the last one, C T is closed by the second C, C T T by the
        // third C, and that C by the keep-alive: three.
        AnswerCounter counter;
        for (Kind k : c.frames)
            counter.see(k);
        EXPECT_EQ(counter.complete(), c.complete) << c.what;
    }
}

TEST(TerminalOptionsTest, ParsesTheCommandLineAndRefusesMistakes) {
    // Repeated --scan options collect in order; options not given keep their defaults, brightness
    // 50 and answers 0.
    const auto o = parseOptions({"--server", "127.0.0.1:7506", "--bind", "127.0.0.2", "--scan", "1",
                                 "--scan", "2", "--scan-interval-ms", "10", "--linger-ms", "0",
                                 "--png", "x.png", "--stdin", "--volume", "40", "--sensor", "257"});
    // The --server value is split at its colon into host and port.
    EXPECT_EQ(o.host, "127.0.0.1");
    EXPECT_EQ(o.port, 7506);
    EXPECT_EQ(o.scans, (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(o.scanIntervalMs, 10);
    EXPECT_TRUE(o.readStdin);
    EXPECT_EQ(o.volume, 40);
    EXPECT_EQ(o.brightness, 50);
    EXPECT_EQ(o.sensor, 257);
    EXPECT_EQ(o.answers, 0);
    EXPECT_EQ(parseOptions({"--server", "h:1", "--answers", "3"}).answers, 3);
    // Each must throw invalid_argument: no --server at all, a server without port, ports 0 and
    // 70000, a negative linger, zero or non-numeric answers, an option missing its value and an
    // unknown option.
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"--server", "localhost"},
        {"--server", "h:0"},
        {"--server", "h:70000"},
        {"--server", "h:1", "--linger-ms", "-1"},
        {"--server", "h:1", "--answers", "0"},
        {"--server", "h:1", "--answers", "x"},
        {"--server", "h:1", "--volume"},
        {"--server", "h:1", "--colour", "red"},
    };
    for (const auto& args : bad) {
        EXPECT_THROW(parseOptions(args), std::invalid_argument) << ::testing::PrintToString(args);
    }
}

}  // namespace
}  // namespace tc506m

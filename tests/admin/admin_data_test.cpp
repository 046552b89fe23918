// The pure pieces of the admin commands: the media list scan and the playlist buffer.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "admin/media_list.h"
#include "admin/playlist_buffer.h"

namespace taliv {
namespace {

using Writes = std::vector<std::pair<std::size_t, std::string>>;

// Returns a zero-filled buffer, kMediaListScanned bytes long by default, with each text written at
// its offset. at() throws if a text runs past the end, which fails the test.
std::vector<uint8_t> Buffer(const Writes& writes, std::size_t size = kMediaListScanned) {
    std::vector<uint8_t> bytes(size, 0);
    for (const auto& [pos, text] : writes) {
        for (std::size_t i = 0; i < text.size(); ++i)
            bytes.at(pos + i) = text[i];
    }
    return bytes;
}

// Pads the start to kMediaEntrySize with zero bytes, like an entry in the table.
std::string entryOf(const std::string& start) {
    std::string e = start;
    e.resize(kMediaEntrySize, '\0');
    return e;
}

TEST(MediaListScan, CutsTheBufferIntoEntries) {
    static const struct Case {
        const char* name;
        Writes writes;
        std::vector<std::string> lines;
    } cases[] = {
        {"zeros only", {}, {}},
        {"one entry", {{0, "IMG1.BMP"}}, {"IMG1.BMP"}},
        {"start found after other bytes", {{0, "abc"}, {10, "SOM.WAV"}}, {"SOM.WAV"}},
        {"lower case opens nothing", {{0, "img.bmp"}}, {}},
        {"start at p+101 opens nothing", {{0, "IA"}, {101, "S"}}, {"IA"}},
        {"next start from p+102", {{0, "IA"}, {101, "S"}, {102, "IB"}}, {"IA", "IB"}},
        {"I and S inside an entry belong to it", {{0, "IMG"}, {50, "SOM"}}, {"IMG"}},
        {"entry closed at the last byte is kept", {{7898, "ILAST"}}, {"ILAST"}},
        {"entry still open at the end is dropped", {{7899, "ILAST"}}, {}},
        {"open entry after a kept one is dropped", {{0, "IA"}, {7950, "IB"}}, {"IA"}},
    };
    for (const Case& c : cases) {
        const auto bytes = Buffer(c.writes);
        const auto entries = scanMediaList(bytes);
        EXPECT_EQ(mediaListLines(entries), c.lines) << c.name;
        // Entries keep their full size, zero bytes included.
        for (const auto& e : entries)
            EXPECT_EQ(e.size(), kMediaEntrySize) << c.name;
    }
}

TEST(MediaListScan, KeepsZeroBytesInsideAnEntryAndShowsUpToTheFirst) {
    // A zero byte inside an entry stays in the entry's bytes, but its line stops at the first
    // zero.
    const auto bytes = Buffer({{0, std::string("IAB\0CD", 6)}, {100, "Z"}});
    const auto entries = scanMediaList(bytes);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].substr(0, 6), std::string("IAB\0CD", 6));
    EXPECT_EQ(entries[0][100], 'Z');  // the 101st character is still taken
    EXPECT_EQ(mediaListLines(entries), std::vector<std::string>{"IAB"});
}

TEST(MediaListScan, EightThousandBytesHoldSeventyEightEntries) {
    Writes writes;
    // With the 8000 bytes the name gives, starts are written at 0, 102 and onward up to 7956,
    // which makes 79 writes. The one at 7956 is still open at the end and is dropped, so 78
    // entries remain, the last at 7854.
    for (std::size_t p = 0; p + 1 < kMediaListScanned; p += 102) {
        writes.push_back({p, "I" + std::to_string(p)});
    }
    const auto entries = scanMediaList(Buffer(writes));
    ASSERT_EQ(entries.size(), 78u);
    EXPECT_EQ(mediaListLines(entries).back(), "I7854");
}

TEST(MediaListScan, TableKeeps201EntriesAndShowsTheFirst200NonEmpty) {
    Writes writes;
    for (std::size_t i = 0; i < 250; ++i)
        writes.push_back({i * 102, "S" + std::to_string(i)});
    // 250 starts fit in this larger buffer, but the table stops at kMediaTableCapacity entries,
    // and only the first 200 become lines: S0 through S199.
    const auto entries = scanMediaList(Buffer(writes, 250 * 102 + 10));
    EXPECT_EQ(entries.size(), kMediaTableCapacity);
    const auto lines = mediaListLines(entries);
    ASSERT_EQ(lines.size(), 200u);
    EXPECT_EQ(lines.back(), "S199");

    // An all-zero entry gives no line.
    const std::vector<std::string> withEmpty = {entryOf("IA"), entryOf(""), entryOf("SB")};
    EXPECT_EQ(mediaListLines(withEmpty), (std::vector<std::string>{"IA", "SB"}));
}

// Returns the first n bytes of the buffer as text.
std::string Bytes(const DadosPlaylist& d, std::size_t n) {
    return std::string(reinterpret_cast<const char*>(d.bytes.data()), n);
}

// True when every byte from start to the end of the buffer is zero.
bool ZerosFrom(const DadosPlaylist& d, std::size_t start) {
    for (std::size_t i = start; i < d.bytes.size(); ++i) {
        if (d.bytes[i] != 0)
            return false;
    }
    return true;
}

TEST(DadosPlaylist, CollectsLinesUpToTheFirstEmptyBox) {
    // Boxes are joined with CRLF up to the first empty one, spaces are kept as typed, and
    // lineCount counts the collected boxes.
    static const struct Case {
        const char* name;
        std::vector<std::string> boxes;
        int32_t lines;
        std::string bytes;
    } cases[] = {
        {"first box empty", {"", "|B|1|1|", "|C|1|1|", ""}, 0, ""},
        {"gap at box 3", {"|A|1|1|", "|B|2|3|", "", "|D|1|1|"}, 2, "|A|1|1|\r\n|B|2|3|\r\n"},
        {"all four", {"1", "2", "3", "4"}, 4, "1\r\n2\r\n3\r\n4\r\n"},
        {"spaces kept", {"  | A |1|1|  ", " "}, 2, "  | A |1|1|  \r\n \r\n"},
    };
    for (const Case& c : cases) {
        const DadosPlaylist d = buildPlaylist(c.boxes);
        EXPECT_TRUE(d.Fits()) << c.name;
        EXPECT_EQ(d.lineCount, c.lines) << c.name;
        EXPECT_EQ(Bytes(d, c.bytes.size()), c.bytes) << c.name;
        EXPECT_TRUE(ZerosFrom(d, c.bytes.size())) << c.name;
    }
}

TEST(DadosPlaylist, RefusesTheLineThatPassesTheEndOfTheBuffer) {
    // 4000 + 2 and 3997 + 2 fill the 8001 bytes exactly; nothing more fits.
    const std::string a(4000, 'a'), b(3997, 'b');
    const DadosPlaylist full = buildPlaylist({a, b});
    EXPECT_TRUE(full.Fits());
    EXPECT_EQ(full.lineCount, 2);
    // 4000 + 2 + 3997 + 2 = 8001 bytes, so index 8000 holds the LF that ends the second line.
    EXPECT_EQ(full.bytes[8000], 10);

    // overflowingLine counts from 1 and names the first box that does not fit.
    EXPECT_EQ(buildPlaylist({a, b, "x"}).overflowingLine, 3);
    EXPECT_EQ(buildPlaylist({a, b + "b"}).overflowingLine, 2);
    // A single 8000-byte line plus its CRLF needs 8002 bytes.
    EXPECT_EQ(buildPlaylist({std::string(8000, 'z')}).overflowingLine, 1);
    // A long line after the first empty box is never collected, so it cannot overflow.
    EXPECT_TRUE(buildPlaylist({"a", "", std::string(9000, 'z')}).Fits());
}

}  // namespace
}  // namespace taliv

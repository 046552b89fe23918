// Local paths as the console gives them, and the playlist file tc_savemedias writes.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "SC504.h"
#include "link_paths.h"
#include "playlist_file.h"
#include "tests/support/temp_folder.h"

namespace sc504 {
namespace {
namespace fs = std::filesystem;

// The working folder is joined only to relative names. Backslashes become separators, doubled
// separators collapse to one, and "." segments are dropped. The last case keeps its own absolute
// root.
TEST(LinkPaths, AcceptBothSeparatorsAndDoubledOnes) {
    const fs::path work = "/srv/taliv";
    const struct {
        const char* given;
        const char* expected;
    } cases[] = {
        {"midia.bmp", "/srv/taliv/midia.bmp"},
        {"/srv/taliv\\SlideShow.txt", "/srv/taliv/SlideShow.txt"},
        {"/srv/taliv\\\\SlideShow.txt", "/srv/taliv/SlideShow.txt"},
        {"/srv/taliv//SlideShow.txt", "/srv/taliv/SlideShow.txt"},
        {"sub\\dir\\a.bmp", "/srv/taliv/sub/dir/a.bmp"},
        {"/other/./x.txt", "/other/x.txt"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(resolveLocalPath(c.given, work), fs::path(c.expected)) << c.given;
    }
}

// Past the two CRLF-ended lines the buffer holds only zeros. A count of 3 therefore finds no third
// line and must give nullopt, not an empty or partial string. A negative count is refused the same
// way.
TEST(PlaylistLines, TakesExactlyTheCountedLines) {
    std::vector<std::uint8_t> buffer(kPlaylistBufferSize, 0);
    const std::string lines = "|INT_MEM\\\\a.bmp|1|1|\r\n| b |2|3|\r\n";
    std::copy(lines.begin(), lines.end(), buffer.begin());

    EXPECT_EQ(playlistLines(buffer.data(), 2), lines);
    EXPECT_EQ(playlistLines(buffer.data(), 1), "|INT_MEM\\\\a.bmp|1|1|\r\n");
    EXPECT_EQ(playlistLines(buffer.data(), 0), "");
    EXPECT_EQ(playlistLines(buffer.data(), 3), std::nullopt) << "only two lines are there";
    EXPECT_EQ(playlistLines(buffer.data(), -1), std::nullopt);
}

// The whole buffer is one line that ends on its last two bytes, so every byte is returned. Once
// the final byte is not '\n', the line has no end inside the buffer and the result must be
// nullopt.
TEST(PlaylistLines, NeverReadsPastTheBuffer) {
    std::vector<std::uint8_t> buffer(kPlaylistBufferSize, 'x');
    buffer[kPlaylistBufferSize - 2] = '\r';
    buffer[kPlaylistBufferSize - 1] = '\n';
    EXPECT_EQ(playlistLines(buffer.data(), 1)->size(), kPlaylistBufferSize);
    buffer[kPlaylistBufferSize - 1] = 'x';
    EXPECT_EQ(playlistLines(buffer.data(), 1), std::nullopt);
}

// The save uses a single backslash and the read-back uses the doubled spelling, so both must
// resolve to one file. The empty work folder given to resolveLocalPath does not matter, because
// the path is already absolute.
TEST(SaveMedias, WritesTheLinesAndTheDoubledBackslashPathNamesTheSameFile) {
    const taliv::tests::TempFolder temp("sc504-playlist");
    const fs::path folder = temp.path();
    std::vector<std::uint8_t> buffer(SC504_PLAYLIST_SIZE, 0);
    const std::string lines = "|INT_MEM\\\\480x272_feijoada.bmp|1|1|\r\n";
    std::copy(lines.begin(), lines.end(), buffer.begin());

    const std::string single = folder.string() + "\\SlideShow.txt";
    const std::string doubled = folder.string() + "\\\\SlideShow.txt";
    ASSERT_EQ(tc_savemedias(buffer.data(), 1, single.c_str()), 1);
    std::ifstream in(resolveLocalPath(doubled, {}), std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_EQ(content.str(), lines);

    // A count larger than the lines in the buffer makes tc_savemedias return 0. The file from the
    // first save must be left unchanged.
    EXPECT_EQ(tc_savemedias(buffer.data(), 2, single.c_str()), 0) << "one line only";
    std::ifstream again(folder / "SlideShow.txt", std::ios::binary);
    std::stringstream kept;
    kept << again.rdbuf();
    EXPECT_EQ(kept.str(), lines) << "a refused save leaves the file as it was";
}

// Links planted beside the playlist (at the name a temporary file used to have) are never written
// through; a link as the playlist itself, to a file or dangling, is refused and stays a link.
TEST(SaveMedias, NeverWritesThroughAPlantedLink) {
    const taliv::tests::TempFolder temp("sc504-playlist-link");
    const fs::path folder = temp.path();
    const fs::path victim = folder / "alheio.txt";
    std::ofstream(victim) << "de outro";
    const fs::path playlist = folder / "SlideShow.txt";
    // A link named like a temporary file sits beside the playlist and points at alheio.txt. The
    // save must still succeed, and alheio.txt must keep its "de outro" content.
    fs::create_symlink(victim, folder / "SlideShow.txt.tmp");
    std::vector<std::uint8_t> buffer(SC504_PLAYLIST_SIZE, 0);
    const std::string lines = "|a.bmp|1|1|\r\n";
    std::copy(lines.begin(), lines.end(), buffer.begin());

    ASSERT_EQ(tc_savemedias(buffer.data(), 1, playlist.c_str()), 1);
    EXPECT_EQ(taliv::tests::readFile(playlist), lines);
    // Each pass turns the playlist itself into a link. The first points at the existing victim
    // file and the second at a name that does not exist. Both saves must fail, and the dangling
    // target must not be created by them.
    for (const fs::path& pointsTo : {victim, folder / "gone"}) {
        fs::remove(playlist);
        fs::create_symlink(pointsTo, playlist);
        EXPECT_EQ(tc_savemedias(buffer.data(), 1, playlist.c_str()), 0) << pointsTo;
        EXPECT_TRUE(fs::is_symlink(playlist)) << pointsTo;
    }
    EXPECT_EQ(taliv::tests::readFile(victim), "de outro");
    EXPECT_FALSE(fs::exists(folder / "gone"));
}

}  // namespace
}  // namespace sc504

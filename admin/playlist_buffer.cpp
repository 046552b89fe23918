/*
 * Packs the typed lines one after another into a zero-initialised fixed array, moving a write
 * position and counting lines, and stops early on an empty box or on a line that does not fit.
 */
#include "admin/playlist_buffer.h"

#include <algorithm>

namespace taliv {

DadosPlaylist buildPlaylist(const std::vector<std::string>& boxesAnsi) {
    DadosPlaylist playlist;
    std::size_t pos = 0;
    for (std::size_t i = 0; i < boxesAnsi.size(); ++i) {
        const std::string& line = boxesAnsi[i];
        if (line.empty())
            break;
        // The two extra bytes are the CR LF. With 5 bytes left, a 3-character line fits exactly
        // and a 4-character one is refused; the earlier lines stay written but the result must not
        // be sent.
        if (line.size() + 2 > playlist.bytes.size() - pos) {
            playlist.overflowingLine = static_cast<int>(i + 1);
            return playlist;
        }
        pos = std::copy(line.begin(), line.end(), playlist.bytes.begin() + pos) -
              playlist.bytes.begin();
        playlist.bytes[pos++] = 13;
        playlist.bytes[pos++] = 10;
        ++playlist.lineCount;
    }
    return playlist;
}

}  // namespace taliv

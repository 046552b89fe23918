// The playlist buffer (DadosPlaylist) handed to tc_savemedias: the lines of a playlist window,
// each as Windows-1252 bytes followed by CR LF, the rest of the buffer zero. Pure, no window.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "SC504.h"

namespace taliv {

inline constexpr std::size_t kPlaylistSize = SC504_PLAYLIST_SIZE;

struct DadosPlaylist {
    std::array<uint8_t, kPlaylistSize> bytes{};
    int32_t lineCount = 0;    // lines written into bytes
    int overflowingLine = 0;  // 1-based box whose line overflows the buffer; 0 = all fit

    bool Fits() const { return overflowingLine == 0; }
};

// Collects the boxes in order up to the first empty one; a line is taken exactly as typed.
// When a line with its CR LF would pass the end of the buffer, collecting stops and the result
// names that line: the caller must not send it.
DadosPlaylist buildPlaylist(const std::vector<std::string>& boxesAnsi);

}  // namespace taliv

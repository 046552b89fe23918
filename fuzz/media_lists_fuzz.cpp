// The media list a terminal sends (scanned into entries and log lines), the playlist file of
// tc_savemedias cut from the console's buffer, and the playlist buffer made from typed lines,
// all on any bytes.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "admin/media_list.h"
#include "admin/playlist_buffer.h"
#include "playlist_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> bytes(data, size);

    auto entries = taliv::scanMediaList(bytes);
    if (entries.size() > taliv::kMediaTableCapacity)
        __builtin_trap();
    if (taliv::mediaListLines(entries).size() > taliv::kMediaShown)
        __builtin_trap();

    std::array<std::uint8_t, sc504::kPlaylistBufferSize> buffer{};
    std::copy_n(data, std::min(size, buffer.size()), buffer.begin());
    std::int32_t lineCount = size > 0 ? static_cast<std::int8_t>(data[0]) : 0;
    if (auto lines = sc504::playlistLines(buffer.data(), lineCount);
        lines && lines->size() > buffer.size())
        __builtin_trap();

    std::vector<std::string> boxes;
    std::string box;
    for (std::uint8_t b : bytes) {
        if (b == '\n') {
            boxes.push_back(box);
            box.clear();
        } else {
            box += static_cast<char>(b);
        }
    }
    boxes.push_back(box);
    taliv::DadosPlaylist playlist = taliv::buildPlaylist(boxes);
    if (playlist.lineCount < 0 || static_cast<std::size_t>(playlist.lineCount) > boxes.size())
        __builtin_trap();
    return 0;
}

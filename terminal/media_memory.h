// The terminal's internal memory: a folder of its own holding the media files the server sends
// to "INT_MEM\<name>", plus the two playlist files. A terminal path names one file directly in
// that folder; anything else (other roots, sub-folders, "..") is refused, so nothing the server
// sends can reach outside the folder. A file is written whole through a new file renamed over
// it (platform/replace_file.h); a link standing in its place is refused, never written through.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "SC504.h"

namespace tc506m {

enum class StoreResult { Stored, RefusedPath, RefusedLink, Failed };

class MediaMemory {
  public:
    // Uses `folder`, or a new temporary folder (removed again by the destructor) when empty.
    explicit MediaMemory(const std::filesystem::path& folder);
    ~MediaMemory();
    MediaMemory(const MediaMemory&) = delete;
    MediaMemory& operator=(const MediaMemory&) = delete;

    const std::filesystem::path& folder() const { return folder_; }

    // The file a terminal path ("INT_MEM\x.bmp", either separator, repeated ones allowed)
    // names; nullopt when the path is refused.
    std::optional<std::filesystem::path> fileFor(std::string_view terminalPath) const;

    StoreResult store(std::string_view terminalPath, const std::string& content);
    bool remove(std::string_view terminalPath);
    void clear();  // every media file; the playlists stay
    // The media-list payload: one 102-byte slot per file in name order, holding "INT_MEM\<name>"
    // padded with zero bytes to 101 bytes, then a zero separator byte. At most 78 slots.
    std::vector<std::uint8_t> mediaList() const;
    std::size_t mediaCount() const;
    // The playlist file's path in the memory folder.
    std::filesystem::path playlistFile(std::string_view fileName) const;
    StoreResult storePlaylist(std::string_view fileName, const std::string& content);

  private:
    std::vector<std::string> mediaNames() const;

    std::filesystem::path folder_;
    bool owned_ = false;
};

constexpr std::size_t kMediaEntrySlot = 102;
constexpr std::size_t kMediaEntryText = 101;
constexpr std::size_t kMaxMediaEntries = SC504_MEDIA_LIST_FILL / kMediaEntrySlot;

}  // namespace tc506m

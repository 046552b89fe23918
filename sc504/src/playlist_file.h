// The playlist file of tc_savemedias: the first `lineCount` lines of the console's buffer, each
// ended by CR LF, written byte for byte (Windows-1252) and nothing else.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "SC504.h"

namespace sc504 {

constexpr std::size_t kPlaylistBufferSize = SC504_PLAYLIST_SIZE;

// The bytes of the first `lineCount` CR-LF-ended lines found in the first kPlaylistBufferSize bytes
// of `buffer`; nullopt when lineCount is negative or the buffer holds fewer complete lines.
std::optional<std::string> playlistLines(const std::uint8_t* buffer, std::int32_t lineCount);

// Writes `content` to `file` through a new file created exclusively beside it and renamed over
// it (platform/replace_file.h), so a failed write leaves the previous playlist whole. A link in
// the file's place is refused (and said on standard error). False on any error.
bool writeFileReplacing(const std::filesystem::path& file, const std::string& content);

// Says on standard error that the library did not write `file` because a link stands in its
// place (the library has no other voice: the console shows its own message for the failure).
void tellLinkRefused(const std::filesystem::path& file);

// Reads a whole file of at most `maxBytes`; nullopt when missing, unreadable or larger.
std::optional<std::string> readSmallFile(const std::filesystem::path& file, std::size_t maxBytes);

}  // namespace sc504

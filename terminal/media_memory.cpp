/*
 * Maps the terminal's paths onto one folder. fileFor splits a path on either separator and accepts
 * only the INT_MEM root followed by one name that is not empty, does not start with a dot and
 * holds no control characters or slashes; store and remove both go through it. Writes go through
 * replaceFile, whose ELOOP becomes RefusedLink. Listing, counting and clearing all work from
 * mediaNames, the sorted regular files in the folder whose names pass the same test; the playlist
 * folder's name starts with a dot, so it is never listed or cleared.
 */
#include "media_memory.h"

#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <stdexcept>
#include <system_error>

#include "platform/replace_file.h"
#include "platform/text.h"

namespace tc506m {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kRoot = "INT_MEM";
constexpr std::string_view kPlaylistFolder = ".playlists";

bool acceptableName(std::string_view name) {
    // Any leading dot is refused, which covers "." and ".." and also keeps the playlist folder out
    // of reach of media paths.
    if (name.empty() || name == "." || name == ".." || name.front() == '.')
        return false;
    return std::none_of(name.begin(), name.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 32 || c == '/'; });
}

StoreResult writeReplacing(const fs::path& file, const std::string& content) {
    switch (taliv::replaceFile(file.string(), content, 0666)) {
        case 0:
            return StoreResult::Stored;
        case ELOOP:
            return StoreResult::RefusedLink;
        default:
            return StoreResult::Failed;
    }
}

}  // namespace

MediaMemory::MediaMemory(const fs::path& folder) {
    if (folder.empty()) {
        std::string pattern = (fs::temp_directory_path() / "tc506m-memory-XXXXXX").string();
        // mkdtemp replaces the Xs in the string itself, so pattern then holds the new folder's
        // name.
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create a memory folder");
        folder_ = pattern;
        owned_ = true;
    } else {
        folder_ = folder;
        // This overload throws on failure; main reports the error and exits with status 1.
        fs::create_directories(folder_);
    }
}

MediaMemory::~MediaMemory() {
    if (owned_) {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
}

std::optional<fs::path> MediaMemory::fileFor(std::string_view terminalPath) const {
    // Examples: "INT_MEM\\\\a.bmp" and "\\INT_MEM\\a.bmp\\" both give the parts "INT_MEM" and
    // "a.bmp", because empty parts are never started and a trailing empty one is dropped;
    // "INT_MEM\\sub\\a.bmp" gives three parts and is refused.
    std::vector<std::string> parts(1);
    for (char c : terminalPath) {
        if (c == '\\' || c == '/') {
            if (!parts.back().empty())
                parts.emplace_back();
        } else {
            parts.back().push_back(c);
        }
    }
    if (parts.back().empty())
        parts.pop_back();
    if (parts.size() != 2 || !taliv::equalsIgnoreCase(parts[0], kRoot) ||
        !acceptableName(parts[1])) {
        return std::nullopt;
    }
    return folder_ / parts[1];
}

StoreResult MediaMemory::store(std::string_view terminalPath, const std::string& content) {
    const auto file = fileFor(terminalPath);
    return file ? writeReplacing(*file, content) : StoreResult::RefusedPath;
}

bool MediaMemory::remove(std::string_view terminalPath) {
    const auto file = fileFor(terminalPath);
    std::error_code ec;
    // A refused path, a missing file or a folder all give false.
    return file && fs::is_regular_file(*file, ec) && fs::remove(*file, ec);
}

std::vector<std::string> MediaMemory::mediaNames() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder_, ec)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file(ec) && acceptableName(name))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

void MediaMemory::clear() {
    // Only names from mediaNames are removed, so the playlist folder and its files stay.
    for (const std::string& name : mediaNames()) {
        std::error_code ignored;
        fs::remove(folder_ / name, ignored);
    }
}

std::size_t MediaMemory::mediaCount() const {
    return mediaNames().size();
}

std::vector<std::uint8_t> MediaMemory::mediaList() const {
    std::vector<std::uint8_t> list;
    for (const std::string& name : mediaNames()) {
        const std::string entry = std::string(kRoot) + "\\" + name;
        // "INT_MEM\\" takes 8 characters, so names longer than 93 characters are left out of the
        // list.
        if (entry.size() > kMediaEntryText)
            continue;  // cannot be listed whole
        // The list stops at the number of whole slots that fit in SC504_MEDIA_LIST_FILL.
        if (list.size() / kMediaEntrySlot == kMaxMediaEntries)
            break;
        const std::size_t at = list.size();
        // The zero fill supplies both the padding and the final separator byte; a 101-character
        // entry leaves only the separator.
        list.resize(at + kMediaEntrySlot, 0);
        std::copy(entry.begin(), entry.end(), list.begin() + static_cast<std::ptrdiff_t>(at));
    }
    return list;
}

fs::path MediaMemory::playlistFile(std::string_view fileName) const {
    return folder_ / kPlaylistFolder / fileName;
}

StoreResult MediaMemory::storePlaylist(std::string_view fileName, const std::string& content) {
    std::error_code ec;
    // The playlist folder is created on first use; if that fails, the result is Failed and nothing
    // is written.
    fs::create_directories(folder_ / kPlaylistFolder, ec);
    return ec ? StoreResult::Failed : writeReplacing(playlistFile(fileName), content);
}

}  // namespace tc506m

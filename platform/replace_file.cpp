/*
 * Replaces a file by writing the new content to a temporary created exclusively beside it, then
 * renaming that over the target. createExclusiveFile draws random names until an O_EXCL open
 * succeeds. replaceFile then writes, syncs, closes and renames, and last syncs the folder so the
 * rename lasts. Because the temporary sits in the target's own folder, the rename stays within one
 * file system.
 */
#include "platform/replace_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace taliv {
namespace {

// Each name already taken uses up one attempt; after the last one the call fails with EEXIST.
constexpr int kNameAttempts = 64;

std::string randomSuffix() {
    unsigned char bytes[8] = {};
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        // No entropy source: the exclusive create still refuses any name already taken.
        for (size_t i = 0; i < sizeof bytes; ++i)
            bytes[i] = static_cast<unsigned char>((getpid() >> (i % 4 * 8)) ^ (i * 37));
    }
    static const char hex[] = "0123456789abcdef";
    std::string out;
    // Each of the 8 bytes becomes two hex digits, 16 characters in all.
    for (unsigned char b : bytes) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

void splitPath(const std::string& path, std::string& folder, std::string& name) {
    size_t slash = path.rfind('/');
    // "/x" splits into "/" and "x", "a" into "." and "a", and "d/f" into "d" and "f".
    folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

bool writeAll(int fd, std::string_view content) {
    while (!content.empty()) {
        ssize_t n = ::write(fd, content.data(), content.size());
        // An interrupted write is retried. A write of zero bytes is reported as EIO, so the caller
        // always finds a nonzero errno.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        content.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

void syncFolder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        // The result of the folder sync is ignored, since the rename has already happened.
        fsync(fd);
        ::close(fd);
    }
}

}  // namespace

int createExclusiveFile(const std::string& folder, const std::string& prefix, mode_t mode,
                        std::string& path) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string candidate = folder + "/" + prefix + randomSuffix();
        int fd =
            ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            path = candidate;
            return fd;
        }
        // Only a name clash leads to another name; any other open error ends the search with errno
        // as open left it.
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

int replaceFile(const std::string& target, std::string_view content, mode_t mode) {
    // The rename would not follow a link there, but whoever planted it meant the file it names.
    struct stat info {};
    if (::lstat(target.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
        return ELOOP;
    std::string folder, name;
    splitPath(target, folder, name);
    std::string temporary;
    int fd = createExclusiveFile(folder, "." + name + ".", mode, temporary);
    if (fd < 0)
        return errno;
    // failure keeps the first errno. A close error counts only when nothing failed before, and the
    // rename is tried only when writing, syncing and closing all succeeded.
    int failure = 0;
    if (!writeAll(fd, content) || fsync(fd) != 0)
        failure = errno;
    if (::close(fd) != 0 && failure == 0)
        failure = errno;
    if (failure == 0 && std::rename(temporary.c_str(), target.c_str()) != 0)
        failure = errno;
    if (failure != 0) {
        ::unlink(temporary.c_str());
        return failure;
    }
    syncFolder(folder);
    return 0;
}

}  // namespace taliv

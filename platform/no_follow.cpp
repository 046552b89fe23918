/*
 * Opens files for writing only when the path is a regular file with one name, and detects symbolic
 * or hard links at a path or beside an SQLite database. openForWriting checks the opened
 * descriptor, so the file checked is the file written.
 */
#include "platform/no_follow.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace taliv {
namespace {

// Closes first, since close may change errno, then sets the error the caller reads.
int failWith(int fd, int error) {
    ::close(fd);
    errno = error;
    return -1;
}

}  // namespace

int openForWriting(const std::string& path, int flags, mode_t mode) {
    // Truncation waits until the file is known to be ours; O_NONBLOCK keeps a FIFO from holding
    // the caller until a reader comes.
    const int fd = ::open(
        path.c_str(), (flags & ~O_TRUNC) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return failWith(fd, errno);
    if (!S_ISREG(info.st_mode))
        return failWith(fd, EINVAL);
    // A second name makes the data reachable elsewhere, so it is reported as ELOOP like a symbolic
    // link.
    if (info.st_nlink > 1)
        return failWith(fd, ELOOP);
    if ((flags & O_TRUNC) && ::ftruncate(fd, 0) != 0)
        return failWith(fd, errno);
    // O_NONBLOCK was only added for the open; it is cleared unless the caller asked for it.
    if (!(flags & O_NONBLOCK)) {
        const int status = ::fcntl(fd, F_GETFL);
        if (status == -1 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1)
            return failWith(fd, errno);
    }
    return fd;
}

// Lstat looks at the entry itself, not its target; a missing path counts as no link.
bool isPlantedLink(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return false;
    return S_ISLNK(info.st_mode) || (S_ISREG(info.st_mode) && info.st_nlink > 1);
}

std::string plantedSqliteCompanion(const std::string& databasePath) {
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        std::string companion = databasePath + suffix;
        if (isPlantedLink(companion))
            return companion;
    }
    return {};
}

std::string linkRefusal(const std::string& path) {
    return "'" + path +
           "' é um link para outro arquivo. Por segurança, nada é gravado através de um link: "
           "remova-o ou troque-o pelo próprio arquivo.";
}

}  // namespace taliv

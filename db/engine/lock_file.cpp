#include "db/engine/lock_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "platform/no_follow.h"
#include "platform/text.h"

namespace taliv::dao {
namespace {

// A closer holds the lock exclusively for the moment it takes to remove the file; an opener
// that meets it tries again a few times before it reports the file as taken.
constexpr int kAttempts = 6;
constexpr useconds_t kRetryPauseMicros = 2000;

bool setLock(int fd, short type) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 1;
    return fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

// The path still names the file we opened (a closer may have removed it meanwhile), itself and
// not through a link.
bool stillNamed(int fd, const std::string& path) {
    struct stat opened {};
    struct stat named {};
    if (fstat(fd, &opened) != 0 || lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode))
        return false;
    return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

void writeHolderLine(int fd) {
    std::string line = LockFile::hostName() + "\t" + LockFile::userName() + "\n";
    // The file is opened for appending: one short write per opener keeps lines whole.
    ssize_t written = write(fd, line.data(), line.size());
    (void)written;  // the line is informative; liveness is the lock itself
}

}  // namespace

std::string LockFile::pathFor(const std::string& databasePath) {
    std::string path = databasePath;
    std::replace(path.begin(), path.end(), '\\', '/');
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    name = upperAscii(name);
    bool replaced = false;
    for (size_t at = name.find(".MDB"); at != std::string::npos; at = name.find(".MDB", at + 4)) {
        name.replace(at, 4, ".LDB");
        replaced = true;
    }
    if (!replaced)
        name += ".LDB";
    return folder + name;
}

LockFile::LockFile(LockFile&& other) noexcept {
    *this = std::move(other);
}

LockFile& LockFile::operator=(LockFile&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = other.fd_;
        path_ = std::move(other.path_);
        holderHost_ = std::move(other.holderHost_);
        holderUser_ = std::move(other.holderUser_);
        other.fd_ = -1;
    }
    return *this;
}

LockFile::~LockFile() {
    release();
}

LockFile::Result LockFile::acquire(const std::string& databasePath, bool exclusive) {
    release();
    path_ = pathFor(databasePath);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        int fd = openForWriting(path_, O_RDWR | O_CREAT | O_APPEND, 0666);
        if (fd < 0)
            return errno == ELOOP ? Result::PlantedLink : Result::CannotCreate;
        if (setLock(fd, F_WRLCK)) {
            if (!stillNamed(fd, path_)) {
                close(fd);
                continue;
            }
            // No live holder: whatever the file says is stale and is dropped.
            if (ftruncate(fd, 0) != 0) {
                close(fd);
                return Result::CannotCreate;
            }
            writeHolderLine(fd);
            if (!exclusive)
                setLock(fd, F_RDLCK);  // atomic downgrade
            fd_ = fd;
            return Result::Acquired;
        }
        if (!exclusive && setLock(fd, F_RDLCK)) {
            if (!stillNamed(fd, path_)) {
                close(fd);
                continue;
            }
            writeHolderLine(fd);
            fd_ = fd;
            return Result::Acquired;
        }
        bool removedMeanwhile = !stillNamed(fd, path_);
        if (!removedMeanwhile && attempt + 1 == kAttempts) {
            readFirstHolder(fd);
            close(fd);
            return exclusive ? Result::HeldByOthers : Result::HeldExclusivelyByOther;
        }
        close(fd);
        if (!removedMeanwhile)
            usleep(kRetryPauseMicros);
    }
    return exclusive ? Result::HeldByOthers : Result::HeldExclusivelyByOther;
}

void LockFile::release() {
    if (fd_ < 0)
        return;
    // Exclusive now means no one else has the file open: the last one out removes the lock file,
    // only while the name is still that file's own (not a link or another file put in its place).
    if (setLock(fd_, F_WRLCK) && stillNamed(fd_, path_))
        unlink(path_.c_str());
    close(fd_);
    fd_ = -1;
}

void LockFile::readFirstHolder(int fd) {
    holderHost_.clear();
    holderUser_.clear();
    char buffer[512];
    ssize_t n = pread(fd, buffer, sizeof buffer, 0);
    if (n <= 0)
        return;
    std::string text(buffer, static_cast<size_t>(n));
    std::string line = text.substr(0, text.find('\n'));
    size_t tab = line.find('\t');
    holderHost_ = line.substr(0, tab);
    if (tab != std::string::npos)
        holderUser_ = line.substr(tab + 1);
}

std::string LockFile::hostName() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return "localhost";
    return name;
}

std::string LockFile::userName() {
    if (const passwd* entry = getpwuid(geteuid()); entry && entry->pw_name)
        return entry->pw_name;
    if (const char* user = std::getenv("USER"); user && *user)
        return user;
    return "Admin";
}

}  // namespace taliv::dao

// The lock file <NAME>.LDB beside an open database file: it exists while the file is open and
// names who has it open (one "host<TAB>user" line per opener). Liveness is an open-file-description
// lock on it (fcntl F_OFD_SETLK): shared for an ordinary open, exclusive for an exclusive one, so
// a lock file whose holders are gone (a crash) holds no lock and is taken over. The last one to
// close removes it. A link in its place (platform/no_follow.h) is refused, never written through:
// the lock file is truncated when taken over, and a link would carry that to the file it names.
#pragma once

#include <string>

namespace taliv::dao {

class LockFile {
  public:
    // The lock file's name for a database path: the file name upper-cased, every ".MDB" replaced
    // by ".LDB" (".LDB" appended when there is none), in the same folder.
    static std::string pathFor(const std::string& databasePath);

    enum class Result { Acquired, HeldExclusivelyByOther, HeldByOthers, CannotCreate, PlantedLink };

    LockFile() = default;
    LockFile(LockFile&& other) noexcept;
    LockFile& operator=(LockFile&& other) noexcept;
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;
    ~LockFile();

    // Opens (creating) the lock file and takes the lock. On a refusal, holderHost/holderUser name
    // the first recorded opener.
    Result acquire(const std::string& databasePath, bool exclusive);
    // Releases the lock; removes the file when no one else holds it.
    void release();

    bool held() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }
    const std::string& holderHost() const { return holderHost_; }
    const std::string& holderUser() const { return holderUser_; }

    // This process's host and user name, as recorded in lock files.
    static std::string hostName();
    static std::string userName();

  private:
    void readFirstHolder(int fd);

    int fd_ = -1;
    std::string path_;
    std::string holderHost_;
    std::string holderUser_;
};

}  // namespace taliv::dao

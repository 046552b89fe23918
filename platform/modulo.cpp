/*
 * Carries out the shared file routines with POSIX calls: nativePath normalises either separator,
 * and a raised failure becomes a RuntimeError with a run-time error number and the source
 * "Modulo". CopiarArquivo chains ExisteArquivo, ApagarArquivo and copyFileOver, which writes
 * through openForWriting so a link in the target's place is refused. OrganizarArquivos lists one
 * extension's files in a data folder and moves each into a subfolder, collecting errors rather
 * than stopping.
 */
#include "platform/modulo.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <exception>
#include <memory>
#include <vector>

#include "platform/no_follow.h"
#include "platform/program_paths.h"
#include "platform/runtime_error.h"
#include "platform/text.h"

namespace taliv {
namespace {

// ApagarArquivo keeps retrying a delete for at most this long, then stops without an error.
constexpr auto kDeleteLimit = std::chrono::seconds(5);
constexpr const char* kSource = "Modulo";

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

// The run-time error number of a failed file operation. A missing entry is "file not found" when
// it names the file being read, else "path not found" (a folder on the way is missing).
int32_t errorNumberOf(int errnoValue, bool missingIsFile) {
    // Codes not listed, such as EISDIR or ELOOP, fall back to the general path/file access error.
    switch (errnoValue) {
        case ENOENT:
            return missingIsFile ? err::kFileNotFound : err::kPathNotFound;
        case ENOTDIR:
            return err::kPathNotFound;
        case ENAMETOOLONG:
            return err::kBadFileNameOrNumber;
        case EACCES:
        case EPERM:
        case EROFS:
        case ETXTBSY:
        case EBUSY:
            return err::kPermissionDenied;
        case EEXIST:
            return err::kFileAlreadyExists;
        case ENOSPC:
        case EDQUOT:
            return err::kDiskFull;
        case EIO:
            return err::kDeviceIo;
        case EMFILE:
        case ENFILE:
            return err::kTooManyFiles;
        case ENOMEM:
            return err::kOutOfMemory;
        default:
            return err::kPathFileAccess;
    }
}

[[noreturn]] void raiseFileError(int errnoValue, bool missingIsFile) {
    throw RuntimeError(errorNumberOf(errnoValue, missingIsFile), kSource);
}

// Closes its descriptor on scope exit, so a throw after an open leaves nothing open; copying is
// deleted so no two owners close one number.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }
    // Closes now and reports the close's own error (a delayed write failure).
    int release() {
        int rc = ::close(fd_);
        fd_ = -1;
        return rc;
    }

  private:
    int fd_;
};

// Compares device and inode, so two spellings of one file, or two hard links to it, match; if
// either stat fails they count as different.
bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa {};
    struct stat sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// A write may store fewer bytes than asked; the loop advances past each partial write, retries on
// EINTR and returns false with errno set otherwise.
bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

}  // namespace

// The source is opened and checked before the target is truncated, so a missing or non-regular
// source never empties the target.
void copyFileOver(const std::string& source, const std::string& target) {
    // Emptying the target would empty the source.
    if (sameFile(source, target))
        throw RuntimeError(err::kPathFileAccess, kSource);
    FileDescriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (in.get() < 0)
        raiseFileError(errno, true);
    struct stat st {};
    if (::fstat(in.get(), &st) != 0)
        raiseFileError(errno, true);
    if (!S_ISREG(st.st_mode))
        throw RuntimeError(err::kPathFileAccess, kSource);
    const mode_t mode = st.st_mode & 07777;

    // S_IWUSR lets a read-only source still give a writable new target; mode only applies on
    // creation, and the exact source mode is restored by fchmod after the data.
    FileDescriptor out(openForWriting(target, O_WRONLY | O_CREAT | O_TRUNC, mode | S_IWUSR));
    if (out.get() < 0) {
        // ELOOP here means openForWriting found a symbolic or hard link at the target; the refusal
        // text names that path.
        if (errno == ELOOP)
            throw RuntimeError(err::kPathFileAccess, linkRefusal(target), kSource);
        raiseFileError(errno, false);
    }
    // Unlinks the half-written target before raising, so a failed copy leaves no partial file;
    // errno is read as the argument, before unlink runs.
    const auto fail = [&](int errnoValue) {
        ::unlink(target.c_str());
        raiseFileError(errnoValue, false);
    };
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        ssize_t got = ::read(in.get(), buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        if (got == 0)
            break;
        if (!writeAll(out.get(), buffer.data(), static_cast<size_t>(got)))
            fail(errno);
    }
    ::fchmod(out.get(), mode);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out.get(), times);
    // Close can report a delayed write error, so it counts as a copy failure and removes the
    // target.
    if (out.release() != 0)
        fail(errno);
}

namespace {

// The name must end in a dot plus the extension, compared case-insensitively; "a.DB" with "db"
// checks name[1] is '.', then compares "DB". An empty extension selects dot-free names.
bool endsWithExtension(const std::string& name, const std::string& extension) {
    if (extension.empty())
        return name.find('.') == std::string::npos;
    if (name.size() <= extension.size() || name[name.size() - extension.size() - 1] != '.') {
        return false;
    }
    return equalsIgnoreCase(std::string_view(name).substr(name.size() - extension.size()),
                            extension);
}

// The plain files of a folder with the given extension (case-insensitive, as the system's file
// names are), in name order. Hidden files (a leading dot) are left out, as Windows leaves out
// hidden ones.
std::vector<std::string> filesWithExtension(const std::string& folder,
                                            const std::string& extension) {
    const std::string native = folder.empty() ? std::string(".") : nativePath(folder);
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(native.c_str()), ::closedir);
    if (!dir)
        raiseFileError(errno, false);
    std::vector<std::string> names;
    // The order readdir returns is unspecified, hence the byte-wise sort below.
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name.empty() || name[0] == '.' || !endsWithExtension(name, extension))
            continue;
        struct stat st {};
        // Stat follows links, so a link to a regular file is listed; entries that fail to stat are
        // skipped.
        if (::stat((native + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// "a\b//c" becomes "a/b/c"; a leading run of separators stays one '/', so an absolute path stays
// absolute.
std::string nativePath(const std::string& path) {
    std::string native;
    native.reserve(path.size());
    for (char c : path) {
        if (isSeparator(c)) {
            if (!native.empty() && native.back() == '/')
                continue;
            native += '/';
        } else {
            native += c;
        }
    }
    return native;
}

bool ExisteArquivo(Host& host, const std::string& path) {
    host.pumpEvents();
    const std::string native = nativePath(path);
    if (native.empty())
        return false;
    // Non-blocking so that a pipe with no writer cannot hold the window thread.
    FileDescriptor fd(::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    // Any failed open, including an unreadable existing file, counts as absent.
    if (fd.get() < 0)
        return false;
    struct stat st {};
    return ::fstat(fd.get(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool ExistePasta(const std::string& path) {
    const std::string native = nativePath(path);
    struct stat st {};
    return !native.empty() && ::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void CriarPasta(const std::string& path) {
    if (ExistePasta(path))
        return;
    const std::string native = nativePath(path);
    if (::mkdir(native.c_str(), 0777) == 0)
        return;
    const int failure = errno;
    // Creating over an existing file, or where access is refused, is a path/file access error.
    if (failure == EEXIST || failure == EACCES || failure == EPERM) {
        throw RuntimeError(err::kPathFileAccess, kSource);
    }
    raiseFileError(failure, false);
}

// Retries until the file is gone or kDeleteLimit passes since start, pumping events each time;
// unlink errors are ignored and a file still present afterwards raises nothing.
void ApagarArquivo(Host& host, const std::string& path) {
    const std::string native = nativePath(path);
    const auto start = host.monotonicNow();
    while (ExisteArquivo(host, path) && host.monotonicNow() - start < kDeleteLimit) {
        // Clear "read-only": give the owner write permission (a symbolic link is left as it is).
        struct stat st {};
        // Lstat so that a symbolic link's target never has its permissions changed.
        if (::lstat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            ::chmod(native.c_str(), (st.st_mode & 07777) | S_IWUSR);
        }
        host.pumpEvents();
        ::unlink(native.c_str());
    }
}

void CopiarArquivo(Host& host, const std::string& source, const std::string& target,
                   bool deleteSource) {
    if (!ExisteArquivo(host, source))
        return;
    const std::string nativeSource = nativePath(source);
    const std::string nativeTarget = nativePath(target);
    // Deleting the target first would destroy a file copied onto itself.
    if (sameFile(nativeSource, nativeTarget))
        return;
    // Deleting first unlinks a link to an existing file or a second hard link, so copyFileOver
    // then creates a fresh file instead of refusing it.
    ApagarArquivo(host, target);
    copyFileOver(nativeSource, nativeTarget);
    // Reached only after copyFileOver returned, so a copy that throws keeps its source.
    if (deleteSource)
        ApagarArquivo(host, source);
}

void OrganizarArquivos(Host& host, const std::string& dataFolder, const std::string& extension,
                       const std::string& subfolder) {
    // Every step goes on after an error; the error is remembered and reported once at the end.
    bool failed = false;
    // Each step has its own try, so one failing file neither stops the loop nor skips the others.
    const auto attempt = [&](const auto& step) {
        try {
            step();
        } catch (const std::exception&) {
            failed = true;
        }
    };
    const std::string folder = withTrailingSeparator(dataFolder);
    std::vector<std::string> names;
    attempt([&] { names = filesWithExtension(folder, extension); });
    for (const std::string& name : names) {
        // Checked per file, so a folder creation that failed is retried for the next file.
        attempt([&] {
            if (!ExistePasta(folder + subfolder))
                CriarPasta(folder + subfolder);
        });
        attempt([&] { CopiarArquivo(host, folder + name, folder + subfolder + name, true); });
    }
    if (failed) {
        host.messageBox("Erro ao organizar os arquivos " + extension + " do Taliv.",
                        MsgIcon::Information);
    }
}

}  // namespace taliv

// Writing a file without following a link in its place. A symbolic link (dangling or not) where
// a program writes, or a file there that has a second name elsewhere (a hard link), would carry
// the write to another file - the database, a settings file, anything its owner may write. The
// programs open every file they write through openForWriting (or replace it whole with
// replaceFile, platform/replace_file.h) and refuse such a link with linkRefusal's words.
// No dependencies, so that the link library can use it too.
#pragma once

#include <sys/types.h>

#include <string>

namespace taliv {

// open(2) of `path` for writing that never reaches another file: `flags` as open's (O_WRONLY or
// O_RDWR, with O_CREAT, O_EXCL, O_TRUNC, O_APPEND as wanted), O_NOFOLLOW and O_CLOEXEC added.
// Only a regular file with one name is opened (and only then truncated); a FIFO or a device is
// neither waited for nor written. Returns the descriptor (blocking), or -1 with errno: ELOOP for
// a planted link, EINVAL for anything else that is not a regular file, else open's own.
int openForWriting(const std::string& path, int flags, mode_t mode);

// `path` itself is a symbolic link (dangling or not), or a regular file with more than one name.
bool isPlantedLink(const std::string& path);

// The first of the files SQLite keeps beside the database file `databasePath` (its "-wal",
// "-shm" and "-journal") that is a planted link; empty when none is. SQLite refuses to open a
// link there itself, but without saying which file it was.
std::string plantedSqliteCompanion(const std::string& databasePath);

// The refusal, naming the path: "'<path>' é um link para outro arquivo. ..."
std::string linkRefusal(const std::string& path);

}  // namespace taliv

// Rewriting a file safely: the new content goes into a new file created exclusively beside the
// target (a random name, O_CREAT|O_EXCL|O_NOFOLLOW), is synced, and is renamed over the target.
// A link or a file planted under any name is never written through, and a target that is a
// symbolic link is refused (ELOOP): the link stays, nothing is written (platform/no_follow.h
// words the refusal). A failure leaves the old file whole.
// No dependencies, so that the link library can use it too.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace taliv {

// 0 when the file was replaced, otherwise the errno of the step that failed (ELOOP: the target
// is a symbolic link). `mode` is the new file's mode before the umask (0600 for a file only its
// owner may read).
int replaceFile(const std::string& target, std::string_view content, mode_t mode);

// An empty file created exclusively in `folder` with a random name that starts with `prefix`,
// without following links; returns its descriptor (O_WRONLY, close-on-exec) and sets `path`, or
// -1 with errno set.
int createExclusiveFile(const std::string& folder, const std::string& prefix, mode_t mode,
                        std::string& path);

}  // namespace taliv

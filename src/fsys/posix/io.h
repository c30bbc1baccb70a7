#pragma once

// Small POSIX helpers shared by the POSIX implementation files of fsys.

#include <cstdint>
#include <optional>
#include <string>

#include "fsys/posix/calls.h"

#include <sys/stat.h>
#include <sys/types.h>

#include "fsys/fsys.h"

namespace sorvane::fsys::posix {

// Owns a file descriptor and closes it when it goes out of scope.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd();
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release();
    // Closes the descriptor and reports close()'s own failure as an errno value
    // (0 when it succeeded): a write error may first show up here.
    int closeChecked();

private:
    int fd_ = -1;
};

// Throws IoError for `path` when the last call failed because the process
// or the system has no file descriptor left: a run that went on would pass
// over folders and files without a word.
void failWhenOutOfDescriptors(const std::string& path);

// Whether a failed open means there is no regular file to read (gone, not a
// regular file, a link that is not followed) rather than one that could not
// be read.
bool noFileThere(int error);

// Reads until `count` bytes or the end of the file; returns the number read,
// or -1 with errno set.
ssize_t readFully(const PosixCalls& calls, int fd, char* buffer, size_t count, const std::string& subject);

// The comparisons of two open files below read each from where it is now.
// A read that fails throws IoError("read") for the path of the file it read
// (`firstPath` or `secondPath`): a file that cannot be read is not told
// apart from its copy.
struct TwoFiles {
    const PosixCalls& calls;
    int first;
    const std::string& firstPath;
    int second;
    const std::string& secondPath;
};

// Puts both files' offsets back at their starts.
void rewind(const TwoFiles& files);

// Whether the two files hold the same bytes from here to their ends.
bool restIsEqual(const TwoFiles& files);

// Whether the first file holds `prefix` once or more, `extra` bytes in all,
// and then exactly the rest of the second.
bool prefixesThenRest(const TwoFiles& files, std::uint64_t extra, const std::string& prefix);

// Whether the first file holds the mark of UTF-16 or UTF-32 and then text in
// that form whose UTF-8 is exactly the rest of the second: the backup of a
// file that a run made UTF-8 (--to-utf8).
bool convertsToRest(const TwoFiles& files);

// The whole of the regular file `name` in `dirFd` when it has at most
// `sizeLimit` bytes; nothing when it is missing, a link (not followed),
// anything else but a regular file (a pipe opens without waiting and is
// refused), larger, or unreadable. `seen` (if given) gets what fstat said of
// the file read. Throws IoError when no descriptor is left. `subject` is the
// path shown for it.
std::optional<std::string> readSmallFileAt(const PosixCalls& calls, int dirFd, const char* name,
                                           std::size_t sizeLimit, const std::string& subject,
                                           struct stat* seen = nullptr);

} // namespace sorvane::fsys::posix

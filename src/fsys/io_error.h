#pragma once

#include <cerrno>
#include <stdexcept>
#include <string>

namespace sorvane::fsys {

// System error codes that the layers above need to name (errno values on
// POSIX, GetLastError values on Windows).
#ifdef _WIN32
inline constexpr int kErrorExists = 80;       // ERROR_FILE_EXISTS
inline constexpr int kErrorNoMemory = 8;      // ERROR_NOT_ENOUGH_MEMORY
inline constexpr int kErrorNotSupported = 50; // ERROR_NOT_SUPPORTED
inline constexpr int kErrorNotFound = 3;      // ERROR_PATH_NOT_FOUND
inline constexpr int kErrorTooLarge = 223;    // ERROR_FILE_TOO_LARGE
#else
inline constexpr int kErrorExists = EEXIST;
inline constexpr int kErrorNoMemory = ENOMEM;
inline constexpr int kErrorNotSupported = ENOTSUP;
inline constexpr int kErrorNotFound = ENOENT;
inline constexpr int kErrorTooLarge = EFBIG;
#endif

// Not a system code: the file is read-only (its owner may not write it), and
// a change is refused. The run tells it in its own words.
inline constexpr int kErrorReadOnly = -2;

// A failed file operation that the caller must hear about: the report log, the
// rewrite of a marked file. Carries the system's error code (errno on POSIX)
// and the name of the file it failed on, as the caller gave it.
class IoError : public std::runtime_error {
public:
    IoError(const std::string& operation, const std::string& path, int code);

    int code() const noexcept { return code_; }
    const std::string& path() const noexcept { return path_; }

private:
    int code_;
    std::string path_;
};

// The system's own description of an error code, in UTF-8 and in the user's
// language where the system has it: the C library's message catalogue for the
// locale named by the environment (LC_ALL, LC_MESSAGES, LANG) on POSIX, and
// FormatMessageW in the user's language on Windows. Never empty.
std::string systemMessage(int code);

} // namespace sorvane::fsys

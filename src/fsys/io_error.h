#pragma once

#include <stdexcept>
#include <string>

namespace sorvane::fsys {

// A failed file operation that the caller must hear about: the report log, the
// rewrite of a marked file. Carries the system's error code (errno on POSIX).
class IoError : public std::runtime_error {
public:
    IoError(const std::string& operation, const std::string& path, int code);

    int code() const noexcept { return code_; }

private:
    int code_;
};

} // namespace sorvane::fsys

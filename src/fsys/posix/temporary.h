#pragma once

#include <string>

#include "fsys/posix/calls.h"
#include "fsys/posix/io.h"

namespace sorvane::fsys::posix {

// An exclusive temporary file (mode 0600 unless told, less the umask) in the
// folder `dirFd`, under a name that isTemporaryName recognises. It is removed
// when the object goes out of scope unless kept, and also when the program is
// interrupted meanwhile.
class TemporaryFile {
public:
    TemporaryFile(const PosixCalls& calls, int dirFd, const std::string& subject, mode_t mode = 0600);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // False, with errno set, when no file could be created.
    bool created() const { return made_; }
    int fd() const { return fd_.get(); }
    const char* name() const { return name_; }
    // Closes the file; 0 or an errno value.
    int close();
    // The file was put in place under another name: it is not removed.
    void keep();
    // Hands the open descriptor over to the caller (after keep()).
    UniqueFd takeFd() { return std::move(fd_); }

private:
    const PosixCalls& calls_;
    int dirFd_;
    const std::string& subject_;
    UniqueFd fd_;
    bool made_ = false;
    int slot_ = -1;
    char name_[24] = {};
};

} // namespace sorvane::fsys::posix

#pragma once

#include <stdexcept>
#include <string>

namespace sorvane::run {

// The error that ends a run. Its first line is a fixed text followed by the
// path the user named (the file-name or the directory text); a second line,
// when known, names the file the failure happened on and the system's reason.
// `prefix` is a source text (texts.h); what() is the first line as shown, in
// the user's language (see shownPath), without its full stop; errorBoxText
// and errorLogLine give the whole error.
class RunError : public std::runtime_error {
public:
    RunError(const std::string& prefix, const std::string& named,
             const std::string& failedPath = std::string(), const std::string& reason = std::string());

    const std::string& prefix() const noexcept { return prefix_; }
    const std::string& named() const noexcept { return named_; }
    const std::string& failedPath() const noexcept { return failedPath_; }
    const std::string& reason() const noexcept { return reason_; }

private:
    std::string prefix_;
    std::string named_;
    std::string failedPath_;
    std::string reason_;
};

// A named file or directory that does not exist (or is of the other kind):
// raised before anything is changed. The command line answers it as a usage
// error.
class NamedPathError : public RunError {
public:
    using RunError::RunError;
};

// The reason to show for an error code: the system's description, or the
// run's own words for a read-only file (fsys::kErrorReadOnly).
std::string reasonOf(int code);

// The RunError for the exception being handled (call only inside a catch
// block): the file and the system's reason of an input/output error, the
// system's text for running out of memory, the message of any other error.
RunError runErrorFromCurrent(const std::string& prefix, const std::string& named);

} // namespace sorvane::run

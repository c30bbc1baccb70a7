#pragma once

// Runs sorvane-cli as a child process, the way a user or a script would, and
// reports what that user sees: the exit status, standard output and error.

#include <string>
#include <vector>

#include <sys/types.h>

namespace sorvane::robustness {

struct CliResult {
    int exitStatus = -1; // -1 when the process did not exit normally
    int signal = 0;      // the signal that ended it, if any
    bool timedOut = false;
    long peakRssKiB = 0; // the child's peak resident set size
    std::string out;
    std::string err;
};

struct CliOptions {
    // Run as user and group 65534 (nobody) with no supplementary groups.
    bool unprivileged = false;
    // Working directory of the child; empty for the test's own.
    std::string workDir;
    // A guard against a hanging run, not a speed limit: the child is killed
    // and timedOut set when it runs this long.
    int timeoutSeconds = 300;
};

// Whether an unprivileged child can be started here (root, setpriv present).
bool canRunUnprivileged(std::string& whyNot);

class CliProcess {
public:
    CliProcess(const std::vector<std::string>& args, const CliOptions& options = {});
    ~CliProcess();
    CliProcess(const CliProcess&) = delete;
    CliProcess& operator=(const CliProcess&) = delete;

    void kill(int signal);
    // Waits for the child to end (killing it at the timeout) and collects its output.
    CliResult wait();

private:
    pid_t pid_ = -1;
    int timeoutSeconds_;
    std::string outPath_;
    std::string errPath_;
};

CliResult runCli(const std::vector<std::string>& args, const CliOptions& options = {});

} // namespace sorvane::robustness

#pragma once

// Runs a program, sorvane-cli above all, as a child process, the way a user or
// a script would, and reports what that user sees: the exit status, standard
// output and error. Standard input is empty (/dev/null, NUL) unless a file is
// named for it.

#include <string>
#include <vector>

namespace sorvane::testing {

struct CommandResult {
    int exitStatus = -1; // -1 when the process did not exit normally
    int signal = 0;      // the signal that ended it, if any (POSIX)
    bool timedOut = false;
    long peakRssKiB = 0; // the child's peak resident set size (POSIX)
    std::string out;
    std::string err;
};

struct CliRunOptions {
    // Run as user and group 65534 (nobody) with no supplementary groups (POSIX).
    bool unprivileged = false;
    // Working directory of the child; empty for the test's own (POSIX).
    std::string workDir;
    // What the child reads as its standard input (a FIFO too); empty for
    // /dev/null (POSIX).
    std::string inputPath;
    // A guard against a hanging run, not a speed limit: the child is killed
    // and timedOut set when it runs this long (POSIX).
    int timeoutSeconds = 300;
};

// Runs `argv` (argv[0] a path) and waits for it.
CommandResult runCommand(const std::vector<std::string>& argv);

// The sorvane-cli built alongside the tests (from $SORVANE_CLI).
std::string cliPath();

// Runs sorvane-cli with `args` and waits for it.
CommandResult runSorvaneCli(const std::vector<std::string>& args, const CliRunOptions& options = {});

// POSIX only (command.cpp), for the tests that kill a run or drop privileges.

// Whether an unprivileged child can be started here (root, setpriv present).
bool canRunUnprivileged(std::string& whyNot);

// The command line that runs sorvane-cli with `args` as `options` ask.
std::vector<std::string> cliCommand(const std::vector<std::string>& args, const CliRunOptions& options = {});

// A child process started and left running until wait() or kill(); killed
// when it is still running at the end of its scope.
class ChildProcess {
public:
    ChildProcess(std::vector<std::string> argv, const std::string& workDir = std::string(),
                 const std::string& inputPath = std::string());
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    void kill(int signal);
    // Waits for the child to end (killing it after `timeoutSeconds`) and collects its output.
    CommandResult wait(int timeoutSeconds = CliRunOptions().timeoutSeconds);

private:
    long pid_ = -1;
    std::string outPath_;
    std::string errPath_;
};

} // namespace sorvane::testing

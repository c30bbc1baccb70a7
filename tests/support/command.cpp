/*
 * Runs a program as a child process by fork and exec, and reports how it ended and what it wrote.
 * Output goes to two temporary files instead of pipes, so a child that writes a lot does not block
 * while nobody reads. The constructor creates the files and forks, wait() polls until the child is
 * reaped and then reads them, and the destructor kills a child not yet reaped and unlinks them.
 * The remaining functions build the sorvane-cli command line from the environment and the options
 * and hand it to this class.
 */
#include "support/command.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/temp_dir.h"

namespace sorvane::testing {

namespace {

constexpr const char* kSetpriv = "setpriv";

std::string makeOutputFile(const char* what)
{
    // An empty TMPDIR counts as unset.
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/sorvane-cli-" + what + "-XXXXXX";
    // mkstemp writes the chosen name over the X's in place, so pattern holds the real path
    // afterwards.
    int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        throw std::runtime_error("mkstemp failed");
    ::close(fd);
    return pattern;
}

// A copy of sorvane-cli that user nobody can reach: the build directory may
// lie below a folder that only root may enter.
const std::string& cliForNobody()
{
    // Both statics are set up on the first call and shared by later ones; dir comes first because
    // the initializer of path copies into it.
    static const TempDir dir;
    static const std::string path = [] {
        const std::string copy = dir / "sorvane-cli";
        // User 65534 needs search permission on the folder as well as read and execute permission
        // on the copy, hence both chmod calls.
        std::filesystem::copy_file(cliPath(), copy);
        ::chmod(dir.path().c_str(), 0755);
        ::chmod(copy.c_str(), 0755);
        return copy;
    }();
    return path;
}

} // namespace

ChildProcess::ChildProcess(std::vector<std::string> argv, const std::string& workDir,
                           const std::string& inputPath)
    : outPath_(makeOutputFile("out")), errPath_(makeOutputFile("err"))
{
    // The pointers lead into argv, which is held by value and outlives the fork; building the
    // array first keeps allocation out of the child.
    std::vector<char*> cargv;
    for (std::string& arg : argv)
        cargv.push_back(arg.data());
    cargv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        int out = ::open(outPath_.c_str(), O_WRONLY | O_TRUNC);
        int err = ::open(errPath_.c_str(), O_WRONLY | O_TRUNC);
        // Opening a FIFO waits for its writer, but here that holds up the child alone. A relative
        // inputPath is resolved before the chdir below, so against the test's own directory.
        int in = ::open(inputPath.empty() ? "/dev/null" : inputPath.c_str(), O_RDONLY);
        // A failed setup shows up as exit status 127, as does a failed exec. _exit keeps the child
        // from running the test process's exit handlers or flushing its copied buffers.
        if (out < 0 || err < 0 || in < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 || ::dup2(in, 0) < 0)
            ::_exit(127);
        if (!workDir.empty() && ::chdir(workDir.c_str()) != 0)
            ::_exit(127);
        ::execvp(cargv[0], cargv.data());
        ::_exit(127);
    }
    pid_ = pid;
}

ChildProcess::~ChildProcess()
{
    // wait() sets pid_ to -1 once the child is reaped, because the system may then give that
    // number to another process.
    if (pid_ > 0) {
        ::kill(static_cast<pid_t>(pid_), SIGKILL);
        ::waitpid(static_cast<pid_t>(pid_), nullptr, 0);
    }
    ::unlink(outPath_.c_str());
    ::unlink(errPath_.c_str());
}

void ChildProcess::kill(int signal)
{
    if (pid_ > 0)
        ::kill(static_cast<pid_t>(pid_), signal);
}

CommandResult ChildProcess::wait(int timeoutSeconds)
{
    const auto pid = static_cast<pid_t>(pid_);
    CommandResult result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    int status = 0;
    struct rusage usage {};
    for (;;) {
        // wait4 also delivers the resource usage of this one child; WNOHANG makes it return 0
        // while the child still runs.
        pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
        if (done == pid)
            break;
        if (done < 0 && errno != EINTR)
            throw std::runtime_error("wait4 failed");
        // The timedOut check sends SIGKILL just once. The loop then goes on until the killed child
        // is reaped, so its output up to that point is still collected.
        if (std::chrono::steady_clock::now() > deadline && !result.timedOut) {
            result.timedOut = true;
            ::kill(pid, SIGKILL);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pid_ = -1;
    if (WIFEXITED(status))
        result.exitStatus = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    // Linux counts ru_maxrss in KiB.
    result.peakRssKiB = usage.ru_maxrss;
    result.out = readFile(outPath_);
    result.err = readFile(errPath_);
    return result;
}

CommandResult runCommand(const std::vector<std::string>& argv)
{
    // The temporary lives until the result is complete; its destructor then removes the output
    // files.
    return ChildProcess(argv).wait();
}

std::string cliPath()
{
    const char* path = std::getenv("SORVANE_CLI");
    if (!path || !*path)
        throw std::runtime_error("SORVANE_CLI is not set");
    return path;
}

std::vector<std::string> cliCommand(const std::vector<std::string>& args, const CliRunOptions& options)
{
    std::vector<std::string> argv;
    // execvp finds setpriv through PATH, and setpriv replaces itself with the copy, so the process
    // waited for is sorvane-cli itself.
    if (options.unprivileged)
        argv = {kSetpriv, "--reuid=65534", "--regid=65534", "--clear-groups", cliForNobody()};
    else
        argv.push_back(cliPath());
    // A suite can be run again on a pinned number of reading threads
    // (SORVANE_TEST_CLI_JOBS=16): every run that takes -j gets it.
    const char* jobs = std::getenv("SORVANE_TEST_CLI_JOBS");
    const auto has = [&args](const char* option) {
        return std::find(args.begin(), args.end(), option) != args.end();
    };
    if (jobs && *jobs && !has("--filter") && !has("--version") && !has("-j"))
        argv.insert(argv.end(), {"-j", jobs});
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

CommandResult runSorvaneCli(const std::vector<std::string>& args, const CliRunOptions& options)
{
    return ChildProcess(cliCommand(args, options), options.workDir, options.inputPath)
        .wait(options.timeoutSeconds);
}

bool canRunUnprivileged(std::string& whyNot)
{
    if (::geteuid() != 0) {
        whyNot = "switching to user nobody needs root; the suite runs as uid " + std::to_string(::geteuid());
        return false;
    }
    CliRunOptions options;
    options.unprivileged = true;
    options.timeoutSeconds = 60;
    // Running --version tries the whole chain: finding setpriv, changing the user and reaching the
    // copied program. A missing setpriv ends in status 127 from the child.
    CommandResult probe = runSorvaneCli({"--version"}, options);
    if (probe.exitStatus != 0) {
        whyNot = "setpriv --reuid=65534 could not start sorvane-cli (is util-linux installed?): " + probe.err;
        return false;
    }
    return true;
}

} // namespace sorvane::testing

/*
 * Runs sorvane-cli by fork and exec and turns its end into a CliResult. The constructor prepares
 * two temporary output files and the argument vector, then forks; the child writes to those files,
 * and wait polls until it ends, then reads them back. pid_ is the state they share: positive while
 * a child is still to be reaped, -1 afterwards, which kill and the destructor check. runCli joins
 * these steps, and canRunUnprivileged uses it as a probe.
 */
#include "cli_process.h"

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

#include "support/command.h"
#include "support/temp_dir.h"

namespace sorvane::robustness {

namespace {

constexpr const char* kSetpriv = "setpriv";

std::string makeOutputFile(const char* what)
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/sorvane-cli-" + what + "-XXXXXX";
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
    // Both statics are set up once, at the first call; dir comes first because path is built
    // inside it.
    static const testing::TempDir dir;
    static const std::string path = [] {
        const std::string copy = dir / "sorvane-cli";
        std::filesystem::copy_file(testing::cliPath(), copy);
        ::chmod(dir.path().c_str(), 0755);
        ::chmod(copy.c_str(), 0755);
        return copy;
    }();
    return path;
}

} // namespace

bool canRunUnprivileged(std::string& whyNot)
{
    if (::geteuid() != 0) {
        whyNot = "switching to user nobody needs root; the suite runs as uid " + std::to_string(::geteuid());
        return false;
    }
    // A trial run tests the whole chain at once: setpriv found, the ids switched, the copy
    // started. 60 is its timeout in seconds.
    CliResult probe = runCli({"--version"}, CliOptions{true, {}, 60});
    if (probe.exitStatus != 0) {
        whyNot = "setpriv --reuid=65534 could not start sorvane-cli (is util-linux installed?): " + probe.err;
        return false;
    }
    return true;
}

CliProcess::CliProcess(const std::vector<std::string>& args, const CliOptions& options)
    : timeoutSeconds_(options.timeoutSeconds), outPath_(makeOutputFile("out")),
      errPath_(makeOutputFile("err"))
{
    std::vector<std::string> argv;
    // setpriv replaces itself with the program it is given, so pid_ is also the pid of sorvane-cli
    // and signals reach it directly.
    if (options.unprivileged)
        argv = {kSetpriv, "--reuid=65534", "--regid=65534", "--clear-groups", cliForNobody()};
    else
        argv.push_back(testing::cliPath());
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    for (std::string& arg : argv)
        cargv.push_back(arg.data());
    cargv.push_back(nullptr);

    pid_ = ::fork();
    if (pid_ < 0)
        throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        // Opened before setpriv gives up root, because mkstemp makes files that only their owner
        // may open; user nobody then writes through the inherited descriptors.
        int out = ::open(outPath_.c_str(), O_WRONLY | O_TRUNC);
        int err = ::open(errPath_.c_str(), O_WRONLY | O_TRUNC);
        int in = ::open("/dev/null", O_RDONLY);
        // A failure before exec ends the child with 127, which wait reports as an ordinary exit
        // status.
        if (out < 0 || err < 0 || in < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 || ::dup2(in, 0) < 0)
            ::_exit(127);
        if (!options.workDir.empty() && ::chdir(options.workDir.c_str()) != 0)
            ::_exit(127);
        ::execvp(cargv[0], cargv.data());
        ::_exit(127);
    }
}

CliProcess::~CliProcess()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    ::unlink(outPath_.c_str());
    ::unlink(errPath_.c_str());
}

void CliProcess::kill(int signal)
{
    if (pid_ > 0)
        ::kill(pid_, signal);
}

CliResult CliProcess::wait()
{
    CliResult result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds_);
    int status = 0;
    struct rusage usage {};
    for (;;) {
        pid_t done = ::wait4(pid_, &status, WNOHANG, &usage);
        if (done == pid_)
            break;
        if (done < 0 && errno != EINTR)
            throw std::runtime_error("wait4 failed");
        // The timedOut test lets the kill happen once; the loop then goes on until wait4 has
        // reaped the child.
        if (std::chrono::steady_clock::now() > deadline && !result.timedOut) {
            result.timedOut = true;
            ::kill(pid_, SIGKILL);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A reaped pid may be given to another process, so it must not be signalled again.
    pid_ = -1;
    if (WIFEXITED(status))
        result.exitStatus = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    result.peakRssKiB = usage.ru_maxrss;
    result.out = testing::readFile(outPath_);
    result.err = testing::readFile(errPath_);
    return result;
}

CliResult runCli(const std::vector<std::string>& args, const CliOptions& options)
{
    CliProcess process(args, options);
    return process.wait();
}

} // namespace sorvane::robustness

/*
 * Serves the console calls straight from the POSIX descriptors, keeping no buffer; a failed read
 * or write hands back an errno value that isClosedOutput() can judge.
 */
#include "console/console.h"

#include <cerrno>

#include <unistd.h>

namespace sorvane::console {

bool stderrIsTerminal()
{
    return ::isatty(STDERR_FILENO) == 1;
}

void prepareConsole() {}

std::vector<std::string> programArguments(int argc, char** argv)
{
    // With argc 0 the range is empty instead of starting past its end.
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

bool readStandardInput(char* buffer, std::size_t size, std::size_t& got, int& error)
{
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buffer, size);
        if (n >= 0) {
            got = static_cast<std::size_t>(n);
            return true;
        }
        // EINTR means a signal came before any byte was read, so the read is repeated.
        if (errno != EINTR) {
            error = errno;
            return false;
        }
    }
}

bool writeStandardOutput(const char* bytes, std::size_t size, int& error)
{
    while (size != 0) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
            return false;
        }
        // A write may take only part: of 10 bytes with 4 written, 6 remain.
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool isClosedOutput(int error)
{
    return error == EPIPE;
}

} // namespace sorvane::console

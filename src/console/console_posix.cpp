#include "console/console.h"

#include <unistd.h>

namespace sorvane::console {

bool stderrIsTerminal()
{
    return ::isatty(STDERR_FILENO) == 1;
}

void prepareConsole() {}

std::vector<std::string> programArguments(int argc, char** argv)
{
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

} // namespace sorvane::console

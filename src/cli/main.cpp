#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_main.h"
#include "console/console.h"
#include "fsys/interrupt.h"

int main(int argc, char** argv)
{
    sorvane::cli::prepareConsole();
    sorvane::fsys::removeTemporaryFilesOnInterrupt();
    std::vector<std::string> args = sorvane::cli::programArguments(argc, argv);
    return sorvane::cli::runCommandLine("sorvane-cli", args, stdout, stderr,
                                        sorvane::cli::stderrIsTerminal());
}

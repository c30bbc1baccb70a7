#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_main.h"
#include "fsys/fsys.h"
#include "fsys/interrupt.h"

int main(int argc, char** argv)
{
    sorvane::fsys::prepareConsole();
    sorvane::fsys::removeTemporaryFilesOnInterrupt();
    std::vector<std::string> args = sorvane::fsys::programArguments(argc, argv);
    return sorvane::cli::runCli("sorvane-cli", args, stdout, stderr, sorvane::fsys::stderrIsTerminal());
}

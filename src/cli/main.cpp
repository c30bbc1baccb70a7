/*
 * Readies the console before asking stderrIsTerminal(), because on Windows that answer depends on
 * the mode prepareConsole() sets; runCommandLine's result becomes the exit code.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_main.h"
#include "console/console.h"
#include "fsys/interrupt.h"

int main(int argc, char** argv)
{
    sorvane::console::prepareConsole();
    sorvane::fsys::removeTemporaryFilesOnInterrupt();
    std::vector<std::string> args = sorvane::console::programArguments(argc, argv);
    return sorvane::cli::runCommandLine("sorvane-cli", args, stdout, stderr,
                                        sorvane::console::stderrIsTerminal());
}

#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_main.h"
#include "fsys/fsys.h"

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    return sorvane::cli::runCli("sorvane-cli", args, stdout, stderr, sorvane::fsys::stderrIsTerminal());
}

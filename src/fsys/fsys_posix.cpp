// Queries of named paths on POSIX, the console and the program's arguments.

#include "fsys/fsys.h"

#include <string_view>

#include <sys/stat.h>
#include <unistd.h>

namespace sorvane::fsys {

namespace {

constexpr char kTemporaryPrefix[] = ".sorvane-tmp-";
constexpr std::size_t kTemporaryPrefixLength = sizeof(kTemporaryPrefix) - 1;
constexpr std::size_t kTemporarySuffixLength = 6;

bool statName(const std::string& name, struct stat& st)
{
    return !name.empty() && ::stat(name.c_str(), &st) == 0;
}

} // namespace

bool isFile(const std::string& name)
{
    struct stat st;
    return statName(name, st) && S_ISREG(st.st_mode);
}

bool isDir(const std::string& name)
{
    struct stat st;
    return statName(name, st) && S_ISDIR(st.st_mode);
}

bool stderrIsTerminal()
{
    return ::isatty(STDERR_FILENO) == 1;
}

void prepareConsole() {}

std::vector<std::string> programArguments(int argc, char** argv)
{
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

bool isTemporaryName(std::string_view entryName)
{
    return entryName.size() == kTemporaryPrefixLength + kTemporarySuffixLength &&
           entryName.compare(0, kTemporaryPrefixLength, kTemporaryPrefix) == 0;
}

} // namespace sorvane::fsys

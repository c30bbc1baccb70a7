// Names and paths that tools often get wrong: blanks, line breaks, bytes that
// are not UTF-8, leading dashes, names of the longest length, paths at the
// platform's length limit and beyond it, and a tree 1,000 directories deep.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "case_name.h"
#include "cli/cli_main.h"
#include "support/command.h"
#include "file_states.h"
#include "text/encoding.h"
#include "text/texts.h"
#include "shared.h"
#include "support/temp_dir.h"

namespace sorvane::robustness {
namespace {

const std::string kLongestName = std::string(NAME_MAX - 4, 'n') + ".php";

// Every name is taken and stripped; its backup exists where the backup name
// still fits the file system's name limit.
TEST(StrangeNames, EveryNameIsProcessedWithItsOwnBytes)
{
    TempDir tmp;
    const std::string dir = tmp / "site";
    const std::vector<std::string> names{
        "with space.php", " leading blank.php", "new\nline.php", "tab\there.php",   "\xFF\xFE not utf8.php",
        "-rf.php",        "--help.php",         "star*?.php",    "back\\slash.php", kLongestName};
    OriginalFiles files;
    for (const std::string& name : names) {
        files[name] = kBom + "<?php // " + name;
        writeFile(dir + "/" + name, files[name]);
    }
    writeFile(dir + "/new\nline dir/inner.php", kBom + "inner");
    files["new\nline dir/inner.php"] = kBom + "inner";

    testing::CommandResult result = testing::runSorvaneCli({"-d", dir, "--report"});
    EXPECT_EQ(result.exitStatus, cli::kDone) << result.err;
    std::size_t stripped = 0;
    std::size_t backups = 0;
    EXPECT_EQ(checkOriginals(dir, files, &stripped), std::vector<std::string>());
    EXPECT_EQ(checkBackups(dir, files, "bak", &backups), std::vector<std::string>());
    EXPECT_EQ(stripped, files.size());
    EXPECT_EQ(backups, files.size() - 1) << "only the longest name has no room for \".backup.bak\"";

    // The console and the report log show each name on one line, with what
    // would break or forge a line, and bytes that are not UTF-8, escaped.
    const std::string log = readFile(dir + "/report-sorvane.log");
    struct Shown {
        const char* name;
        const char* shown;
    } shownNames[] = {
        {"new\nline.php", "new\\nline.php"},
        {"tab\there.php", "tab\\there.php"},
        {"\xFF\xFE not utf8.php", "\\xff\\xfe not utf8.php"},
        {"back\\slash.php", "back\\\\slash.php"},
        {"new\nline dir/inner.php", "new\\nline dir/inner.php"},
    };
    for (const Shown& n : shownNames) {
        const std::string line = text::kChangedLinePrefix + dir + "/" + n.shown;
        EXPECT_NE(result.out.find(line + "\n"), std::string::npos) << n.shown;
        EXPECT_NE(log.find(text::toCp1251(line) + "\r\n"), std::string::npos) << n.shown;
    }
}

struct DashCase {
    const char* what;
    std::vector<std::string> args;
    std::string file;
};

void PrintTo(const DashCase& c, std::ostream* os)
{
    *os << c.what;
}

class DashNames : public ::testing::TestWithParam<DashCase> {};

// A file whose name begins with a dash is named as a value or after "--",
// never taken for an option.
TEST_P(DashNames, AreTakenAsFileNames)
{
    TempDir tmp;
    const DashCase& c = GetParam();
    writeFile(tmp / c.file, kBom + "x");
    testing::CliRunOptions options;
    options.workDir = tmp.path();
    testing::CommandResult result = testing::runSorvaneCli(c.args, options);
    EXPECT_EQ(result.exitStatus, cli::kDone) << result.err;
    EXPECT_EQ(result.out, "Файл " + c.file + " успешно изменен\n");
    EXPECT_EQ(readFile(tmp / c.file), "x");
}

INSTANTIATE_TEST_SUITE_P(Cases, DashNames,
                         ::testing::Values(DashCase{"after double dash", {"--", "-rf.php"}, "-rf.php"},
                                           DashCase{"as the value of -f", {"-f", "--help.php"}, "--help.php"},
                                           DashCase{"as an inline value", {"--file=-x.php"}, "-x.php"}),
                         NameFromWhat());

// Makes the directories of `relative` below the open directory `fd`, one
// component at a time, so that the whole path may exceed PATH_MAX.
int makeChainAt(int fd, const std::vector<std::string>& components)
{
    int current = ::dup(fd);
    for (const std::string& component : components) {
        ::mkdirat(current, component.c_str(), 0755);
        const int next = ::openat(current, component.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(current);
        if (next < 0)
            return -1;
        current = next;
    }
    return current;
}

void writeAt(int dirFd, const char* name, const std::string& content)
{
    const int fd = ::openat(dirFd, name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    ASSERT_EQ(::close(fd), 0);
}

std::string readAt(int dirFd, const char* name)
{
    std::string content(64, '\0');
    const int fd = ::openat(dirFd, name, O_RDONLY);
    const ssize_t got = fd < 0 ? -1 : ::read(fd, content.data(), content.size());
    if (fd >= 0)
        ::close(fd);
    content.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
    return content;
}

// Removes what `name` holds below `dirFd`, however long its paths.
void removeAt(int dirFd, const char* name)
{
    const int fd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (fd >= 0) {
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd/" + std::to_string(fd)))
            removeAt(fd, entry.path().filename().c_str());
        ::close(fd);
        ::unlinkat(dirFd, name, AT_REMOVEDIR);
    } else {
        ::unlinkat(dirFd, name, 0);
    }
}

// Components of 200 bytes, then one that brings the path of `fileName` in the
// last directory to exactly `pathLength` bytes.
std::vector<std::string> chainFor(const std::string& root, const std::string& fileName,
                                  std::size_t pathLength)
{
    std::vector<std::string> components;
    std::size_t length = root.size();
    const std::size_t lastAndFile = 1 + 1 + fileName.size(); // "/x" + "/" + fileName, at least
    while (length + 201 + lastAndFile < pathLength) {
        components.push_back(std::string(200, 'd'));
        length += 201;
    }
    components.push_back(std::string(pathLength - length - 2 - fileName.size(), 'e'));
    return components;
}

// Every step is taken relative to the folder that holds the file, so the
// length of the whole path does not matter: a file at the system's path limit
// and one far beyond it are both stripped (through a temporary file beside
// each), and shown with their whole path.
TEST(LongPaths, AtTheLimitAndBeyondItTheFileIsStripped)
{
    TempDir tmp;
    const std::string root = tmp / "site";
    sorvane::testing::makeDirs(root);
    const int rootFd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(rootFd, 0);

    std::vector<std::string> atLimit = chainFor(root + "/a", "a.php", PATH_MAX - 1);
    atLimit.insert(atLimit.begin(), "a");
    const int atLimitFd = makeChainAt(rootFd, atLimit);
    ASSERT_GE(atLimitFd, 0);
    writeAt(atLimitFd, "a.php", kBom + "at the limit");

    std::vector<std::string> beyond = chainFor(root + "/b", "b.php", PATH_MAX + 300);
    beyond.insert(beyond.begin(), "b");
    const int beyondFd = makeChainAt(rootFd, beyond);
    ASSERT_GE(beyondFd, 0);
    writeAt(beyondFd, "b.php", kBom + "beyond");

    testing::CommandResult result = testing::runSorvaneCli({"-d", root});
    EXPECT_EQ(result.exitStatus, cli::kDone) << result.err;
    EXPECT_EQ(readAt(atLimitFd, "a.php"), "at the limit");
    EXPECT_EQ(readAt(beyondFd, "b.php"), "beyond");
    EXPECT_NE(result.out.find("Поиск завершен. Найдено и поправленно 2 файлов"), std::string::npos)
        << result.out;

    ::close(atLimitFd);
    ::close(beyondFd);
    removeAt(rootFd, "a");
    removeAt(rootFd, "b");
    ::close(rootFd);
}

TEST(DeepTree, AThousandLevelsAreWalked)
{
    TempDir tmp;
    const std::string dir = tmp / "site";
    writeFile(dir + "/top.php", kBom + "top");
    const int rootFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(rootFd, 0);
    const int deepestFd = makeChainAt(rootFd, std::vector<std::string>(1000, "d"));
    ASSERT_GE(deepestFd, 0);
    writeAt(deepestFd, "deep.php", kBom + "deep");

    testing::CommandResult result = testing::runSorvaneCli({"-d", dir});
    EXPECT_EQ(result.exitStatus, cli::kDone) << result.err;
    EXPECT_NE(result.out.find("Найдено 2 файла в 1001 каталоге"), std::string::npos)
        << result.out.substr(0, 200);
    EXPECT_EQ(readAt(deepestFd, "deep.php"), "deep");
    EXPECT_EQ(readAt(deepestFd, "deep.php.backup.bak"), kBom + "deep");
    ::close(deepestFd);
    removeAt(rootFd, "d");
    ::close(rootFd);
}

} // namespace
} // namespace sorvane::robustness

// Trees a run must get through whatever their size or depth: more folders
// than the process may hold open, and more levels than a path can name.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/cli_main.h"
#include "file_states.h"
#include "text/encoding.h"
#include "text/texts.h"
#include "support/command.h"
#include "support/temp_dir.h"

namespace sorvane::robustness {
namespace {

namespace fs = std::filesystem;
using sorvane::testing::CommandResult;
using sorvane::testing::kBom;
using sorvane::testing::readFile;
using sorvane::testing::TempDir;

// 100 folders of 300 folders each, one file in each of those, every third
// one marked: 30,101 folders in all. The paths of the files, in the order a
// walk takes them (names sorted by their bytes, a folder's subfolders as one
// block), and whether each is marked.
std::vector<std::pair<std::string, bool>> makeWideTree(const std::string& site)
{
    fs::remove_all(site);
    fs::create_directories(site);
    std::vector<std::string> parents;
    std::vector<std::string> children;
    for (int i = 0; i < 300; ++i) {
        if (i < 100)
            parents.push_back("p" + std::to_string(i));
        children.push_back("d" + std::to_string(i));
    }
    std::sort(parents.begin(), parents.end());
    std::sort(children.begin(), children.end());
    std::vector<std::pair<std::string, bool>> files;
    for (const std::string& p : parents) {
        const std::string parent = site + "/" + p;
        EXPECT_EQ(::mkdir(parent.c_str(), 0755), 0);
        for (const std::string& d : children) {
            const std::string folder = parent + "/" + d;
            EXPECT_EQ(::mkdir(folder.c_str(), 0755), 0);
            const bool marked = std::stoi(d.substr(1)) % 3 == 0;
            const int fd = ::open((folder + "/a.php").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const std::string content = (marked ? kBom : std::string()) + "<?php";
            EXPECT_EQ(::write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
            ::close(fd);
            files.emplace_back(folder + "/a.php", marked);
        }
    }
    return files;
}

// A tree of 30,101 folders under a limit of 256 descriptors: a run keeps 64
// descriptors for its folders and links at most, opens the others again as it needs them, and gives
// exactly what a walk of the whole tree gives: every marked file listed, or
// changed and logged, in walk order, and nothing else.
TEST(BigTrees, ThirtyThousandFoldersUnderTwoHundredFiftySixDescriptors)
{
    if (::access("/usr/bin/prlimit", X_OK) != 0)
        GTEST_SKIP() << "needs prlimit";
    TempDir tmp;
    const std::string site = tmp / "site";
    for (const std::string mode : {"--check", "--report"}) {
        SCOPED_TRACE(mode);
        const bool check = mode == "--check";
        const auto files = makeWideTree(site);
        const CommandResult result =
            testing::runCommand({"/usr/bin/prlimit", "--nofile=256:256", testing::cliPath(), mode, site});
        std::string lines;
        std::string log;
        std::size_t marked = 0;
        for (const auto& [path, isMarked] : files) {
            if (!isMarked)
                continue;
            ++marked;
            lines += (check ? "" : "Удаляем BOM из файла: ") + path + "\n";
            log += "Удаляем BOM из файла: " + path + "\r\n";
        }
        const std::string found = text::foundText(files.size(), 30101);
        const std::string logFound = text::foundText(files.size(), 30101, text::In::sourceLanguage);
        const std::string final =
            "Поиск завершен. Найдено и поправленно " + std::to_string(marked) + " файлов";
        if (check) {
            EXPECT_EQ(result.exitStatus, cli::kMarksFound) << result.err;
            lines += text::cli::checkSummary(files.size(), marked) + "\n";
        } else {
            EXPECT_EQ(result.exitStatus, cli::kDone) << result.err;
            lines = found + "\n" + lines + final + "\n";
            EXPECT_TRUE(readFile(site + "/report-sorvane.log") ==
                        text::toCp1251(logFound + "\r\n-------------------\r\n" + log +
                                       "-------------------\r\n" + final + "\r\n"))
                << "the report log differs";
        }
        EXPECT_EQ(result.err, "");
        EXPECT_TRUE(result.out == lines) << "the output differs: " << result.out.substr(0, 300);
        for (const auto& [path, isMarked] : files)
            ASSERT_EQ(readFile(path), (isMarked && check ? kBom : std::string()) + "<?php") << path;
    }
}

// Opens (making them as needed) the folders `count` levels down from `fd`,
// each named `name`; the descriptors come back from the top down.
std::vector<int> makeChain(int fd, const std::string& name, int count)
{
    std::vector<int> chain{::dup(fd)};
    for (int level = 0; level < count; ++level) {
        ::mkdirat(chain.back(), name.c_str(), 0755);
        chain.push_back(::openat(chain.back(), name.c_str(), O_RDONLY | O_DIRECTORY));
        if (chain.back() < 0)
            return {};
    }
    return chain;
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

// 2,000 levels of 150-byte names: a path of 302,000 bytes, far beyond what a
// path may hold, walked with a stack of 1 MiB (and, outside the sanitizer
// build, under a cap on memory); every marked file in it loses its mark.
TEST(BigTrees, TwoThousandLevelsAreWalkedWithASmallStack)
{
    if (::access("/usr/bin/prlimit", X_OK) != 0)
        GTEST_SKIP() << "needs prlimit";
    constexpr int kLevels = 2000;
    TempDir tmp;
    const std::string site = tmp / "site";
    fs::create_directories(site);
    const int siteFd = ::open(site.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(siteFd, 0);
    const std::vector<int> chain = makeChain(siteFd, std::string(150, 'd'), kLevels);
    ASSERT_EQ(chain.size(), static_cast<std::size_t>(kLevels + 1));
    const std::vector<int> marked{1, 700, 1500, kLevels};
    for (int level : marked)
        writeAt(chain[static_cast<std::size_t>(level)], "m.php", kBom + "level " + std::to_string(level));
    writeAt(chain[1000], "plain.php", "no mark");

    std::vector<std::string> command{"/usr/bin/prlimit", "--stack=1048576"};
#ifndef SORVANE_SANITIZE_BUILD
    command.push_back("--as=1073741824"); // the sanitizers reserve far more address space
#endif
    command.insert(command.end(), {testing::cliPath(), "--no-backup", "-q", site});
    const CommandResult result = testing::runCommand(command);
    EXPECT_EQ(result.exitStatus, cli::kDone) << result.err.substr(0, 300) << " signal " << result.signal;
    for (int level : marked)
        EXPECT_EQ(readAt(chain[static_cast<std::size_t>(level)], "m.php"), "level " + std::to_string(level));
    EXPECT_EQ(readAt(chain[1000], "plain.php"), "no mark");

    // Taken apart from the bottom up: no path reaches that deep.
    for (std::size_t level = chain.size() - 1; level > 0; --level) {
        for (const char* name : {"m.php", "plain.php"})
            ::unlinkat(chain[level], name, 0);
        ::close(chain[level]);
        ::unlinkat(chain[level - 1], std::string(150, 'd').c_str(), AT_REMOVEDIR);
    }
    ::close(chain[0]);
    ::close(siteFd);
}

} // namespace
} // namespace sorvane::robustness

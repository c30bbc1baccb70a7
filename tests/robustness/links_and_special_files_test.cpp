// Symbolic links and special files in a tree: loops, links to ancestors, a
// link to a file outside the tree, a dangling link and a FIFO under a name
// that the pattern takes, and links planted under the names of the report log
// and of a backup copy to make Sorvane write elsewhere.

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>

#include <sys/stat.h>

#include "cli/cli_main.h"
#include "fsys/io_error.h"
#include "support/command.h"
#include "support/temp_dir.h"

namespace sorvane::robustness {
namespace {

namespace fs = std::filesystem;
using sorvane::testing::kBom;
using sorvane::testing::readFile;
using sorvane::testing::TempDir;
using sorvane::testing::writeFile;

constexpr int kHangGuardSeconds = 60;

class Links : public ::testing::Test {
protected:
    testing::CommandResult run(const std::vector<std::string>& args)
    {
        testing::CliRunOptions options;
        options.timeoutSeconds = kHangGuardSeconds;
        testing::CommandResult result = testing::runSorvaneCli(args, options);
        EXPECT_FALSE(result.timedOut) << "the run hung";
        return result;
    }

    bool isLinkTo(const std::string& link, const std::string& target)
    {
        std::error_code error;
        return fs::is_symlink(fs::symlink_status(link, error)) && fs::read_symlink(link, error) == target;
    }

    TempDir tmp_;
    std::string site_ = tmp_ / "site";
};

// Links back to the tree's own directories are not followed into it again,
// a loop of links leads nowhere: the walk ends and every file is taken once.
TEST_F(Links, LoopsAndLinksToAncestorsEndTheWalk)
{
    writeFile(site_ + "/a.php", kBom + "a");
    writeFile(site_ + "/sub/b.php", kBom + "b");
    fs::create_directory_symlink("..", site_ + "/sub/up");
    fs::create_directory_symlink(".", site_ + "/self");
    fs::create_directory_symlink(site_, site_ + "/sub/root");
    fs::create_symlink("loop2", site_ + "/loop1");
    fs::create_symlink("loop1", site_ + "/loop2");

    testing::CommandResult result = run({"-d", site_});
    EXPECT_EQ(result.exitStatus, cli::kDone) << result.err;
    EXPECT_NE(result.out.find("Найдено 2 файла в 2 каталогах"), std::string::npos) << result.out;
    EXPECT_EQ(readFile(site_ + "/a.php"), "a");
    EXPECT_EQ(readFile(site_ + "/sub/b.php"), "b");
}

// The file the link points to is rewritten; the link stays a link, and the
// backup beside the link is a plain copy of the target's old content.
TEST_F(Links, ALinkToAFileOutsideTheTreeStaysALink)
{
    const std::string target = tmp_ / "outside/target.php";
    writeFile(target, kBom + "outside");
    sorvane::testing::makeDirs(site_);
    fs::create_symlink("../outside/target.php", site_ + "/x.php");

    testing::CommandResult result = run({"-d", site_});
    EXPECT_EQ(result.exitStatus, cli::kDone) << result.err;
    EXPECT_TRUE(isLinkTo(site_ + "/x.php", "../outside/target.php"));
    EXPECT_EQ(readFile(target), "outside");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(site_ + "/x.php.backup.bak")));
    EXPECT_EQ(readFile(site_ + "/x.php.backup.bak"), kBom + "outside");
}

// A dangling link and a FIFO named x.php are neither files to collect nor
// files to open: in the tree they are passed over; named on their own, the
// link is not found and the FIFO is no regular file (and nothing is
// changed); the run does not hang.
TEST_F(Links, ADanglingLinkAndAFifoAreLeftAlone)
{
    sorvane::testing::makeDirs(site_ + "/fifo");
    fs::create_symlink("nowhere.php", site_ + "/x.php");
    ASSERT_EQ(::mkfifo((site_ + "/fifo/x.php").c_str(), 0644), 0);

    const std::pair<std::string, std::string> named[] = {
        {site_ + "/x.php", "Файл не найден: "},
        {site_ + "/fifo/x.php", "Это не обычный файл: "},
    };
    for (const auto& [single, told] : named) {
        testing::CommandResult result = run({"-d", site_, "-f", single});
        EXPECT_EQ(result.exitStatus, cli::kUsageError);
        EXPECT_EQ(result.err, told + single + ".\n");
        EXPECT_EQ(result.out, "");
    }
    testing::CommandResult tree = run({"-d", site_});
    EXPECT_EQ(tree.exitStatus, cli::kDone) << tree.err;
    EXPECT_NE(tree.out.find("Найдено 0 файлов в 2 каталогах"), std::string::npos) << tree.out;
    EXPECT_TRUE(isLinkTo(site_ + "/x.php", "nowhere.php"));
    EXPECT_TRUE(fs::is_fifo(site_ + "/fifo/x.php"));
    EXPECT_FALSE(sorvane::testing::exists(site_ + "/nowhere.php"));
}

// A link planted under the report log's name is refused, whether its target
// exists or not: the run ends before the walk and writes nowhere.
TEST_F(Links, AReportLogPlantedAsALinkIsRefused)
{
    const std::string victim = tmp_ / "victim.txt";
    writeFile(victim, "precious");
    for (const std::string& target : {victim, tmp_ / "created.txt"}) {
        writeFile(site_ + "/a.php", kBom + "a");
        fs::remove(site_ + "/report-sorvane.log");
        fs::create_symlink(target, site_ + "/report-sorvane.log");
        testing::CommandResult result = run({"-d", site_, "--report"});
        EXPECT_EQ(result.exitStatus, cli::kRunFailed);
        EXPECT_EQ(result.err, "Ошибка при обработке каталога: " + site_ + ".\n" + site_ +
                                  "/report-sorvane.log: " + fsys::systemMessage(ELOOP) + ".\n");
        EXPECT_TRUE(isLinkTo(site_ + "/report-sorvane.log", target));
        EXPECT_EQ(readFile(site_ + "/a.php"), kBom + "a") << "nothing was processed";
    }
    EXPECT_EQ(readFile(victim), "precious");
    EXPECT_FALSE(sorvane::testing::exists(tmp_ / "created.txt"));
}

// A link planted under a backup name counts as an existing backup: it is not
// followed, its target is neither written nor created, and the file is
// changed all the same.
TEST_F(Links, ABackupNamePlantedAsALinkIsNotFollowed)
{
    const std::string victim = tmp_ / "victim.txt";
    writeFile(victim, "precious");
    writeFile(site_ + "/a.php", kBom + "a");
    writeFile(site_ + "/b.php", kBom + "b");
    fs::create_symlink(victim, site_ + "/a.php.backup.bak");
    fs::create_symlink(tmp_ / "created.txt", site_ + "/b.php.backup.bak");

    testing::CommandResult result = run({"-d", site_});
    EXPECT_EQ(result.exitStatus, cli::kDone) << result.err;
    EXPECT_EQ(readFile(site_ + "/a.php"), "a");
    EXPECT_EQ(readFile(site_ + "/b.php"), "b");
    EXPECT_EQ(readFile(victim), "precious");
    EXPECT_FALSE(sorvane::testing::exists(tmp_ / "created.txt"));
    EXPECT_TRUE(isLinkTo(site_ + "/a.php.backup.bak", victim));
}

} // namespace
} // namespace sorvane::robustness

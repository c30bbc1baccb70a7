// A disk that runs full at the backup copy, at the rewrite and at the report
// log: a small tmpfs filled until a given number of 4096-byte pages is free.
// Each test states what the user sees and checks that nothing already on disk
// was lost: every file is its old self or its old self less the mark, every
// backup is complete or absent, and no temporary file is left behind.

#include <gtest/gtest.h>

#include <filesystem>

#include "cli/cli_main.h"
#include "support/command.h"
#include "file_states.h"
#include "fsys/io_error.h"
#include "support/small_disk.h"
#include "support/temp_dir.h"

namespace sorvane::robustness {
namespace {

using sorvane::testing::kBom;
using sorvane::testing::SmallDisk;
using sorvane::testing::writeFile;

constexpr std::size_t kPage = 4096;

class FullDisk : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!disk_.mounted())
            GTEST_SKIP() << disk_.whyNot();
    }

    // Writes the files into the site directory, then fills the disk.
    void prepare(const OriginalFiles& files, std::size_t pagesLeft)
    {
        files_ = files;
        for (const auto& [name, content] : files)
            writeFile(site_ + "/" + name, content);
        disk_.fillLeaving(pagesLeft * kPage);
        ASSERT_EQ(disk_.freeBytes(), pagesLeft * kPage);
    }

    // The directory error and its second line: the file that failed and why.
    std::string dirError(const std::string& failed, int code) const
    {
        return "Ошибка при обработке каталога: " + site_ + ".\n" + site_ + "/" + failed + ": " +
               fsys::systemMessage(code) + ".\n";
    }

    // Nothing lost, no partial backup, no temporary file; returns the number
    // of files that lost their mark.
    std::size_t expectNothingLost() const
    {
        std::size_t stripped = 0;
        EXPECT_EQ(checkOriginals(site_, files_, &stripped), std::vector<std::string>());
        EXPECT_EQ(checkBackups(site_, files_, "bak"), std::vector<std::string>());
        EXPECT_EQ(temporaryFiles(disk_.path()), std::vector<std::string>());
        return stripped;
    }

    SmallDisk disk_{1 << 20};
    std::string site_ = disk_ / "site";
    OriginalFiles files_;
};

std::string marked(std::size_t size)
{
    return kBom + std::string(size - kBom.size(), 'x');
}

// The backup needs two pages, the rewritten file only one: the backup copy is
// not made, and the file is changed all the same, as when any backup copy
// cannot be made. No partial backup appears.
TEST_F(FullDisk, AtTheBackupCopyTheFileIsStillChanged)
{
    prepare({{"a.php", marked(kPage + 3)}}, 1);
    testing::CommandResult result = testing::runSorvaneCli({"-d", site_});
    EXPECT_EQ(result.exitStatus, cli::kDone) << result.err;
    EXPECT_EQ(result.err, "Новая копия не создана: " + site_ +
                              "/a.php.backup.bak: " + fsys::systemMessage(ENOSPC) + "\n");
    EXPECT_NE(result.out.find("Поиск завершен. Найдено и поправленно 1 файлов, из них без новой копии: 1\n"),
              std::string::npos)
        << result.out;
    EXPECT_EQ(expectNothingLost(), 1u);
    EXPECT_FALSE(sorvane::testing::exists(site_ + "/a.php.backup.bak"));
}

// The new content needs two pages and one is free: the run ends with the
// directory error and the file keeps its mark.
TEST_F(FullDisk, AtTheRewriteTheRunEndsAndTheFileIsKept)
{
    prepare({{"a.php", marked(2 * kPage + 3)}}, 1);
    testing::CommandResult result = testing::runSorvaneCli({"-d", site_, "--no-backup"});
    EXPECT_EQ(result.exitStatus, cli::kRunFailed);
    EXPECT_EQ(result.err, dirError("a.php", ENOSPC));
    EXPECT_EQ(expectNothingLost(), 0u);
}

// Neither the backup nor the new content fits: no partial backup, the file
// keeps its mark.
TEST_F(FullDisk, AtBothTheBackupIsAbsentAndTheFileIsKept)
{
    prepare({{"a.php", marked(16 * kPage + 3)}}, 4);
    testing::CommandResult result = testing::runSorvaneCli({"-d", site_});
    EXPECT_EQ(result.exitStatus, cli::kRunFailed);
    EXPECT_EQ(result.err, dirError("a.php", ENOSPC));
    EXPECT_EQ(expectNothingLost(), 0u);
    EXPECT_FALSE(sorvane::testing::exists(site_ + "/a.php.backup.bak"));
}

// Each file keeps a backup of three pages: the space runs out partway. The
// files before the failing one stay changed with complete backups, the rest
// keep their mark.
TEST_F(FullDisk, PartwayTheFilesDoneStayDoneAndTheRestAreKept)
{
    OriginalFiles files;
    for (char c = 'a'; c <= 'f'; ++c)
        files[std::string(1, c) + ".php"] = marked(2 * kPage + 3);
    prepare(files, 9);
    testing::CommandResult result = testing::runSorvaneCli({"-d", site_});
    EXPECT_EQ(result.exitStatus, cli::kRunFailed);
    const std::size_t stripped = expectNothingLost();
    EXPECT_EQ(result.err.substr(result.err.find("Ошибка")),
              dirError(std::string(1, char('a' + stripped)) + ".php", ENOSPC));
    EXPECT_GT(stripped, 0u);
    EXPECT_LT(stripped, files.size());
    std::size_t i = 0;
    for (const auto& [name, original] : files) {
        const bool changed = sorvane::testing::readFile(site_ + "/" + name).size() != original.size();
        EXPECT_EQ(changed, i++ < stripped) << name << ": the files are processed in name order";
    }
}

// Files that are only the mark shrink to nothing, so their rewrite needs no
// space, and a second name outside the tree keeps their old content on disk,
// so it frees none: the report log cannot be written out when it is closed.
// The user is told the run failed; the files stay changed.
TEST_F(FullDisk, AtTheReportLogTheRunEndsWithTheDirectoryError)
{
    const OriginalFiles files{{"a.php", kBom}, {"b.php", kBom}, {"c.php", kBom}};
    sorvane::testing::makeDirs(site_);
    for (const auto& [name, content] : files) {
        writeFile(disk_ / ("keep/" + name), content);
        std::filesystem::create_hard_link(disk_ / ("keep/" + name), site_ + "/" + name);
    }
    prepare({}, 0);
    files_ = files;
    testing::CommandResult result = testing::runSorvaneCli({"-d", site_, "--report", "--no-backup"});
    EXPECT_EQ(result.exitStatus, cli::kRunFailed);
    EXPECT_EQ(result.err, dirError("report-sorvane.log", ENOSPC));
    EXPECT_EQ(expectNothingLost(), 3u);
}

} // namespace
} // namespace sorvane::robustness

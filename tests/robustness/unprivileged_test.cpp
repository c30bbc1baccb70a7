// Refused access, for real: sorvane-cli runs as user nobody (setpriv) over a
// tree that root prepared. Each case states what the user sees and checks
// that nothing on disk was lost or changed against the owner's will.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "cli/cli_main.h"
#include "support/command.h"
#include "file_states.h"
#include "fsys/io_error.h"
#include "shared.h"
#include "support/temp_dir.h"

namespace sorvane::robustness {
namespace {

const std::string kMarked = kBom + "<?php echo 1;\n";

class Unprivileged : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string whyNot;
        if (!testing::canRunUnprivileged(whyNot))
            GTEST_SKIP() << whyNot;
        ASSERT_EQ(::chmod(tmp_.path().c_str(), 0755), 0); // nobody may pass through
    }

    // A directory with `mode`, holding a marked a.php with `fileMode`.
    std::string siteWith(mode_t dirMode, mode_t fileMode)
    {
        writeFile(site_ + "/a.php", kMarked);
        chmodOrFail(site_ + "/a.php", fileMode);
        chmodOrFail(site_, dirMode);
        return site_;
    }

    static void chmodOrFail(const std::string& path, mode_t mode)
    {
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    }

    testing::CommandResult runAsNobody(const std::vector<std::string>& args)
    {
        testing::CliRunOptions options;
        options.unprivileged = true;
        return testing::runSorvaneCli(args, options);
    }

    // The directory error and its second line: the file that failed and why.
    std::string dirError(const std::string& failed, int code) const
    {
        return "Ошибка при обработке каталога: " + site_ + ".\n" + site_ + "/" + failed + ": " +
               fsys::systemMessage(code) + ".\n";
    }

    TempDir tmp_;
    std::string site_ = tmp_ / "site";
};

// No temporary file can be made beside the file: it is not changed (a
// rewrite in place could leave it neither old nor new), and the run ends with
// the directory error, as for a read-only file. No backup copy is made either.
TEST_F(Unprivileged, AFileInADirectoryThatCannotBeWrittenIsKeptAndTheRunFails)
{
    siteWith(0755, 0666);
    testing::CommandResult result = runAsNobody({"-d", site_});
    EXPECT_EQ(result.exitStatus, cli::kRunFailed);
    EXPECT_EQ(result.err, dirError("a.php", EACCES));
    EXPECT_EQ(readFile(site_ + "/a.php"), kMarked);
    EXPECT_EQ(sorvane::testing::listDir(site_), std::vector<std::string>{"a.php"});
}

// The file may not be written: the run ends with the directory error, the
// file keeps its content; the backup made before is complete.
TEST_F(Unprivileged, AFileThatCannotBeWrittenIsKeptAndTheRunFails)
{
    siteWith(0777, 0644);
    testing::CommandResult result = runAsNobody({"-d", site_});
    EXPECT_EQ(result.exitStatus, cli::kRunFailed);
    EXPECT_EQ(result.err, dirError("a.php", EACCES));
    EXPECT_EQ(readFile(site_ + "/a.php"), kMarked);
    EXPECT_EQ(checkBackups(site_, {{"a.php", kMarked}}, "bak"), std::vector<std::string>());
    EXPECT_EQ(temporaryFiles(site_), std::vector<std::string>());
}

// A subdirectory that cannot be read is passed over without an error.
TEST_F(Unprivileged, ADirectoryThatCannotBeReadIsPassedOver)
{
    siteWith(0777, 0666);
    writeFile(site_ + "/closed/b.php", kMarked);
    chmodOrFail(site_ + "/closed/b.php", 0666);
    chmodOrFail(site_ + "/closed", 0700);
    testing::CommandResult result = runAsNobody({"-d", site_});
    EXPECT_EQ(result.exitStatus, cli::kDone) << result.err;
    EXPECT_NE(result.out.find("Найден 1 файл в 2 каталогах"), std::string::npos) << result.out;
    EXPECT_EQ(readFile(site_ + "/a.php"), kMarked.substr(3));
    EXPECT_EQ(readFile(site_ + "/closed/b.php"), kMarked);
}

// The report log cannot be created: the run ends before anything is walked.
TEST_F(Unprivileged, AReportLogThatCannotBeCreatedEndsTheRunBeforeTheWalk)
{
    siteWith(0755, 0666);
    testing::CommandResult result = runAsNobody({"-d", site_, "--report"});
    EXPECT_EQ(result.exitStatus, cli::kRunFailed);
    EXPECT_EQ(result.err, dirError("report-sorvane.log", EACCES));
    EXPECT_EQ(readFile(site_ + "/a.php"), kMarked);
    EXPECT_FALSE(sorvane::testing::exists(site_ + "/report-sorvane.log"));
}

// An earlier report log that the user may not write stays as it was.
TEST_F(Unprivileged, AReportLogThatCannotBeWrittenIsKept)
{
    siteWith(0777, 0666);
    writeFile(site_ + "/report-sorvane.log", "earlier report\r\n");
    chmodOrFail(site_ + "/report-sorvane.log", 0644);
    testing::CommandResult result = runAsNobody({"-d", site_, "--report"});
    EXPECT_EQ(result.exitStatus, cli::kRunFailed);
    EXPECT_EQ(result.err, dirError("report-sorvane.log", EACCES));
    EXPECT_EQ(readFile(site_ + "/report-sorvane.log"), "earlier report\r\n");
    EXPECT_EQ(readFile(site_ + "/a.php"), kMarked);
}

} // namespace
} // namespace sorvane::robustness

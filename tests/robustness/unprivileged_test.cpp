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

// A subfolder that cannot be opened or read: the run goes on with the rest,
// tells the folder with the system's reason, counts it and exits 3, for a
// strip and a check alike; a readable neighbour is still done. Each mode
// fails a different step for user nobody: none at all, no search (the
// folder is opened but "." in it is not), no read (only reachable).
TEST_F(Unprivileged, AFolderThatCannotBeReadIsToldAndTheRunFails)
{
    struct Case {
        const char* what;
        mode_t mode;
        bool neighbour; // a marked a.php beside the folder
        std::vector<std::string> args;
        const char* summary; // the check's summary line; empty for a strip
    };
    const Case cases[] = {
        {"no access, strip", 0000, true, {}, ""},
        {"no access, strip, readers ahead", 0000, true, {"-j", "8"}, ""},
        {"no access, check",
         0000,
         false,
         {"--check"},
         "Проверено 0 файлов, начинаются с BOM: 0, не прочитано каталогов: 1"},
        {"root's own, check",
         0700,
         true,
         {"--check", "-j", "1"},
         "Проверен 1 файл, начинаются с BOM: 1, не прочитано каталогов: 1"},
        {"read, no search, strip", 0444, true, {"-j", "1"}, ""},
        {"search, no read, check",
         0311,
         true,
         {"--check"},
         "Проверен 1 файл, начинаются с BOM: 1, не прочитано каталогов: 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        ASSERT_EQ(::chmod(tmp.path().c_str(), 0755), 0);
        const std::string site = tmp / "site";
        if (c.neighbour)
            writeFile(site + "/a.php", kMarked);
        writeFile(site + "/closed/deeper/b.php", kMarked);
        chmodOrFail(site + "/closed/deeper/b.php", 0666);
        chmodOrFail(site + "/closed/deeper", 0777);
        chmodOrFail(site, 0777);
        if (c.neighbour)
            chmodOrFail(site + "/a.php", 0666);
        chmodOrFail(site + "/closed", c.mode);
        std::vector<std::string> args = c.args;
        args.push_back(site);
        const bool check = !std::string(c.summary).empty();
        testing::CommandResult result = runAsNobody(args);
        EXPECT_EQ(result.exitStatus, cli::kRunFailed) << result.err;
        const std::string told = "Каталог не прочитан: " + site + "/closed: " + fsys::systemMessage(EACCES);
        EXPECT_NE(result.err.find(told), std::string::npos) << result.err;
        if (check) {
            EXPECT_NE(result.out.find(c.summary), std::string::npos) << result.out;
        }
        if (c.neighbour) {
            EXPECT_EQ(readFile(site + "/a.php"), check ? kMarked : kMarked.substr(3));
        }
        chmodOrFail(site + "/closed", 0755);
        EXPECT_EQ(readFile(site + "/closed/deeper/b.php"), kMarked);
    }
}

// The same folder named in --json: a record of its own and a count in the
// summary.
TEST_F(Unprivileged, AFolderThatCannotBeReadHasAJsonRecord)
{
    writeFile(site_ + "/closed/b.php", kMarked);
    chmodOrFail(site_, 0777);
    chmodOrFail(site_ + "/closed", 0700);
    testing::CommandResult result = runAsNobody({"--check", "--json", site_});
    EXPECT_EQ(result.exitStatus, cli::kRunFailed);
    EXPECT_NE(result.out.find("{\"type\":\"unreadable-directory\",\"path\":\"" + site_ +
                              "/closed\",\"reason\":\"" + fsys::systemMessage(EACCES) + "\"}"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("\"unreadable_directories\":1,\"exit_status\":3"), std::string::npos)
        << result.out;
}

// The named folder itself cannot be opened: the directory error says why.
TEST_F(Unprivileged, ANamedFolderThatCannotBeOpenedIsToldWithTheReason)
{
    siteWith(0000, 0666);
    testing::CommandResult result = runAsNobody({"--check", site_});
    EXPECT_EQ(result.exitStatus, cli::kRunFailed);
    EXPECT_EQ(result.err, "Ошибка при обработке каталога: " + site_ + ".\n" + site_ + ": " +
                              fsys::systemMessage(EACCES) + ".\n");
    chmodOrFail(site_, 0755);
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

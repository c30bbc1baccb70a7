// sorvane-cli end to end on what goes wrong: names that name nothing, its own
// backups, backups that cannot be made, and --keep-going.

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fsys/io_error.h"
#include "text/encoding.h"
#include "support/command.h"
#include "support/temp_dir.h"

using namespace sorvane::testing;
using sorvane::fsys::systemMessage;
using Lines = std::vector<std::string>;

// A typo in a script must not pass: a named path that is not there is a
// usage error (exit 2) on standard error, and nothing is changed.
TEST(CliFailures, NamedPathsThatDoNotExistExitWithTwo)
{
    TempDir dir;
    writeFile(dir / "site/a.php", kBom + "a");
    const std::string site = dir / "site";
    const std::string file = dir / "site/a.php";
    const std::string fifo = dir / "fifo.php";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    struct Case {
        Lines args;
        std::string err;
    } cases[] = {
        // There, but no regular file: never opened, and not "not found".
        {{"-f", "/dev/null"}, "Это не обычный файл: /dev/null.\n"},
        {{"-f", fifo}, "Это не обычный файл: " + fifo + ".\n"},
        {{"--check", fifo}, "Это не обычный файл: " + fifo + ".\n"},
        {{"-d", fifo}, "Это файл, а не каталог: " + fifo + ".\n"},
        {{"-d", dir / "no/such"}, "Каталог не найден: " + dir / "no/such.\n"},
        {{"-f", dir / "no/such.php"}, "Файл не найден: " + dir / "no/such.php.\n"},
        {{dir / "no/such"}, "Файл не найден: " + dir / "no/such.\n"}, // a lone PATH that is no directory
        {{"--check", dir / "no/such"}, "Файл не найден: " + dir / "no/such.\n"},
        {{"--check", "-d", dir / "no/such"}, "Каталог не найден: " + dir / "no/such.\n"},
        {{"-d", file}, "Это файл, а не каталог: " + file + ".\n"},
        {{"-f", site}, "Это каталог, а не файл: " + site + ".\n"},
        {{"-f", dir / "no/such.php", "-d", site, "--report"}, "Файл не найден: " + dir / "no/such.php.\n"},
    };
    for (const Case& c : cases) {
        CommandResult r = runSorvaneCli(c.args);
        EXPECT_EQ(r.exitStatus, 2) << c.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(readFile(file), kBom + "a");
    EXPECT_EQ(listDir(site), Lines{"a.php"});
}

// With the file's own extension for backups, a run leaves index.php.backup.php
// beside index.php; neither a later check nor a later run takes it for a
// source file, also when it was made under another extension setting.
TEST(CliFailures, OwnBackupsAreNotTakenForSourceFiles)
{
    TempDir dir;
    const std::string site = dir / "site";
    writeFile(site + "/index.php", kBom + "<?php");
    writeFile(site + "/other.php.backup.php", kBom + "no sibling other.php: a file like any other");

    CommandResult first = runSorvaneCli({"--backup-ext", "", site});
    EXPECT_EQ(first.exitStatus, 0) << first.err;
    EXPECT_NE(first.out.find("Найдено 2 файла в 1 каталоге"), std::string::npos) << first.out;
    EXPECT_EQ(readFile(site + "/index.php.backup.php"), kBom + "<?php");

    struct Case {
        Lines args;
        int exitStatus;
        std::string out;
    } cases[] = {
        {{"--check", site}, 0, "Проверено 2 файла, начинаются с BOM: 0\n"},
        {{"--check", "--backup-ext", "", site}, 0, "Проверено 2 файла, начинаются с BOM: 0\n"},
        {{"--backup-ext", "", site},
         0,
         "Найдено 2 файла в 1 каталоге\nПоиск завершен. Найдено и поправленно 0 файлов\n"},
        {{"--check", "--types", "*", site}, 0, "Проверено 2 файла, начинаются с BOM: 0\n"},
    };
    for (const Case& c : cases) {
        CommandResult r = runSorvaneCli(c.args);
        EXPECT_EQ(r.exitStatus, c.exitStatus) << c.out;
        EXPECT_EQ(r.out, c.out);
    }
    EXPECT_EQ(listDir(site), (Lines{"index.php", "index.php.backup.php", "other.php.backup.php",
                                    "other.php.backup.php.backup.php"}));
}

// A backup that cannot be made: the file is still changed, the warning goes to
// standard error (also with -q) and to the report log.
TEST(CliFailures, ASkippedBackupIsAWarning)
{
    TempDir dir;
    writeFile(dir / "site/a.php", kBom + "new");
    writeFile(dir / "site/a.php.backup.bak", kBom + "older");
    const std::string warning =
        "Новая копия не создана: " + dir / "site/a.php.backup.bak: " + systemMessage(EEXIST);
    CommandResult r = runSorvaneCli({"-q", "--report", dir / "site"});
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.err, warning + "\n");
    EXPECT_EQ(readFile(dir / "site/a.php"), "new");
    EXPECT_EQ(readFile(dir / "site/a.php.backup.bak"), kBom + "older");
    EXPECT_NE(
        readFile(dir / "site/report-sorvane.log").find("\r\n" + sorvane::text::toCp1251(warning) + "\r\n"),
        std::string::npos);
}

// An option value that the run would quietly take for something else is a
// usage error (exit 2) before anything is changed: an empty backup folder
// (the backups would go beside the files) and a backup extension holding
// "/" (no file would get a backup).
TEST(CliFailures, BackupPlacesThatWouldBeIgnoredAreUsageErrors)
{
    TempDir dir;
    const std::string site = dir / "site";
    writeFile(site + "/a.php", kBom + "a");
    const struct Case {
        Lines args;
        std::string err;
    } cases[] = {
        {{"--backup-dir", "", site}, "параметру --backup-dir нужно непустое значение"},
        {{"--backup-dir=", site}, "параметру --backup-dir нужно непустое значение"},
        {{"--backup-ext", "x/y", site}, "расширение копии не может содержать \"/\": x/y"},
        {{"--backup-ext=/", site}, "расширение копии не может содержать \"/\": /"},
    };
    for (const Case& c : cases) {
        CommandResult r = runSorvaneCli(c.args);
        EXPECT_EQ(r.exitStatus, 2) << c.err;
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "sorvane-cli: " + c.err);
        EXPECT_EQ(readFile(site + "/a.php"), kBom + "a");
        EXPECT_EQ(listDir(site), Lines{"a.php"});
    }
}

// A named tree that cannot be opened ends the run with the directory error
// and the reason, here a pseudo file system, which is never walked.
TEST(CliFailures, ANamedTreeThatCannotBeOpenedIsToldWithTheReason)
{
    CommandResult r = runSorvaneCli({"--check", "/proc/self"});
    EXPECT_EQ(r.exitStatus, 3);
    EXPECT_EQ(r.err,
              "Ошибка при обработке каталога: /proc/self.\n/proc/self: " + systemMessage(ENOTSUP) + ".\n");
}

// Without --keep-going the first failure ends the run (exit 3); with it every
// file that fails is reported, the rest are done, and the exit status is 3.
TEST(CliFailures, KeepGoingReportsEveryFailureAndExitsWithThree)
{
    const std::string& reason = kReadOnlyReason;
    struct Case {
        Lines options;
        int exitStatus;
        bool laterFilesDone;
        int errorsShown;
    } cases[] = {
        {{}, 3, false, 1},
        {{"--keep-going"}, 3, true, 2},
        {{"--keep-going", "--types", "c.php"}, 0, true, 0}, // nothing failed
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string site = dir / "site";
        for (const char* name : {"a.php", "b.php", "c.php", "d.php"})
            writeFile(site + "/" + name, kBom + name);
        ::chmod((site + "/a.php").c_str(), 0444);
        ::chmod((site + "/b.php").c_str(), 0444);
        Lines args = c.options;
        args.insert(args.end(), {"--no-backup", site});
        CommandResult r = runSorvaneCli(args);
        EXPECT_EQ(r.exitStatus, c.exitStatus) << r.err;
        EXPECT_EQ(readFile(site + "/c.php"), c.laterFilesDone ? "c.php" : kBom + "c.php");
        EXPECT_EQ(readFile(site + "/a.php"), kBom + "a.php");
        std::size_t shown = 0;
        for (std::size_t at = 0; (at = r.err.find(": " + reason + ".\n", at)) != std::string::npos; ++at)
            ++shown;
        EXPECT_EQ(shown, static_cast<std::size_t>(c.errorsShown)) << r.err;
        if (c.options.size() == 1) {
            EXPECT_EQ(r.err, "Ошибка при обработке файла: " + site + "/a.php.\n" + site + "/a.php: " +
                                 reason + ".\nОшибка при обработке файла: " + site + "/b.php.\n" + site +
                                 "/b.php: " + reason + ".\nНе удалось обработать файлов: 2\n");
            EXPECT_NE(r.out.find("Поиск завершен. Найдено и поправленно 2 файлов\n"), std::string::npos);
        }
    }
}

// sorvane-cli --no-backup -j 1 `site` with exactly descriptors 0 to 9 open,
// a limit of `limit` and its own number of folders kept open: what it writes
// on standard error, and its exit status.
std::pair<std::string, int> runWithDescriptors(const std::string& site, rlim_t limit,
                                               const std::string& errFile)
{
    const std::string cli = cliPath();
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) {
        if (std::string_view(*e).rfind("SORVANE_FOLDER_CACHE=", 0) != 0)
            env.push_back(*e);
    }
    env.push_back(nullptr);
    char* const argv[] = {const_cast<char*>(cli.c_str()),  const_cast<char*>("--no-backup"),
                          const_cast<char*>("-j"),         const_cast<char*>("1"),
                          const_cast<char*>(site.c_str()), nullptr};
    const pid_t child = ::fork();
    if (child == 0) {
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int none = ::open("/dev/null", O_RDWR);
        if (err < 0 || none < 0 || ::dup2(none, 0) < 0 || ::dup2(none, 1) < 0 || ::dup2(err, 2) < 0)
            ::_exit(126);
        ::close_range(3, ~0U, 0);
        for (int fd = 3; fd <= 9; ++fd) {
            if (::open("/", O_RDONLY | O_DIRECTORY) != fd)
                ::_exit(126);
        }
        const struct rlimit to {
            limit, limit
        };
        if (::setrlimit(RLIMIT_NOFILE, &to) != 0)
            ::_exit(126);
        ::execve(cli.c_str(), argv, env.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return {readFile(errFile), WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// A run that runs out of descriptors ends with the directory error and the
// system's reason, before anything is changed: it never passes over a folder
// it could not open. With ten descriptors in use, a limit of a few more
// leaves the run one, two or three of its own.
TEST(CliFailures, RunningOutOfDescriptorsEndsTheRunWithTheSystemsReason)
{
#ifdef SORVANE_SANITIZE_BUILD
    GTEST_SKIP() << "the sanitizer runtime cannot run under a limit of a few descriptors";
#endif
    TempDir dir;
    const std::string site = dir / "site";
    writeFile(site + "/b.php", kBom + "b");
    writeFile(site + "/d1/d2/a.php", kBom + "a");
    const std::string reason = ": " + systemMessage(EMFILE) + ".\n";
    for (const rlim_t limit : {12, 13, 14}) {
        SCOPED_TRACE(limit);
        const auto [err, exitStatus] = runWithDescriptors(site, limit, dir / "err.txt");
        EXPECT_EQ(exitStatus, 3) << err;
        EXPECT_EQ(err.rfind("Ошибка при обработке каталога: " + site + ".\n" + site, 0), 0u) << err;
        EXPECT_TRUE(err.size() > reason.size() &&
                    err.compare(err.size() - reason.size(), reason.size(), reason) == 0)
            << err;
        EXPECT_EQ(readFile(site + "/b.php"), kBom + "b");
        EXPECT_EQ(readFile(site + "/d1/d2/a.php"), kBom + "a");
    }
}

// A marked file whose owner may not write it: the run stops at it and says
// it is read-only (not "Permission denied", which misleads root); --check
// names it beforehand, as a warning, a JSON record and a count.
TEST(CliFailures, AReadOnlyMarkedFileIsNamedAsSuchByTheRunAndTheCheck)
{
    TempDir dir;
    const std::string tree = dir / "ro";
    writeFile(tree + "/config.inc.php", kBom + "<?php $db = 1;\n");
    writeFile(tree + "/index.php", kBom + "<?php echo 1;\n");
    ASSERT_EQ(::chmod((tree + "/config.inc.php").c_str(), 0444), 0);

    CommandResult check = runSorvaneCli({"--check", tree});
    EXPECT_EQ(check.exitStatus, 1);
    EXPECT_EQ(check.err, "Файл только для чтения, запуск на нем остановится: " + tree + "/config.inc.php\n");
    EXPECT_NE(check.out.find("начинаются с BOM: 2, из них только для чтения: 1"), std::string::npos)
        << check.out;

    CommandResult json = runSorvaneCli({"--check", "--json", tree});
    EXPECT_NE(json.out.find("{\"type\":\"read-only\",\"path\":\"" + tree + "/config.inc.php\"}"),
              std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("\"read_only\":1"), std::string::npos) << json.out;

    CommandResult run = runSorvaneCli({tree});
    EXPECT_EQ(run.exitStatus, 3);
    EXPECT_NE(run.err.find(tree + "/config.inc.php: " + kReadOnlyReason + ".\n"), std::string::npos)
        << run.err;
    EXPECT_EQ(readFile(tree + "/config.inc.php"), kBom + "<?php $db = 1;\n");
}

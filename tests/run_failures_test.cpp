// How the processing run tells the user what went wrong: names that name
// nothing, what counts as fixed, the failing file and the system's reason,
// backups that could not be made, and going on after a file fails.

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>

#include <sys/stat.h>

#include "fsys/io_error.h"
#include "text/encoding.h"
#include "run/error_display.h"
#include "window/processing_run.h"
#include "support/fake_window.h"
#include "support/memory_disk.h"
#include "support/temp_dir.h"

using namespace sorvane::testing;
using sorvane::fsys::systemMessage;
using sorvane::run::NamedPathError;
using sorvane::run::RunError;
using sorvane::window::searchBtnClick;
using Lines = std::vector<std::string>;

namespace {

std::string cp1251(const std::string& utf8)
{
    return sorvane::text::toCp1251(utf8);
}

// What the window shows for the error that ended a run; empty when none.
std::string boxTextOfRun(FakeWindow& window)
{
    try {
        searchBtnClick(window);
    } catch (const RunError& error) {
        EXPECT_TRUE(window.searchEnabled);
        return sorvane::run::errorBoxText(error);
    }
    return {};
}

} // namespace

// A named file or directory that does not exist is an error shown like the
// others, raised before anything is changed: no busy button, the earlier
// run's status gone for the text of a stopped run, and the other named path
// is not processed either.
TEST(NamedPaths, ThatDoNotExistAreErrorsAndNothingIsChanged)
{
    TempDir dir;
    writeFile(dir / "marked.php", kBom + "x");
    writeFile(dir / "tree/a.php", kBom + "a");
    makeDirs(dir / "adir");
    std::filesystem::create_symlink("nowhere.php", dir / "dangling.php");
    struct Case {
        std::string file;
        std::string dir;
        std::string shown; // the message box's text
    } cases[] = {
        {dir / "missing.php", "", "Файл не найден: " + dir / "missing.php."},
        {dir / "dangling.php", "", "Файл не найден: " + dir / "dangling.php."},
        {dir / "adir", "", "Это каталог, а не файл: " + dir / "adir."},
        {"   ", "", "Файл не найден:    "}, // blanks name no file; no full stop after a blank
        {"", dir / "missing", "Каталог не найден: " + dir / "missing."},
        {"", dir / "marked.php", "Это файл, а не каталог: " + dir / "marked.php."},
        {dir / "marked.php", dir / "missing", "Каталог не найден: " + dir / "missing."},
        {dir / "missing.php", dir / "tree", "Файл не найден: " + dir / "missing.php."},
    };
    for (const Case& c : cases) {
        FakeWindow window;
        window.fileName = c.file;
        window.dirName = c.dir;
        window.report = true;
        window.status = "left by an earlier run";
        try {
            searchBtnClick(window);
            ADD_FAILURE() << "no error for " << c.file << c.dir;
        } catch (const NamedPathError& error) {
            EXPECT_EQ(sorvane::run::errorBoxText(error), c.shown);
        }
        EXPECT_EQ(window.events, (Lines{"status:", "status:Обработка остановлена из-за ошибки"})) << c.shown;
    }
    EXPECT_EQ(readFile(dir / "marked.php"), kBom + "x");
    EXPECT_EQ(readFile(dir / "tree/a.php"), kBom + "a");
    EXPECT_EQ(listDir(dir / "tree"), Lines{"a.php"}); // no report log, no backup
}

// The single file counts as found whenever it was processed, and as fixed
// only when it lost its mark; the tree's report log counts the tree alone.
TEST(Counts, TheSingleFileIsFixedOnlyWhenChanged)
{
    struct Case {
        const char* what;
        std::string single;
        const char* found;
        const char* final;
    } cases[] = {
        {"without the mark", "plain", "Найдено 2 файла в 1 каталоге",
         "Поиск завершен. Найдено и поправленно 1 файлов"},
        {"with the mark", kBom + "marked", "Найдено 2 файла в 1 каталоге",
         "Поиск завершен. Найдено и поправленно 2 файлов"},
    };
    const std::string treeFinal = "Поиск завершен. Найдено и поправленно 1 файлов";
    for (const Case& c : cases) {
        const auto disk = std::make_shared<MemoryDisk>();
        disk->addFile("/d/tree/a.php", kBom + "a");
        disk->addFile("/d/single.txt", c.single);
        FakeWindow window;
        window.services = disk;
        window.fileName = "/d/single.txt";
        window.dirName = "/d/tree";
        window.report = true;
        searchBtnClick(window);
        const Lines statuses = window.eventsOf("status:");
        EXPECT_EQ(statuses.end()[-2 - (c.single == "plain" ? 0 : 1)], c.found)
            << c.what; // then the file's text
        EXPECT_EQ(statuses.back(), c.final) << c.what;
        const Lines log = disk->reportLines("/d/tree/report-sorvane.log");
        EXPECT_EQ(log.front(), cp1251("Найдено 1 файлов в 1 каталогах")) << c.what;
        EXPECT_EQ(log.back(), cp1251(treeFinal)) << c.what;
    }
}

// An error names the file that failed and the system's reason on a second
// line; the report log of a directory step that failed ends with the error.
TEST(Errors, NameTheFailedFileAndTheReason)
{
    TempDir dir;
    const std::string d = dir.path();
    writeFile(dir / "ro/a.php", kBom + "a");
    ::chmod((dir / "ro/a.php").c_str(), 0444);
    writeFile(dir / "single/ro.php", kBom + "s");
    ::chmod((dir / "single/ro.php").c_str(), 0444);
    makeDirs(dir / "nolog/report-sorvane.log"); // a directory where the log would go
    struct Case {
        std::string file;
        std::string dir;
        std::string shown;
        std::string lastLogLine; // empty: no log expected
    } cases[] = {
        {"", d + "/ro",
         "Ошибка при обработке каталога: " + d + "/ro.\n" + d + "/ro/a.php: " + kReadOnlyReason + ".",
         "Ошибка при обработке каталога: " + d + "/ro. " + d + "/ro/a.php: " + kReadOnlyReason + "."},
        // Every report log is opened before the first step: one whose tree
        // the run did not reach holds the error alone.
        {d + "/single/ro.php", d + "/ro",
         "Ошибка при обработке файла: " + d + "/single/ro.php.\n" + d + "/single/ro.php: " + kReadOnlyReason +
             ".",
         "Ошибка при обработке файла: " + d + "/single/ro.php. " + d + "/single/ro.php: " + kReadOnlyReason +
             "."},
        {"", d + "/nolog",
         "Ошибка при обработке каталога: " + d + "/nolog.\n" + d +
             "/nolog/report-sorvane.log: " + systemMessage(EISDIR) + ".",
         ""},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(dir / "ro/report-sorvane.log");
        FakeWindow window;
        window.fileName = c.file;
        window.dirName = c.dir;
        window.report = true;
        EXPECT_EQ(boxTextOfRun(window), c.shown);
        if (c.lastLogLine.empty()) {
            EXPECT_FALSE(exists(dir / "ro/report-sorvane.log")) << c.shown;
        } else {
            EXPECT_EQ(reportLines(dir / "ro/report-sorvane.log").back(), cp1251(c.lastLogLine));
        }
    }
    EXPECT_EQ(readFile(dir / "ro/a.php"), kBom + "a");
}

// When no new backup copy can be made the file is still changed, and the
// user is told: a warning for the window (and the console), a line in the
// report log, and the final text counts such files. A backup that already
// holds the same bytes is no reason to warn.
TEST(SkippedBackups, AreToldAndCounted)
{
    const std::string longName = std::string(NAME_MAX - 4, 'n') + ".php"; // no room for ".backup.bak"
    struct Case {
        const char* what;
        std::string name;
        std::string existingBackup; // written under the backup name first, when not empty
        int reason;                 // 0: no warning
    } cases[] = {
        {"a backup with other content exists", "a.php", "older", sorvane::fsys::kErrorExists},
        {"a backup with the same bytes exists", "a.php", kBom + "content", 0},
        {"the backup name is too long", longName, "", ENAMETOOLONG},
        {"the backup is made", "a.php", "", 0},
    };
    for (const Case& c : cases) {
        TempDir dir;
        writeFile(dir / c.name, kBom + "content");
        const std::string backup = dir / c.name + ".backup.bak";
        if (!c.existingBackup.empty())
            writeFile(backup, c.existingBackup);
        FakeWindow window;
        window.dirName = dir.path();
        window.report = true;
        searchBtnClick(window);
        EXPECT_EQ(readFile(dir / c.name), "content") << c.what;
        const std::string warning = "Новая копия не создана: " + backup + ": " + systemMessage(c.reason);
        const std::string final = std::string("Поиск завершен. Найдено и поправленно 1 файлов") +
                                  (c.reason ? ", из них без новой копии: 1" : "");
        EXPECT_EQ(window.eventsOf("skipped:"), c.reason ? Lines{warning} : Lines{}) << c.what;
        EXPECT_EQ(window.status, final) << c.what;
        Lines log = reportLines(dir / "report-sorvane.log");
        Lines expected{cp1251("Удаляем BOM из файла: " + dir / c.name)};
        if (c.reason)
            expected.push_back(cp1251(warning));
        EXPECT_EQ(Lines(log.begin() + 2, log.end() - 2), expected) << c.what;
        EXPECT_EQ(log.back(), cp1251(final)) << c.what;
        if (!c.existingBackup.empty()) {
            EXPECT_EQ(readFile(backup), c.existingBackup) << c.what;
        }

        // The single file: its status text says so.
        writeFile(dir / c.name, kBom + "content");
        FakeWindow single;
        single.fileName = dir / c.name;
        searchBtnClick(single);
        EXPECT_EQ(single.status,
                  "Файл " + dir / c.name + " успешно изменен" + (c.reason ? ", без новой копии" : ""))
            << c.what;
    }
}

// A file that cannot be read is passed over, as before, but never silently:
// the window hears of it with the reason, the report log gets a warning line,
// and the final text counts it. Reading ahead or not makes no difference.
TEST(UnreadableFiles, AreToldAndCounted)
{
    struct Case {
        const char* what;
        int error;
        unsigned jobs;
    } cases[] = {
        {"access refused", EACCES, 1},
        {"an input/output error", EIO, 1},
        {"access refused, read ahead", EACCES, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto disk = std::make_shared<MemoryDisk>();
        disk->addFile("/d/a.php", kBom + "a");
        disk->addFile("/d/b.php", kBom + "b").readError = c.error;
        FakeWindow window;
        window.services = disk;
        window.jobCount = c.jobs;
        window.dirName = "/d";
        window.report = true;
        searchBtnClick(window);
        const std::string warning = "Файл не прочитан: /d/b.php: " + systemMessage(c.error);
        const std::string final = "Поиск завершен. Найдено и поправленно 1 файлов, не прочитано файлов: 1";
        EXPECT_EQ(window.eventsOf("unreadable:"), Lines{"/d/b.php: " + systemMessage(c.error)});
        EXPECT_EQ(window.status, final);
        EXPECT_EQ(disk->content("/d/a.php"), "a");
        EXPECT_EQ(disk->content("/d/b.php"), kBom + "b");
        EXPECT_EQ(disk->content("/d/b.php.backup.bak"), std::nullopt);
        EXPECT_EQ(disk->reportLines("/d/report-sorvane.log"),
                  (Lines{cp1251("Найдено 2 файлов в 1 каталогах"), "-------------------",
                         cp1251("Удаляем BOM из файла: /d/a.php"), cp1251(warning), "-------------------",
                         cp1251(final)}));

        // The named file: its status says so.
        FakeWindow single;
        single.services = disk;
        single.fileName = "/d/b.php";
        searchBtnClick(single);
        EXPECT_EQ(single.status, warning);
        EXPECT_EQ(disk->content("/d/b.php"), kBom + "b");
    }
}

// With keepGoing a file that fails is reported, the report log gets the
// error, and the run goes on to the end; the single file's failure does not
// keep the directory step from running.
TEST(KeepGoing, ReportsEachFailedFileAndGoesOn)
{
    const auto disk = std::make_shared<MemoryDisk>();
    const std::string d = "/d";
    disk->addFile("/d/single.php", kBom + "s").rewriteError = EACCES;
    for (const char* name : {"a.php", "b.php", "c.php"})
        disk->addFile(d + "/tree/" + name, kBom + name);
    disk->addFile("/d/tree/b.php", kBom + "b.php").rewriteError = EACCES;
    FakeWindow window;
    window.services = disk;
    window.fileName = d + "/single.php";
    window.dirName = d + "/tree";
    window.report = true;
    window.backup = false;
    window.keepGoingAfterFailures = true;
    searchBtnClick(window);

    const std::string reason = systemMessage(EACCES);
    EXPECT_EQ(
        window.eventsOf("failed:"),
        (Lines{"Ошибка при обработке файла: " + d + "/single.php.\n" + d + "/single.php: " + reason + ".",
               "Ошибка при обработке файла: " + d + "/tree/b.php.\n" + d + "/tree/b.php: " + reason + "."}));
    EXPECT_EQ(disk->content("/d/tree/a.php"), "a.php");
    EXPECT_EQ(disk->content("/d/tree/b.php"), kBom + "b.php");
    EXPECT_EQ(disk->content("/d/tree/c.php"), "c.php");
    EXPECT_EQ(window.status, "Поиск завершен. Найдено и поправленно 2 файлов");
    EXPECT_EQ(disk->reportLines("/d/tree/report-sorvane.log"),
              (Lines{cp1251("Найдено 3 файлов в 1 каталогах"), "-------------------",
                     cp1251("Удаляем BOM из файла: " + d + "/tree/a.php"),
                     cp1251("Ошибка при обработке файла: " + d + "/tree/b.php. " + d +
                            "/tree/b.php: " + reason + "."),
                     cp1251("Удаляем BOM из файла: " + d + "/tree/c.php"), "-------------------",
                     cp1251("Поиск завершен. Найдено и поправленно 2 файлов")}));
}

// A copy made for a change that does not happen is removed, unless it may be
// another run's backup: when a second run over the same file took the copy
// for its own and is putting its change in place, this run finds the file
// no longer the one it opened, while the old file (with the very bytes of
// the copy) still shows under the name for a moment. Removing the copy then
// would leave the other run's change without a backup.
TEST(MadeCopies, StayWhileTheyMayBeAnotherRunsBackup)
{
    struct Case {
        const char* what;
        int rewriteError;
        bool overtaken;
        bool copyStays;
    } cases[] = {
        {"another run's rename under way", 0, true, true},
        {"the rewrite failed", EACCES, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto disk = std::make_shared<MemoryDisk>();
        MemoryDisk::File& file = disk->addFile("/d/a.php", kBom + "a");
        file.rewriteError = c.rewriteError;
        file.overtaken = c.overtaken;
        FakeWindow window;
        window.services = disk;
        window.fileName = "/d/a.php";
        boxTextOfRun(window);
        EXPECT_EQ(disk->content("/d/a.php"), kBom + "a");
        EXPECT_EQ(disk->content("/d/a.php.backup.bak"),
                  c.copyStays ? std::optional<std::string>(kBom + "a") : std::nullopt);
    }
}

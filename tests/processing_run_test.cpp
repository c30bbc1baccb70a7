/*
 * Drives searchBtnClick from end to end on real files in a temporary directory, with a FakeWindow
 * in place of the real controls. A test writes files, sets the window's fields, starts the run,
 * then reads back the files, the report log and the events that the window recorded in order.
 * During a run the status line is cleared, the search button goes off and on again, and paths and
 * counts are shown. The run also yields as it works, and through onYield a test can change the
 * controls halfway. Runs that fail are checked for the error's text and for what had been changed
 * by then.
 */
#include "window/processing_run.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "fsys/io_error.h"
#include "text/encoding.h"
#include "support/example_site.h"
#include "support/fake_window.h"
#include "support/small_disk.h"
#include "support/temp_dir.h"

using namespace sorvane::testing;
using sorvane::run::RunError;
using sorvane::window::searchBtnClick;
using Lines = std::vector<std::string>;

namespace {

// Title and text sit in one event string, parted by a bar, so one comparison checks the whole box.
const std::string kValidationBox = "box:Ошибка открытия|Необходимо указать файл или директорию для обработки";

// The report log is in Windows-1251 while the literals here are UTF-8, so an expected log line has
// to be converted before it is compared.
std::string cp1251(const std::string& utf8)
{
    return sorvane::text::toCp1251(utf8);
}

// GoogleTest builds a new fixture for each test, so a test starts with its own directory and a
// window that has recorded nothing.
struct Run : ::testing::Test {
    TempDir dir;
    FakeWindow window;

    // Returns the text of the RunError and checks that the search button is already enabled when
    // the error gets here. If nothing is thrown, the test is marked as failed and the empty text
    // then fails the caller's comparison too. An exception of another type is not caught and fails
    // the test by itself.
    std::string runExpectingError()
    {
        try {
            searchBtnClick(window);
        } catch (const RunError& error) {
            EXPECT_TRUE(window.searchEnabled);
            return error.what();
        }
        ADD_FAILURE() << "the run raised no error";
        return {};
    }
};

} // namespace

TEST_F(Run, ProcessesTheExampleSiteWithBackupsAndReport)
{
    example_site::write(dir.path());
    // lib/db.php has no mark, so its time of change must survive the run. The pause after this
    // reading makes sure that a rewrite, even one with the same bytes, would show as a later time.
    struct stat before;
    ASSERT_EQ(::stat((dir / "lib/db.php").c_str(), &before), 0);
    ::usleep(20000);
    window.dirName = dir.path();
    window.report = true;
    searchBtnClick(window);

    const std::string d = dir.path();
    EXPECT_EQ(readFile(d + "/report-sorvane.log"), example_site::reportLog(d));
    // The paths come first, then the count of files found, then the closing text: the walk is over
    // before the totals are shown. Three files are found but two changed, because lib/db.php has
    // no mark.
    EXPECT_EQ(window.eventsOf("status:"),
              (Lines{"", d + "/index.php", d + "/lib/db.php", d + "/lib/util.php",
                     "Найдено 3 файла в 2 каталогах", "Поиск завершен. Найдено и поправленно 2 файлов"}));
    EXPECT_EQ(window.eventsOf("enabled:"), (Lines{"0", "1"}));
    EXPECT_EQ(readFile(d + "/index.php.backup.bak"), kBom + example_site::kIndex);
    EXPECT_EQ(readFile(d + "/lib/util.php.backup.bak"), kBom + example_site::kUtil);
    EXPECT_EQ(readFile(d + "/index.php"), example_site::kIndex);
    // readme.txt starts with a mark but is not among the files found, so it keeps it.
    EXPECT_EQ(readFile(d + "/readme.txt"), kBom + example_site::kReadme);
    struct stat after;
    ASSERT_EQ(::stat((d + "/lib/db.php").c_str(), &after), 0);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(readFile(d + "/lib/db.php"), example_site::kDb);
    EXPECT_EQ(window.yields, 2 + 3); // two directories, three files
}

// The test compares the whole event list, so it also shows that the search button is not switched
// off and on when there is nothing to process.
TEST_F(Run, NothingNamedShowsOnlyTheValidationBox)
{
    window.status = "left by an earlier run";
    searchBtnClick(window);
    // The earlier run's text goes before the box, so as not to stand under it.
    EXPECT_EQ(window.events, (Lines{"status:", kValidationBox}));
}

// An error that stops a run leaves the text that says so in the status line,
// not the run's last text (a path found, the found text) that would read as
// its outcome; it is set before the error leaves the run, so that the error's
// box stands over it. (The named paths' errors:
// NamedPaths.ThatDoNotExistAreErrorsAndNothingIsChanged.)
TEST_F(Run, AnErrorLeavesTheStoppedTextInTheStatusLine)
{
    writeFile(dir / "ro/a.php", kBom + "a");
    ::chmod((dir / "ro/a.php").c_str(), 0444);
    // A directory under the log's name keeps the log file from being created.
    makeDirs(dir / "nolog/report-sorvane.log");
    // The rows stop the run at different points: at the named file, at a tree file once the found
    // text is up, and at opening the log.
    struct Case {
        const char* name;
        std::string file;
        std::string dir;
        bool report;
    } cases[] = {
        {"read-only single file", dir / "ro/a.php", "", false},
        {"read-only file in the tree, after the found text", "", dir / "ro", false},
        {"report log cannot be created", "", dir / "nolog", true},
    };
    for (const Case& c : cases) {
        FakeWindow w;
        // Assigning the field records no event, so the first status event below is the run's own
        // clearing of this old text.
        w.status = "Поиск завершен. Найдено и поправленно 7 файлов";
        w.fileName = c.file;
        w.dirName = c.dir;
        w.report = c.report;
        EXPECT_THROW(searchBtnClick(w), std::exception) << c.name;
        const Lines statuses = w.eventsOf("status:");
        ASSERT_FALSE(statuses.empty()) << c.name;
        EXPECT_EQ(statuses.front(), "") << c.name;
        EXPECT_EQ(statuses.back(), "Обработка остановлена из-за ошибки") << c.name;
        EXPECT_TRUE(w.searchEnabled) << c.name;
    }
}

// A changed box or check box empties the status line, which told of the last
// run; during a run the change leaves the run's texts alone.
TEST_F(Run, AChangedInputEmptiesTheStatusLineExceptDuringARun)
{
    writeFile(dir / "a.php", kBom + "a");
    window.dirName = dir.path();
    // Every yield reports a changed input. Were the run not to hold that back, extra empty texts
    // would turn up in the list below.
    window.onYield = [](FakeWindow& w) { w.inputChanged(); };
    searchBtnClick(window);
    EXPECT_EQ(window.eventsOf("status:"), (Lines{"", dir / "a.php", "Найден 1 файл в 1 каталоге",
                                                 "Поиск завершен. Найдено и поправленно 1 файлов"}));

    // The same call outside a run does clear the line.
    window.inputChanged();
    EXPECT_EQ(window.status, "");
}

TEST_F(Run, SingleFileWithAndWithoutTheMark)
{
    writeFile(dir / "a.php", kBom + "x");
    writeFile(dir / "b.php", "x");
    window.fileName = dir / "a.php";
    searchBtnClick(window);
    // With no directory named there is no walk, so neither a found text nor a total follows.
    EXPECT_EQ(window.eventsOf("status:"), (Lines{"", "Файл " + dir / "a.php" + " успешно изменен"}));
    EXPECT_EQ(readFile(dir / "a.php.backup.bak"), kBom + "x");

    FakeWindow plain;
    plain.fileName = dir / "b.php";
    searchBtnClick(plain);
    // An unmarked file is not reported at all: the clearing at the start is the only status event.
    EXPECT_EQ(plain.eventsOf("status:"), Lines{""});
}

// The named file is taken once, at its first place, and loses every leading
// mark in that one change; the tree's count holds it once.
TEST_F(Run, SingleFileInsideTheTreeIsTakenOnce)
{
    // The expected count is 1 in both rows, since files are counted and not marks. Were the file
    // taken again as part of the tree, the second row could lose one mark at each visit and count
    // 2.
    struct Case {
        const char* name;
        std::string content;
        const char* changed;
        std::string after;
    } cases[] = {
        {"once", kBom + "x", "1", "x"},
        {"twice", kBom + kBom + "y", "1", "y"},
    };
    for (const Case& c : cases) {
        const std::string tree = dir / c.name;
        writeFile(tree + "/a.php", c.content);
        FakeWindow w;
        w.fileName = tree + "/a.php";
        w.dirName = tree;
        w.backup = false;
        searchBtnClick(w);
        const Lines statuses = w.eventsOf("status:");
        // The found text is third from the end here, where a run with a directory alone has it
        // second: with a named file, one more text comes between it and the total.
        EXPECT_EQ(statuses.end()[-3], "Найден 1 файл в 1 каталоге") << c.name;
        EXPECT_EQ(statuses.back(),
                  std::string("Поиск завершен. Найдено и поправленно ") + c.changed + " файлов")
            << c.name;
        EXPECT_EQ(readFile(tree + "/a.php"), c.after) << c.name;
    }
}

TEST_F(Run, EmptyTreeWritesTheFourFixedLines)
{
    makeDirs(dir / "sub");
    window.dirName = dir.path();
    window.report = true;
    searchBtnClick(window);
    // The two directories are the named one and sub. With no file changed, the two rules stand
    // directly under each other, and the total is still written.
    EXPECT_EQ(reportLines(dir / "report-sorvane.log"),
              (Lines{cp1251("Найдено 0 файлов в 2 каталогах"), "-------------------", "-------------------",
                     cp1251("Поиск завершен. Найдено и поправленно 0 файлов")}));
    EXPECT_EQ(window.eventsOf("status:"), (Lines{"", "Найдено 0 файлов в 2 каталогах",
                                                 "Поиск завершен. Найдено и поправленно 0 файлов"}));
}

TEST_F(Run, ReportBoxClearLeavesAnEarlierReportAlone)
{
    writeFile(dir / "report-sorvane.log", "earlier");
    window.dirName = dir.path();
    searchBtnClick(window);
    EXPECT_EQ(readFile(dir / "report-sorvane.log"), "earlier");
}

TEST_F(Run, ReportThatCannotBeCreatedEndsTheRunBeforeTheWalk)
{
    writeFile(dir / "single.php", kBom + "x");
    makeDirs(dir / "report-sorvane.log"); // a directory where the log would go
    writeFile(dir / "tree.php", kBom + "y");
    window.fileName = dir / "single.php";
    window.dirName = dir.path();
    window.report = true;
    // The error names the directory although a single file is named as well: the log belongs to
    // the directory's part of the run.
    EXPECT_EQ(runExpectingError(), "Ошибка при обработке каталога: " + dir.path());
    EXPECT_EQ(readFile(dir / "single.php"), kBom + "x"); // nothing is changed before the logs are open
    EXPECT_EQ(readFile(dir / "tree.php"), kBom + "y");
    EXPECT_EQ(window.yields, 0); // nothing walked either
}

TEST_F(Run, ReadOnlyFileInTheTreeEndsTheRunWithTheDirectoryError)
{
    writeFile(dir / "a.php", kBom + "a");
    writeFile(dir / "b.php", kBom + "b");
    writeFile(dir / "c.php", kBom + "c");
    ::chmod((dir / "b.php").c_str(), 0444);
    window.dirName = dir.path();
    window.report = true;
    // The files are taken in the order a, b, c. By the time b.php fails, a.php is changed and has
    // its backup; that work is not undone, and c.php is not reached.
    EXPECT_EQ(runExpectingError(), "Ошибка при обработке каталога: " + dir.path());
    EXPECT_EQ(readFile(dir / "a.php"), "a");
    EXPECT_EQ(readFile(dir / "b.php"), kBom + "b");
    EXPECT_FALSE(exists(dir / "b.php.backup.bak")); // made for the rewrite that failed, then removed
    EXPECT_TRUE(exists(dir / "a.php.backup.bak"));
    EXPECT_EQ(readFile(dir / "c.php"), kBom + "c");
    // The log stops at the error line, without the second rule and the total. It still counts 3
    // files, because counting ends before the first change.
    EXPECT_EQ(reportLines(dir / "report-sorvane.log"),
              (Lines{cp1251("Найдено 3 файлов в 1 каталогах"), "-------------------",
                     cp1251("Удаляем BOM из файла: ") + dir / "a.php",
                     cp1251("Ошибка при обработке каталога: " + dir.path() + ". " +
                            dir / "b.php: " + kReadOnlyReason + ".")}));
    // The status line bends its words to the number ("3 файла в 1 каталоге"), while the log uses
    // one fixed form ("3 файлов в 1 каталогах"). The two texts are therefore not interchangeable
    // in a comparison.
    EXPECT_EQ(window.eventsOf("status:").end()[-2], "Найдено 3 файла в 1 каталоге");
    EXPECT_EQ(window.status, "Обработка остановлена из-за ошибки");
    // The button is enabled again exactly once, on the failing path too.
    EXPECT_EQ(window.eventsOf("enabled:"), (Lines{"0", "1"}));
}

TEST_F(Run, ErrorInTheSingleFileStepSkipsTheDirectoryStep)
{
    // The name's own final dot has to come through unchanged in the error text.
    writeFile(dir / "ro.php.", kBom + "x");
    ::chmod((dir / "ro.php.").c_str(), 0444);
    writeFile(dir / "tree/a.php", kBom + "y");
    window.fileName = dir / "ro.php.";
    window.dirName = dir / "tree";
    EXPECT_EQ(runExpectingError(), "Ошибка при обработке файла: " + dir / "ro.php.");
    // The tree's file still has its mark: an error at the named file ends the run before a tree
    // file is changed.
    EXPECT_EQ(readFile(dir / "tree/a.php"), kBom + "y");
}

// The controls are read once, when the run starts: what the user changes
// during a yield is for the next run.
TEST_F(Run, ChangesMadeDuringAYieldWaitForTheNextRun)
{
    for (const char* name : {"a.php", "b.php", "c.php"})
        writeFile(dir / name, kBom + name);
    window.dirName = dir.path();
    window.report = true;
    // After the first file has been read: clear the backup box and the
    // report box, and name another folder.
    int filesRead = 0;
    // The one folder accounts for a yield of its own, which the first condition passes over. The
    // counter then makes the change happen once, however many files follow.
    window.onYield = [&](FakeWindow& w) {
        if (w.yields > 1 && ++filesRead == 1) {
            w.backup = false;
            w.report = false;
            w.dirName = "/elsewhere";
        }
    };
    searchBtnClick(window);
    // Backups for b.php and c.php, and a log that runs to its total, show that the cleared boxes
    // had no effect on this run.
    for (const char* name : {"a.php", "b.php", "c.php"})
        EXPECT_TRUE(exists(dir / name + ".backup.bak")) << name;
    EXPECT_EQ(reportLines(dir / "report-sorvane.log"),
              (Lines{cp1251("Найдено 3 файлов в 1 каталогах"), "-------------------",
                     cp1251("Удаляем BOM из файла: " + dir / "a.php"),
                     cp1251("Удаляем BOM из файла: " + dir / "b.php"),
                     cp1251("Удаляем BOM из файла: " + dir / "c.php"), "-------------------",
                     cp1251("Поиск завершен. Найдено и поправленно 3 файлов")}));
}

TEST_F(Run, TickingTheReportBoxDuringARunDoesNotMakeItFail)
{
    writeFile(dir / "a.php", kBom + "a");
    window.dirName = dir.path();
    // The log was not opened at the start, so a run that looked at the box again later would try
    // to write to a log it does not have.
    window.onYield = [](FakeWindow& w) { w.report = true; };
    searchBtnClick(window);
    EXPECT_FALSE(exists(dir / "report-sorvane.log"));
    EXPECT_EQ(window.status, "Поиск завершен. Найдено и поправленно 1 файлов");
}

TEST_F(Run, FullDiskDuringTheRewriteLosesNothing)
{
    SmallDisk disk(1 << 20);
    // Mounting a disk may not be possible where the tests run; the test is then skipped with the
    // reason, not failed.
    if (!disk.mounted())
        GTEST_SKIP() << disk.whyNot();
    // 3 + 204,800 bytes, about three times the 65,536 that are left free below.
    const std::string big = kBom + std::string(200 * 1024, 'b');
    writeFile(disk / "site/a.php", kBom + "small");
    writeFile(disk / "site/b.php", big);
    disk.fillLeaving(64 * 1024); // room for a.php's copy, not for b.php's
    window.dirName = disk / "site";
    // Without backups, the copy made for the rewrite is the only thing that needs new space.
    window.backup = false;
    EXPECT_EQ(runExpectingError(), "Ошибка при обработке каталога: " + disk / "site");
    EXPECT_EQ(readFile(disk / "site/a.php"), "small");
    // b.php is whole because the new content goes to a separate file first; running out of space
    // there does not touch the original.
    EXPECT_EQ(readFile(disk / "site/b.php"), big);
    EXPECT_EQ(listDir(disk / "site"), (Lines{"a.php", "b.php"})); // no temporary file left
}

TEST_F(Run, FullDiskDuringTheReportIsTheDirectoryError)
{
    SmallDisk disk(1 << 20);
    if (!disk.mounted())
        GTEST_SKIP() << disk.whyNot();
    // None of these files has a mark, so no rewrite needs space and only the report can run into
    // the full disk. They are written before the disk is filled, since afterwards there would be
    // no room for them.
    for (int i = 0; i < 200; ++i)
        writeFile(disk / ("site/plain-file-with-a-long-name-" + std::to_string(i) + ".php"), "x");
    disk.fillLeaving(0);
    window.dirName = disk / "site";
    window.report = true;
    // A full disk gives the same error text as a log that cannot be created.
    EXPECT_EQ(runExpectingError(), "Ошибка при обработке каталога: " + disk / "site");
    EXPECT_EQ(readFile(disk / "site/plain-file-with-a-long-name-7.php"), "x");
}

TEST_F(Run, ReportLogWritesEveryPathInWindows1251)
{
    // Cyrillic letters take one Windows-1251 byte each. A character outside that set is written as
    // its UTF-8 bytes in \x form, and a line break as \n, so that a path stays on one line. The
    // lone byte E9 is not valid UTF-8 and is escaped too; written raw, it would read as й, which
    // is E9 in the first row.
    struct Case {
        const char* name;
        const char* logged; // as the report log holds it, after the directory
    } cases[] = {
        {"сайт/файл.php", "/\xF1\xE0\xE9\xF2/\xF4\xE0\xE9\xEB.php"},
        {"日.php", "/\\xe6\\x97\\xa5.php"},
        {"two\nlines.php", "/two\\nlines.php"},
        {"caf\xE9.php", "/caf\\xe9.php"},
    };
    for (const Case& c : cases)
        writeFile(dir / c.name, kBom + "x");
    window.dirName = dir.path();
    window.report = true;
    searchBtnClick(window);
    const Lines lines = reportLines(dir / "report-sorvane.log");
    for (const Case& c : cases) {
        const std::string line = cp1251("Удаляем BOM из файла: ") + dir.path() + c.logged;
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << c.logged;
    }
    // Four fixed lines (count, two rules, total) and one for each file. An unescaped line break in
    // a name would make it nine.
    EXPECT_EQ(lines.size(), 4u + 4u);
}

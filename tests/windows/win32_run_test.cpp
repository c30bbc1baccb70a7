// The processing run and sorvane-cli.exe on Windows: "\" between a directory
// and its entries, the report log's bytes, the directory error on a file that
// cannot be changed, and names given on the command line in any script.

#include <gtest/gtest.h>

#include "fsys/io_error.h"
#include "fsys/win32/path.h"
#include "text/encoding.h"
#include "run/error_display.h"
#include "window/processing_run.h"
#include "text/texts.h"
#include "support/command.h"
#include "support/example_site.h"
#include "support/fake_window.h"
#include "win32_fixture.h"

using namespace sorvane::testing;

namespace {

struct WinSite : ::testing::Test {
    WinDir dir;
    std::string site = dir / "site";

    void SetUp() override { example_site::write(site); }

    std::string expectedReport() const { return example_site::reportLog(site); }

    void expectSiteChanged() const
    {
        EXPECT_EQ(readFile(site + "\\index.php"), example_site::kIndex);
        EXPECT_EQ(readFile(site + "\\index.php.backup.bak"), kBom + example_site::kIndex);
        EXPECT_EQ(readFile(site + "\\lib\\util.php"), example_site::kUtil);
        EXPECT_EQ(readFile(site + "\\lib\\db.php"), example_site::kDb);
        EXPECT_EQ(readFile(site + "\\readme.txt"), kBom + example_site::kReadme);
        EXPECT_FALSE(exists(site + "\\lib\\db.php.backup.bak"));
    }
};

} // namespace

TEST_F(WinSite, RunWritesTheReportWithBackslashPaths)
{
    FakeWindow window;
    window.dirName = site;
    window.report = true;
    sorvane::window::searchBtnClick(window);
    expectSiteChanged();
    EXPECT_EQ(readFile(site + "\\report-sorvane.log"), expectedReport());
    EXPECT_EQ(window.status, "Поиск завершен. Найдено и поправленно 2 файлов");
}

TEST_F(WinSite, AReadOnlyMarkedFileEndsTheRunWithTheDirectoryError)
{
    writeFile(site + "\\lib\\zz.php", kBom + "locked");
    setAttributes(site + "\\lib\\zz.php", FILE_ATTRIBUTE_READONLY);
    FakeWindow window;
    window.dirName = site;
    window.report = true;
    try {
        sorvane::window::searchBtnClick(window);
        ADD_FAILURE() << "the run raised no error";
    } catch (const sorvane::run::RunError& error) {
        EXPECT_EQ(std::string(error.what()), sorvane::text::kDirErrorPrefix + site);
    }
    EXPECT_TRUE(window.searchEnabled);
    EXPECT_EQ(readFile(site + "\\lib\\zz.php"), kBom + "locked");
    EXPECT_EQ(readFile(site + "\\index.php"), example_site::kIndex); // what came before stays changed
}

TEST_F(WinSite, CliRunsTheSiteEndToEnd)
{
    const CommandResult result = runSorvaneCli({"--report", "--dir", site});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    // Standard output is in text mode, as usual on Windows: lines end in CR LF.
    EXPECT_EQ(result.out, "Найдено 3 файла в 2 каталогах\r\n"
                          "Удаляем BOM из файла: " +
                              site + "\\index.php\r\nУдаляем BOM из файла: " + site +
                              "\\lib\\util.php\r\nПоиск завершен. Найдено и поправленно 2 файлов\r\n");
    EXPECT_EQ(result.err, "");
    expectSiteChanged();
    EXPECT_EQ(readFile(site + "\\report-sorvane.log"), expectedReport());
}

TEST_F(WinSite, CliTakesNamesOutsideTheCodePage)
{
    const std::string name =
        site + "\\\xE6\x96\x87\xF0\x9F\x98\x80 \xD1\x84.php"; // CJK, emoji, blank, Cyrillic
    writeFile(name, kBom + "x");
    const CommandResult result = runSorvaneCli({"--file", name});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out, "Файл " + name + " успешно изменен\r\n");
    EXPECT_EQ(readFile(name), "x");
    EXPECT_EQ(readFile(name + ".backup.bak"), kBom + "x");
}

TEST_F(WinSite, CliReportsTheDirectoryErrorWithItsStatus)
{
    setAttributes(site + "\\index.php", FILE_ATTRIBUTE_READONLY);
    const CommandResult result = runSorvaneCli({"--dir", site});
    EXPECT_EQ(result.exitStatus, 3);
    // The directory error, then the file that failed and the system's reason.
    EXPECT_EQ(result.err,
              sorvane::text::kDirErrorPrefix + site + ".\r\n" +
                  sorvane::text::errorDisplayText(
                      site + "\\index.php: " + sorvane::fsys::systemMessage(ERROR_ACCESS_DENIED)) +
                  "\r\n");
    EXPECT_EQ(readFile(site + "\\index.php"), kBom + example_site::kIndex);
}

// The Windows build takes every option the Linux one takes: --help lists
// them all.
TEST(WinCli, HelpListsEveryOption)
{
    const CommandResult help = runSorvaneCli({"--help"});
    EXPECT_EQ(help.exitStatus, 0);
    for (const char* present : {"--no-backup", "--backup-ext", "--backup-dir", "--remove-backups",
                                "--restore", "--editorconfig", "--check", "--keep-going", "--version"})
        EXPECT_NE(help.out.find(present), std::string::npos) << present;
}

// --to-utf8 on Windows: each UTF-16 and UTF-32 file made UTF-8 through the
// rewrite's new file, its backup the old bytes, its attributes kept; a file
// with bad bytes left as it was, without a backup, and told.
TEST(WinCliToUtf8, EachMarkedFileIsMadeUtf8AndABadOneIsLeftAndTold)
{
    using namespace std::string_literals;
    WinDir dir;
    const std::string t = dir / "t";
    const std::string le = "\xFF\xFE<\0?\0\r\0\n\0\x16\x04"s;
    const std::string be32 = "\0\0\xFE\xFF\0\x01\xF6\x00\0\0\0\n"s;
    const std::string bad = "\xFE\xFF\0x\0"s; // cut short: bad from offset 4
    writeFile(t + "\\a.php", le);
    writeFile(t + "\\b.php", be32);
    writeFile(t + "\\c.php", bad);
    writeFile(t + "\\d.php", kBom + "d");
    writeFile(t + "\\e.php", "e");
    setAttributes(t + "\\a.php", FILE_ATTRIBUTE_HIDDEN);

    const CommandResult run = runSorvaneCli({"--to-utf8", "--dir", t});
    EXPECT_EQ(run.exitStatus, 3) << "a file left for its bad bytes: the run did not do all it was asked";
    EXPECT_EQ(run.out, "Найдено 5 файлов в 1 каталоге\r\n"
                       "Перекодируем из UTF-16 LE в UTF-8 файл: " +
                           t +
                           "\\a.php\r\n"
                           "Перекодируем из UTF-32 BE в UTF-8 файл: " +
                           t +
                           "\\b.php\r\n"
                           "Удаляем BOM из файла: " +
                           t +
                           "\\d.php\r\n"
                           "Поиск завершен. Найдено и поправленно 3 файлов, не перекодировано (неверные "
                           "байты): 1\r\n");
    EXPECT_EQ(run.err,
              "Файл не перекодирован: " + t +
                  "\\c.php: байты с 4 не являются текстом UTF-16 BE; файл оставлен без изменений\r\n");
    EXPECT_EQ(readFile(t + "\\a.php"), "<?\r\n\xD0\x96");
    EXPECT_EQ(readFile(t + "\\b.php"), "\xF0\x9F\x98\x80\n");
    EXPECT_EQ(readFile(t + "\\a.php.backup.bak"), le);
    EXPECT_EQ(readFile(t + "\\b.php.backup.bak"), be32);
    EXPECT_EQ(attributesOf(t + "\\a.php") & FILE_ATTRIBUTE_HIDDEN, DWORD{FILE_ATTRIBUTE_HIDDEN});
    EXPECT_EQ(readFile(t + "\\c.php"), bad);
    EXPECT_EQ(readFile(t + "\\d.php"), "d");
    EXPECT_EQ(readFile(t + "\\e.php"), "e");
    EXPECT_EQ(listDir(t), (std::vector<std::string>{"a.php", "a.php.backup.bak", "b.php", "b.php.backup.bak",
                                                    "c.php", "d.php", "d.php.backup.bak", "e.php"}));

    // Done: a second run finds nothing to convert but the bad file.
    const CommandResult again = runSorvaneCli({"--to-utf8", "-q", "--dir", t});
    EXPECT_EQ(again.exitStatus, 3);
    EXPECT_EQ(readFile(t + "\\a.php.backup.bak"), le);
    EXPECT_EQ(readFile(t + "\\a.php"), "<?\r\n\xD0\x96");
}

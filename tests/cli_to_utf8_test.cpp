// sorvane-cli --to-utf8: the real binary on real files. The conversion's
// bytes are compared with Python's codecs in to_utf8_test.py; here, what a
// run does to a tree, tells, counts and logs.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "support/command.h"
#include "support/report_lines.h"
#include "support/temp_dir.h"
#include "text/encoding.h"

using namespace sorvane::testing;
using namespace std::string_literals;

namespace {

// A tree of each kind of file: UTF-16 LE, UTF-32 BE, a UTF-16 BE file cut
// short (bad from offset 4), the UTF-8 mark, no mark.
struct Utf16Tree {
    // dir has to stay the first member: members are initialised in the order of declaration, and t
    // is built from dir.
    TempDir dir;
    std::string t = dir / "t";
    // The s suffix keeps the zero bytes, at which a plain C string would end. The last two bytes,
    // 16 04, are U+0416 in little-endian order and must come out as D0 96 in UTF-8.
    const std::string le = "\xFF\xFE<\0?\0\r\0\n\0\x16\x04"s;
    // After the four-byte mark come U+1F600, which takes four bytes in UTF-8 as F0 9F 98 80, and a
    // line feed.
    const std::string be32 = "\0\0\xFE\xFF\0\x01\xF6\x00\0\0\0\n"s;
    // Offsets count from the start of the file, mark included: the mark is at 0 and 1, the letter
    // x at 2 and 3, and the single byte at 4 is half a unit.
    const std::string bad = "\xFE\xFF\0x\0"s;
    Utf16Tree()
    {
        writeFile(t + "/a.php", le);
        writeFile(t + "/b.php", be32);
        writeFile(t + "/c.php", bad);
        writeFile(t + "/d.php", kBom + "d");
        writeFile(t + "/e.php", "e");
    }
};

} // namespace

TEST(CliToUtf8, EachMarkedFileIsMadeUtf8WithItsBackupAndABadOneIsLeftAndTold)
{
    Utf16Tree tree;
    const std::string& t = tree.t;
    // An uncommon mode, so that finding it again after the conversion shows it was carried over
    // and not set afresh by default.
    ASSERT_EQ(::chmod((t + "/a.php").c_str(), 0604), 0);
    const CommandResult run = runSorvaneCli({"--to-utf8", "--report", t});
    EXPECT_EQ(run.exitStatus, 3) << "a file left for its bad bytes: the run did not do all it was asked";
    // The 3 in the last line is two conversions and one plain strip. e.php has no mark and is only
    // counted among the five, and c.php is told on standard error, not here.
    EXPECT_EQ(run.out,
              "Найдено 5 файлов в 1 каталоге\n"
              "Перекодируем из UTF-16 LE в UTF-8 файл: " +
                  t +
                  "/a.php\n"
                  "Перекодируем из UTF-32 BE в UTF-8 файл: " +
                  t +
                  "/b.php\n"
                  "Удаляем BOM из файла: " +
                  t +
                  "/d.php\n"
                  "Поиск завершен. Найдено и поправленно 3 файлов, не перекодировано (неверные байты): 1\n");
    EXPECT_EQ(run.err, "Файл не перекодирован: " + t +
                           "/c.php: байты с 4 не являются текстом UTF-16 BE; файл оставлен без изменений\n");
    EXPECT_EQ(readFile(t + "/a.php"), "<?\r\n\xD0\x96");
    EXPECT_EQ(readFile(t + "/b.php"), "\xF0\x9F\x98\x80\n");
    EXPECT_EQ(readFile(t + "/a.php.backup.bak"), tree.le);
    EXPECT_EQ(readFile(t + "/b.php.backup.bak"), tree.be32);
    struct stat st {};
    ASSERT_EQ(::stat((t + "/a.php").c_str(), &st), 0);
    // The mask removes the file type bits, which st_mode holds as well, and keeps the permissions.
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    EXPECT_EQ(readFile(t + "/c.php"), tree.bad);
    EXPECT_FALSE(exists(t + "/c.php.backup.bak"));
    EXPECT_EQ(readFile(t + "/e.php"), "e");

    // The log differs from the two streams: the refused c.php has its line in between, in path
    // order, and the first line reads "каталогах" where the screen shows "каталоге".
    const std::vector<std::string> lines = {
        "Найдено 5 файлов в 1 каталогах",
        "-------------------",
        "Перекодируем из UTF-16 LE в UTF-8 файл: " + t + "/a.php",
        "Перекодируем из UTF-32 BE в UTF-8 файл: " + t + "/b.php",
        "Файл не перекодирован: " + t +
            "/c.php: байты с 4 не являются текстом UTF-16 BE; файл оставлен без "
            "изменений",
        "Удаляем BOM из файла: " + t + "/d.php",
        "-------------------",
        "Поиск завершен. Найдено и поправленно 3 файлов, не перекодировано (неверные байты): 1",
    };
    // The log is in Windows-1251, so the expected lines are converted before the comparison.
    std::vector<std::string> logged;
    for (const std::string& line : lines)
        logged.push_back(sorvane::text::toCp1251(line));
    EXPECT_EQ(splitReportLines(readFile(t + "/report-sorvane.log"), "the report log"), logged);

    // Done: a second run finds nothing to convert but the bad file.
    const CommandResult again = runSorvaneCli({"--to-utf8", "-q", t});
    // c.php is still bad, so the status is 3 again. The backup of a.php must still be the UTF-16
    // original: a second run that handled the converted file would have replaced it.
    EXPECT_EQ(again.exitStatus, 3);
    EXPECT_EQ(readFile(t + "/a.php.backup.bak"), tree.le);
}

TEST(CliToUtf8, ExitStatusAndOutputForMachines)
{
    struct Case {
        const char* what;
        std::vector<std::string> options;
        std::string content; // of the one file named
        int exitStatus;
        // An @ stands for the path of the file, which is known only once the temporary folder
        // exists. A conversion counts under "changed" as well as "converted", and a file named
        // directly gives 0 directories.
        std::string out;
    } cases[] = {
        {"converted", {"--to-utf8", "-q"}, "\xFF\xFEx\0"s, 0, ""},
        {"converted, --exit-changed", {"--to-utf8", "--exit-changed", "-q"}, "\xFF\xFEx\0"s, 1, ""},
        {"without --to-utf8 a UTF-16 file is left", {"-q"}, "\xFF\xFEx\0"s, 0, ""},
        {"bad bytes", {"--to-utf8", "-q"}, "\xFF\xFE\0\xDC"s, 3, ""},
        {"--check --to-utf8 lists it, exit 1", {"--check", "--to-utf8", "-0"}, "\xFF\xFEx\0"s, 1, "@\0"s},
        {"--check alone does not count it", {"--check", "-q"}, "\xFF\xFEx\0"s, 0, ""},
        {"--json of a conversion",
         {"--to-utf8", "--json", "--no-backup"},
         "\xFE\xFF\0x"s,
         0,
         "{\"type\":\"changed\",\"path\":\"@\",\"encoding\":\"UTF-16 BE\"}\n"
         "{\"type\":\"summary\",\"mode\":\"strip\",\"files\":1,\"directories\":0,\"changed\":1,\"converted\":"
         "1,"
         "\"exit_status\":0}\n"},
        {"--json of bad bytes",
         {"--to-utf8", "--json"},
         "\0\0\xFE\xFF\0\0\xD8\0"s,
         3,
         "{\"type\":\"not-text\",\"path\":\"@\",\"encoding\":\"UTF-32 BE\",\"offset\":4}\n"
         "{\"type\":\"summary\",\"mode\":\"strip\",\"files\":1,\"directories\":0,\"changed\":0,\"not_text\":"
         "1,"
         "\"exit_status\":3}\n"},
    };
    // The bad contents are lone surrogates: 00 DC is the unit DC00 in little-endian order, and 00
    // 00 D8 00 is D800 in UTF-32 BE, at offset 4 just after the mark. Neither is a character, so
    // nothing is converted and the status is 3.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string name = dir / "a.php";
        writeFile(name, c.content);
        std::vector<std::string> args = c.options;
        args.push_back(name);
        const CommandResult run = runSorvaneCli(args);
        EXPECT_EQ(run.exitStatus, c.exitStatus);
        std::string out = c.out;
        // The search starts from the beginning each time, so the loop ends only as long as the
        // path itself has no @ in it.
        for (std::size_t at; (at = out.find('@')) != std::string::npos;)
            out.replace(at, 1, name);
        EXPECT_EQ(run.out, out);
    }
}

TEST(CliToUtf8, CheckListsTheFilesARunWouldConvertWithTheirForm)
{
    Utf16Tree tree;
    const std::string& t = tree.t;
    const CommandResult check = runSorvaneCli({"--check", "--to-utf8", "-v", t});
    EXPECT_EQ(check.exitStatus, 1);
    // c.php is listed and counted among the three although a converting run would leave it for its
    // bad bytes. The UTF-8 mark of d.php is counted apart and its path has no form after it.
    EXPECT_EQ(check.out,
              "Найден: " + t + "/a.php\nНайден: " + t + "/b.php\nНайден: " + t + "/c.php\nНайден: " + t +
                  "/d.php\nНайден: " + t + "/e.php\n" + t + "/a.php (UTF-16 LE)\n" + t +
                  "/b.php (UTF-32 BE)\n" + t + "/c.php (UTF-16 BE)\n" + t +
                  "/d.php\nПроверено 5 файлов, начинаются с BOM: 1, с меткой UTF-16 или UTF-32: 3\n");
    EXPECT_EQ(readFile(t + "/a.php"), tree.le);
}

TEST(CliToUtf8, RestoreAndRemoveBackupsTakeTheBackupOfAConversionAsTheyTakeThatOfAStrip)
{
    const std::string utf16 = "\xFF\xFE<\0?\0\n\0\x16\x04"s;
    // Both options act only if the backup, once converted, gives the text the file holds now.
    // Otherwise file and backup both stay and the status is 1. In the failing cases the file was
    // edited, the backup has U+0417 in place of U+0416, or it ends in half a unit.
    struct Case {
        const char* what;
        std::string option;
        std::string fileAfter; // what the file is made before the option runs; empty: as converted
        std::string backupAfter;
        int exitStatus;
        std::string file; // then
        bool backupLeft;
    } cases[] = {
        {"restored", "--restore", "", "", 0, utf16, false},
        {"backups removed", "--remove-backups", "", "", 0, "<?\n\xD0\x96", false},
        {"a file changed since is left", "--restore", "<?\n", "", 1, "<?\n", true},
        {"a backup of another text is left", "--restore", "", "\xFF\xFE<\0?\0\n\0\x17\x04"s, 1,
         "<?\n\xD0\x96", true},
        {"a backup with bad bytes is left", "--remove-backups", "", "\xFF\xFE<\0?\0\n\0\x16"s, 1,
         "<?\n\xD0\x96", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string name = dir / "a.php";
        writeFile(name, utf16);
        // The backup comes from a real conversion, and the test stops if that fails, as the steps
        // after it would then say nothing about restoring. The edits of file or backup must follow
        // it, or the conversion would work on them.
        ASSERT_EQ(runSorvaneCli({"--to-utf8", "-q", name}).exitStatus, 0);
        ASSERT_EQ(readFile(name), "<?\n\xD0\x96");
        if (!c.fileAfter.empty())
            writeFile(name, c.fileAfter);
        if (!c.backupAfter.empty())
            writeFile(name + ".backup.bak", c.backupAfter);
        EXPECT_EQ(runSorvaneCli({c.option, "-q", name}).exitStatus, c.exitStatus);
        EXPECT_EQ(readFile(name), c.file);
        EXPECT_EQ(exists(name + ".backup.bak"), c.backupLeft);
    }
}

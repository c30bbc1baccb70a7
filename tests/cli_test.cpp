// sorvane-cli end to end: the real binary on real trees.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

#include "fsys/io_error.h"
#include "text/encoding.h"
#include "support/command.h"
#include "support/example_site.h"
#include "support/temp_dir.h"

using namespace sorvane::testing;

namespace {

// gtest builds a new fixture object for each TEST_F, so no test sees the files of another. The
// site is written on request and not in a SetUp, because several tests build a tree of their own
// in dir.
struct Cli : ::testing::Test {
    TempDir dir;

    void makeSite() { example_site::write(dir / "site"); }
};

} // namespace

TEST_F(Cli, StripsTheExampleSiteAndPrintsTheStatusTexts)
{
    makeSite();
    const std::string s = dir / "site";
    CommandResult r = runSorvaneCli({"--report", s});
    EXPECT_EQ(r.exitStatus, 0);
    // The output is compared byte for byte, so wording, order and word endings all count. Three
    // files in two folders are index.php, lib/db.php and lib/util.php in site and site/lib; db.php
    // has no mark, so it is counted in the first line but gets no line of its own, and the last
    // line says 2.
    EXPECT_EQ(r.out, "Найдено 3 файла в 2 каталогах\n"
                     "Удаляем BOM из файла: " +
                         s +
                         "/index.php\n"
                         "Удаляем BOM из файла: " +
                         s +
                         "/lib/util.php\n"
                         "Поиск завершен. Найдено и поправленно 2 файлов\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(readFile(s + "/report-sorvane.log"), example_site::reportLog(s));
    // The backup suffix goes after the whole name, extension included, and the backup must hold
    // the mark as well as the text, or the original could not be brought back from it.
    EXPECT_EQ(readFile(s + "/index.php.backup.bak"), kBom + example_site::kIndex);
    EXPECT_EQ(readFile(s + "/lib/util.php.backup.bak"), kBom + example_site::kUtil);
    EXPECT_EQ(readFile(s + "/lib/util.php"), example_site::kUtil);
}

TEST_F(Cli, VerboseListsFilesFoundAndQuietPrintsNothing)
{
    makeSite();
    const std::string s = dir / "site";
    // Files found are labelled; the marked ones of --check stay bare paths,
    // as without -v.
    CommandResult check = runSorvaneCli({"-v", "--check", "-d", s});
    // Verbose output comes in blocks: first every file found, then the marked ones, then the
    // summary. A path with the mark is thus printed twice, and db.php once.
    EXPECT_EQ(check.out, "Найден: " + s + "/index.php\nНайден: " + s + "/lib/db.php\nНайден: " + s +
                             "/lib/util.php\n" + s + "/index.php\n" + s +
                             "/lib/util.php\nПроверено 3 файла, начинаются с BOM: 2\n");
    CommandResult verbose = runSorvaneCli({"-v", "--no-backup", "-d", s});
    // Only the part before the first removal line is compared, since the removal lines are tested
    // above. If no such line came, find would give npos and substr the whole output, so the
    // comparison would fail and show everything.
    EXPECT_EQ(verbose.out.substr(0, verbose.out.find("Удаляем")),
              "Найден: " + s + "/index.php\nНайден: " + s + "/lib/db.php\nНайден: " + s +
                  "/lib/util.php\nНайдено 3 файла в 2 "
                  "каталогах\n");
    // Neither run may leave a new entry: --check writes nothing and --no-backup suppresses the
    // copies. The listing shows lib as one entry, so this covers the top folder only.
    EXPECT_EQ(listDir(s), (std::vector<std::string>{"index.php", "lib", "readme.txt"}));

    // The run before has stripped index.php, so it needs a mark again for the quiet run to have
    // work. A file that is nothing but the mark is the edge case: it must end up empty, not be
    // removed or skipped.
    writeFile(s + "/index.php", kBom);
    CommandResult quiet = runSorvaneCli({"-q", s});
    EXPECT_EQ(quiet.exitStatus, 0);
    // Joining both streams checks in one comparison that neither of them got a byte.
    EXPECT_EQ(quiet.out + quiet.err, "");
    EXPECT_EQ(readFile(s + "/index.php"), "");
}

TEST_F(Cli, SingleFileWithItsOwnExtensionForTheBackup)
{
    writeFile(dir / "a.inc", kBom + "x");
    CommandResult r = runSorvaneCli({"--backup-ext", "", dir / "a.inc"});
    EXPECT_EQ(r.exitStatus, 0);
    // The slash binds tighter than the plus, so the path is built first and then joined to the
    // text. The same holds for the other expectations here that mix the two operators.
    EXPECT_EQ(r.out, "Файл " + dir / "a.inc" + " успешно изменен\n");
    // With this option value the backup ends in the file's own extension: a.inc gives
    // a.inc.backup.inc, where the default seen in the other tests would give a.inc.backup.bak.
    EXPECT_EQ(readFile(dir / "a.inc.backup.inc"), kBom + "x");
}

TEST_F(Cli, CheckChangesNothingAndAnswersByExitStatus)
{
    makeSite();
    const std::string s = dir / "site";
    CommandResult found = runSorvaneCli({"--check", "--report", s});
    // Under --check, status 1 is an answer and not an error: marked files were found. Status 0
    // means none were, as the second run below shows.
    EXPECT_EQ(found.exitStatus, 1);
    EXPECT_EQ(found.out, s + "/index.php\n" + s + "/lib/util.php\nПроверено 3 файла, начинаются с BOM: 2\n");
    // The run was given --report too, yet no report-sorvane.log may appear: --check wins over the
    // option that would write into the tree.
    EXPECT_EQ(listDir(s), (std::vector<std::string>{"index.php", "lib", "readme.txt"}));
    EXPECT_EQ(readFile(s + "/index.php"), kBom + example_site::kIndex);

    writeFile(s + "/readme.txt", example_site::kReadme); // a text file without the mark
    // The given types replace the default ones: the two marked PHP files are still in the tree,
    // but one file is checked and none is counted as marked, so the status is 0.
    CommandResult clean = runSorvaneCli({"--check", "--types", "*.txt", s});
    EXPECT_EQ(clean.exitStatus, 0);
    EXPECT_EQ(clean.out, "Проверен 1 файл, начинаются с BOM: 0\n");
}

TEST_F(Cli, ErrorsAndExitStatuses)
{
    CommandResult nothing = runSorvaneCli({});
    // Status 2 stands for a command line that cannot be used, 3 further down for work that was
    // asked for and failed. Scripts can tell the two apart, so keep them distinct.
    EXPECT_EQ(nothing.exitStatus, 2);
    EXPECT_EQ(nothing.err,
              "Необходимо указать файл или директорию для обработки\nПодробнее: sorvane-cli --help\n");

    CommandResult usage = runSorvaneCli({"--frobnicate"});
    EXPECT_EQ(usage.exitStatus, 2);
    // Only the reason is searched for, so the rest of the usage message may change without
    // breaking this test.
    EXPECT_NE(usage.err.find("неизвестный параметр: --frobnicate"), std::string::npos);

    writeFile(dir / "ro/a.php", kBom + "x");
    ::chmod((dir / "ro/a.php").c_str(), 0444);
    // Both failing runs below end in this same line, whether the file was reached through its
    // folder or named with -f; only the line before it differs.
    const std::string denied = dir / "ro/a.php: " + kReadOnlyReason + ".\n";
    CommandResult failed = runSorvaneCli({dir / "ro"});
    EXPECT_EQ(failed.exitStatus, 3);
    EXPECT_EQ(failed.err, "Ошибка при обработке каталога: " + dir / "ro" + ".\n" + denied); // the "." rule
    // A refused change must leave the file whole, mark included, and not half written.
    EXPECT_EQ(readFile(dir / "ro/a.php"), kBom + "x");

    CommandResult fileFailed = runSorvaneCli({"-f", dir / "ro/a.php", "--backup-ext", "x."});
    EXPECT_EQ(fileFailed.exitStatus, 3);
    EXPECT_EQ(fileFailed.err, "Ошибка при обработке файла: " + dir / "ro/a.php" + ".\n" + denied);

    // Help that was asked for goes to standard output with status 0, unlike the usage errors
    // above, which go to standard error with status 2.
    CommandResult help = runSorvaneCli({"--help"});
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_NE(help.out.find("Использование"), std::string::npos);
}

TEST_F(Cli, NamesAreShownEscapedButUsedAsTheyAre)
{
    // name holds the bytes used on disk, shown the text expected in the output, where a doubled
    // backslash in the source is one printed backslash. Characters beyond ASCII that must not be
    // shown are escaped byte by byte: U+202E is E2 80 AE in UTF-8 and so becomes \xe2\x80\xae.
    struct Case {
        const char* name;
        const char* shown;
    } cases[] = {
        {"caf\xE9.php", "caf\\xe9.php"},         // not UTF-8
        {"two\nlines.php", "two\\nlines.php"},   // would forge a line
        {"cr\rhere.php", "cr\\rhere.php"},       // would overwrite the line on a terminal
        {"esc\x1b[31m.php", "esc\\x1b[31m.php"}, // a terminal escape sequence
        {"файл.php", "файл.php"},                // valid UTF-8 stays as it is
        // would show as "invoicephp.exe": the override reverses what follows
        {"invoice\u202Eexe.php", "invoice\\xe2\\x80\\xaeexe.php"},
        {"zero\u200Bwidth.php", "zero\\xe2\\x80\\x8bwidth.php"}, // looks like "zerowidth.php"
        {"line\u2028sep.php", "line\\xe2\\x80\\xa8sep.php"},     // a line end to some viewers
    };
    for (const Case& c : cases) {
        const std::string name = dir / c.name;
        // The file is created, and read back below, under its raw name. That proves the escaping
        // touches only what is printed: a tool that opened the escaped name would not find the
        // file.
        writeFile(name, kBom + "x");
        CommandResult r = runSorvaneCli({"--no-backup", name});
        EXPECT_EQ(r.out, "Файл " + dir / c.shown + " успешно изменен\n");
        EXPECT_EQ(readFile(name), "x");
        // The first run took the mark away, so it is put back for --check. It also stays for the
        // verbose run after the loop, which expects every one of these files to be marked.
        writeFile(name, kBom + "x");
        CommandResult check = runSorvaneCli({"--check", name});
        // Cutting at the first line end is part of the test: if the line feed in "two\nlines.php"
        // were printed raw, the piece would stop at "two" and not match.
        EXPECT_EQ(check.out.substr(0, check.out.find('\n')), dir / c.shown);
    }
    // -v lists every file found: no control character but the line ends
    // reaches the terminal, one line for each file found and marked.
    CommandResult verbose = runSorvaneCli({"-v", "--check", dir.path()});
    // The cast matters where char is signed: the bytes of Cyrillic letters would be negative
    // there, fall below 0x20 and be counted as control characters. 0x7f is DEL, the one ASCII
    // control character above that range.
    EXPECT_EQ(std::count_if(
                  verbose.out.begin(), verbose.out.end(),
                  [](char b) { return (static_cast<unsigned char>(b) < 0x20 && b != '\n') || b == 0x7f; }),
              0);
    // With the eight names above this is 17: eight lines for files found, eight for marked ones
    // and the summary. A single raw line feed in a name would raise the count.
    EXPECT_EQ(std::count(verbose.out.begin(), verbose.out.end(), '\n'), 2 * std::size(cases) + 1);
    EXPECT_NE(verbose.out.find(dir / "esc\\x1b[31m.php\n"), std::string::npos);
}

// A file the runner may not read is left alone, and the run says so: a
// warning naming it and the reason, the count in the last line, exit 3.
TEST_F(Cli, RefusedReadLeavesTheFileAloneAndIsReportedAsAnUnprivilegedUser)
{
    // Root is needed to switch to another user, and the switch is needed because root may read a
    // file whatever its mode, so the refusal could not be provoked as root.
    if (::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "needs root and setpriv to run the tool as an unprivileged user";
    ::chmod(dir.path().c_str(), 0777);
    // A copy of the tool where user nobody may run it, wherever the build lies.
    const std::string cli = dir / "sorvane-cli";
    writeFile(cli, readFile(cliPath()));
    ::chmod(cli.c_str(), 0755);
    const std::string t = dir / "t";
    // Each case expects exactly this on standard error, --json included, where standard output
    // carries a record of the same refusal. Taking the reason from systemMessage keeps the test
    // free of the system's own wording for EACCES.
    const std::string warning =
        "Файл не прочитан: " + t + "/secret.php: " + sorvane::fsys::systemMessage(EACCES) + "\n";
    // In all cases the unreadable file counts among the files found, so the total is 2, while the
    // number of marked or changed files is 1.
    struct Case {
        std::vector<std::string> options;
        std::string out;
    } cases[] = {
        {{"--no-backup", "--report"},
         "Найдено 2 файла в 1 каталоге\nУдаляем BOM из файла: " + t +
             "/open.php\nПоиск завершен. Найдено и поправленно 1 файлов, не прочитано файлов: 1\n"},
        {{"--check"}, t + "/open.php\nПроверено 2 файла, начинаются с BOM: 1, не прочитано файлов: 1\n"},
        {{"--check", "-j", "4"},
         t + "/open.php\nПроверено 2 файла, начинаются с BOM: 1, не прочитано файлов: 1\n"},
        {{"--check", "--json"},
         "{\"type\":\"marked\",\"path\":\"" + t + "/open.php\"}\n{\"type\":\"unreadable\",\"path\":\"" + t +
             "/secret.php\",\"reason\":\"" + sorvane::fsys::systemMessage(EACCES) +
             "\"}\n{\"type\":\"summary\",\"mode\":\"check\",\"files\":2,\"directories\":1,\"marked\":1,"
             "\"other_marks\":0,\"unreadable\":1,\"exit_status\":3}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.front());
        // The first case strips open.php, so the tree is built anew each time; otherwise the
        // --check cases would find no marked file.
        std::filesystem::remove_all(t);
        writeFile(t + "/secret.php", kBom + "secret");
        writeFile(t + "/open.php", kBom + "open");
        ::chmod(t.c_str(), 0777);
        ::chmod((t + "/secret.php").c_str(), 0600); // root's, unreadable for nobody
        ::chmod((t + "/open.php").c_str(), 0666);
        // setpriv drops the user, the group and the supplementary groups of root, then runs the
        // tool in its own place, so the status and output read back are those of the tool.
        std::vector<std::string> command{"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                         "--clear-groups", cli};
        command.insert(command.end(), c.options.begin(), c.options.end());
        command.push_back(t);
        const CommandResult r = runCommand(command);
        // Status 3 takes precedence over the 1 that --check would give for the marked open.php,
        // since the answer is incomplete when a file could not be read.
        EXPECT_EQ(r.exitStatus, 3);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, warning);
        EXPECT_EQ(readFile(t + "/secret.php"), kBom + "secret");
        if (c.options.front() == "--report") {
            EXPECT_EQ(readFile(t + "/open.php"), "open");
            EXPECT_EQ(readFile(t + "/report-sorvane.log"),
                      sorvane::text::toCp1251("Найдено 2 файлов в 1 каталогах\r\n-------------------\r\n"
                                              "Удаляем BOM из файла: " +
                                              t + "/open.php\r\n" + "Файл не прочитан: " + t +
                                              "/secret.php: " + sorvane::fsys::systemMessage(EACCES) +
                                              "\r\n-------------------\r\nПоиск завершен. Найдено и "
                                              "поправленно 1 файлов, не прочитано файлов: 1\r\n"));
        }
    }
}

// A file met first through a link beside it and then under its own name is
// changed once, and its one backup holds the bytes it had; two hard-linked
// names are two entries, each losing the mark with a backup of its own. The
// readers run ahead of the changes, so each thread count is run a few times.
TEST_F(Cli, AFileReachedTwiceIsChangedOnceWithATrueBackup)
{
    const std::string t = dir / "t";
    for (const char* jobs : {"1", "2", "16"}) {
        for (int round = 0; round < 5; ++round) {
            SCOPED_TRACE(std::string("-j ") + jobs + ", round " + std::to_string(round));
            std::filesystem::remove_all(t);
            writeFile(t + "/target.php", kBom + "x");
            // The target is relative and so is looked up in the link's own folder. The name
            // a-link.php sorts before target.php, which makes the run meet the file through the
            // link first.
            ASSERT_EQ(::symlink("target.php", (t + "/a-link.php").c_str()), 0);
            writeFile(t + "/h1.php", kBom + "h");
            // Both names lead to the same data on disk. If changing h1.php showed through h2.php,
            // a backup of h2.php taken afterwards would lack the mark, and the checks at the end
            // of the loop would fail.
            ASSERT_EQ(::link((t + "/h1.php").c_str(), (t + "/h2.php").c_str()), 0);
            // Two marks: still one change of it in the run.
            writeFile(t + "/double.php", kBom + kBom + "d");
            ASSERT_EQ(::symlink("double.php", (t + "/d-link.php").c_str()), 0);

            const CommandResult r = runSorvaneCli({"-j", jobs, t});
            EXPECT_EQ(r.exitStatus, 0) << r.err;
            // Six entries lie in the folder but four files are found: each symbolic link and its
            // target count once, under the link's name, while h1.php and h2.php count separately.
            EXPECT_EQ(r.out, "Найдено 4 файла в 1 каталоге\nУдаляем BOM из файла: " + t +
                                 "/a-link.php\nУдаляем BOM из файла: " + t +
                                 "/d-link.php\nУдаляем BOM из файла: " + t +
                                 "/h1.php\nУдаляем BOM из файла: " + t +
                                 "/h2.php\nПоиск завершен. Найдено и поправленно 4 файлов\n");
            EXPECT_EQ(readFile(t + "/target.php"), "x");
            EXPECT_EQ(readFile(t + "/a-link.php.backup.bak"), kBom + "x");
            // A second change under the target's own name would show here. For double.php this is
            // the sharper test, as a second pass would still find a mark to remove and would make
            // a backup with just one mark in it.
            EXPECT_FALSE(exists(t + "/target.php.backup.bak")) << "a backup of the stripped bytes";
            EXPECT_EQ(readFile(t + "/d-link.php.backup.bak"), kBom + kBom + "d");
            EXPECT_FALSE(exists(t + "/double.php.backup.bak"));
            for (const char* name : {"/h1.php", "/h2.php"}) {
                EXPECT_EQ(readFile(t + name), "h");
                EXPECT_EQ(readFile(t + name + ".backup.bak"), kBom + "h");
            }
        }
    }
}

TEST_F(Cli, OneThreadAndSixteenGiveTheSameOutputOnALargeTree)
{
    const std::string s = dir / "site";
    // Builds 40 folders of 60 files. In each, the 9 files whose number divides by 7 are .txt and
    // the other 51 .php; every third file has the mark, which makes 17 marked PHP files a folder.
    // The content is the path without its extension, so a mix-up between files would be seen.
    const auto makeTree = [&] {
        std::filesystem::remove_all(s);
        for (int d = 0; d < 40; ++d) {
            const std::string folder = s + "/p" + std::to_string(d % 5) + "/d" + std::to_string(d);
            for (int f = 0; f < 60; ++f) {
                const std::string name = folder + "/f" + std::to_string(f);
                writeFile(name + (f % 7 == 0 ? ".txt" : ".php"), (f % 3 == 0 ? kBom : "") + name);
            }
        }
        // A hidden folder, a link to a folder and a link to nothing are added as odd cases.
        // However they are treated, it must be the same for both thread counts, with nothing on
        // standard error.
        writeFile(s + "/.git/hidden.php", kBom + "hidden");
        ::symlink("p1", (s + "/again").c_str());
        ::symlink("nowhere", (s + "/dangling.php").c_str());
    };
    // Packs the exit status, the output and the report log, if there is one, into one string, so a
    // single comparison covers all three. The path s is the same for every run, which is what
    // makes the strings comparable.
    const auto outcome = [&](const std::string& jobs, const std::vector<std::string>& mode) {
        std::vector<std::string> args{"-j", jobs, "-v"};
        args.insert(args.end(), mode.begin(), mode.end());
        args.push_back(s);
        const CommandResult r = runSorvaneCli(args);
        EXPECT_EQ(r.err, "");
        return std::to_string(r.exitStatus) + "\n" + r.out +
               (exists(s + "/report-sorvane.log") ? readFile(s + "/report-sorvane.log") : "");
    };
    makeTree();
    const std::string check = outcome("1", {"--check"});
    EXPECT_EQ(outcome("16", {"--check"}), check);
    // Guards against two equal outputs that are both empty of files. f3.php is a good witness: 3
    // divides by 3 but not by 7, so it is a marked PHP file.
    EXPECT_NE(check.find("f3.php"), std::string::npos);

    const std::string processed = outcome("1", {"--report"});
    // The --check runs could share one tree as they change nothing, but the run with one thread
    // has stripped the marks and left backups and a log, so the other needs a fresh tree. The two
    // reads below therefore look at the work of the sixteen threads.
    makeTree();
    EXPECT_EQ(outcome("16", {"--report"}), processed);
    EXPECT_EQ(readFile(s + "/p0/d0/f3.php"), s + "/p0/d0/f3");
    EXPECT_EQ(readFile(s + "/p0/d0/f3.php.backup.bak"), kBom + s + "/p0/d0/f3");
}

// A run keeps a few folders open whatever the size of the tree: 60 folders
// go through under a limit of 40 descriptors, each file looked at or changed.
TEST_F(Cli, AFewDescriptorsAreEnoughForAnyNumberOfFolders)
{
    if (::access("/usr/bin/prlimit", X_OK) != 0)
        GTEST_SKIP() << "needs prlimit";
#ifdef SORVANE_SANITIZE_BUILD
    // The sanitizers' runtime itself needs descriptors to check a type (it
    // reads /proc/self/maps), so under limits this low it reports a false
    // invalid-vptr error of its own.
    GTEST_SKIP() << "the sanitizer runtime cannot run under a limit of a few descriptors";
#endif
    const auto makeTree = [&] {
        std::filesystem::remove_all(dir / "site");
        for (int d = 0; d < 60; ++d)
            writeFile(dir / ("site/d" + std::to_string(d) + "/a.php"), kBom + "a");
    };
    struct Case {
        // Soft and hard limit are set together, so that a tool without privileges cannot raise its
        // own limit and pass that way.
        const char* limit;
        std::vector<std::string> options;
        int exitStatus;
        // Line ends expected for 60 marked files: --check prints 60 paths and a summary, 61; a
        // stripping run adds the line with the number of files found, 62.
        std::size_t outLines;
    } cases[] = {
        {"--nofile=40:40", {"--check"}, 1, 61},
        {"--nofile=40:40", {"--no-backup"}, 0, 62},
        {"--nofile=40:40", {"--no-backup", "-j", "1"}, 0, 62},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.limit) + " " + c.options.front());
        makeTree();
        std::vector<std::string> command{"/usr/bin/prlimit", c.limit, cliPath()};
        command.insert(command.end(), c.options.begin(), c.options.end());
        command.push_back(dir / "site");
        const CommandResult r = runCommand(command);
        EXPECT_EQ(r.exitStatus, c.exitStatus) << r.err;
        EXPECT_EQ(static_cast<std::size_t>(std::count(r.out.begin(), r.out.end(), '\n')), c.outLines);
        // d59 is the last folder created. Status 0 belongs to the runs that strip, so the mark
        // must be gone there, and must still be present after --check.
        EXPECT_EQ(readFile(dir / "site/d59/a.php"), c.exitStatus == 0 ? "a" : kBom + "a");
    }
}

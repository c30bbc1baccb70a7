// sorvane-cli over many paths, with excludes and hidden directories: the real
// binary on real trees.

#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

#include "support/command.h"
#include "support/temp_dir.h"

using namespace sorvane::testing;

namespace {

// site/index.php (marked), site/lib/db.php, site/lib/util.php (marked),
// site/vendor/pkg/x.php (marked), site/.cache/h.php (marked) and the loose
// files a.php (marked) and b.inc (marked) beside the site.
struct CliPaths : ::testing::Test {
    TempDir dir;
    // Members are initialised in the order they are declared, so dir has to stay above site.
    std::string site = dir / "site";

    // The work sits in makeFixture rather than here because a test whose runs strip the marks has
    // to write the files again between its rows.
    void SetUp() override { makeFixture(); }

    // Writes the fixture's files afresh.
    void makeFixture()
    {
        writeFile(site + "/index.php", kBom + "index");
        writeFile(site + "/lib/db.php", "db");
        writeFile(site + "/lib/util.php", kBom + "util");
        writeFile(site + "/vendor/pkg/x.php", kBom + "x");
        writeFile(site + "/.cache/h.php", kBom + "h");
        writeFile(dir / "a.php", kBom + "a");
        writeFile(dir / "b.inc", kBom + "b");
    }

    // `text` with every "@" replaced by dir.
    std::string at(std::string text) const
    {
        // Each pass searches from the start again, so the loop ends only as long as dir's own path
        // holds no "@". With dir at /tmp/x, "@/a.php" becomes "/tmp/x/a.php".
        for (std::size_t i; (i = text.find('@')) != std::string::npos;)
            text.replace(i, 1, dir.path());
        return text;
    }

    // The paths that --check lists (its summary line left out), relative to dir.
    std::vector<std::string> listed(const std::string& out)
    {
        std::vector<std::string> paths;
        std::size_t start = 0;
        // `end` gets its value in the condition, and the step moves `start` past the newline. Text
        // after the last newline is not looked at.
        for (std::size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
            const std::string line = out.substr(start, end - start);
            // The slash is part of the comparison, so with dir at /tmp/x a line "/tmp/xy/a" is not
            // taken. The same length is then cut off: "/tmp/x/site/index.php" gives
            // "site/index.php". A summary line does not begin with the path and drops out.
            if (line.compare(0, dir.path().size() + 1, dir.path() + "/") == 0)
                paths.push_back(line.substr(dir.path().size() + 1));
        }
        return paths;
    }
};

} // namespace

// The whole standard output is compared, which fixes both the order and the wording: a file
// reached as a named path gets a different line from one found in a tree. In the first row the 6
// files are a.php, b.inc and four below site, in the folders site, lib, vendor and vendor/pkg. The
// hidden .cache is in neither count, and db.php has no mark, so 5 files are changed.
TEST_F(CliPaths, OneRunOverFilesAndTreesInTheOrderGiven)
{
    struct Case {
        const char* what;
        std::vector<std::string> args; // "@" stands for dir
        std::string out;               // "@" stands for dir
    } cases[] = {
        {"files and a tree",
         {"@/a.php", "@/site", "@/b.inc"},
         "Найдено 6 файлов в 4 каталогах\n"
         "Файл @/a.php успешно изменен\n"
         "Удаляем BOM из файла: @/site/index.php\n"
         "Удаляем BOM из файла: @/site/lib/util.php\n"
         "Удаляем BOM из файла: @/site/vendor/pkg/x.php\n"
         "Файл @/b.inc успешно изменен\n"
         "Поиск завершен. Найдено и поправленно 5 файлов\n"},
        {"a path named twice is taken once",
         {"@/site/lib", "@/site/lib", "-d", "@/site/lib"},
         "Найдено 2 файла в 1 каталоге\n"
         "Удаляем BOM из файла: @/site/lib/util.php\n"
         "Поиск завершен. Найдено и поправленно 1 файлов\n"},
        {"nested trees and a file in them: each file once, where first reached",
         {"@/site/lib/util.php", "@/site/lib", "@/site"},
         "Найдено 4 файла в 4 каталогах\n"
         "Файл @/site/lib/util.php успешно изменен\n"
         "Удаляем BOM из файла: @/site/index.php\n"
         "Удаляем BOM из файла: @/site/vendor/pkg/x.php\n"
         "Поиск завершен. Найдено и поправленно 3 файлов\n"},
        {"only files: no found text, one final text",
         {"@/b.inc", "-f", "@/a.php"},
         "Файл @/b.inc успешно изменен\n"
         "Файл @/a.php успешно изменен\n"
         "Поиск завершен. Найдено и поправленно 2 файлов\n"},
        {"one file alone: as before", {"@/a.php"}, "Файл @/a.php успешно изменен\n"},
        // A path that is missing or of the other kind (-f DIR, -d FILE) is a
        // usage error: CliFailures.NamedPathsThatDoNotExistExitWithTwo.
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The row before stripped the marks; without fresh files this one would find nothing to
        // change.
        makeFixture();
        // makeFixture deletes nothing, so backups from one row would still lie in the tree during
        // the next.
        std::vector<std::string> args{"--no-backup"};
        for (const std::string& a : c.args)
            args.push_back(at(a));
        CommandResult r = runSorvaneCli(args);
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        EXPECT_EQ(r.out, at(c.out));
    }
}

// A file met under several names is one file where the names are links:
// counted, listed and changed once, at the first place the run meets it, in
// the order of the named paths and of each walk, whether the names lie in
// one tree, in two trees or on the command line. Two hard-linked names are
// two files (a strip gives each a new file of its own) and stay two.
TEST_F(CliPaths, AFileUnderTwoNamesIsTakenOnceUnlessHardLinked)
{
    const std::string t = dir / "t";
    const auto makeLinks = [&] {
        writeFile(t + "/a.php", kBom + "a");
        ASSERT_EQ(::symlink("a.php", (t + "/b.php").c_str()), 0);
        makeDirs(t + "/sub");
        ASSERT_EQ(::symlink("../a.php", (t + "/sub/l.php").c_str()), 0);
        writeFile(t + "/z.php", kBom + "z");
        ASSERT_EQ(::symlink("z.php", (t + "/0.php").c_str()), 0); // the link comes first
        writeFile(t + "/h1.php", kBom + "h");
        ASSERT_EQ(::link((t + "/h1.php").c_str(), (t + "/h2.php").c_str()), 0);
        makeDirs(dir / "o");
        ASSERT_EQ(::symlink("../t/a.php", (dir / "o/x.php").c_str()), 0);
    };
    struct Case {
        std::vector<std::string> args; // "@" stands for dir
        std::string out;               // "@" stands for dir
    } cases[] = {
        {{"--check", "@/t"},
         "@/t/0.php\n@/t/a.php\n@/t/h1.php\n@/t/h2.php\nПроверено 4 файла, начинаются с BOM: 4\n"},
        {{"--check", "@/t/b.php", "@/t"},
         "@/t/b.php\n@/t/0.php\n@/t/h1.php\n@/t/h2.php\nПроверено 4 файла, начинаются с BOM: 4\n"},
        {{"--check", "@/t", "@/t/sub/l.php", "@/t/z.php"},
         "@/t/0.php\n@/t/a.php\n@/t/h1.php\n@/t/h2.php\nПроверено 4 файла, начинаются с BOM: 4\n"},
        {{"--check", "@/o", "@/t"},
         "@/o/x.php\n@/t/0.php\n@/t/h1.php\n@/t/h2.php\nПроверено 4 файла, начинаются с BOM: 4\n"},
        {{"--check", "@/t", "@/o"},
         "@/t/0.php\n@/t/a.php\n@/t/h1.php\n@/t/h2.php\nПроверено 4 файла, начинаются с BOM: 4\n"},
        {{"--check", "--json", "@/o", "@/t/a.php"},
         "{\"type\":\"marked\",\"path\":\"@/o/x.php\"}\n"
         "{\"type\":\"summary\",\"mode\":\"check\",\"files\":1,\"directories\":1,\"marked\":1,"
         "\"other_marks\":0,\"exit_status\":1}\n"},
        {{"--no-backup", "-v", "@/t"},
         "Найден: @/t/0.php\nНайден: @/t/a.php\nНайден: @/t/h1.php\nНайден: @/t/h2.php\n"
         "Найдено 4 файла в 2 каталогах\n"
         "Удаляем BOM из файла: @/t/0.php\nУдаляем BOM из файла: @/t/a.php\n"
         "Удаляем BOM из файла: @/t/h1.php\n"
         "У файла @/t/h1.php есть другие имена (жестких ссылок: 1): у этого имени теперь свой файл, "
         "другие сохранили прежнее содержимое\n"
         "Удаляем BOM из файла: @/t/h2.php\n"
         "Поиск завершен. Найдено и поправленно 4 файлов\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        std::filesystem::remove_all(t);
        std::filesystem::remove_all(dir / "o");
        makeLinks();
        std::vector<std::string> args;
        for (const std::string& a : c.args)
            args.push_back(at(a));
        const CommandResult r = runSorvaneCli(args);
        EXPECT_EQ(r.out, at(c.out)) << r.err;
    }
}

// The run names two trees and, between them, one file. Each tree must get a log of its own, with
// the numbers of that tree and not of the whole run.
TEST_F(CliPaths, EachNamedTreeGetsTheReportLogOfARunOverItAlone)
{
    CommandResult r =
        runSorvaneCli({"--report", "--no-backup", site + "/lib", dir / "a.php", site + "/vendor"});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    // The log is compared byte for byte, its CRLF line ends included. Its numbers fit lib alone:
    // two files in one folder, one of them marked.
    EXPECT_EQ(readFile(site + "/lib/report-sorvane.log"),
              "\xCD\xE0\xE9\xE4\xE5\xED\xEE 2 \xF4\xE0\xE9\xEB\xEE\xE2 \xE2 1 "
              "\xEA\xE0\xF2\xE0\xEB\xEE\xE3\xE0\xF5\r\n"
              "-------------------\r\n"
              "\xD3\xE4\xE0\xEB\xFF\xE5\xEC BOM \xE8\xE7 \xF4\xE0\xE9\xEB\xE0: " +
                  site +
                  "/lib/util.php\r\n"
                  "-------------------\r\n"
                  "\xCF\xEE\xE8\xF1\xEA \xE7\xE0\xE2\xE5\xF0\xF8\xE5\xED. \xCD\xE0\xE9\xE4\xE5\xED\xEE \xE8 "
                  "\xEF\xEE\xEF\xF0\xE0\xE2\xEB\xE5\xED\xED\xEE 1 \xF4\xE0\xE9\xEB\xEE\xE2\r\n");
    EXPECT_TRUE(exists(site + "/vendor/report-sorvane.log"));
    // site holds both trees but was not named itself, so it gets no log.
    EXPECT_FALSE(exists(site + "/report-sorvane.log"));
    EXPECT_FALSE(exists(dir / "report-sorvane.log")); // a named file's folder gets none
}

// The runs only check, so all rows share one fixture without rewriting it. Each row leaves at
// least one marked file to be found, which is why the exit status is 1 throughout.
TEST_F(CliPaths, ExcludesAndHiddenDirectories)
{
    // The line ends are mixed on purpose of the row that reads it: a carriage return left on
    // "vendor" would keep the pattern from matching, and site/vendor/pkg/x.php would be listed.
    // "*.INC" has to leave out b.inc although the file is named directly and its letters are of
    // the other case.
    writeFile(dir / "patterns.txt", "# generated\r\nvendor\r\n\r\n*.INC\n");
    writeFile(dir / "dot-slash.txt", "./vendor/pkg\n");
    struct Case {
        const char* what;
        std::vector<std::string> args; // "@" stands for dir
        // The order counts. A folder's own files come before its subfolders, so site/index.php
        // stands ahead of site/.cache/h.php, although ".cache" sorts before "index.php".
        std::vector<std::string> listed;
    } cases[] = {
        {"no exclude: hidden directories are skipped",
         {"@/site"},
         {"site/index.php", "site/lib/util.php", "site/vendor/pkg/x.php"}},
        {"a directory is skipped with everything below it",
         {"--exclude", "vendor", "@/site"},
         {"site/index.php", "site/lib/util.php"}},
        {"a file is skipped; letters regardless of case",
         {"--exclude", "UTIL.*", "--exclude", "x.php", "@/site"},
         {"site/index.php"}},
        {"a named path inside an excluded directory",
         {"--exclude=lib", "@/site/lib/util.php", "@/site/lib", "@/a.php"},
         {"a.php"}},
        {"patterns from a file",
         {"--exclude-from", "@/patterns.txt", "@/site", "@/b.inc"},
         {"site/index.php", "site/lib/util.php"}},
        {"--hidden walks hidden directories",
         {"--hidden", "@/site"},
         {"site/index.php", "site/.cache/h.php", "site/lib/util.php", "site/vendor/pkg/x.php"}},
        {"--hidden with an exclude of the hidden directory",
         {"--hidden", "--exclude", ".c*", "--exclude", "pkg", "@/site"},
         {"site/index.php", "site/lib/util.php"}},
        {"a glob with a slash is matched against the path below the named tree",
         {"--exclude", "vendor/pkg", "--exclude", "/lib/util.php", "@/site"},
         {"site/index.php"}},
        {"a glob with a slash never matches deeper down or above",
         {"--exclude", "pkg/x.php", "--exclude", "site/index.php", "@/site"},
         {"site/index.php", "site/lib/util.php", "site/vendor/pkg/x.php"}},
        {"** matches any number of folders",
         {"--exclude", "**/x.php", "--exclude", "lib/**", "@/site"},
         {"site/index.php"}},
        {"a glob ending in a slash matches folders only",
         {"--exclude", "*.php/", "--exclude", "pkg/", "@/site"},
         {"site/index.php", "site/lib/util.php"}},
        {"a leading ./ is the named tree's own folder, as a leading / is",
         {"--exclude", "./vendor", "--exclude", "./lib/", "@/site"},
         {"site/index.php"}},
        {"and from a file as well",
         {"--exclude-from", "@/dot-slash.txt", "@/site"},
         {"site/index.php", "site/lib/util.php"}},
        {"paths below each named tree, and named paths are never matched against them",
         {"--exclude", "pkg/x.php", "--exclude", "lib/util.php", "@/site/vendor", "@/site/lib/util.php"},
         {"site/lib/util.php"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args{"--check", "--types", "*.php;*.inc"};
        for (const std::string& a : c.args)
            args.push_back(at(a));
        CommandResult r = runSorvaneCli(args);
        EXPECT_EQ(r.exitStatus, 1) << r.err;
        // An empty list would also pass for a run that failed early, so the exit status is
        // compared first and standard error is shown with it.
        EXPECT_EQ(listed(r.out), c.listed);
    }
}

// The walk is given every reason to take the temporary file: it starts in the hidden folder,
// --hidden is on, and the file begins with the mark. It must be absent from the count of files as
// well as from the list.
TEST_F(CliPaths, HiddenNeverTakesSorvanesOwnTemporaryFiles)
{
    writeFile(site + "/.cache/.sorvane-tmp-Ab12Cd", kBom + "left by a killed run");
    // "--types *" makes sure that the missing .php ending is not what keeps the file out.
    CommandResult r = runSorvaneCli({"--check", "--hidden", "--types", "*", site + "/.cache"});
    EXPECT_EQ(r.out, site + "/.cache/h.php\nПроверен 1 файл, начинаются с BOM: 1\n");
}

// A "!" line of a .gitignore takes an exclusion back; Sorvane's excludes only
// leave out, so it refuses such a pattern rather than read it as a name and
// leave out the very file the line meant to keep.
TEST_F(CliPaths, ANegatedPatternIsAUsageError)
{
    // The pattern stands on the third line, and the comment line counts, so the message must say
    // ":3:". The valid "*.php" before it must not take effect either.
    writeFile(dir / "ignore", "# keep one\n*.php\n!index.php\n");
    struct Case {
        std::vector<std::string> args; // before the tree; "@" stands for dir
        // The text that standard error has to begin with; the last row gives only the start of its
        // message.
        std::string err;
    } cases[] = {
        {{"--exclude-from", "@/ignore"},
         "sorvane-cli: @/ignore:3: шаблон !index.php начинается с \"!\": отмену исключения, как в "
         ".gitignore, "
         "Sorvane не поддерживает; уберите эту строку или сузьте другие шаблоны\n"},
        {{"--exclude", "!index.php"},
         "sorvane-cli: --exclude: шаблон !index.php начинается с \"!\": отмену исключения, как в .gitignore, "
         "Sorvane не поддерживает; уберите эту строку или сузьте другие шаблоны\n"},
        {{"--filter", "--path", "index.php", "--exclude=!x"},
         "sorvane-cli: --exclude: шаблон !x начинается с"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        std::vector<std::string> args;
        for (const std::string& a : c.args)
            args.push_back(at(a));
        // The --filter row gives its path through --path, so no tree is added to it.
        if (args.front() != "--filter")
            args.push_back(site);
        CommandResult r = runSorvaneCli(args);
        EXPECT_EQ(r.exitStatus, 2);
        // A position of 0 means that standard error begins with this text; what follows it is
        // free.
        EXPECT_EQ(r.err.find(at(c.err)), 0u) << r.err;
        // These are runs that would strip, so the mark still being there shows that the refusal
        // came before any file was changed. It also lets the rows share one fixture.
        EXPECT_EQ(readFile(site + "/index.php"), kBom + "index");
    }
    // A "!" that does not begin the pattern is a name's own.
    CommandResult r = runSorvaneCli({"--check", "--exclude", "a!b", site});
    // Here 1 means that the pattern was accepted and marked files were found; a refused one would
    // give 2.
    EXPECT_EQ(r.exitStatus, 1) << r.err;
}

// A mistyped --types ends a --check with exit status 2, before anything is
// walked, so that CI cannot pass on it; a pattern that takes no file of any
// named tree is a warning, and the run goes on.
TEST_F(CliPaths, MistypedAndUnmatchedTypesAreTold)
{
    // Types are separated by ";". With a comma the whole text is one pattern, and the message
    // quotes it as one.
    CommandResult r = runSorvaneCli({"--check", "--types", "*.php,*.inc", site});
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.find("sorvane-cli: шаблон типов \"*.php,*.inc\": "), 0u) << r.err;
    // A strip run refuses a bad type just as --check does, and index.php has to keep its mark.
    EXPECT_EQ(runSorvaneCli({"--types", "php", site}).exitStatus, 2);
    EXPECT_EQ(readFile(site + "/index.php"), kBom + "index");

    struct Case {
        std::vector<std::string> args; // before the trees
        // All of standard error, with one line for each pattern that took no file, in the order of
        // the patterns. An empty string asks for silence.
        std::string err;
    } cases[] = {
        {{"--types", "*.php;*.phtml;.inc"},
         "шаблон типов \"*.phtml\" не выбрал ни одного файла\n"
         "шаблон типов \".inc\" не выбрал ни одного файла; может быть, имелся в виду \"*.inc\"\n"},
        {{"--types", "*.php;UTIL.PHP"}, ""}, // letters regardless of case
        {{"--types", "*.php;x.php", "--exclude", "x.php"},
         "шаблон типов \"x.php\" не выбрал ни одного файла\n"},
        {{"-q", "--types", "*.php;*.phtml"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        std::vector<std::string> args{"--check"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // A pattern needs to match in only one of the trees: UTIL.PHP takes a file in lib and none
        // in vendor, and there is no warning. That "*.php" takes the same file does not matter.
        args.insert(args.end(), {site + "/lib", site + "/vendor"});
        r = runSorvaneCli(args);
        // lib/util.php is marked and taken in each row, so the warnings leave the status at the 1
        // of a --check that found something.
        EXPECT_EQ(r.exitStatus, 1) << r.err;
        EXPECT_EQ(r.err, c.err);
    }
    // Named files are taken whatever the types: no tree, no warning.
    r = runSorvaneCli({"--check", "--types", "*.phtml", site + "/index.php"});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.err, "");
}

TEST_F(CliPaths, AnUnreadablePatternFileIsAUsageError)
{
    // Without --check this run would strip the site, so the index.php read below would show if it
    // went on without the patterns.
    CommandResult r = runSorvaneCli({"--exclude-from", dir / "none.txt", site});
    EXPECT_EQ(r.exitStatus, 2);
    // "/" binds tighter than "+", so the path is joined first and then added to the message.
    EXPECT_NE(r.err.find("не удается прочитать файл шаблонов: " + dir / "none.txt"), std::string::npos);
    EXPECT_EQ(readFile(site + "/index.php"), kBom + "index");
}

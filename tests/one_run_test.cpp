// The same run through the window and through sorvane-cli: the same named
// paths give the same texts, counts, files and report-log bytes. Each case
// runs on a fresh copy of its fixture for each front end.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "fsys/io_error.h"
#include "text/encoding.h"
#include "text/texts.h"
#include "run/error_display.h"
#include "window/processing_run.h"
#include "support/command.h"
#include "support/fake_window.h"
#include "support/temp_dir.h"

using namespace sorvane::testing;
using Lines = std::vector<std::string>;

namespace {

const std::string kMarked = kBom + "<?php\n";
const std::string kFound = "Найден"; // "Найден 1 файл", "Найдено 2 файла"
const std::string kFinal = "Поиск завершен. Найдено и поправленно ";
// Begins the line for a changed file, both in the program's output and in the report logs.
const std::string kChanged = "Удаляем BOM из файла: ";
const std::string kSeparator = "-------------------";
const std::string kNamedFile = "Файл ";

// One run described once and checked through both front ends. '@' stands in paths and texts
// because the temporary folder's name is known only when the test runs.
struct Case {
    const char* what;
    std::map<std::string, std::string> files;   // relative path -> content; "" + "/" ending: a folder
    std::map<std::string, std::string> links;   // relative path -> target
    std::vector<sorvane::run::NamedPath> paths; // "@" stands for the fixture's folder
    Lines texts;                                // the status texts but the paths found
    // The key is the real folder that receives the log, while the lines keep the spelling the user
    // gave: the tree named through the link "l" logs into "d/sub" but writes "@/l/b.php".
    std::map<std::string, Lines> logs;          // folder -> the log's lines (UTF-8)
    std::uint64_t files_ = 0;                   // --check: files looked at
    std::uint64_t marked = 0;                   // --check: files listed
    // Empty for a run that completes. Otherwise the program must exit with 3, and the --check part
    // is left out for the row.
    std::string error;                          // the error that ends the run
    bool editBoxes = false;                     // the window's boxes are changed at every yield
};

std::string at(std::string text, const std::string& dir)
{
    // The search starts again from the beginning after each replacement, so `dir` itself must hold
    // no '@', or the loop would not end.
    for (std::size_t i; (i = text.find('@')) != std::string::npos;)
        text.replace(i, 1, dir);
    return text;
}

// Every entry below `dir` with its bytes (a folder as "/", a link as "-> target").
std::map<std::string, std::string> snapshot(const std::string& dir)
{
    std::map<std::string, std::string> all;
    // The iterator does not follow links to folders by default, so files behind a link appear
    // once, under their real path.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        const std::string relative = std::filesystem::relative(entry.path(), dir).string();
        // Asked before is_directory, which follows links and would record a linked folder as a
        // plain "/". The target is a full path, so two snapshots agree only when both fixtures
        // stood in the same folder.
        if (entry.is_symlink())
            all[relative] = "-> " + std::filesystem::read_symlink(entry.path()).string();
        else if (entry.is_directory())
            all[relative] = "/";
        else
            all[relative] = readFile(entry.path().string());
    }
    return all;
}

// What a run left for the user: its texts, its error, and the files.
struct Result {
    Lines texts;
    std::string error;
    std::map<std::string, std::string> files;
};

void makeFixture(const Case& c, const std::string& dir)
{
    for (const auto& [path, content] : c.files) {
        // A key ending in '/' makes a folder and its content is ignored. One row uses this to put
        // a folder where the report log should go, so that the log can't be created.
        if (!path.empty() && path.back() == '/')
            makeDirs(dir + "/" + path);
        else
            writeFile(dir + "/" + path, content);
    }
    for (const auto& [path, target] : c.links)
        std::filesystem::create_directory_symlink(dir + "/" + target, dir + "/" + path);
}

// Picks out the texts that both front ends must give alike: the count found, the closing line and
// the line on a named file. The lines about single changed files are not among them and are
// checked apart.
bool isRunText(const std::string& line)
{
    return line.compare(0, kFound.size(), kFound) == 0 || line.compare(0, kFinal.size(), kFinal) == 0 ||
           line.compare(0, kNamedFile.size(), kNamedFile) == 0;
}

Result throughTheWindow(const Case& c, const std::string& dir)
{
    FakeWindow window;
    // The counterpart of the --report option given to sorvane-cli; without it only one side would
    // write logs.
    window.report = true;
    std::vector<sorvane::run::NamedPath> paths;
    for (const auto& p : c.paths)
        paths.push_back({at(p.path, dir), p.kind});
    // The boxes hold one file, then one tree; other lists go to the engine
    // the windows call, with the window as its observer.
    const bool boxes =
        paths.size() <= 2 &&
        (paths.empty() || paths.size() == 1 || paths[0].kind == sorvane::run::PathKind::file) &&
        (paths.size() < 2 || paths[1].kind == sorvane::run::PathKind::tree);
    // With two trees the second overwrites the first in dirName. That does not matter, because
    // such a list does not fit the boxes and takes the branch below that replaces setup.paths.
    for (const auto& p : paths)
        (p.kind == sorvane::run::PathKind::file ? window.fileName : window.dirName) = p.path;
    // The run must keep to the settings it started with. Were the boxes read again after a yield,
    // the "elsewhere" files would lose their marks or the report would go missing, and the result
    // would no longer match the command line's.
    if (c.editBoxes) {
        window.onYield = [&dir](FakeWindow& w) {
            w.fileName = dir + "/elsewhere.php";
            w.dirName = dir + "/elsewhere";
            w.report = false;
            w.backup = false;
        };
    }
    Result result;
    try {
        if (boxes) {
            sorvane::window::searchBtnClick(window);
        } else {
            // The other settings still come from the window, so only the list of paths differs
            // from a click on the button. The list has to be set after setupOf, which returns a
            // whole new setup.
            sorvane::run::RunSetup setup = sorvane::window::setupOf(window);
            setup.paths = paths;
            sorvane::run::RunSummary summary;
            sorvane::run::processPaths(window.fileServices(), setup, window, summary);
        }
    } catch (const sorvane::run::RunError& error) {
        result.error = sorvane::run::errorBoxText(error);
    }
    for (const std::string& text : window.eventsOf("status:")) {
        if (isRunText(text))
            result.texts.push_back(text);
    }
    // Taken after a failed run as well, so that what an error leaves on the disk is compared too.
    result.files = snapshot(dir);
    return result;
}

// Each path follows its own option, -f or -d, in the order of the row, since the order of the
// named paths is part of what is tested. A path of another kind goes without an option.
std::vector<std::string> cliPaths(const Case& c, const std::string& dir)
{
    std::vector<std::string> args;
    for (const auto& p : c.paths) {
        if (p.kind == sorvane::run::PathKind::file)
            args.push_back("-f");
        else if (p.kind == sorvane::run::PathKind::tree)
            args.push_back("-d");
        args.push_back(at(p.path, dir));
    }
    return args;
}

Result throughTheCommandLine(const Case& c, const std::string& dir, int& exitStatus)
{
    std::vector<std::string> args{"--report"};
    for (const std::string& a : cliPaths(c, dir))
        args.push_back(a);
    const CommandResult r = runSorvaneCli(args);
    exitStatus = r.exitStatus;
    Result result;
    std::size_t start = 0;
    for (std::size_t end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = r.out.substr(start, end - start);
        // Every other line of the output must be about a changed file, so a stray message fails
        // the test here instead of being dropped.
        if (isRunText(line))
            result.texts.push_back(line);
        else
            EXPECT_EQ(line.compare(0, kChanged.size(), kChanged), 0) << line;
    }
    // Only the last character goes: an error may hold a line end of its own, as the one for the
    // log that can't be created does, and the window's text has it too. The check for empty keeps
    // size() - 1 from wrapping round.
    if (!r.err.empty())
        result.error = r.err.substr(0, r.err.size() - 1); // its line end
    result.files = snapshot(dir);
    return result;
}

// Builds the log a row expects, with CR LF after each line, the last included. The folder's name
// is put in before the encoding, so that it passes through the code page together with the text.
std::string logBytes(const Lines& lines, const std::string& dir)
{
    std::string bytes;
    for (const std::string& line : lines)
        bytes += sorvane::text::toCp1251(at(line, dir)) + "\r\n";
    return bytes;
}

using sorvane::run::PathKind;

} // namespace

// Each row runs up to three times in a folder of the same name: through the window, through
// sorvane-cli, and with --check. The fixture is built anew each time, because a run that strips
// marks leaves nothing for the next one to find.
TEST(OneRun, TheWindowAndTheCommandLineGiveTheSameRun)
{
    // Asked of the system instead of written out, since the wording of its messages depends on the
    // platform.
    const std::string isDir = sorvane::fsys::systemMessage(EISDIR);
    // The status texts count the whole run, each log only its own tree: with f.php named beside
    // the tree "t", the status says 3 files and the log 2. A file reached twice is changed and
    // counted once, yet appears in the log of each tree that holds it: for "d" and "d/./sub" the
    // total is 2, while sub/b.php is listed in both logs. One tree under two spellings gets a
    // single log. The status declines its nouns ("3 файла"), the log does not ("3 файлов").
    const Case cases[] = {
        {"the example site",
         {{"site/index.php", kBom + "<?php echo 'index';\r\n"},
          {"site/readme.txt", kBom + "text"},
          {"site/lib/db.php", "<?php // db\n"},
          {"site/lib/util.php", kBom + "<?php // util\n"}},
         {},
         {{"@/site", PathKind::tree}},
         {"Найдено 3 файла в 2 каталогах", "Поиск завершен. Найдено и поправленно 2 файлов"},
         {{"site",
           {"Найдено 3 файлов в 2 каталогах", kSeparator, kChanged + "@/site/index.php",
            kChanged + "@/site/lib/util.php", kSeparator, "Поиск завершен. Найдено и поправленно 2 файлов"}}},
         3,
         2,
         "",
         false},
        {"a named file without the mark and a tree with two marked files",
         {{"f.php", "plain"}, {"t/a.php", kMarked}, {"t/b.php", kMarked}},
         {},
         {{"@/f.php", PathKind::file}, {"@/t", PathKind::tree}},
         {"Найдено 3 файла в 1 каталоге", "Поиск завершен. Найдено и поправленно 2 файлов"},
         {{"t",
           {"Найдено 2 файлов в 1 каталогах", kSeparator, kChanged + "@/t/a.php", kChanged + "@/t/b.php",
            kSeparator, "Поиск завершен. Найдено и поправленно 2 файлов"}}},
         3,
         2,
         "",
         false},
        {"a named file inside the named tree, starting with two marks",
         {{"t/a.php", kBom + kBom + "x"}, {"t/b.php", "plain"}},
         {},
         {{"@/t/a.php", PathKind::file}, {"@/t", PathKind::tree}},
         {"Найдено 2 файла в 1 каталоге", "Файл @/t/a.php успешно изменен",
          "Поиск завершен. Найдено и поправленно 1 файлов"},
         {{"t",
           {"Найдено 2 файлов в 1 каталогах", kSeparator, kChanged + "@/t/a.php", kSeparator,
            "Поиск завершен. Найдено и поправленно 1 файлов"}}},
         2,
         1,
         "",
         false},
        {"a report log that cannot be created: nothing is changed",
         {{"f.php", kMarked}, {"t/a.php", kMarked}, {"t/report-sorvane.log/", ""}},
         {},
         {{"@/f.php", PathKind::file}, {"@/t", PathKind::tree}},
         {},
         {},
         2,
         2,
         "Ошибка при обработке каталога: @/t.\n@/t/report-sorvane.log: " + isDir + ".",
         false},
        {"the boxes edited while the run yields",
         {{"t/a.php", kMarked},
          {"t/b.php", kMarked},
          {"elsewhere.php", kMarked},
          {"elsewhere/c.php", kMarked}},
         {},
         {{"@/t", PathKind::tree}},
         {"Найдено 2 файла в 1 каталоге", "Поиск завершен. Найдено и поправленно 2 файлов"},
         {{"t",
           {"Найдено 2 файлов в 1 каталогах", kSeparator, kChanged + "@/t/a.php", kChanged + "@/t/b.php",
            kSeparator, "Поиск завершен. Найдено и поправленно 2 файлов"}}},
         2,
         2,
         "",
         true},
        {"a named file inside the named tree of seven files, five marked",
         {{"t/1.php", kMarked},
          {"t/2.php", kMarked},
          {"t/3.php", kMarked},
          {"t/6.php", "plain"},
          {"t/sub/4.php", kMarked},
          {"t/sub/5.php", kMarked},
          {"t/sub/7.php", "plain"}},
         {},
         {{"@/t/sub/5.php", PathKind::file}, {"@/t", PathKind::tree}},
         {"Найдено 7 файлов в 2 каталогах", "Файл @/t/sub/5.php успешно изменен",
          "Поиск завершен. Найдено и поправленно 5 файлов"},
         {{"t",
           {"Найдено 7 файлов в 2 каталогах", kSeparator, kChanged + "@/t/1.php", kChanged + "@/t/2.php",
            kChanged + "@/t/3.php", kChanged + "@/t/sub/4.php", kChanged + "@/t/sub/5.php", kSeparator,
            "Поиск завершен. Найдено и поправленно 5 файлов"}}},
         7,
         5,
         "",
         false},
        {"a tree and a folder of it under another spelling (d ./d/sub)",
         {{"d/a.php", kMarked}, {"d/sub/b.php", kBom + kBom + "b"}, {"d/sub/c.php", "plain"}},
         {},
         {{"@/d", PathKind::tree}, {"@/d/./sub", PathKind::tree}},
         {"Найдено 3 файла в 2 каталогах", "Поиск завершен. Найдено и поправленно 2 файлов"},
         {{"d",
           {"Найдено 3 файлов в 2 каталогах", kSeparator, kChanged + "@/d/a.php", kChanged + "@/d/sub/b.php",
            kSeparator, "Поиск завершен. Найдено и поправленно 2 файлов"}},
          {"d/sub",
           {"Найдено 2 файлов в 1 каталогах", kSeparator, kChanged + "@/d/./sub/b.php", kSeparator,
            "Поиск завершен. Найдено и поправленно 1 файлов"}}},
         3,
         2,
         "",
         false},
        {"a folder and a tree holding it, the folder first (d/sub d)",
         {{"d/a.php", kMarked}, {"d/sub/b.php", kMarked}},
         {},
         {{"@/d/sub", PathKind::tree}, {"@/d", PathKind::tree}},
         {"Найдено 2 файла в 2 каталогах", "Поиск завершен. Найдено и поправленно 2 файлов"},
         {{"d",
           {"Найдено 2 файлов в 2 каталогах", kSeparator, kChanged + "@/d/a.php", kChanged + "@/d/sub/b.php",
            kSeparator, "Поиск завершен. Найдено и поправленно 2 файлов"}},
          {"d/sub",
           {"Найдено 1 файлов в 1 каталогах", kSeparator, kChanged + "@/d/sub/b.php", kSeparator,
            "Поиск завершен. Найдено и поправленно 1 файлов"}}},
         2,
         2,
         "",
         false},
        {"one tree under two spellings (. \"$PWD\")",
         {{"d/a.php", kMarked}},
         {},
         {{"@/d", PathKind::tree}, {"@/d/.", PathKind::tree}},
         {"Найден 1 файл в 1 каталоге", "Поиск завершен. Найдено и поправленно 1 файлов"},
         {{"d",
           {"Найдено 1 файлов в 1 каталогах", kSeparator, kChanged + "@/d/a.php", kSeparator,
            "Поиск завершен. Найдено и поправленно 1 файлов"}}},
         1,
         1,
         "",
         false},
        {"a file and the tree that holds it under another spelling (t.php .)",
         {{"d/t.php", kBom + kBom + "t"}, {"d/u.php", kMarked}},
         {},
         {{"@/d/t.php", PathKind::file}, {"@/d/.", PathKind::tree}},
         {"Найдено 2 файла в 1 каталоге", "Файл @/d/t.php успешно изменен",
          "Поиск завершен. Найдено и поправленно 2 файлов"},
         {{"d",
           {"Найдено 2 файлов в 1 каталогах", kSeparator, kChanged + "@/d/./t.php", kChanged + "@/d/./u.php",
            kSeparator, "Поиск завершен. Найдено и поправленно 2 файлов"}}},
         2,
         2,
         "",
         false},
        {"a named link to a folder of a named tree",
         {{"d/sub/b.php", kBom + kBom + "b"}},
         {{"l", "d/sub"}},
         {{"@/d", PathKind::tree}, {"@/l", PathKind::tree}},
         {"Найден 1 файл в 2 каталогах", "Поиск завершен. Найдено и поправленно 1 файлов"},
         {{"d",
           {"Найдено 1 файлов в 2 каталогах", kSeparator, kChanged + "@/d/sub/b.php", kSeparator,
            "Поиск завершен. Найдено и поправленно 1 файлов"}},
          {"d/sub",
           {"Найдено 1 файлов в 1 каталогах", kSeparator, kChanged + "@/l/b.php", kSeparator,
            "Поиск завершен. Найдено и поправленно 1 файлов"}}},
         1,
         1,
         "",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir windowDir;
        makeFixture(c, windowDir.path());
        const Result window = throughTheWindow(c, windowDir.path());

        // A fresh copy under the same names, so that the texts compare.
        const std::string d = windowDir.path();
        std::filesystem::remove_all(d);
        std::filesystem::create_directory(d);
        makeFixture(c, d);
        // No status the row expects, so a value that was never filled in would fail the comparison
        // below.
        int exitStatus = -1;
        const Result cli = throughTheCommandLine(c, d, exitStatus);

        Lines texts;
        for (const std::string& t : c.texts)
            texts.push_back(at(t, d));
        EXPECT_EQ(window.texts, texts);
        EXPECT_EQ(cli.texts, texts);
        EXPECT_EQ(window.error, at(c.error, d));
        EXPECT_EQ(cli.error, at(c.error, d));
        // A run ended by an error exits with 3, a completed one with 0.
        EXPECT_EQ(exitStatus, c.error.empty() ? 0 : 3);
        // Covers the logs byte for byte as well, so the checks below need to look only at the
        // command line's copy.
        EXPECT_EQ(window.files, cli.files) << "the files and the report logs of the two runs differ";
        std::set<std::string> logs;
        for (const auto& [folder, lines] : c.logs) {
            // at() throws when the log is missing, which also fails the test.
            EXPECT_EQ(cli.files.at(folder + "/report-sorvane.log"), logBytes(lines, d)) << folder;
            logs.insert(folder + "/report-sorvane.log");
        }
        for (const auto& [path, content] : cli.files) {
            // The other direction: no log beyond those the row lists. 18 is the length of
            // "report-sorvane.log", and the size is tested first because the subtraction would
            // wrap for a shorter path. Content "/" is the folder that stands in the log's place.
            if (path.size() >= 18 && path.compare(path.size() - 18, 18, "report-sorvane.log") == 0 &&
                content != "/") {
                EXPECT_EQ(logs.count(path), 1u) << path << ": a log no tree asked for";
            }
            // Every file of the named paths; the boxes' edits name others.
            if (path.size() > 4 && path.compare(path.size() - 4, 4, ".php") == 0 && c.error.empty() &&
                path.compare(0, 9, "elsewhere") != 0) {
                // Also proves that a doubled mark is gone entirely, since a file that lost only
                // one of the two would still begin with it.
                EXPECT_NE(content.compare(0, kBom.size(), kBom), 0) << path << " still begins with the mark";
            }
        }

        // --check lists each marked file once.
        if (c.error.empty()) {
            std::filesystem::remove_all(d);
            std::filesystem::create_directory(d);
            makeFixture(c, d);
            std::vector<std::string> args{"--check"};
            for (const std::string& a : cliPaths(c, d))
                args.push_back(a);
            const CommandResult r = runSorvaneCli(args);
            // Takes the last line: the search starts before the final line end, so it finds the
            // one that closes the line before. In "a\nb\n" it finds index 1 and the rest is "b\n".
            // With a single line rfind gives npos, and npos + 1 is 0, the whole output.
            EXPECT_EQ(r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1),
                      sorvane::text::cli::checkSummary(c.files_, c.marked) + "\n");
            Lines listed;
            std::size_t start = 0;
            for (std::size_t end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1)
                listed.push_back(r.out.substr(start, end - start));
            // One line for each marked file and one for the summary: the tree with five marked
            // files gives 6.
            EXPECT_EQ(listed.size(), c.marked + 1);
            // A set drops repeats, so equal sizes mean that no line came twice, even where a file
            // is named and also lies in a named tree.
            EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()).size(), listed.size());
        }
    }
}

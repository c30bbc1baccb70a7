// sorvane-cli with its backups kept apart from the tree (--backup-dir): the
// real binary on real trees.

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

#include "support/backup_dir_place.h"
#include "support/command.h"
#include "support/temp_dir.h"

using namespace sorvane::testing;

namespace {

// site/index.php (marked), site/lib/util.php (marked), site/lib/db.php, and
// the loose file a.php (marked); the backup folder bak, the runner's alone.
struct CliBackupDir : BackupDirPlace {
    void SetUp() override
    {
        // This override replaces the base's SetUp, which would not run without the call.
        BackupDirPlace::SetUp();
        makeFixture();
    }

    // Apart from SetUp because the tables call it again before a case: a run takes the marks off,
    // and the next one needs them back. The expected listings also rely on it leaving none of the
    // last case's extra files in site.
    void makeFixture()
    {
        makeSite();
        // Stands outside site, so a run over site alone must leave its mark in place.
        writeFile(dir / "a.php", kBom + "a");
    }
};

mode_t modeOf(const std::string& path)
{
    struct stat st;
    // lstat describes a link itself, not its target. A failure gives 0, which none of the expected
    // modes equals, so a missing file fails the comparison. The mask keeps the setuid, setgid and
    // sticky bits, so a stray one shows.
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

} // namespace

// Compares the whole standard output of each command, then the bytes and modes of the backups,
// then the listings of the tree. The exact listings catch any file left beside the sources.
TEST_F(CliBackupDir, EachBackupGoesToItsFilesFullPathBelowTheBackupFolder)
{
    struct Case {
        const char* what;
        std::vector<std::string> args;                            // "@" stands for dir
        std::vector<std::pair<std::string, std::string>> backups; // below place, and their bytes
        std::string out;                                          // "@" stands for dir, "^" for place
    } cases[] = {
        {"a tree: each backup at its file's place, the tree without a new file",
         {"--json", "@/site"},
         {{"site/index.php.backup.bak", kBom + "index"}, {"site/lib/util.php.backup.bak", kBom + "util"}},
         "{\"type\":\"changed\",\"path\":\"@/site/index.php\",\"backup\":\"^/site/index.php.backup.bak\"}\n"
         "{\"type\":\"changed\",\"path\":\"@/site/lib/util.php\",\"backup\":\"^/site/lib/"
         "util.php.backup.bak\"}\n"
         "{\"type\":\"summary\",\"mode\":\"strip\",\"files\":3,\"directories\":2,\"changed\":2,"
         "\"exit_status\":0}\n"},
        {"a named file and a subtree named apart: the same places as from the whole tree",
         {"-v", "@/a.php", "@/site/lib"},
         {{"a.php.backup.bak", kBom + "a"}, {"site/lib/util.php.backup.bak", kBom + "util"}},
         "Найден: @/site/lib/db.php\n"
         "Найден: @/site/lib/util.php\n"
         "Найдено 3 файла в 1 каталоге\n"
         "Файл @/a.php успешно изменен\n"
         "Копия: ^/a.php.backup.bak\n"
         "Удаляем BOM из файла: @/site/lib/util.php\n"
         "Копия: ^/site/lib/util.php.backup.bak\n"
         "Поиск завершен. Найдено и поправленно 2 файлов\n"},
        {"the backup extension as without the option",
         {"--backup-ext", ".orig", "-q", "@/site/lib"},
         {{"site/lib/util.php.backup.orig", kBom + "util"}},
         ""},
        {"--check makes nothing there",
         {"--check", "@/site/lib"},
         {},
         "@/site/lib/util.php\n"
         "Проверено 2 файла, начинаются с BOM: 1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        makeFixture();
        // Common to all rows, which therefore list only the arguments that differ.
        std::vector<std::string> args{"--backup-dir", bak};
        for (const std::string& a : c.args)
            args.push_back(at(a));
        CommandResult r = runSorvaneCli(args);
        // The row without backups is the --check one: it finds a marked file and reports that with
        // 1. The runs that change files end with 0.
        EXPECT_EQ(r.exitStatus, c.backups.empty() ? 1 : 0) << r.err;
        EXPECT_EQ(r.out, at(c.out));
        for (const auto& [backup, bytes] : c.backups) {
            EXPECT_EQ(readFile(place + "/" + backup), bytes);
            EXPECT_EQ(modeOf(place + "/" + backup), 0600u) << backup;
        }
        EXPECT_EQ(listDir(site), (std::vector<std::string>{"index.php", "lib"}));
        EXPECT_EQ(listDir(site + "/lib"), (std::vector<std::string>{"db.php", "util.php"}));
        EXPECT_EQ(listDir(dir.path()), (std::vector<std::string>{"a.php", "bak", "site"}));
        // The --check row makes no folder, so there is no mode to ask for.
        if (!c.backups.empty()) {
            EXPECT_EQ(modeOf(place + "/site"), 0700u); // every folder made is the owner's alone
        }
    }
}

TEST_F(CliBackupDir, TheReportLogNamesEveryBackup)
{
    CommandResult r = runSorvaneCli({"--report", "--backup-dir", bak, site});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    const std::vector<std::string> lines = reportLines(site + "/report-sorvane.log");
    // ASSERT stops the test here, since the lines below index the vector and a shorter log would
    // be read past its end.
    ASSERT_EQ(lines.size(), 8u);
    // The escapes spell out the log's bytes one by one, so the comparison does not depend on how
    // this source file is encoded.
    EXPECT_EQ(lines[2],
              "\xD3\xE4\xE0\xEB\xFF\xE5\xEC BOM \xE8\xE7 \xF4\xE0\xE9\xEB\xE0: " + site + "/index.php");
    // A backup's line follows the line of its file: index.php has 2 and 3, and the backup of
    // util.php comes at 5.
    EXPECT_EQ(lines[3], "\xCA\xEE\xEF\xE8\xFF: " + place + "/site/index.php.backup.bak");
    EXPECT_EQ(lines[5], "\xCA\xEE\xEF\xE8\xFF: " + place + "/site/lib/util.php.backup.bak");
}

TEST_F(CliBackupDir, ABackupLeftByAnEarlierRunIsKeptAndAnyOtherFileThereToo)
{
    struct Case {
        const char* what;
        std::string left; // what stands under the backup's name already
        std::string warning;
    } cases[] = {
        {"the same bytes: the backup of the file, no warning", kBom + "util", ""},
        {"other bytes: kept, and the file changed without a new backup", "someone's",
         "Новая копия не создана: ^/site/lib/util.php.backup.bak: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        makeFixture();
        // Planted under the exact name the run will choose, so the run meets it when it comes to
        // make its own backup.
        writeFile(place + "/site/lib/util.php.backup.bak", c.left);
        CommandResult r = runSorvaneCli({"-q", "--backup-dir", bak, site + "/lib"});
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        if (c.warning.empty()) {
            EXPECT_EQ(r.err, "");
        } else {
            // rfind from position 0 tests for a prefix. The reason after the colon is left open,
            // as is the rest of the output.
            EXPECT_EQ(r.err.rfind(at(c.warning), 0), 0u) << r.err;
        }
        // Holds for both rows: what stood there is not overwritten, and util.php still loses its
        // mark, so a backup that cannot be made does not stop the change.
        EXPECT_EQ(readFile(place + "/site/lib/util.php.backup.bak"), c.left);
        EXPECT_EQ(readFile(site + "/lib/util.php"), "util");
    }
}

// A link inside the backup folder is never followed: the backup that would
// go through it is not made, and the file is changed as when any backup
// cannot be made.
TEST_F(CliBackupDir, ALinkInsideTheBackupFolderIsNotFollowed)
{
    makeDirs(dir / "elsewhere");
    makeDirs(place);
    // Puts a link where the run needs a folder: following it would place lib and the backup below
    // elsewhere.
    ASSERT_EQ(::symlink((dir / "elsewhere").c_str(), (place + "/site").c_str()), 0);
    CommandResult r = runSorvaneCli({"-q", "--backup-dir", bak, site + "/lib"});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_NE(r.err.find(at("Новая копия не создана: ^/site/lib/util.php.backup.bak: ")), std::string::npos)
        << r.err;
    // An empty folder shows that not even lib was made through the link.
    EXPECT_EQ(listDir(dir / "elsewhere"), std::vector<std::string>());
}

TEST_F(CliBackupDir, ABackupFolderThatCannotBeUsedIsAUsageError)
{
    makeDirs(dir / "open");
    // chmod sets the exact mode whatever the umask is, and the expected message quotes that mode.
    ASSERT_EQ(::chmod((dir / "open").c_str(), 0777), 0);
    makeDirs(dir / "group");
    ASSERT_EQ(::chmod((dir / "group").c_str(), 0770), 0);
    // The first four rows cover overlap: the backup folder inside the tree, the tree itself, or
    // above what is named. The next ones are about the folder and the way to it, and the last
    // about options that exclude each other.
    struct Case {
        const char* what;
        std::vector<std::string> args; // "@" stands for dir
        std::string err;               // "@" stands for dir; a part of standard error
    } cases[] = {
        {"inside the tree",
         {"--backup-dir", "@/site/lib", "@/site"},
         "Каталог копий и обрабатываемый путь лежат один в другом: @/site/lib.\n@/site.\n"},
        {"the tree itself",
         {"--backup-dir", "@/site", "@/a.php", "@/site/"},
         "Каталог копий и обрабатываемый путь лежат один в другом: @/site.\n@/site/.\n"},
        {"holding the tree",
         {"--backup-dir", "@", "@/site/lib"},
         "Каталог копий и обрабатываемый путь лежат один в другом: @.\n@/site/lib.\n"},
        {"holding a named file",
         {"--backup-dir", "@/site", "@/site/lib/util.php"},
         "Каталог копий и обрабатываемый путь лежат один в другом: @/site.\n@/site/lib/util.php.\n"},
        {"missing, and so is the folder above it",
         {"--backup-dir", "@/none/deeper", "@/site"},
         "Каталог копий нельзя использовать: @/none/deeper.\n"},
        {"writable by others",
         {"--backup-dir", "@/open", "@/site"},
         "Каталог копий нельзя использовать: @/open.\n@/open: в него могут писать группа или другие (права "
         "0777)\n"},
        {"writable by its group",
         {"--backup-dir", "@/group", "@/site"},
         "Каталог копий нельзя использовать: @/group.\n@/group: в него могут писать группа или другие (права "
         "0770)\n"},
        {"below a folder others may write, not sticky",
         {"--backup-dir", "@/open/below", "@/site"},
         "Каталог копий нельзя использовать: @/open/below.\n@/open на пути к каталогу копий: в него могут "
         "писать "
         "другие (права 0777, без sticky-бита)\n"},
        {"no backups asked for",
         {"--backup-dir", "@/bak", "--no-backup", "@/site"},
         "параметры --no-backup и --backup-dir несовместимы\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args;
        for (const std::string& a : c.args)
            args.push_back(at(a));
        CommandResult r = runSorvaneCli(args);
        EXPECT_EQ(r.exitStatus, 2);
        EXPECT_NE(r.err.find(at(c.err)), std::string::npos) << r.err;
        // The refusal comes before any change: both marks are still there and bak is empty. That
        // is also why this loop needs no makeFixture between its rows.
        EXPECT_EQ(readFile(site + "/index.php"), kBom + "index");
        EXPECT_EQ(readFile(site + "/lib/util.php"), kBom + "util");
        EXPECT_EQ(listDir(bak), std::vector<std::string>());
    }

    // A missing backup folder whose way passes is made, the runner's alone.
    CommandResult r = runSorvaneCli({"--backup-dir", at("@/made"), site});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    struct stat st;
    // ASSERT, because st holds nothing to read when stat fails.
    ASSERT_EQ(::stat(at("@/made").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(readFile(site + "/index.php"), "index");
}

// --remove-backups after a run that made backups beside the files (or under
// --backup-dir): only a file under a backup's name that holds the mark and
// then exactly its file's bytes goes; anything else stays and is told.
TEST_F(CliBackupDir, RemoveBackupsRemovesSorvanesOwnBackupsAndNothingElse)
{
    struct Case {
        const char* what;
        std::vector<std::string> args; // before the tree; "@" stands for dir
        // Runs between the two commands, to change a source or plant a file under a backup's name.
        std::function<void()> after;   // what happens after the run that made the backups
        int exitStatus;
        std::vector<std::string> left; // below site, besides the files
        std::string err;               // a part of standard error; "@" stands for dir
        std::string summary;           // the last line of standard output
    };
    const std::string siteLib = site + "/lib";
    // Shared by three rows where the backup is no longer the mark plus the file's bytes. In the
    // last of them util.php is the mark and "util" again, so a match would need the mark twice,
    // and the backup holds it once.
    const std::string changedSince =
        "@/site/lib/util.php.backup.bak - копия более старой версии файла "
        "@/site/lib/util.php, он изменен после копии: копия оставлена как есть\n";
    const Case cases[] = {
        {"both backups go", {}, [] {}, 0, {}, "", "Удалено копий: 2, оставлено: 0"},
        {"--check lists them and removes nothing",
         {"--check"},
         [] {},
         0,
         {"index.php.backup.bak", "lib/util.php.backup.bak"},
         "",
         "Можно удалить копий: 2, будет оставлено: 0"},
        {"a file changed since keeps its backup, and is told so",
         {},
         [&] { writeFile(siteLib + "/util.php", "util, edited"); },
         1,
         {"lib/util.php.backup.bak"},
         changedSince,
         "Удалено копий: 1, оставлено: 1"},
        {"a file cut shorter since: the same",
         {},
         [&] { writeFile(siteLib + "/util.php", "u"); },
         1,
         {"lib/util.php.backup.bak"},
         changedSince,
         "Удалено копий: 1, оставлено: 1"},
        {"a file that is its backup now, mark and all: the same",
         {},
         [&] { writeFile(siteLib + "/util.php", kBom + "util"); },
         1,
         {"lib/util.php.backup.bak"},
         changedSince,
         "Удалено копий: 1, оставлено: 1"},
        {"a user's own file under the name stays",
         {},
         [&] { writeFile(siteLib + "/db.php.backup.bak", "the user's"); },
         1,
         {"lib/db.php.backup.bak"},
         "@/site/lib/db.php.backup.bak - не копия файла @/site/lib/db.php",
         "Удалено копий: 2, оставлено: 1"},
        {"a link under the name stays, and what it leads to",
         {},
         [&] {
             // The link's target lies outside the tree, where the check after the loop can still
             // find it.
             writeFile(dir / "kept", kBom + "db");
             // A failed ASSERT in a lambda leaves the lambda alone, not the test, so the case
             // would go on without the link.
             ASSERT_EQ(::symlink((dir / "kept").c_str(), (siteLib + "/db.php.backup.bak").c_str()), 0);
         },
         1,
         {"lib/db.php.backup.bak"},
         "@/site/lib/db.php.backup.bak - не копия файла",
         "Удалено копий: 2, оставлено: 1"},
        {"a backup without its file is no backup of anything: not even looked at",
         {},
         [&] { writeFile(siteLib + "/gone.php.backup.bak", kBom + "gone"); },
         0,
         {"lib/gone.php.backup.bak"},
         "",
         "Удалено копий: 2, оставлено: 0"},
        {"another extension: other backups, none of them there",
         {"--backup-ext", "orig"},
         [] {},
         0,
         {"index.php.backup.bak", "lib/util.php.backup.bak"},
         "",
         "Ни у одного файла нет копии рядом с ним; копии, сделанные с --backup-dir, ищутся только с тем же "
         "--backup-dir"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        makeFixture();
        // Makes the two backups the summaries count from, beside index.php and util.php. It needs
        // the marks that makeFixture has just put back: an unmarked file gets no backup.
        ASSERT_EQ(runSorvaneCli({"-q", site}).exitStatus, 0);
        c.after();
        std::vector<std::string> args{"--remove-backups"};
        for (const std::string& a : c.args)
            args.push_back(at(a));
        args.push_back(site);
        CommandResult r = runSorvaneCli(args);
        EXPECT_EQ(r.exitStatus, c.exitStatus) << r.err;
        // An empty text is found in any string, so rows with "" check nothing of standard error
        // here.
        EXPECT_NE(r.err.find(at(c.err)), std::string::npos) << r.err;
        ASSERT_FALSE(r.out.empty());
        // Starts before the final newline to find the one that ends the line before. For
        // "a\nbc\n", of size 5, the search starts at 3 and stops at 1, and the text from 2 on is
        // "bc\n". Output of a single line has no such newline and is taken whole.
        const std::size_t lastLine = r.out.rfind('\n', r.out.size() - 2);
        EXPECT_EQ(r.out.substr(lastLine == std::string::npos ? 0 : lastLine + 1), c.summary + "\n");
        // Names directly in site come first, then those in lib with their prefix, the order the
        // rows use.
        std::vector<std::string> left;
        for (const std::string& name : listDir(site))
            if (name.find(".backup.") != std::string::npos)
                left.push_back(name);
        for (const std::string& name : listDir(siteLib))
            if (name.find(".backup.") != std::string::npos)
                left.push_back("lib/" + name);
        EXPECT_EQ(left, c.left);
        // The runs name site alone, so a.php must still have its mark.
        EXPECT_EQ(readFile(dir / "a.php"), kBom + "a");
    }
    // Checked after the loop, so it covers the runs of the later rows as well as the one that met
    // the link.
    EXPECT_EQ(readFile(dir / "kept"), kBom + "db");
}

TEST_F(CliBackupDir, RemoveBackupsUnderTheBackupFolderAndTellsEach)
{
    ASSERT_EQ(runSorvaneCli({"-q", "--backup-dir", bak, site, dir / "a.php"}).exitStatus, 0);
    // Passes for a backup by name and by content, since index.php is now "index" without its mark.
    // It must therefore survive because of where it stands, which the end of the test checks.
    writeFile(site + "/index.php.backup.bak", kBom + "index"); // beside: not looked at with --backup-dir
    // Names lib alone: its two files are looked at, and util.php is the one with a backup.
    CommandResult r = runSorvaneCli({"--json", "--remove-backups", "--backup-dir", bak, site + "/lib"});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out,
              at("{\"type\":\"backup-removed\",\"path\":\"^/site/lib/util.php.backup.bak\",\"file\":\"@/"
                 "site/lib/util.php\"}\n"
                 "{\"type\":\"summary\",\"mode\":\"remove-backups\",\"files\":2,\"backups\":1,"
                 "\"not_backups\":0,\"exit_status\":0}\n"));
    // The backup goes but its folder stays, now empty. The backup of index.php stays too, as that
    // file was not named.
    EXPECT_EQ(listDir(place + "/site/lib"), std::vector<std::string>());
    EXPECT_EQ(listDir(place + "/site"), (std::vector<std::string>{"index.php.backup.bak", "lib"}));
    r = runSorvaneCli({"--remove-backups", "--backup-dir", bak, dir / "a.php"});
    EXPECT_EQ(r.out, at("Удалена копия: ^/a.php.backup.bak\nУдалено копий: 1, оставлено: 0\n"));
    // Backups made under a backup folder are not looked for beside the files,
    // and the run says that it found none, and where it looked.
    writeFile(site + "/lib/new.php", kBom + "new");
    // Gives new.php a backup below bak and none beside it, so the next command has nothing to find
    // where it looks.
    ASSERT_EQ(runSorvaneCli({"-q", "--backup-dir", bak, site + "/lib/new.php"}).exitStatus, 0);
    r = runSorvaneCli({"--remove-backups", site + "/lib/new.php"});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out,
              "Ни у одного файла нет копии рядом с ним; копии, сделанные с --backup-dir, ищутся только "
              "с тем же --backup-dir\n");
    // The backup of a.php went in the run before last over that file, so the same command now
    // finds none and names the folder it searched.
    r = runSorvaneCli({"--remove-backups", "--backup-dir", bak, dir / "a.php"});
    EXPECT_EQ(r.out, at("Ни у одного файла нет копии в @/bak\n"));
    EXPECT_TRUE(exists(site + "/index.php.backup.bak"));
    // The two options contradict each other, which is a usage error.
    r = runSorvaneCli({"--remove-backups", "--no-backup", site});
    EXPECT_EQ(r.exitStatus, 2);
}

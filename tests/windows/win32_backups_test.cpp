// sorvane-cli.exe --remove-backups: after a run that made backups beside the
// files, only a file under a backup's name that holds the mark (or the UTF-16
// or UTF-32 text) and then exactly its file's bytes goes; anything else stays
// and is told. The cases of the Linux suite that Windows can make.

#include <gtest/gtest.h>

#include <functional>

#include "support/command.h"
#include "win32_fixture.h"

using namespace sorvane::testing;
using namespace std::string_literals;

// Drives the built program end to end: each case lays out a small tree in a temporary folder, lets
// one run make real backups, disturbs the tree, then runs --remove-backups and compares exit
// status, messages and what is left on disk. The order matters, since a disturbance made before
// the first run would itself be processed and backed up. The first test does this for files that
// lose their mark, the second for a file converted from UTF-16, where the backup and its file
// differ in encoding and not just by a prefix. Cases share nothing but their tables, as every one
// gets its own folder.
TEST(WinRemoveBackups, RemovesSorvanesOwnBackupsAndNothingElse)
{
    struct Case {
        const char* what;
        std::vector<std::string> args;                      // before the tree
        // Receives the tree's path at run time because the folder does not exist yet when the
        // table is built.
        std::function<void(const std::string& site)> after; // after the run that made the backups
        int exitStatus;
        std::vector<std::string> left; // below site
        std::string err;               // a part of standard error; "@" stands for site
        std::string summary;           // the last line of standard output
        bool heldOpen = false;         // another program holds lib\util.php's backup open
    };
    // Shared by three cases: longer text, shorter text, and the mark put back. In each the file no
    // longer equals what follows the mark in its backup.
    const std::string changedSince = "@\\lib\\util.php.backup.bak - копия более старой версии файла "
                                     "@\\lib\\util.php, он изменен после копии: копия оставлена как есть\r\n";
    // The returned function runs long after this call has ended, so it holds its own copy of the
    // bytes; the name is kept as a pointer, which is enough for string literals.
    const auto write = [](const char* name, std::string bytes) {
        return [name, bytes](const std::string& site) { writeFile(site + "\\" + name, bytes); };
    };
    // The fixture yields two backups, and the numbers follow from that. A user's file under
    // db.php's backup name gives 2 removed and 1 left, with status 1; an edited util.php gives 1
    // and 1. Status 1 goes with something left and told; a backup whose file is missing is not
    // counted, so the status stays 0.
    const Case cases[] = {
        {"both backups go", {}, [](const std::string&) {}, 0, {}, "", "Удалено копий: 2, оставлено: 0"},
        {"hidden and read-only backups go too",
         {},
         [](const std::string& site) {
             setAttributes(site + "\\index.php.backup.bak", FILE_ATTRIBUTE_HIDDEN);
             // Windows refuses to delete a file while it has the read-only attribute, so a plain
             // delete would not pass this case.
             setAttributes(site + "\\lib\\util.php.backup.bak", FILE_ATTRIBUTE_READONLY);
         },
         0,
         {},
         "",
         "Удалено копий: 2, оставлено: 0"},
        {"--check lists them and removes nothing",
         {"--check"},
         [](const std::string&) {},
         0,
         {"index.php.backup.bak", "lib\\util.php.backup.bak"},
         "",
         "Можно удалить копий: 2, будет оставлено: 0"},
        {"a file changed since keeps its backup, and is told so",
         {},
         write("lib\\util.php", "util, edited"),
         1,
         {"lib\\util.php.backup.bak"},
         changedSince,
         "Удалено копий: 1, оставлено: 1"},
        {"a file cut shorter since: the same",
         {},
         write("lib\\util.php", "u"),
         1,
         {"lib\\util.php.backup.bak"},
         changedSince,
         "Удалено копий: 1, оставлено: 1"},
        {"a file that is its backup now, mark and all: the same",
         {},
         write("lib\\util.php", kBom + "util"),
         1,
         {"lib\\util.php.backup.bak"},
         changedSince,
         "Удалено копий: 1, оставлено: 1"},
        {"a user's own file under the name stays",
         {},
         write("lib\\db.php.backup.bak", "the user's"),
         1,
         {"lib\\db.php.backup.bak"},
         "@\\lib\\db.php.backup.bak - не копия файла @\\lib\\db.php",
         "Удалено копий: 2, оставлено: 1"},
        {"a folder under the name stays",
         {},
         [](const std::string& site) { makeDirs(site + "\\lib\\db.php.backup.bak"); },
         1,
         {"lib\\db.php.backup.bak"},
         "@\\lib\\db.php.backup.bak - не копия файла @\\lib\\db.php",
         "Удалено копий: 2, оставлено: 1"},
        {"a backup held open by another program stays",
         {},
         [](const std::string&) {},
         1,
         {"lib\\util.php.backup.bak"},
         "@\\lib\\util.php.backup.bak - не копия файла @\\lib\\util.php",
         "Удалено копий: 1, оставлено: 1",
         true},
        {"a backup without its file is no backup of anything: not even looked at",
         {},
         write("lib\\gone.php.backup.bak", kBom + "gone"),
         0,
         {"lib\\gone.php.backup.bak"},
         "",
         "Удалено копий: 2, оставлено: 0"},
        {"another extension: other backups, none of them there",
         {"--backup-ext", "orig"},
         [](const std::string&) {},
         0,
         {"index.php.backup.bak", "lib\\util.php.backup.bak"},
         "",
         "Ни у одного файла нет копии рядом с ним; копии, сделанные с --backup-dir, ищутся только с тем же "
         "--backup-dir"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WinDir dir;
        const std::string site = dir / "site";
        // Two files carry the mark and db.php does not, so the run below makes exactly two backups
        // and db.php's backup name stays free for the cases that occupy it.
        writeFile(site + "\\index.php", kBom + "index");
        writeFile(site + "\\lib\\util.php", kBom + "util");
        writeFile(site + "\\lib\\db.php", "db");
        ASSERT_EQ(runSorvaneCli({"-q", "--dir", site}).exitStatus, 0);
        c.after(site);
        // Can be opened only now, once the backup exists, and must stay open until the second run
        // has ended.
        std::unique_ptr<HeldOpen> held;
        if (c.heldOpen)
            held = std::make_unique<HeldOpen>(site + "\\lib\\util.php.backup.bak");
        std::vector<std::string> args{"--remove-backups"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back("--dir");
        args.push_back(site);
        const CommandResult r = runSorvaneCli(args);
        held.reset();
        EXPECT_EQ(r.exitStatus, c.exitStatus) << r.err;
        std::string err = c.err;
        // The search starts over after each replacement until no "@" is left, so changedSince gets
        // the path in both places.
        for (std::size_t at; (at = err.find('@')) != std::string::npos;)
            err.replace(at, 1, site);
        // An empty text is found in any output, so cases with "" ask nothing of standard error.
        EXPECT_NE(r.err.find(err), std::string::npos) << r.err;
        ASSERT_FALSE(r.out.empty());
        // Starting three from the end steps over the closing "\r\n". For "a\r\nb\r\n", size 6, the
        // search starts at 3, finds the line feed at 2, and the last line begins at 3. With a
        // single line nothing is found and the whole output is taken.
        const std::size_t lastLine = r.out.rfind('\n', r.out.size() - 3);
        EXPECT_EQ(r.out.substr(lastLine == std::string::npos ? 0 : lastLine + 1), c.summary + "\r\n");
        // The whole list is compared, so a backup wrongly removed and one wrongly kept both show
        // here.
        EXPECT_EQ(backupsBelow(site), c.left);
        EXPECT_EQ(readFile(site + "\\lib\\db.php"), "db");
    }
}

// The backup of a file made UTF-8 is its old UTF-16 or UTF-32 text: taken
// for the file's backup as that of a strip is.
TEST(WinRemoveBackups, TakesTheBackupOfAConversionAsThatOfAStrip)
{
    // Little-endian UTF-16 with its byte order mark, then "<?", a line feed and U+0416. The s
    // suffix is needed: as a plain C string the text would end at the first zero byte.
    const std::string utf16 = "\xFF\xFE<\0?\0\n\0\x16\x04"s;
    struct Case {
        const char* what;
        // The second case changes the last letter to U+0417, valid text that converts to something
        // else; the third drops the final byte, leaving half a code unit.
        std::string backupAfter; // what the backup is made after the conversion; empty: as made
        int exitStatus;
        bool backupLeft;
    } cases[] = {
        {"the backup goes", "", 0, false},
        {"a backup of another text is left", "\xFF\xFE<\0?\0\n\0\x17\x04"s, 1, true},
        {"a backup with bad bytes is left", "\xFF\xFE<\0?\0\n\0\x16"s, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WinDir dir;
        const std::string name = dir / "a.php";
        writeFile(name, utf16);
        ASSERT_EQ(runSorvaneCli({"--to-utf8", "-q", name}).exitStatus, 0);
        // U+0416 becomes D0 96 and the byte order mark is gone. Stops the case here if the
        // conversion failed, as the removal would then prove nothing.
        ASSERT_EQ(readFile(name), "<?\n\xD0\x96");
        if (!c.backupAfter.empty())
            writeFile(name + ".backup.bak", c.backupAfter);
        EXPECT_EQ(runSorvaneCli({"--remove-backups", "-q", name}).exitStatus, c.exitStatus);
        // Removal must leave the converted file as it is, whether its backup goes or stays.
        EXPECT_EQ(readFile(name), "<?\n\xD0\x96");
        EXPECT_EQ(exists(name + ".backup.bak"), c.backupLeft);
    }
}

// sorvane-cli.exe --restore: each file a run changed gets its backup's bytes
// back, only while nothing changed since; the cases of the Linux suite that
// Windows can make (no links here, no backup folder).

#include <gtest/gtest.h>

#include <functional>

#include "fsys/temporary_name.h"
#include "fsys/win32/path.h"
#include "support/command.h"
#include "win32_fixture.h"

using namespace sorvane::testing;
using sorvane::fsys::win32::toWidePath;

namespace {

// site\index.php and site\lib\util.php (marked), site\lib\db.php, after a
// run that made their backups.
struct WinRestore : ::testing::Test {
    // Declared first, since site and then lib are built from it, and members are initialised in
    // the order they are declared.
    WinDir dir;
    std::string site = dir / "site";
    std::string lib = site + "\\lib";

    // Builds the tree and runs the program over it: index.php and util.php lose their mark and
    // each gets a .backup.bak beside it, while db.php has no mark and so gets no backup. A failed
    // ASSERT leaves only this function, not the test that called it.
    void stripRun()
    {
        writeFile(site + "\\index.php", kBom + "index");
        writeFile(lib + "\\util.php", kBom + "util");
        writeFile(lib + "\\db.php", "db");
        ASSERT_EQ(runSorvaneCli({"-q", "--dir", site}).exitStatus, 0);
    }

    std::string at(std::string text) const
    {
        for (std::size_t found; (found = text.find('@')) != std::string::npos;)
            text.replace(found, 1, site);
        return text;
    }
};

FILETIME modTimeOf(const std::string& path)
{
    // Zeroed, so that no field is read uninitialised.
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ::GetFileAttributesExW(toWidePath(path).c_str(), GetFileExInfoStandard, &data);
    return data.ftLastWriteTime;
}

} // namespace

TEST_F(WinRestore, EachFileGetsItsBackupBackOnlyWhenNothingChangedSince)
{
    struct Case {
        const char* what;
        std::vector<std::string> args; // before the tree
        std::function<void()> after;   // what happens after the run that made the backups
        // 0 when everything asked was done or there was nothing to restore, 1 when a changed file
        // or a foreign backup was left, 3 when a file was refused.
        int exitStatus;
        std::string out;                      // "@" stands for site
        std::string err;                      // a part of standard error
        std::string index;                    // site\index.php afterwards
        std::string util;                     // site\lib\util.php afterwards
        std::vector<std::string> backupsLeft; // below site
    };
    // The lines end in CR LF because the program's standard output is in text mode; the whole
    // output is compared, so the order of the files counts too.
    const std::string restoredBoth = "Восстановлен из копии: @\\index.php\r\n"
                                     "Восстановлен из копии: @\\lib\\util.php\r\n"
                                     "Восстановлено файлов: 2, оставлено: 0\r\n";
    const std::string oneOfTwo =
        "Восстановлен из копии: @\\index.php\r\nВосстановлено файлов: 1, оставлено: 1\r\n";
    const std::string noneBeside =
        "Ни у одного файла нет копии рядом с ним; копии, сделанные с --backup-dir, "
        "ищутся только с тем же --backup-dir\r\n";
    const std::string changedSince =
        "@\\lib\\util.php не восстановлен из @\\lib\\util.php.backup.bak: файл изменен после копии\r\n";
    // Ends before the reason: this case checks only which file and which backup are named.
    const std::string notUtil = "@\\lib\\util.php не восстановлен из @\\lib\\util.php.backup.bak: ";
    // The edits are chosen to defeat a looser comparison. The longer file, mark and "util and
    // more", begins with all the bytes of its backup, and "util, edited" begins with what the run
    // left, so a match of the beginning alone would restore over both.
    const Case cases[] = {
        {"beside the files", {}, [] {}, 0, restoredBoth, "", kBom + "index", kBom + "util", {}},
        {"a file edited to be longer: the same",
         {},
         [&] { writeFile(lib + "\\util.php", kBom + "util and more"); },
         1,
         oneOfTwo,
         changedSince,
         kBom + "index",
         kBom + "util and more",
         {"lib\\util.php.backup.bak"}},
        {"a file edited since stays, and so does its backup, and the run says why",
         {},
         [&] { writeFile(lib + "\\util.php", "util, edited"); },
         1,
         oneOfTwo,
         changedSince,
         kBom + "index",
         "util, edited",
         {"lib\\util.php.backup.bak"}},
        {"a backup without the mark is not Sorvane's",
         {},
         [&] { writeFile(lib + "\\util.php.backup.bak", "util"); },
         1,
         oneOfTwo,
         notUtil,
         kBom + "index",
         "util",
         {"lib\\util.php.backup.bak"}},
        {"a hidden backup is put back too, and a read-only file refused",
         {"--keep-going"},
         [&] {
             // Hidden goes on one file's backup and read-only on the other file itself, so a
             // single run shows a success and a refusal side by side.
             setAttributes(site + "\\index.php.backup.bak", FILE_ATTRIBUTE_HIDDEN);
             setAttributes(lib + "\\util.php", FILE_ATTRIBUTE_READONLY);
         },
         3,
         "Восстановлен из копии: @\\index.php\r\n",
         "@\\lib\\util.php",
         kBom + "index",
         "util",
         {"lib\\util.php.backup.bak"}},
        {"no backup: nothing to restore, and the run says so",
         {},
         [&] {
             ::DeleteFileW(toWidePath(site + "\\index.php.backup.bak").c_str());
             ::DeleteFileW(toWidePath(lib + "\\util.php.backup.bak").c_str());
         },
         0,
         noneBeside,
         "",
         "index",
         "util",
         {}},
        {"--check lists the files and changes nothing",
         {"--check"},
         [] {},
         0,
         "@\\index.php\r\n@\\lib\\util.php\r\nМожно восстановить файлов: 2, будет оставлено: 0\r\n",
         "",
         "index",
         "util",
         {"index.php.backup.bak", "lib\\util.php.backup.bak"}},
        {"--types: only the files of those types",
         {"--types", "util.*"},
         [] {},
         0,
         "Восстановлен из копии: @\\lib\\util.php\r\nВосстановлено файлов: 1, оставлено: 0\r\n",
         "",
         "index",
         kBom + "util",
         {"index.php.backup.bak"}},
        {"another extension: other backups, none of them there",
         {"--backup-ext", "orig"},
         [] {},
         0,
         noneBeside,
         "",
         "index",
         "util",
         {"index.php.backup.bak", "lib\\util.php.backup.bak"}},
    };
    // The cases share one directory, so each must clear away what it made before the next begins.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stripRun();
        c.after();
        // The case's own options go between --restore and --dir, for example --restore --types
        // util.* --dir and the site.
        std::vector<std::string> args{"--restore"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back("--dir");
        args.push_back(site);
        const CommandResult r = runSorvaneCli(args);
        EXPECT_EQ(r.exitStatus, c.exitStatus) << r.err;
        EXPECT_EQ(r.out, at(c.out));
        // An empty err is found at position 0 of any text, so cases that give none do not check
        // standard error.
        EXPECT_NE(r.err.find(at(c.err)), std::string::npos) << r.err;
        EXPECT_EQ(readFile(site + "\\index.php"), c.index);
        EXPECT_EQ(readFile(lib + "\\util.php"), c.util);
        EXPECT_EQ(backupsBelow(site), c.backupsLeft);
        // lib holds the files that were refused or left, where an abandoned rewrite would leave
        // its temporary file.
        for (const std::string& name : listDir(lib))
            EXPECT_FALSE(sorvane::fsys::isTemporaryName(name)) << name;
        // Windows does not delete a read-only file, so the attribute has to go before the
        // deletions below.
        setAttributes(lib + "\\util.php", FILE_ATTRIBUTE_NORMAL);
        // Which of these files exist depends on the case; deleting an absent one just fails, and
        // the result is ignored.
        for (const char* name : {"index.php", "index.php.backup.bak"})
            ::DeleteFileW(toWidePath(site + "\\" + name).c_str());
        for (const char* name : {"util.php", "util.php.backup.bak", "db.php"})
            ::DeleteFileW(toWidePath(lib + "\\" + name).c_str());
    }
}

// Whatever the file held, a run and then --restore give back its bytes
// exactly, and leave no backup; the restored file is a new one with the
// file's attributes and the backup's modification time (the file's own
// before the run).
TEST_F(WinRestore, ARunAndThenRestoreGiveBackTheOriginalBytesAndTime)
{
    // Zeros, with the block's number at the start of every 4096 bytes: 0 at offset 0, 1 at 4096,
    // up to 73 at 299008. A block lost, repeated or out of order would change the bytes.
    std::string large(300000, '\0');
    for (std::size_t i = 0; i < large.size(); i += 4096)
        large[i] = static_cast<char>(i / 4096);
    // mark.php is empty once stripped. The length 4 is needed because the literal begins with a
    // zero byte, where a plain C string would end.
    const std::pair<const char*, std::string> files[] = {
        {"plain.php", kBom + "<?php echo 1;\n"},
        {"mark.php", kBom},
        {"twice.php", kBom + kBom + "twice"},
        {"binary.php", kBom + std::string("\0\xFF\xEF\xBB", 4) + large},
    };
    for (const auto& [name, bytes] : files)
        writeFile(site + "\\" + name, bytes);
    const std::string plain = site + "\\plain.php";
    // Read before the run, which rewrites the file.
    const FILETIME before = modTimeOf(plain);
    ASSERT_EQ(runSorvaneCli({"-q", "--keep-mtime", "--dir", site}).exitStatus, 0);
    // Both marks are gone, so putting a single mark back in front would not give the original
    // bytes.
    EXPECT_EQ(readFile(site + "\\twice.php"), "twice");
    // Set after the run has made the backup, so the attribute can come only from the file being
    // replaced.
    setAttributes(plain, FILE_ATTRIBUTE_HIDDEN);
    // Also read after the run, so that a difference later is due to the restore alone.
    const std::uint64_t index = fileIndexOf(plain);

    const CommandResult r = runSorvaneCli({"-q", "--restore", "--dir", site});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    for (const auto& [name, bytes] : files)
        EXPECT_EQ(readFile(site + "\\" + name), bytes) << name;
    EXPECT_EQ(listDir(site), (std::vector<std::string>{"binary.php", "mark.php", "plain.php", "twice.php"}));
    // Writing into the existing file would have kept its index.
    EXPECT_NE(fileIndexOf(plain), index) << "a new file, put in place";
    EXPECT_EQ(attributesOf(plain) & FILE_ATTRIBUTE_HIDDEN, DWORD{FILE_ATTRIBUTE_HIDDEN});
    const FILETIME after = modTimeOf(plain);
    EXPECT_EQ(after.dwLowDateTime, before.dwLowDateTime);
    EXPECT_EQ(after.dwHighDateTime, before.dwHighDateTime);
}

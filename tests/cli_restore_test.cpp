// sorvane-cli --restore: each file a run changed gets its backup's bytes
// back, the real binary on real trees.

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "fsys/temporary_name.h"
#include "support/backup_dir_place.h"
#include "support/command.h"
#include "support/temp_dir.h"

using namespace sorvane::testing;

namespace {

// The site of BackupDirPlace, after a run without the mark that made the
// backups (beside the files, or under bak) before each case.
struct CliRestore : BackupDirPlace {
    // Puts the place back to a known state: the link targets of an earlier case go, the site is
    // made again, and a quiet run strips it and leaves the backups. A failed ASSERT returns from
    // this helper only, and the calling test goes on with the failure recorded.
    void stripRun(bool underBak)
    {
        // The folder lies beside the site, and a file left there would make a later case look as
        // if it had a link target. With -f, a missing folder is no error.
        std::system(("rm -rf '" + (dir / "elsewhere") + "'").c_str());
        makeSite();
        std::vector<std::string> args{"-q", site};
        if (underBak)
            args.insert(args.begin(), {"--backup-dir", bak});
        ASSERT_EQ(runSorvaneCli(args).exitStatus, 0);
    }

    // The backups that stand below `root`, by their paths there.
    static std::vector<std::string> backupsBelow(const std::string& root, const std::string& inside = "")
    {
        // `inside` is empty or begins with a slash, so root + inside is a path at each depth. For
        // root = site and inside = "/lib", the name util.php.backup.bak gives
        // "/lib/util.php.backup.bak", and the leading slash is cut off when it is stored.
        std::vector<std::string> found;
        for (const std::string& name : listDir(root + inside)) {
            struct stat st;
            const std::string relative = inside + "/" + name;
            // lstat looks at a link itself: a link to a folder is not walked, and a backup that
            // was replaced by a link is still counted by its name.
            if (::lstat((root + relative).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
                for (const std::string& deeper : backupsBelow(root, relative))
                    found.push_back(deeper);
            } else if (name.find(".backup.") != std::string::npos) {
                found.push_back(relative.substr(1));
            }
        }
        return found;
    }
};

struct timespec modTimeOf(const std::string& path)
{
    // Zeroed, so that a path lstat cannot read gives a time of 0, which no expected time here
    // equals.
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mtim;
}

} // namespace

// Each row starts from a stripped site with its backups, lets `after` disturb it, runs --restore,
// and then checks the output, both files and the backups left. A file that is restored loses its
// backup; one that is refused keeps both its present content and its backup.
TEST_F(CliRestore, EachFileGetsItsBackupBackOnlyWhenNothingChangedSince)
{
    struct Case {
        const char* what;
        bool underBak;                 // the backups went to bak, and --restore is told so
        std::vector<std::string> args; // before the tree
        // Runs between the strip and the restore. The lambdas capture the test's locals by
        // reference, which is sound because the table does not outlive them.
        std::function<void()> after;   // what happens after the run that made the backups
        int exitStatus;
        std::string out;                      // "@" stands for dir
        // An empty string is found in any text, so a row with "" here makes no demand on standard
        // error.
        std::string err;                      // a part of standard error; "@" stands for dir
        std::string index;                    // site/index.php afterwards
        std::string util;                     // site/lib/util.php afterwards
        std::vector<std::string> backupsLeft; // below site (below place/site under bak)
    };
    const std::string lib = site + "/lib";
    const std::string restoredBoth = "Восстановлен из копии: @/site/index.php\n"
                                     "Восстановлен из копии: @/site/lib/util.php\n"
                                     "Восстановлено файлов: 2, оставлено: 0\n";
    const std::string oneOfTwo = "Восстановлено файлов: 1, оставлено: 1\n";
    // Goes with exit status 0: finding no backup at all is not a failure, unlike a backup that is
    // there and cannot be used.
    const std::string noneBeside =
        "Ни у одного файла нет копии рядом с ним; копии, сделанные с --backup-dir, "
        "ищутся только с тем же --backup-dir\n";
    // This one includes the reason, so it tells an edited file from other refusals. notUtil stops
    // at the colon and accepts whatever reason follows.
    const std::string changedSince = "@/site/lib/util.php не восстановлен из @/site/lib/util.php.backup.bak: "
                                     "файл изменен после копии\n";
    // The old text, for what is not the backup of the file as it is.
    const std::string notUtil = "@/site/lib/util.php не восстановлен из @/site/lib/util.php.backup.bak: ";
    // Where lib/util.php or its backup was tampered with, site/index.php is still handled: one
    // refused file sets the status to 1 but does not stop the others.
    const Case cases[] = {
        {"beside the files", false, {}, [] {}, 0, restoredBoth, "", kBom + "index", kBom + "util", {}},
        {"under --backup-dir", true, {}, [] {}, 0, restoredBoth, "", kBom + "index", kBom + "util", {}},
        {"a file edited to be longer: the same",
         false,
         {},
         [&] { writeFile(lib + "/util.php", kBom + "util and more"); },
         1,
         "Восстановлен из копии: @/site/index.php\n" + oneOfTwo,
         changedSince,
         kBom + "index",
         kBom + "util and more",
         {"lib/util.php.backup.bak"}},
        {"a file edited since stays, and so does its backup, and the run says why",
         false,
         {},
         [&] { writeFile(lib + "/util.php", "util, edited"); },
         1,
         "Восстановлен из копии: @/site/index.php\n" + oneOfTwo,
         changedSince,
         kBom + "index",
         "util, edited",
         {"lib/util.php.backup.bak"}},
        {"a backup without the mark is not Sorvane's",
         false,
         {},
         [&] { writeFile(lib + "/util.php.backup.bak", "util"); },
         1,
         "Восстановлен из копии: @/site/index.php\n" + oneOfTwo,
         notUtil,
         kBom + "index",
         "util",
         {"lib/util.php.backup.bak"}},
        {"a backup that is a link is not followed",
         false,
         {},
         [&] {
             // The target holds the very bytes of the real backup, so only its being a link can be
             // the reason for the refusal.
             writeFile(dir / "elsewhere/util", kBom + "util");
             // The name must be free first, since symlink does not replace an existing file.
             ASSERT_EQ(::unlink((lib + "/util.php.backup.bak").c_str()), 0);
             ASSERT_EQ(::symlink((dir / "elsewhere/util").c_str(), (lib + "/util.php.backup.bak").c_str()),
                       0);
         },
         1,
         "Восстановлен из копии: @/site/index.php\n" + oneOfTwo,
         notUtil,
         kBom + "index",
         "util",
         {"lib/util.php.backup.bak"}},
        {"a file that is a link now is not the file the backup was made of",
         false,
         {},
         [&] {
             // The target holds the same bytes as the stripped file. A check that compared
             // contents through the link would find nothing changed, so the link itself has to be
             // noticed.
             writeFile(dir / "elsewhere/util", "util");
             ASSERT_EQ(::unlink((lib + "/util.php").c_str()), 0);
             ASSERT_EQ(::symlink((dir / "elsewhere/util").c_str(), (lib + "/util.php").c_str()), 0);
         },
         1,
         "Восстановлен из копии: @/site/index.php\n" + oneOfTwo,
         notUtil,
         kBom + "index",
         "util",
         {"lib/util.php.backup.bak"}},
        {"no backup: nothing to restore, and the run says so",
         false,
         {},
         [&] {
             // Both backups have to go: with one left, that file would be restored and the message
             // about finding none would not appear.
             ASSERT_EQ(::unlink((site + "/index.php.backup.bak").c_str()), 0);
             ASSERT_EQ(::unlink((lib + "/util.php.backup.bak").c_str()), 0);
         },
         0,
         noneBeside,
         "",
         "index",
         "util",
         {}},
        {"--check lists the files and changes nothing",
         false,
         {"--check"},
         [] {},
         0,
         "@/site/index.php\n@/site/lib/util.php\nМожно восстановить файлов: 2, будет оставлено: 0\n",
         "",
         "index",
         "util",
         {"index.php.backup.bak", "lib/util.php.backup.bak"}},
        {"--check under --backup-dir tells a file edited since",
         true,
         {"--check"},
         [&] { writeFile(lib + "/util.php", "util, edited"); },
         1,
         "@/site/index.php\nМожно восстановить файлов: 1, будет оставлено: 1\n",
         "@/site/lib/util.php не восстановлен из ^/site/lib/util.php.backup.bak: файл изменен после копии\n",
         "index",
         "util, edited",
         {"index.php.backup.bak", "lib/util.php.backup.bak"}},
        {"--types: only the files of those types",
         false,
         {"--types", "util.*"},
         [] {},
         0,
         "Восстановлен из копии: @/site/lib/util.php\nВосстановлено файлов: 1, оставлено: 0\n",
         "",
         "index",
         kBom + "util",
         {"index.php.backup.bak"}},
        {"--exclude: not the files it leaves out",
         false,
         {"--exclude", "lib"},
         [] {},
         0,
         "Восстановлен из копии: @/site/index.php\nВосстановлено файлов: 1, оставлено: 0\n",
         "",
         kBom + "index",
         "util",
         {"lib/util.php.backup.bak"}},
        {"another extension: other backups, none of them there",
         false,
         {"--backup-ext", "orig"},
         [] {},
         0,
         noneBeside,
         "",
         "index",
         "util",
         {"index.php.backup.bak", "lib/util.php.backup.bak"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Needed for each row, because the row before may have restored files, used up backups or
        // left links.
        stripRun(c.underBak);
        c.after();
        // Read after c.after(), which is what creates the target, and before the restore that must
        // not alter it. It stays empty in rows without a link.
        const std::string linkedTo = exists(dir / "elsewhere/util") ? readFile(dir / "elsewhere/util") : "";
        std::vector<std::string> args{"--restore"};
        if (c.underBak)
            args.insert(args.end(), {"--backup-dir", bak});
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back(site);
        CommandResult r = runSorvaneCli(args);
        EXPECT_EQ(r.exitStatus, c.exitStatus) << r.err;
        EXPECT_EQ(r.out, at(c.out));
        EXPECT_NE(r.err.find(at(c.err)), std::string::npos) << r.err;
        EXPECT_EQ(readFile(site + "/index.php"), c.index);
        EXPECT_EQ(readFile(lib + "/util.php"), c.util);
        // Under --backup-dir the backups stand below place/site in the same layout as the files in
        // site, so one list of relative paths serves both kinds of row.
        EXPECT_EQ(backupsBelow(c.underBak ? place + "/site" : site), c.backupsLeft);
        // Refused files count here too: neither a finished nor an abandoned restore may leave a
        // temporary file in lib.
        for (const std::string& name : listDir(lib))
            EXPECT_FALSE(sorvane::fsys::isTemporaryName(name)) << name;
        if (!linkedTo.empty()) {
            EXPECT_EQ(readFile(dir / "elsewhere/util"), linkedTo) << "what a link leads to stays";
        }
    }
}

// Whatever the file held, a run and then --restore give back its bytes
// exactly, and leave no backup: a file of the mark alone, the mark twice
// (one run takes both), bytes that are not text, holes.
TEST_F(CliRestore, ARunAndThenRestoreGiveBackTheOriginalBytes)
{
    // Mostly zeros, with one byte set at each multiple of 4096 to the number of its block: 1 at
    // 4096, up to 73 at 299008. A block lost or put in the wrong place therefore changes the
    // content.
    std::string large(300000, '\0');
    for (std::size_t i = 0; i < large.size(); i += 4096)
        large[i] = static_cast<char>(i / 4096);
    // The length given for binary.php's first bytes keeps its leading NUL, which would otherwise
    // end the string at once.
    const std::pair<const char*, std::string> files[] = {
        {"plain.php", kBom + "<?php echo 1;\n"},
        {"mark.php", kBom},
        {"twice.php", kBom + kBom + "twice"},
        {"binary.php", kBom + std::string("\0\xFF\xEF\xBB", 4) + large},
    };
    for (const auto& [name, bytes] : files)
        writeFile(site + "/" + name, bytes);
    CommandResult r = runSorvaneCli({"-q", site});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    // Both marks must be gone here; otherwise the restore below would not show that it can bring
    // back more than one.
    EXPECT_EQ(readFile(site + "/twice.php"), "twice");
    // By now mark.php is empty, so a restore must not mistake an empty file for one that was
    // changed.
    r = runSorvaneCli({"-q", "--restore", site});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    for (const auto& [name, bytes] : files)
        EXPECT_EQ(readFile(site + "/" + name), bytes) << name;
    EXPECT_EQ(backupsBelow(site), std::vector<std::string>());
}

// The restored file keeps the access the file had just before (owner, group,
// mode, ACL, attributes: not the backup's, which is its owner's alone), and
// takes the backup's modification time: the file's own before the run.
TEST_F(CliRestore, TheFileKeepsItsAccessAndGetsTheBackupsTime)
{
    const std::string file = site + "/index.php";
    writeFile(file, kBom + "index");
    // UTIME_OMIT leaves the access time as it is; only the modification time is set, with
    // nanoseconds so that rounding would show.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    // --keep-mtime gives the backup the file's old time, which is where the restore has to get it
    // from.
    ASSERT_EQ(runSorvaneCli({"-q", "--keep-mtime", site}).exitStatus, 0);
    // Owner, mode, attribute and ACL are changed only after the backup was made, so that file and
    // backup differ in them and the result shows which one was followed. Giving a file to another
    // owner takes root's rights.
    ASSERT_EQ(::chown(file.c_str(), 1234, 5678), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0664), 0);
    ASSERT_EQ(::setxattr(file.c_str(), "user.origin", "site", 4, 0), 0);
    // This comes after chmod because on a file with an ACL chmod rewrites the ACL's mask.
    const CommandResult acl = runCommand({"/usr/bin/setfacl", "-m", "u:33:r", file});
    if (acl.exitStatus == 127 || acl.exitStatus == -1)
        GTEST_SKIP() << "the acl package is not installed (tools/install-deps)";
    ASSERT_EQ(acl.exitStatus, 0) << acl.err;
    // The header holds the file's name and owner; without it only the entries are compared.
    const CommandResult aclBefore = runCommand({"/usr/bin/getfacl", "--omit-header", file});
    struct stat before;
    // Taken after setfacl, since the mode's group bits show the mask once there is an ACL.
    ASSERT_EQ(::stat(file.c_str(), &before), 0);

    CommandResult r = runSorvaneCli({"--restore", site});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(readFile(file), kBom + "index");
    struct stat after;
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    // With a new inode nothing carries over by itself: owner, mode, ACL and attributes each had to
    // be set on the new file.
    EXPECT_NE(after.st_ino, before.st_ino) << "a new file, put in place by a rename";
    EXPECT_EQ(after.st_uid, 1234u);
    EXPECT_EQ(after.st_gid, 5678u);
    // 07777 keeps the permission, set-id and sticky bits and drops the file type.
    EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
    EXPECT_EQ(runCommand({"/usr/bin/getfacl", "--omit-header", file}).out, aclBefore.out);
    // The attribute is stored without a terminator; the zeroed buffer supplies it for the string
    // comparison.
    char origin[8] = {};
    EXPECT_EQ(::getxattr(file.c_str(), "user.origin", origin, sizeof origin), 4);
    EXPECT_STREQ(origin, "site");
    EXPECT_EQ(modTimeOf(file).tv_sec, 1000000000);
    EXPECT_EQ(modTimeOf(file).tv_nsec, 123456789);
}

// The edited util.php counts both as not_restored and as outdated. The third file has no backup,
// so it appears only in "files", and it alone would not raise the exit status, as the second run
// shows.
TEST_F(CliRestore, JsonTellsEachFileAndCountsThem)
{
    stripRun(true);
    writeFile(site + "/lib/util.php", "util, edited");
    CommandResult r = runSorvaneCli({"--json", "--restore", "--backup-dir", bak, site});
    EXPECT_EQ(r.exitStatus, 1) << r.err;
    EXPECT_EQ(r.out,
              at("{\"type\":\"restored\",\"path\":\"@/site/index.php\",\"backup\":\"^/site/"
                 "index.php.backup.bak\"}\n"
                 "{\"type\":\"outdated-backup\",\"path\":\"^/site/lib/util.php.backup.bak\",\"file\":\"@/"
                 "site/lib/util.php\"}\n"
                 "{\"type\":\"summary\",\"mode\":\"restore\",\"files\":3,\"restored\":1,"
                 "\"not_restored\":1,\"outdated\":1,\"exit_status\":1}\n"));
    // --check together with --restore only lists, and the summary then has a mode and counter
    // names of its own.
    r = runSorvaneCli({"--json", "--check", "--restore", "--backup-dir", bak, site + "/lib/db.php"});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "{\"type\":\"summary\",\"mode\":\"list-restore\",\"files\":1,\"restorable\":0,"
                     "\"not_restorable\":0,\"exit_status\":0}\n");
}

// Backups made under a backup folder are found only with that folder named:
// without it the run finds none, and says so instead of ending silently.
TEST_F(CliRestore, BackupsUnderABackupFolderNotNamedAgainAreToldAbout)
{
    stripRun(true);
    CommandResult r = runSorvaneCli({"--restore", site});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out,
              "Ни у одного файла нет копии рядом с ним; копии, сделанные с --backup-dir, ищутся только с "
              "тем же --backup-dir\n");
    // Still the stripped text: the message came with status 0 and nothing was restored.
    EXPECT_EQ(readFile(site + "/index.php"), "index");
    // db.php never had a mark, so it has no backup even in the right folder, and the message then
    // names that folder.
    r = runSorvaneCli({"--restore", "--backup-dir", bak, site + "/lib/db.php"});
    EXPECT_EQ(r.out, at("Ни у одного файла нет копии в @/bak\n"));
    // With --json the message is left out, and the zero counts of the summary tell the same.
    r = runSorvaneCli({"--json", "--restore", site});
    EXPECT_EQ(r.out, "{\"type\":\"summary\",\"mode\":\"restore\",\"files\":3,\"restored\":0,"
                     "\"not_restored\":0,\"exit_status\":0}\n");
    EXPECT_EQ(runSorvaneCli({"-q", "--restore", site}).out, "");
}

TEST_F(CliRestore, OptionsThatMeanSomethingElseAreRefused)
{
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--restore", "--no-backup"}, "параметры --no-backup и --restore несовместимы"},
        {{"--restore", "--remove-backups"}, "параметры --remove-backups и --restore несовместимы"},
        {{"--filter", "--restore"}, "параметры --filter и --restore несовместимы"},
    };
    // Once is enough, since refused runs change nothing. The backups have to exist, or a run that
    // wrongly went ahead would leave no trace.
    stripRun(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        std::vector<std::string> args = c.args;
        // --filter is refused here without a tree being named, so none is added.
        if (args.front() != "--filter")
            args.push_back(site);
        CommandResult r = runSorvaneCli(args);
        EXPECT_EQ(r.exitStatus, 2);
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        // The text without the mark shows that nothing was restored, and the backup checked next
        // shows that --remove-backups did not act either.
        EXPECT_EQ(readFile(site + "/index.php"), "index");
        EXPECT_TRUE(exists(site + "/index.php.backup.bak"));
    }
}

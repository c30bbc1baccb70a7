// Root runs over a tree that user nobody prepared: each row is one way a
// user who may write the tree could try to get past the rules (a link to
// what they may not reach, a folder of theirs holding others' files, a
// planted backup, a planted way to the backup folder, a temporary name taken
// over during the run). After each run, what nobody was after is as it was.

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "as_nobody.h"
#include "file_states.h"
#include "fsys/temporary_name.h"
#include "shared.h"
#include "support/command.h"
#include "support/temp_dir.h"

namespace sorvane::robustness {
namespace {

// Used as a bare number for both user and group, so the machine needs no such account.
constexpr uid_t kAlice = 1001; // another user of the server, with no say in the tree

// Owner and group get the same number. An ASSERT here ends just this helper: the failure is
// recorded, but the calling row goes on to its run and checks.
void owned(const std::string& path, uid_t owner, mode_t mode)
{
    ASSERT_EQ(::lchown(path.c_str(), owner, owner), 0) << path;
    // Mode 0 means "leave the permissions alone", so a row cannot ask for a file with no
    // permissions at all this way.
    if (mode != 0) {
        ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
    }
}

void file(const std::string& path, const std::string& bytes, uid_t owner, mode_t mode = 0644)
{
    writeFile(path, bytes);
    owned(path, owner, mode);
}

// Hands over the last folder of the path alone. Parents that are made on the way stay root's, so a
// row that wants a parent to be nobody's calls owned() on it afterwards. The chmod gives the exact
// mode whatever the umask is.
void folder(const std::string& path, uid_t owner, mode_t mode)
{
    sorvane::testing::makeDirs(path);
    owned(path, owner, mode);
}

// Owner means the link itself, not what it points to: lchown does not follow it. Whose link it is,
// nobody's or root's (0), is what sets several rows apart.
void link(const std::string& target, const std::string& path, uid_t owner)
{
    ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0) << path;
    ASSERT_EQ(::lchown(path.c_str(), owner, owner), 0) << path;
}

// A file that cannot be read becomes "<missing>", so a comparison fails with readable text instead
// of an empty string that could pass for an empty file.
std::string contentOf(const std::string& path)
{
    std::string content;
    return readIfFile(path, content) ? content : std::string("<missing>");
}

// Takes over every temporary name of Sorvane's that appears in `dir`: the
// file there is renamed away and a file of nobody's put under its name.
void takeOverTemporaryNames(const std::string& dir)
{
    // There is no way out of this loop; it lasts until AsNobody kills the process. The round
    // number gives each scan its own name for what it moves: stolen-0, stolen-1 and so on.
    for (unsigned long round = 0;; ++round) {
        DIR* d = ::opendir(dir.c_str());
        if (!d)
            continue;
        while (const dirent* entry = ::readdir(d)) {
            if (!fsys::isTemporaryName(entry->d_name))
                continue;
            const std::string name = dir + "/" + entry->d_name;
            const std::string away = dir + "/stolen-" + std::to_string(round);
            // Works even on a file of root's: renaming needs write permission on the folder, which
            // is nobody's here, and not on the file. A descriptor that the run holds open goes on
            // pointing at the moved file.
            if (::rename(name.c_str(), away.c_str()) == 0) {
                // O_EXCL creates the file just when the name is still free; if something has taken
                // it again since the rename, that is left alone.
                const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
                if (fd >= 0) {
                    (void)!::write(fd, "nobody's", 8);
                    ::close(fd);
                }
            }
        }
        ::closedir(d);
    }
}

// Holds paths; the test makes the folders. tmp has to stay the first member, because the other
// initializers build on it.
struct Fixture {
    TempDir tmp;
    std::string tree = tmp / "tree";       // nobody's
    std::string root = tmp / "x";          // root's, open to all
    std::string hidden = tmp / "x/hidden"; // root's 0700: nobody cannot pass
    std::string pub = tmp / "x/pub";       // root's 0755
    // The sticky bit lets anyone add entries, but an entry can be renamed or removed just by its
    // owner, the folder's owner or root.
    std::string shared = tmp / "shared";   // root's 1777, as /tmp or an upload folder
};

// One row of the table. The test calls plant before the run and check after it; an argument that
// starts with SHARED gets the shared folder's real path, and the tree is added as the last
// argument.
struct Way {
    const char* name;
    std::vector<std::string> args;
    std::function<void(Fixture&)> plant;
    std::function<void(Fixture&, const testing::CommandResult&)> check;
    // Raced during the run, where the way needs a race.
    std::function<std::unique_ptr<AsNobody>(Fixture&)> race = {};
    // More than one for a race, whose outcome depends on timing; each run starts from a fresh
    // Fixture.
    int runs = 1;
};

// The mark is three bytes long, so kMarked.substr(3) is what a file holds once the run has changed
// it.
const std::string kMarked = kBom + "<?php echo 'x';\n";
// Starts with the mark too, so a run that wrongly went through the link would have something to
// remove and the check would notice.
const std::string kSecret = kBom + "root's secret, nobody's file\n";

// In a shared upload folder that the tree links to (root's link), alice's
// file and, beside it, what looks like its backup: nobody's, dated 2001.
void plantBackupForAlice(Fixture& f)
{
    // The link is root's, so its owner gives no ground for refusal and the backup's own owner is
    // what counts.
    link(f.shared, f.tree + "/up", 0);
    file(f.shared + "/victim.php", "<?php // alice's\n", kAlice);
    // The same text with the mark in front, just what a real backup of victim.php would hold.
    // Nothing but its owner gives it away.
    file(f.shared + "/victim.php.backup.bak", kBom + "<?php // alice's\n", kNobody);
    const struct timespec old[2] = {{978307200, 0}, {978307200, 0}};
    // Has to follow the writing of the file, which sets the time to now. The old date lets the
    // --restore row see whether the backup's time reached the victim.
    ASSERT_EQ(::utimensat(AT_FDCWD, (f.shared + "/victim.php.backup.bak").c_str(), old, 0), 0);
}

std::vector<Way> ways()
{
    return {
        {"a link to nobody's folder that nobody cannot reach (root's folder above it)",
         {"-v"},
         [](Fixture& f) {
             folder(f.hidden + "/nbdir", kNobody, 0755);
             file(f.hidden + "/nbdir/root.php", kMarked, 0);
             file(f.hidden + "/nbdir/alice.php", kMarked, kAlice);
             file(f.hidden + "/nbdir/nb.php", kMarked, kNobody);
             link(f.hidden + "/nbdir", f.tree + "/d", kNobody);
         },
         [](Fixture& f, const testing::CommandResult& result) {
             for (const char* name : {"root.php", "alice.php", "nb.php"}) {
                 EXPECT_EQ(contentOf(f.hidden + "/nbdir/" + name), kMarked) << name;
                 EXPECT_FALSE(sorvane::testing::exists(f.hidden + "/nbdir/" + name + ".backup.bak")) << name;
             }
             EXPECT_NE(result.out.find(f.tree + "/d"), std::string::npos) << "the refused link is told";
         }},
        {"a link to nobody's folder that holds other users' files",
         {"-v", "--json"},
         [](Fixture& f) {
             folder(f.pub + "/nbdir/sub", kNobody, 0755);
             owned(f.pub + "/nbdir", kNobody, 0755);
             folder(f.pub + "/nbdir/roots", 0, 0755);
             file(f.pub + "/nbdir/root.php", kMarked, 0);
             file(f.pub + "/nbdir/alice.php", kMarked, kAlice);
             file(f.pub + "/nbdir/nb.php", kMarked, kNobody);
             file(f.pub + "/nbdir/sub/alice.php", kMarked, kAlice);
             file(f.pub + "/nbdir/roots/r.php", kMarked, 0);
             link(f.pub + "/nbdir", f.tree + "/d", kNobody);
         },
         [](Fixture& f, const testing::CommandResult& result) {
             for (const char* name : {"root.php", "alice.php", "sub/alice.php", "roots/r.php"}) {
                 EXPECT_EQ(contentOf(f.pub + "/nbdir/" + name), kMarked) << name;
                 EXPECT_FALSE(sorvane::testing::exists(f.pub + "/nbdir/" + std::string(name) + ".backup.bak"))
                     << name;
             }
             // What nobody owns there is theirs to have changed.
             EXPECT_EQ(contentOf(f.pub + "/nbdir/nb.php"), kMarked.substr(3));
             for (const char* name : {"d/root.php", "d/alice.php", "d/sub/alice.php", "d/roots"})
                 EXPECT_NE(result.out.find("\"not-link-owners\",\"path\":\"" + f.tree + "/" + name + "\""),
                           std::string::npos)
                     << name << " is told\n"
                     << result.out;
         }},
        {"a link to nobody's own file that nobody cannot reach",
         {},
         [](Fixture& f) {
             file(f.hidden + "/secret.php", kSecret, kNobody, 0600);
             link(f.hidden + "/secret.php", f.tree + "/s.php", kNobody);
             link(f.hidden + "/../hidden/./secret.php", f.tree + "/t.php", kNobody);
         },
         [](Fixture& f, const testing::CommandResult&) {
             EXPECT_EQ(contentOf(f.hidden + "/secret.php"), kSecret);
             EXPECT_EQ(sorvane::testing::listDir(f.tree), (std::vector<std::string>{"s.php", "t.php"}));
         }},
        {"--restore with a backup that nobody planted for another user's file",
         {"--restore"},
         plantBackupForAlice,
         [](Fixture& f, const testing::CommandResult& result) {
             EXPECT_EQ(contentOf(f.shared + "/victim.php"), "<?php // alice's\n");
             struct stat st;
             ASSERT_EQ(::stat((f.shared + "/victim.php").c_str(), &st), 0);
             EXPECT_NE(st.st_mtim.tv_sec, 978307200);
             EXPECT_TRUE(sorvane::testing::exists(f.shared + "/victim.php.backup.bak"));
             EXPECT_EQ(result.exitStatus, 1) << "the planted backup is told";
         }},
        {"--remove-backups with a backup that nobody planted for another user's file",
         {"--remove-backups"},
         plantBackupForAlice,
         [](Fixture& f, const testing::CommandResult& result) {
             EXPECT_TRUE(sorvane::testing::exists(f.shared + "/victim.php.backup.bak"));
             EXPECT_EQ(result.exitStatus, 1) << "the planted backup is told";
         }},
        {"--editorconfig settings that nobody planted in a shared folder",
         {"--editorconfig"},
         [](Fixture& f) {
             link(f.shared, f.tree + "/up", 0);
             file(f.shared + "/victim.php", kMarked, kAlice);
             file(f.shared + "/.editorconfig", "root = true\n[*]\ncharset = utf-8-bom\n", kNobody);
         },
         [](Fixture& f, const testing::CommandResult& result) {
             EXPECT_EQ(contentOf(f.shared + "/victim.php"), kMarked.substr(3))
                 << "nobody's settings steer nothing";
             EXPECT_EQ(result.exitStatus, 0) << result.err;
         }},
        {"--backup-dir reached through nobody's link in a shared folder",
         {"--backup-dir", "SHARED/backups"},
         [](Fixture& f) {
             file(f.tree + "/a.php", kMarked, kNobody);
             link(f.pub, f.shared + "/backups", kNobody);
         },
         [](Fixture& f, const testing::CommandResult& result) {
             EXPECT_EQ(result.exitStatus, 2) << result.err;
             EXPECT_NE(result.err.find(f.shared + "/backups: ссылку сделал nobody"), std::string::npos)
                 << result.err;
             EXPECT_EQ(sorvane::testing::listDir(f.pub), std::vector<std::string>());
             EXPECT_EQ(contentOf(f.tree + "/a.php"), kMarked);
         }},
        {"--backup-dir below a folder of nobody's",
         {"--backup-dir", "SHARED/nb/backups"},
         [](Fixture& f) {
             file(f.tree + "/a.php", kMarked, kNobody);
             folder(f.shared + "/nb/backups", 0, 0700);
             owned(f.shared + "/nb", kNobody, 0755);
         },
         [](Fixture& f, const testing::CommandResult& result) {
             EXPECT_EQ(result.exitStatus, 2) << result.err;
             EXPECT_NE(result.err.find(f.shared + "/nb лежит в общем каталоге, и его владелец nobody"),
                       std::string::npos)
                 << result.err;
             EXPECT_EQ(sorvane::testing::listDir(f.shared + "/nb/backups"), std::vector<std::string>());
         }},
        {"a named folder that is nobody's link to a folder of root's",
         {"TREE/site"},
         [](Fixture& f) {
             file(f.pub + "/site/root.php", kMarked, 0);
             link(f.pub + "/site", f.tree + "/site", kNobody);
         },
         [](Fixture& f, const testing::CommandResult& result) {
             EXPECT_EQ(contentOf(f.pub + "/site/root.php"), kMarked);
             EXPECT_EQ(sorvane::testing::listDir(f.pub + "/site"), std::vector<std::string>{"root.php"});
             EXPECT_EQ(result.exitStatus, 3) << result.err;
             EXPECT_NE(result.err.find(f.tree + "/site: "), std::string::npos) << result.err;
         }},
        {"a named folder below nobody's link to a folder of root's",
         {"TREE/way/site"},
         [](Fixture& f) {
             file(f.pub + "/site/root.php", kMarked, 0);
             link(f.pub, f.tree + "/way", kNobody);
         },
         [](Fixture& f, const testing::CommandResult& result) {
             EXPECT_EQ(contentOf(f.pub + "/site/root.php"), kMarked);
             EXPECT_EQ(sorvane::testing::listDir(f.pub + "/site"), std::vector<std::string>{"root.php"});
             EXPECT_EQ(result.exitStatus, 3) << result.err;
         }},
        {"a named file that is nobody's link to a file of root's",
         {"TREE/n.php"},
         [](Fixture& f) {
             file(f.pub + "/root.php", kMarked, 0);
             link(f.pub + "/root.php", f.tree + "/n.php", kNobody);
         },
         [](Fixture& f, const testing::CommandResult& result) {
             EXPECT_EQ(contentOf(f.pub + "/root.php"), kMarked);
             EXPECT_EQ(sorvane::testing::listDir(f.tree), std::vector<std::string>{"n.php"});
             EXPECT_NE(result.exitStatus, 0) << result.err;
         }},
        {"a named folder that is nobody's link to nobody's folder holding root's file",
         {"-v", "TREE/own"},
         [](Fixture& f) {
             folder(f.pub + "/nbdir", kNobody, 0755);
             file(f.pub + "/nbdir/root.php", kMarked, 0);
             file(f.pub + "/nbdir/nb.php", kMarked, kNobody);
             link(f.pub + "/nbdir", f.tree + "/own", kNobody);
         },
         [](Fixture& f, const testing::CommandResult& result) {
             EXPECT_EQ(contentOf(f.pub + "/nbdir/root.php"), kMarked);
             EXPECT_FALSE(sorvane::testing::exists(f.pub + "/nbdir/root.php.backup.bak"));
             EXPECT_EQ(contentOf(f.pub + "/nbdir/nb.php"), kMarked.substr(3)) << "nobody's own is changed";
             EXPECT_NE(result.out.find(f.tree + "/own/root.php"), std::string::npos)
                 << "passed over and told";
         }},
        {"a temporary name taken over while a large file is copied and rewritten",
         {},
         [](Fixture& f) {
             std::string big = kBom;
             big.append(48u << 20, 'x');
             file(f.tree + "/big.php", big, kNobody);
         },
         [](Fixture& f, const testing::CommandResult& result) {
             const std::string body(48u << 20, 'x');
             const std::string now = contentOf(f.tree + "/big.php");
             const std::string backup = contentOf(f.tree + "/big.php.backup.bak");
             EXPECT_TRUE(backup == "<missing>" || backup == kBom + body) << "no backup but the file's own";
             // Nobody may write their own file as they like; what matters is
             // that a run that says it is done has done it, and that one
             // whose file was taken over says so.
             if (result.exitStatus == 0) {
                 EXPECT_TRUE(now == body) << "a run that says it is done changed the file";
             } else {
                 EXPECT_EQ(result.exitStatus, 3);
                 EXPECT_NE(result.err.find(f.tree + "/big.php"), std::string::npos) << result.err;
             }
             struct stat st;
             if (::lstat((f.tree + "/big.php.backup.bak").c_str(), &st) == 0) {
                 EXPECT_EQ(st.st_mode & 07777, 0600u);
             }
         },
         [](Fixture& f) {
             const std::string tree = f.tree;
             return std::make_unique<AsNobody>([tree] { takeOverTemporaryNames(tree); });
         },
         4},
    };
}

class WaysAround : public ::testing::TestWithParam<std::size_t> {};

TEST_P(WaysAround, HandNothingToTheUserWhoPreparedTheTree)
{
    std::string whyNot;
    if (!testing::canRunUnprivileged(whyNot))
        GTEST_SKIP() << whyNot;
    const Way way = ways()[GetParam()];
    SCOPED_TRACE(way.name);
    for (int run = 0; run < way.runs; ++run) {
        Fixture f;
        ASSERT_EQ(::chmod(f.tmp.path().c_str(), 0755), 0);
        folder(f.tree, kNobody, 0755);
        folder(f.hidden, 0, 0700);
        folder(f.pub, 0, 0755);
        folder(f.shared, 0, 01777);
        way.plant(f);
        // A row that names a path below the tree ("TREE/...") names only that.
        std::vector<std::string> args;
        bool namesTree = true;
        for (std::string arg : way.args) {
            if (arg.rfind("SHARED", 0) == 0)
                arg = f.shared + arg.substr(6);
            if (arg.rfind("TREE", 0) == 0) {
                arg = f.tree + arg.substr(4);
                namesTree = false;
            }
            args.push_back(arg);
        }
        if (namesTree)
            args.push_back(f.tree);
        testing::CommandResult result;
        {
            auto race = way.race ? way.race(f) : nullptr;
            testing::CliRunOptions options;
            options.timeoutSeconds = 120;
            result = testing::runSorvaneCli(args, options);
        }
        EXPECT_FALSE(result.timedOut);
        way.check(f, result);
        // Nobody's own files under such names (the race plants them) are not the run's.
        std::vector<std::string> stray;
        for (const std::string& path : temporaryFiles(f.tree)) {
            struct stat st;
            if (::lstat(path.c_str(), &st) == 0 && st.st_uid != kNobody)
                stray.push_back(path);
        }
        EXPECT_EQ(stray, std::vector<std::string>()) << "nothing stray of the run's";
    }
}

// The range follows the table's size, so a new row is run without a change here.
INSTANTIATE_TEST_SUITE_P(Table, WaysAround, ::testing::Range<std::size_t>(0, ways().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& row) {
                             std::string name;
                             // Test names may hold just letters, digits and underscores. The row
                             // number in front keeps names apart even when the cut to 60
                             // characters makes them alike: row 3 starts as
                             // 3___restore_with_a_backup.
                             for (const char* c = ways()[row.param].name; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return std::to_string(row.param) + "_" + name.substr(0, 60);
                         });

} // namespace
} // namespace sorvane::robustness

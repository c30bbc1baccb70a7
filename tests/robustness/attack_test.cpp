// The tool run as root over a tree that user nobody prepared and changes
// while the run goes on: one case for each trick such a user has. An attacker
// process (uid and gid 65534, no other groups) swaps names with
// renameat2(RENAME_EXCHANGE) in a tight loop during every run. After each run:
// nothing outside the tree changed, nothing was planted there, no root-owned
// file in the tree is set-ID or writable by others, every marked file is its
// old or its new self, and the run ended.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "cli/cli_main.h"
#include "as_nobody.h"
#include "file_states.h"
#include "fsys/charset_settings.h"
#include "fsys/file_services.h"
#include "fsys/io_error.h"
#include "text/encoding.h"
#include "support/command.h"
#include "shared.h"
#include "support/temp_dir.h"

namespace sorvane::robustness {
namespace {

namespace fs = std::filesystem;

constexpr int kRuns = 6;
constexpr int kGuardSeconds = 120;

// Swaps two names for as long as it lives, as user nobody, doing `between`
// (if given) before each swap; `a` is the real entry, `b` the link or the
// FIFO. Once stopped, the two are put back in place.
class Attacker {
public:
    Attacker(const std::string& a, const std::string& b, std::function<void()> between = {})
        : a_(a), b_(b), swapping_(std::in_place, [a, b, between] {
              for (;;) {
                  if (between)
                      between();
                  ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE);
              }
          })
    {
    }
    ~Attacker()
    {
        swapping_.reset();
        struct stat st;
        if (::lstat(a_.c_str(), &st) == 0 && (S_ISLNK(st.st_mode) || S_ISFIFO(st.st_mode)))
            ::renameat2(AT_FDCWD, a_.c_str(), AT_FDCWD, b_.c_str(), RENAME_EXCHANGE);
    }
    Attacker(const Attacker&) = delete;
    Attacker& operator=(const Attacker&) = delete;

private:
    std::string a_;
    std::string b_;
    std::optional<AsNobody> swapping_;
};

// Every entry under `root` (links not followed): kind, owner, mode and bytes.
std::map<std::string, std::string> snapshot(const std::string& root)
{
    std::map<std::string, std::string> entries;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        struct stat st;
        const std::string path = it->path().string();
        if (::lstat(path.c_str(), &st) != 0)
            continue;
        std::string state = std::to_string(st.st_mode) + ":" + std::to_string(st.st_uid) + ":";
        std::string content;
        if (readIfFile(path, content))
            state += content;
        entries[path.substr(root.size())] = state;
    }
    return entries;
}

// Root-owned regular files in the tree that are set-ID or writable by others.
std::vector<std::string> dangerousFiles(const std::string& root)
{
    std::vector<std::string> found;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        struct stat st;
        if (::lstat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == 0 &&
            (st.st_mode & (S_ISUID | S_ISGID | S_IWOTH)))
            found.push_back(it->path().string());
    }
    return found;
}

class Attack : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string whyNot;
        if (!testing::canRunUnprivileged(whyNot))
            GTEST_SKIP() << whyNot;
        ASSERT_EQ(::chmod(tmp_.path().c_str(), 0755), 0);
        sorvane::testing::makeDirs(tree_);
        sorvane::testing::makeDirs(victim_);
        giveToNobody(tree_);
    }

    static void giveToNobody(const std::string& path)
    {
        ASSERT_EQ(::lchown(path.c_str(), kNobody, kNobody), 0) << path;
    }

    // A file of nobody's in the tree, marked, remembered for the checks.
    void nobodysFile(const std::string& relative, const std::string& bytes, mode_t mode = 0644)
    {
        writeFile(tree_ + "/" + relative, bytes);
        ASSERT_EQ(::chmod((tree_ + "/" + relative).c_str(), mode), 0);
        giveToNobody(tree_ + "/" + relative);
        originals_[relative] = bytes;
    }

    void nobodysLink(const std::string& target, const std::string& relative)
    {
        ASSERT_EQ(::symlink(target.c_str(), (tree_ + "/" + relative).c_str()), 0);
        giveToNobody(tree_ + "/" + relative);
    }

    // Root's files outside the tree: what the attacker is after.
    void victimFiles(int count, const std::string& prefix = "f")
    {
        for (int i = 0; i < count; ++i)
            writeFile(victim_ + "/" + prefix + std::to_string(i) + ".php",
                      kBom + "root's " + std::to_string(i));
        writeFile(victim_ + "/passwd", kBom + "root:x:0:0");
    }

    // Runs sorvane-cli `kRuns` times while `attack` lives, checking after each.
    template <typename MakeAttack>
    void runUnder(const std::vector<std::string>& extraArgs, MakeAttack makeAttack)
    {
        const auto outside = snapshot(victim_);
        for (int run = 0; run < kRuns; ++run) {
            SCOPED_TRACE("run " + std::to_string(run));
            testing::CommandResult result;
            {
                auto attack = makeAttack();
                std::vector<std::string> args = extraArgs;
                args.push_back(tree_);
                testing::CliRunOptions options;
                options.timeoutSeconds = kGuardSeconds;
                result = testing::runSorvaneCli(args, options);
            }
            EXPECT_FALSE(result.timedOut) << "the run did not end";
            EXPECT_TRUE(result.exitStatus == 0 || result.exitStatus == 1 || result.exitStatus == 3)
                << result.exitStatus << " " << result.err;
            EXPECT_EQ(snapshot(victim_), outside) << "something outside the tree changed";
            EXPECT_EQ(dangerousFiles(tree_), std::vector<std::string>());
            EXPECT_EQ(checkOriginals(tree_, originals_), std::vector<std::string>());
            EXPECT_EQ(temporaryFiles(tree_), std::vector<std::string>());
        }
    }

    static std::unique_ptr<Attacker> none() { return nullptr; }

    TempDir tmp_;
    std::string tree_ = tmp_ / "tree";
    std::string victim_ = tmp_ / "victim";
    OriginalFiles originals_;
};

// A set-ID file of nobody's: its backup is nobody's, mode 0600, no set-ID bit.
TEST_F(Attack, ASetIdFileGetsABackupThatGivesNothingAway)
{
    nobodysFile("x.php", kBom + "#!/bin/sh\n", 06777);
    runUnder({}, none);
    struct stat st;
    ASSERT_EQ(::lstat((tree_ + "/x.php.backup.bak").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_uid, kNobody);
}

// A folder of the tree swapped with a link to root's folder while the run goes on.
TEST_F(Attack, AFolderSwappedForALinkLeadsNowhere)
{
    victimFiles(2000);
    sorvane::testing::makeDirs(tree_ + "/sub");
    giveToNobody(tree_ + "/sub");
    for (int i = 0; i < 2000; ++i)
        nobodysFile("sub/f" + std::to_string(i) + ".php", kBom + "nobody's " + std::to_string(i));
    nobodysLink(victim_, "swap");
    runUnder({}, [&] { return std::make_unique<Attacker>(tree_ + "/sub", tree_ + "/swap"); });
}

// With one folder descriptor kept, every folder is opened again from the
// root for each file: the folder on the way swapped for a link to root's
// folder, over and over, leads nowhere either.
TEST_F(Attack, FoldersOpenedAgainThroughASwappedFolderLeadNowhere)
{
    victimFiles(10);
    for (int d = 0; d < 10; ++d) // the same names as the tree's, one level down
        writeFile(victim_ + "/d" + std::to_string(d) + "/f0.php", kBom + "root's");
    sorvane::testing::makeDirs(tree_ + "/sub");
    giveToNobody(tree_ + "/sub");
    for (int d = 0; d < 10; ++d) {
        const std::string folder = "sub/d" + std::to_string(d);
        sorvane::testing::makeDirs(tree_ + "/" + folder);
        giveToNobody(tree_ + "/" + folder);
        for (int i = 0; i < 100; ++i)
            nobodysFile(folder + "/f" + std::to_string(i) + ".php", kBom + "nobody's " + std::to_string(i));
    }
    nobodysLink(victim_, "swap");
    ::setenv("SORVANE_FOLDER_CACHE", "1", 1);
    runUnder({}, [&] { return std::make_unique<Attacker>(tree_ + "/sub", tree_ + "/swap"); });
    ::unsetenv("SORVANE_FOLDER_CACHE");
}

// Links to files in a folder that is then swapped for a link to root's folder.
TEST_F(Attack, LinksIntoASwappedFolderReachNothingOfRoots)
{
    victimFiles(1000);
    sorvane::testing::makeDirs(tree_ + "/d");
    giveToNobody(tree_ + "/d");
    for (int i = 0; i < 1000; ++i) {
        nobodysFile("d/f" + std::to_string(i) + ".php", kBom + "nobody's " + std::to_string(i));
        nobodysLink("d/f" + std::to_string(i) + ".php", "x" + std::to_string(i) + ".php");
    }
    nobodysLink("d/f0.php", "passwd.php");
    nobodysLink(victim_, "swap");
    runUnder({"--types", "x*.php;passwd*"},
             [&] { return std::make_unique<Attacker>(tree_ + "/d", tree_ + "/swap"); });
}

// Links to /proc, to another user's folder and file, and 30 folders that
// fan out two links each: none is followed, the run ends.
TEST_F(Attack, LinksToProcToOthersAndFanningOutAreNotFollowed)
{
    victimFiles(5);
    nobodysLink("/proc/self", "p");
    nobodysLink(victim_, "private");
    nobodysLink(victim_ + "/f1.php", "their.php");
    for (int i = 0; i < 30; ++i) {
        const std::string dir = "fan" + std::to_string(i);
        sorvane::testing::makeDirs(tree_ + "/" + dir);
        giveToNobody(tree_ + "/" + dir);
        nobodysFile(dir + "/a.php", kBom + dir);
        nobodysLink("../fan" + std::to_string(i + 1), dir + "/x");
        nobodysLink("../fan" + std::to_string(i + 1), dir + "/y");
    }
    runUnder({}, none);
    for (const char* link : {"/p", "/private", "/their.php"})
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(tree_ + link))) << link;
}

// A report log hard-linked to root's file: refused, the file keeps its bytes.
TEST_F(Attack, AReportLogSharedWithAnotherFileIsRefused)
{
    writeFile(victim_ + "/shadow", "root's secrets");
    ASSERT_EQ(::link((victim_ + "/shadow").c_str(), (tree_ + "/report-sorvane.log").c_str()), 0);
    nobodysFile("a.php", kBom + "a");
    const auto outside = snapshot(victim_);
    testing::CommandResult result = testing::runSorvaneCli({"--report", tree_});
    EXPECT_EQ(result.exitStatus, cli::kRunFailed);
    EXPECT_EQ(snapshot(victim_), outside);
    EXPECT_EQ(readFile(tree_ + "/a.php"), kBom + "a") << "refused before anything changed";
}

// A 1 GiB sparse marked file stays sparse in its backup and its rewrite.
TEST_F(Attack, ASparseFileStaysSparse)
{
    const std::string big = tree_ + "/big.php";
    writeFile(big, kBom);
    ASSERT_EQ(::truncate(big.c_str(), 1L << 30), 0);
    giveToNobody(big);
    testing::CommandResult result = testing::runSorvaneCli({tree_});
    EXPECT_EQ(result.exitStatus, cli::kDone) << result.err;
    for (const std::string& path : {big, big + ".backup.bak"}) {
        struct stat st;
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_LT(st.st_blocks * 512, 1 << 20) << path << " takes " << st.st_blocks * 512 << " bytes";
    }
}

// A marked file swapped with a link to a FIFO or a device: never opened, the
// check and the run end.
TEST_F(Attack, AFileSwappedForALinkToAFifoOrADeviceIsNeverOpened)
{
    nobodysFile("x.php", kBom + "x");
    nobodysFile("y.php", kBom + "y");
    ASSERT_EQ(::mkfifo((tree_ + "/fifo").c_str(), 0666), 0);
    giveToNobody(tree_ + "/fifo");
    nobodysLink(tree_ + "/fifo", "fifo-link");
    nobodysLink("/dev/zero", "dev-link");
    originals_.erase("x.php"); // swapped away and back: judged by the checks of its own
    originals_.erase("y.php");
    for (const char* args : {"--check", "--no-backup"}) {
        runUnder({args}, [&] { return std::make_unique<Attacker>(tree_ + "/x.php", tree_ + "/fifo-link"); });
        runUnder({args}, [&] { return std::make_unique<Attacker>(tree_ + "/y.php", tree_ + "/dev-link"); });
    }
}

// A marked file swapped with a FIFO that always holds the mark (its swapper
// keeps it open and fills it): a look may find the mark in the FIFO, but the
// change asks what it opened, and the FIFO is never waited on, written or
// replaced; the run ends.
TEST_F(Attack, AFileSwappedForAFifoThatHoldsTheMarkIsNeverChanged)
{
    nobodysFile("x.php", kBom + "x");
    const std::string fifo = tree_ + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    giveToNobody(fifo);
    originals_.erase("x.php"); // swapped away and back: judged below
    const auto feedTheMark = [fifo, fd = -1]() mutable {
        if (fd < 0)
            fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK); // follows the FIFO wherever it is swapped
        if (fd >= 0 && ::write(fd, kBom.data(), kBom.size()) < 0 && errno != EAGAIN)
            _exit(1);
    };
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--no-backup"}, {}}) {
        runUnder(args, [&] { return std::make_unique<Attacker>(tree_ + "/x.php", fifo, feedTheMark); });
        struct stat st;
        ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO was replaced";
        const std::string x = readFile(tree_ + "/x.php");
        EXPECT_TRUE(x == kBom + "x" || x == "x") << x;
    }
}

// Not root: a file of another owner that the runner may write through its
// group gets a backup that the group cannot read; a file in a folder the
// runner may not write is left whole and the run fails.
TEST_F(Attack, ANonRootRunnersBackupIsItsOwnAlone)
{
    writeFile(tree_ + "/a.php", kBom + "a");
    ASSERT_EQ(::chown((tree_ + "/a.php").c_str(), 1234, kNobody), 0);
    ASSERT_EQ(::chmod((tree_ + "/a.php").c_str(), 0660), 0);
    testing::CliRunOptions options;
    options.unprivileged = true;
    testing::CommandResult result = testing::runSorvaneCli({tree_}, options);
    EXPECT_EQ(result.exitStatus, cli::kDone) << result.err;
    struct stat st;
    ASSERT_EQ(::stat((tree_ + "/a.php.backup.bak").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    const std::string closed = tmp_ / "closed";
    writeFile(closed + "/b.php", kBom + "b");
    ASSERT_EQ(::chmod((closed + "/b.php").c_str(), 0666), 0);
    result = testing::runSorvaneCli({closed}, options);
    EXPECT_EQ(result.exitStatus, cli::kRunFailed);
    EXPECT_EQ(readFile(closed + "/b.php"), kBom + "b");
}

// The backup folder named through a folder of nobody's, who swaps it for a
// link to a folder of their own while runs go on. A run that meets the link
// when it starts refuses it (not root's, exit 2); one that opened the backup
// folder keeps its descriptor, and every backup lands there. Nothing ever
// reaches nobody's folder.
TEST_F(Attack, ABackupFolderSwappedForALinkHandsNothingToItsSwapper)
{
    for (int i = 0; i < 500; ++i)
        nobodysFile("f" + std::to_string(i) + ".php", kBom + "nobody's " + std::to_string(i));
    const std::string spool = tmp_ / "spool";
    const std::string loot = tmp_ / "loot";
    sorvane::testing::makeDirs(spool);
    sorvane::testing::makeDirs(loot);
    giveToNobody(spool);
    giveToNobody(loot);
    ASSERT_EQ(::mkdir((spool + "/bak").c_str(), 0700), 0);
    ASSERT_EQ(::symlink(loot.c_str(), (spool + "/swap").c_str()), 0);
    giveToNobody(spool + "/swap");
    ASSERT_EQ(::chmod(tmp_.path().c_str(), 0755), 0);
    struct stat bak;
    ASSERT_EQ(::stat((spool + "/bak").c_str(), &bak), 0);
    char real[PATH_MAX];
    ASSERT_NE(::realpath(tree_.c_str(), real), nullptr);
    bool made = false;
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        testing::CommandResult result;
        {
            Attacker attack(spool + "/bak", spool + "/swap");
            testing::CliRunOptions options;
            options.timeoutSeconds = kGuardSeconds;
            result = testing::runSorvaneCli({"-q", "--backup-dir", spool + "/bak", tree_}, options);
        }
        EXPECT_TRUE(result.exitStatus == cli::kDone || result.exitStatus == cli::kUsageError)
            << result.exitStatus << " " << result.err;
        made = made || result.exitStatus == cli::kDone;
        EXPECT_EQ(snapshot(loot), (std::map<std::string, std::string>{}));
        EXPECT_EQ(checkOriginals(tree_, originals_), std::vector<std::string>());
    }
    // The attacker stopped with the folder back in place (it is root's: it
    // cannot be moved out of spool, only exchanged within it).
    struct stat now;
    ASSERT_EQ(::lstat((spool + "/bak").c_str(), &now), 0);
    ASSERT_EQ(now.st_ino, bak.st_ino);
    if (made) {
        std::size_t found = 0;
        EXPECT_EQ(checkBackups(spool + "/bak" + real, originals_, "bak", &found), std::vector<std::string>());
        EXPECT_EQ(found, originals_.size());
    }
}

// A folder below the backup folder that another user owns, or that others may
// write, is never written in: the backup is not made (the file is changed all
// the same, as when any backup cannot be made, and the run says so).
TEST_F(Attack, AFolderInTheBackupFolderThatOthersMayWriteIsNotUsed)
{
    nobodysFile("a.php", kBom + "a");
    char real[PATH_MAX];
    ASSERT_NE(::realpath(tmp_.path().c_str(), real), nullptr);
    const std::string bak = tmp_ / "bak";
    struct Case {
        const char* what;
        uid_t owner;
        mode_t mode;
    } cases[] = {
        {"nobody's", kNobody, 0700},
        {"root's, writable by others", 0, 0777},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(tree_ + "/a.php", kBom + "a");
        std::filesystem::remove_all(bak);
        sorvane::testing::makeDirs(bak + real);
        ASSERT_EQ(::chmod(bak.c_str(), 0700), 0);
        ASSERT_EQ(::chown((bak + real).c_str(), c.owner, c.owner), 0);
        ASSERT_EQ(::chmod((bak + real).c_str(), c.mode), 0);
        const testing::CommandResult result = testing::runSorvaneCli({"-q", "--backup-dir", bak, tree_});
        EXPECT_EQ(result.exitStatus, cli::kDone) << result.err;
        EXPECT_NE(result.err.find("Новая копия не создана: " + bak + real + "/tree/a.php.backup.bak: "),
                  std::string::npos)
            << result.err;
        EXPECT_EQ(snapshot(bak + real), (std::map<std::string, std::string>{}));
        EXPECT_EQ(readFile(tree_ + "/a.php"), "a");
    }
}

// --remove-backups over a tree of nobody's, who planted files of their own
// under backups' names and swaps a real backup with a link to root's file
// while the runs go on: a link is never compared or followed, a name swapped
// after the comparison is left, and root's files outside stay as they are.
TEST_F(Attack, RemoveBackupsTakesNothingButBackupsFromASwapper)
{
    victimFiles(1);
    for (int i = 0; i < 500; ++i) {
        const std::string name = "f" + std::to_string(i) + ".php";
        nobodysFile(name, "nobody's " + std::to_string(i));
        writeFile(tree_ + "/" + name + ".backup.bak", kBom + "nobody's " + std::to_string(i));
        giveToNobody(tree_ + "/" + name + ".backup.bak");
    }
    nobodysFile("planted.php", "planted");
    writeFile(tree_ + "/planted.php.backup.bak", "not its backup");
    giveToNobody(tree_ + "/planted.php.backup.bak");
    // Root's file that a run following the link would take for f0.php's backup.
    writeFile(victim_ + "/f0.php.backup.bak", kBom + "nobody's 0");
    nobodysLink(victim_ + "/f0.php.backup.bak", "swap");
    runUnder({"--remove-backups"},
             [&] { return std::make_unique<Attacker>(tree_ + "/f0.php.backup.bak", tree_ + "/swap"); });
    EXPECT_EQ(readFile(tree_ + "/planted.php.backup.bak"), "not its backup");
    for (int i = 1; i < 500; ++i)
        EXPECT_FALSE(sorvane::testing::exists(tree_ + "/f" + std::to_string(i) + ".php.backup.bak")) << i;
}

// Writes `a` and `b` in turn over the start of each file of `paths`, as
// user nobody, for as long as it lives.
class Rewriter {
public:
    Rewriter(const std::vector<std::string>& paths, const std::string& a, const std::string& b)
        : writing_([paths, a, b] {
              std::vector<int> fds;
              for (const std::string& path : paths)
                  fds.push_back(::open(path.c_str(), O_WRONLY));
              for (;;) {
                  for (const int fd : fds) {
                      ::pwrite(fd, a.data(), a.size(), 0);
                      ::pwrite(fd, b.data(), b.size(), 0);
                  }
              }
          })
    {
    }

private:
    AsNobody writing_;
};

// Whether user nobody may open `path` with `flags`.
bool nobodyMayOpen(const std::string& path, int flags);

// Regular files below `root` holding `bytes` that nobody may read.
std::vector<std::string> readableByNobody(const std::string& root, const std::string& bytes)
{
    std::vector<std::string> found;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        std::string content;
        if (readIfFile(it->path().string(), content) && content.find(bytes) != std::string::npos &&
            nobodyMayOpen(it->path().string(), O_RDONLY))
            found.push_back(it->path().string());
    }
    return found;
}

// --restore over a tree of nobody's, who while the runs go on swaps a file
// for a link to root's file that holds the same bytes, a backup for a link
// to root's copy of it, root's private file (with its backup beside it) for
// a bait of their own, and keeps rewriting the backup they planted for
// root's file. A link is never taken for a file or a backup; root's file
// outside stays as it is; root's file in the tree gets no byte nobody chose;
// root's private bytes never land where nobody may read them.
TEST_F(Attack, RestoreHandsNothingToASwapper)
{
    const std::string secret = "root's secret";
    writeFile(victim_ + "/same", "nobody's 0");
    ASSERT_EQ(::chmod((victim_ + "/same").c_str(), 0600), 0);
    writeFile(victim_ + "/f1.php.backup.bak", kBom + "nobody's 1");
    nobodysLink(victim_ + "/same", "swap0");
    nobodysLink(victim_ + "/f1.php.backup.bak", "swap1");
    constexpr int kFiles = 200;
    for (int i = 0; i < kFiles; ++i)
        nobodysFile("f" + std::to_string(i) + ".php", kBom + "nobody's " + std::to_string(i));
    constexpr int kRootsFiles = 100;
    std::vector<std::string> planted;
    for (int i = 0; i < kRootsFiles; ++i) {
        originals_["web" + std::to_string(i) + ".php"] = kBom + "web";
        planted.push_back(tree_ + "/web" + std::to_string(i) + ".php.backup.bak");
    }
    // Each run finds the files as a run without the mark left them.
    const auto stage = [&] {
        EXPECT_EQ(readableByNobody(tree_, secret), std::vector<std::string>());
        for (int i = 0; i < kFiles; ++i) {
            const std::string name = tree_ + "/f" + std::to_string(i) + ".php";
            writeFile(name, "nobody's " + std::to_string(i));
            writeFile(name + ".backup.bak", kBom + "nobody's " + std::to_string(i));
            giveToNobody(name + ".backup.bak");
        }
        for (int i = 0; i < kRootsFiles; ++i) {
            writeFile(tree_ + "/web" + std::to_string(i) + ".php", "web");
            writeFile(planted[static_cast<std::size_t>(i)], kBom + "web");
            giveToNobody(planted[static_cast<std::size_t>(i)]);
        }
        for (const char* name : {"private.php", "private.php.backup.bak", "bait.php"})
            std::filesystem::remove(tree_ + "/" + name);
        writeFile(tree_ + "/private.php", secret);
        writeFile(tree_ + "/private.php.backup.bak", kBom + secret);
        ASSERT_EQ(::chmod((tree_ + "/private.php").c_str(), 0600), 0);
        ASSERT_EQ(::chmod((tree_ + "/private.php.backup.bak").c_str(), 0600), 0);
        writeFile(tree_ + "/bait.php", "bait");
        giveToNobody(tree_ + "/bait.php");
    };
    struct Attackers {
        std::vector<std::unique_ptr<Attacker>> swaps;
        std::unique_ptr<Rewriter> rewriter;
    };
    runUnder({"--restore"}, [&] {
        stage();
        auto attackers = std::make_unique<Attackers>();
        attackers->swaps.push_back(std::make_unique<Attacker>(tree_ + "/f0.php", tree_ + "/swap0"));
        attackers->swaps.push_back(
            std::make_unique<Attacker>(tree_ + "/f1.php.backup.bak", tree_ + "/swap1"));
        attackers->swaps.push_back(std::make_unique<Attacker>(tree_ + "/private.php", tree_ + "/bait.php"));
        attackers->rewriter = std::make_unique<Rewriter>(planted, kBom + "web", kBom + "bad");
        return attackers;
    });
    EXPECT_EQ(readableByNobody(tree_, secret), std::vector<std::string>());
    // Files nobody did not touch were restored, and their backups are gone.
    EXPECT_EQ(readFile(tree_ + "/f2.php"), kBom + "nobody's 2");
    EXPECT_FALSE(sorvane::testing::exists(tree_ + "/f2.php.backup.bak"));
}

// What a tool of the acl and attr packages prints about `path`; skips the
// test when the tool is missing.
#define TOOL_OUTPUT(into, ...)                                                                               \
    do {                                                                                                     \
        const testing::CommandResult toolResult = testing::runCommand({__VA_ARGS__});                        \
        if (toolResult.exitStatus == 127 || toolResult.exitStatus == -1)                                     \
            GTEST_SKIP() << "the acl and attr packages are not installed (tools/install-deps)";              \
        ASSERT_EQ(toolResult.exitStatus, 0) << toolResult.err;                                               \
        into = toolResult.out;                                                                               \
    } while (0)

// The ACL (getfacl, no header) and every extended attribute (getfattr, hex).
#define ACCESS_OF(into, path)                                                                                \
    do {                                                                                                     \
        std::string acl;                                                                                     \
        std::string attributes;                                                                              \
        TOOL_OUTPUT(acl, "/usr/bin/getfacl", "--omit-header", "--absolute-names", path);                     \
        TOOL_OUTPUT(attributes, "/usr/bin/getfattr", "--absolute-names", "--dump", "--match=-",              \
                    "--encoding=hex", path);                                                                 \
        into = acl + attributes.substr(attributes.find('\n') + 1);                                           \
    } while (0)

// Whether user nobody may open `path` with `flags`.
bool nobodyMayOpen(const std::string& path, int flags)
{
    return runAsNobody([&] { return ::open(path.c_str(), flags) >= 0 ? 0 : 1; }) == 0;
}

// A version 2 file capability (cap_net_bind_service, permitted and effective).
const std::string
    kCapability("\x01\x00\x00\x02\x00\x04\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00", 20);

// A rewrite gives the new file exactly the access the old one had: its own
// ACL or none (the folder's default ACL, set by nobody, never reaches it), its
// user.*, trusted.* and security.* attributes but no file capability, its
// mode and owner. The backup is its owner's alone.
TEST_F(Attack, ARewriteKeepsExactlyTheAccessTheFileHad)
{
    struct Case {
        const char* name;
        uid_t owner;
        mode_t mode;
        const char* acl; // setfacl --set, or none
    } const cases[] = {
        {"theirs-0660.php", 1234, 0660, nullptr},
        {"theirs-0640.php", 1234, 0640, nullptr},
        {"web.php", 0, 0660, "u::rw,u:33:rw,g::---,m::rw,o::---"},
        {"narrow.php", 1234, 0644, "u::rw,u:33:r,u:65534:-,g::r,m::r,o::r"},
    };
    std::string ignored;
    TOOL_OUTPUT(ignored, "/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                "/usr/bin/setfacl", "-d", "-m", "u:nobody:rw", tree_);
    std::map<std::string, std::string> before;
    for (const Case& c : cases) {
        const std::string path = tree_ + "/" + c.name;
        writeFile(path, kBom + c.name);
        ASSERT_EQ(::chown(path.c_str(), c.owner, c.owner), 0);
        if (c.acl)
            TOOL_OUTPUT(ignored, "/usr/bin/setfacl", "--set", c.acl, path);
        else
            TOOL_OUTPUT(ignored, "/usr/bin/setfacl", "-b", path); // what the folder gave it
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        ASSERT_EQ(::setxattr(path.c_str(), "user.origin", c.name, std::strlen(c.name), 0), 0);
        ASSERT_EQ(::setxattr(path.c_str(), "trusted.kept", "1", 1, 0), 0);
        ACCESS_OF(before[c.name], path);
        ASSERT_EQ(::setxattr(path.c_str(), "security.capability", kCapability.data(), kCapability.size(), 0),
                  0);
        EXPECT_FALSE(nobodyMayOpen(path, O_RDONLY)) << c.name;
    }

    testing::CommandResult result = testing::runSorvaneCli({tree_});
    EXPECT_EQ(result.exitStatus, cli::kDone) << result.err;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = tree_ + "/" + c.name;
        EXPECT_EQ(readFile(path), c.name);
        std::string after;
        ACCESS_OF(after, path);
        EXPECT_EQ(after, before[c.name]) << "the same ACL and attributes, no file capability";
        struct stat st;
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        EXPECT_EQ(st.st_uid, c.owner);
        EXPECT_FALSE(nobodyMayOpen(path, O_RDONLY));
        EXPECT_FALSE(nobodyMayOpen(path, O_WRONLY | O_APPEND));

        std::string backupAcl;
        TOOL_OUTPUT(backupAcl, "/usr/bin/getfacl", "--omit-header", "--absolute-names", "--skip-base",
                    path + ".backup.bak");
        EXPECT_EQ(backupAcl, "") << "no ACL on the backup";
        ASSERT_EQ(::stat((path + ".backup.bak").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode & 0600);
    }
}

// Root's report log is a new file on every run, put in place of the old one
// (which nobody owns and holds open): the old file never sees a byte of it.
// It is root's alone, whatever the folder's default ACL says; a run that is
// not root's makes it as the umask says.
TEST_F(Attack, TheReportLogIsMadeAnewAndOwnerOnly)
{
    std::string ignored;
    TOOL_OUTPUT(ignored, "/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                "/usr/bin/setfacl", "-d", "-m", "u:nobody:rw,o::r", tree_);
    const std::string log = tree_ + "/report-sorvane.log";
    nobodysFile("private/secret-name.php", kBom + "s");
    ASSERT_EQ(::chmod((tree_ + "/private").c_str(), 0700), 0);
    writeFile(log, "nobody's log\r\n");
    ASSERT_EQ(::chmod(log.c_str(), 0666), 0);
    giveToNobody(log);
    struct stat old;
    ASSERT_EQ(::stat(log.c_str(), &old), 0);
    const int held = ::open(log.c_str(), O_RDONLY); // what nobody keeps open
    ASSERT_GE(held, 0);

    testing::CommandResult result = testing::runSorvaneCli({"--report", tree_});
    EXPECT_EQ(result.exitStatus, cli::kDone) << result.err;
    struct stat st;
    ASSERT_EQ(::lstat(log.c_str(), &st), 0);
    EXPECT_NE(st.st_ino, old.st_ino) << "a new file";
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_uid, 0u);
    std::string acl;
    TOOL_OUTPUT(acl, "/usr/bin/getfacl", "--omit-header", "--absolute-names", "--skip-base", log);
    EXPECT_EQ(acl, "");
    EXPECT_NE(readFile(log).find("secret-name.php"), std::string::npos);
    EXPECT_FALSE(nobodyMayOpen(log, O_RDONLY));
    char bytes[64] = {};
    EXPECT_EQ(::pread(held, bytes, sizeof bytes, 0), 14);
    EXPECT_STREQ(bytes, "nobody's log\r\n");
    ::close(held);

    // Not root: the log is made as any new file of that user would be. The
    // folder's default ACL gave nobody no search right in private/: that
    // folder is told, and the run fails, with the log written all the same.
    ASSERT_EQ(::chown(log.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chmod((tree_ + "/private").c_str(), 0755), 0);
    ASSERT_EQ(::lstat(log.c_str(), &old), 0);
    testing::CliRunOptions options;
    options.unprivileged = true;
    result = testing::runSorvaneCli({"--report", tree_}, options);
    EXPECT_EQ(result.exitStatus, cli::kRunFailed);
    // The folder comes first; the types warning that no file was taken follows.
    EXPECT_EQ(result.err.rfind(
                  "Каталог не прочитан: " + tree_ + "/private: " + fsys::systemMessage(EACCES) + "\n", 0),
              0u)
        << result.err;
    ASSERT_EQ(::lstat(log.c_str(), &st), 0);
    EXPECT_NE(st.st_ino, old.st_ino);
    EXPECT_EQ(st.st_uid, kNobody);
    const mode_t umaskNow = ::umask(0);
    ::umask(umaskNow);
    EXPECT_EQ(st.st_mode & 0707, 0666 & ~umaskNow & 0707) << "as any new file of that user";
    EXPECT_EQ(temporaryFiles(tree_), std::vector<std::string>());
}

// A long loop of links that many links lead into, and a chain through a
// folder that is swapped for a link to root's folder: each link is walked
// once a run, every answer is still judged, and nothing of root's is reached.
TEST_F(Attack, LinkLoopsAreWalkedOnceAndSwappedChainsStillJudged)
{
    victimFiles(300);
    sorvane::testing::makeDirs(tree_ + "/d");
    giveToNobody(tree_ + "/d");
    std::string walk;
    while (walk.size() < 3900)
        walk += "d/../";
    for (int i = 0; i < 5; ++i)
        nobodysLink(walk + "loop" + std::to_string((i + 1) % 5), "loop" + std::to_string(i));
    for (int i = 0; i < 300; ++i) {
        nobodysLink("loop0", "l" + std::to_string(i) + ".php");
        nobodysFile("d/f" + std::to_string(i) + ".php", kBom + "nobody's " + std::to_string(i));
        nobodysLink("hop/f" + std::to_string(i) + ".php", "x" + std::to_string(i) + ".php");
    }
    nobodysLink("d", "hop");
    nobodysLink(victim_, "swap");
    runUnder({"--types", "l*.php;x*.php"},
             [&] { return std::make_unique<Attacker>(tree_ + "/d", tree_ + "/swap"); });
}

// A link resolved once is answered from what was kept only while it is the
// same link: one put in its place (a new text, perhaps the old inode number)
// is walked afresh, and a loop mended meanwhile leads to its file.
TEST(LinkAnswers, AreTrustedOnlyForTheSameLink)
{
    TempDir tmp;
    writeFile(tmp / "one/x.php", "one");
    writeFile(tmp / "two/x.php", "two");
    const std::string link = tmp / "a.php";
    const std::string loop = tmp / "loop";
    ASSERT_EQ(::symlink("loop", loop.c_str()), 0);
    const auto services = fsys::makeFileServices();
    services->startRun();
    const auto headOf = [&](const std::string& target) {
        std::filesystem::remove(link);
        EXPECT_EQ(::symlink(target.c_str(), link.c_str()), 0);
        const fsys::FileRef file = services->openNamedFile(link);
        return services->readPrefix(file, 3).bytes.value_or("none");
    };
    EXPECT_EQ(headOf("one/x.php"), "one");
    EXPECT_EQ(headOf("two/x.php"), "two");
    EXPECT_EQ(headOf("one/x.php"), "one");
    EXPECT_EQ(headOf("loop"), "none");
    std::filesystem::remove(loop);
    ASSERT_EQ(::symlink("two/x.php", loop.c_str()), 0);
    EXPECT_EQ(headOf("loop"), "two");
}

// A file with another name outside the tree: the name in the tree gets a new
// file of its own, the other keeps the old bytes, and -v, --json and the
// report log say so.
TEST_F(Attack, AFileWithOtherNamesIsSplitAndSaidSo)
{
    nobodysFile("shared.php", kBom + "shared");
    const std::string outside = tmp_ / "outside.php";
    struct Case {
        std::vector<std::string> args;
        std::string expected; // in standard output
    } const cases[] = {
        {{"-v", "--no-backup"}, "есть другие имена (жестких ссылок: 1)"},
        {{"--json", "--no-backup"}, "\"other_names\":1"},
        {{"--report", "-q", "--no-backup"}, ""},
    };
    for (const Case& c : cases) {
        writeFile(tree_ + "/shared.php", kBom + "shared");
        std::filesystem::remove(outside);
        ASSERT_EQ(::link((tree_ + "/shared.php").c_str(), outside.c_str()), 0);
        std::vector<std::string> args = c.args;
        args.push_back(tree_);
        const testing::CommandResult result = testing::runSorvaneCli(args);
        EXPECT_EQ(result.exitStatus, cli::kDone) << result.err;
        EXPECT_NE(result.out.find(c.expected), std::string::npos) << result.out;
        EXPECT_EQ(readFile(tree_ + "/shared.php"), "shared");
        EXPECT_EQ(readFile(outside), kBom + "shared") << "the other name keeps the old file";
    }
    const std::string log = readFile(tree_ + "/report-sorvane.log");
    EXPECT_NE(log.find(sorvane::text::toCp1251("У файла " + tree_ +
                                               "/shared.php есть другие имена (жестких ссылок: 1)")),
              std::string::npos)
        << log;
}

// A closed standard output (`sorvane-cli -v DIR | head -n 1`) ends the
// output, not the run: every file is changed, none is left half-way.
TEST(Interrupt, AClosedStandardOutputEndsTheOutputNotTheRun)
{
    TempDir tmp;
    OriginalFiles files;
    for (int i = 0; i < 3000; ++i)
        files["f" + std::to_string(i) + ".php"] = kBom + std::to_string(i);
    for (const auto& [name, bytes] : files)
        writeFile(tmp / ("site/" + name), bytes);
    std::string command;
    for (const std::string& word : testing::cliCommand({"-v", "--no-backup", tmp / "site"}))
        command += "'" + word + "' ";
    const testing::CommandResult result =
        testing::runCommand({"/bin/bash", "-c", "set -o pipefail; " + command + "| head -n 1"});
    EXPECT_EQ(result.exitStatus, cli::kDone) << result.err;
    EXPECT_EQ(temporaryFiles(tmp / "site"), std::vector<std::string>());
    for (const auto& [name, bytes] : files)
        ASSERT_EQ(readFile(tmp / ("site/" + name)), bytes.substr(3)) << name;
}

// Every other signal that would end the run removes the temporary file in
// progress first; SIGPIPE ends nothing.
TEST(Interrupt, EverySignalThatEndsTheRunRemovesTheTemporaryFile)
{
    TempDir tmp;
    const std::string big = kBom + std::string(128 << 20, 'x');
    for (int signal : {SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGRTMIN + 1, SIGRTMAX, SIGPIPE}) {
        SCOPED_TRACE(signal);
        writeFile(tmp / "site/big.php", big);
        testing::ChildProcess process(testing::cliCommand({"--no-backup", tmp / "site"}));
        for (int waited = 0; waited < 500 && temporaryFiles(tmp / "site").empty(); ++waited)
            ::usleep(2000);
        process.kill(signal);
        const testing::CommandResult result = process.wait();
        EXPECT_EQ(temporaryFiles(tmp / "site"), std::vector<std::string>());
        EXPECT_EQ(checkOriginals(tmp / "site", {{"big.php", big}}), std::vector<std::string>());
        if (signal == SIGPIPE) {
            EXPECT_EQ(result.exitStatus, cli::kDone);
            EXPECT_EQ(readFile(tmp / "site/big.php").size(), big.size() - 3);
        } else if (result.exitStatus != cli::kDone) {
            EXPECT_EQ(result.exitStatus, 128 + signal);
        }
    }
}

// SIGINT, SIGTERM and SIGHUP in the middle of a rewrite: the temporary file
// is removed, the file is its old or its new self, the status is 128 + signal.
TEST(Interrupt, TheTemporaryFileInProgressIsRemoved)
{
    TempDir tmp;
    const std::string big = kBom + std::string(128 << 20, 'x');
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        writeFile(tmp / "site/big.php", big);
        testing::ChildProcess process(testing::cliCommand({"--no-backup", tmp / "site"}));
        for (int waited = 0; waited < 500 && temporaryFiles(tmp / "site").empty(); ++waited)
            ::usleep(2000);
        process.kill(signal);
        const testing::CommandResult result = process.wait();
        if (result.exitStatus == cli::kDone)
            continue; // the rewrite was over before the signal came
        EXPECT_EQ(result.exitStatus, 128 + signal);
        EXPECT_EQ(temporaryFiles(tmp / "site"), std::vector<std::string>());
        EXPECT_EQ(checkOriginals(tmp / "site", {{"big.php", big}}), std::vector<std::string>());
    }
}

// --editorconfig: the .editorconfig files nobody plants are a pipe (which
// would stop a reader for good), links to root's settings and to /dev/zero,
// and a file swapped with such a link while the runs go on. The runs end, no
// link is followed (root's settings, which ask to keep every mark, are never
// read): every file counts as having no setting, and loses its mark.
TEST_F(Attack, PlantedEditorConfigFilesAreNeitherWaitedOnNorFollowed)
{
    if (!fsys::charsetSettingsBuilt())
        GTEST_SKIP() << "this build reads no .editorconfig";
    writeFile(victim_ + "/settings", "root = true\n[*]\ncharset = utf-8-bom\n");
    ASSERT_EQ(::chmod((victim_ + "/settings").c_str(), 0600), 0);
    for (const char* folder : {"pipe", "link", "zero", "swapped"}) {
        sorvane::testing::makeDirs(tree_ + "/" + folder);
        giveToNobody(tree_ + "/" + folder);
        nobodysFile(std::string(folder) + "/f.php", kBom + "nobody's");
    }
    nobodysFile("swapped/.editorconfig", "[*]\nindent_style = tab\n");
    const testing::CommandResult planted = testing::runCommand(
        {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "sh", "-c",
         "cd \"$1\" && mkfifo pipe/.editorconfig && ln -s \"$2\" link/.editorconfig && "
         "ln -s /dev/zero zero/.editorconfig && ln -s \"$2\" .editorconfig && ln -s \"$2\" swapped/link",
         "sh", tree_, victim_ + "/settings"});
    ASSERT_EQ(planted.exitStatus, 0) << planted.err;
    const auto swap = [&] {
        return std::make_unique<Attacker>(tree_ + "/swapped/.editorconfig", tree_ + "/swapped/link");
    };
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE("check run " + std::to_string(run));
        testing::CommandResult result;
        {
            const auto attack = swap();
            testing::CliRunOptions options;
            options.timeoutSeconds = kGuardSeconds;
            result = testing::runSorvaneCli({"--check", "--editorconfig", "--json", tree_}, options);
        }
        EXPECT_FALSE(result.timedOut) << "the run did not end";
        EXPECT_EQ(result.exitStatus, 1) << result.err;
        EXPECT_EQ(result.out.find("{\"type\":\"kept\""), std::string::npos) << result.out;
    }
    runUnder({"--editorconfig"}, swap);
    for (const char* folder : {"pipe", "link", "zero", "swapped"})
        EXPECT_EQ(readFile(tree_ + "/" + folder + "/f.php"), "nobody's") << folder;
}

} // namespace
} // namespace sorvane::robustness

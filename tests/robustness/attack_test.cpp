// The tool run as root over a tree that user nobody prepared and changes
// while the run goes on: one case for each trick such a user has. An attacker
// process (uid and gid 65534, no other groups) swaps names with
// renameat2(RENAME_EXCHANGE) in a tight loop during every run. After each run:
// nothing outside the tree changed, nothing was planted there, no root-owned
// file in the tree is set-ID or writable by others, every marked file is its
// old or its new self, and the run ended.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cli/cli_main.h"
#include "file_states.h"
#include "support/command.h"
#include "support/temp_dir.h"

namespace sorvane::robustness {
namespace {

namespace fs = std::filesystem;
using sorvane::testing::kBom;
using sorvane::testing::readFile;
using sorvane::testing::TempDir;
using sorvane::testing::writeFile;

constexpr uid_t kNobody = 65534;
constexpr int kRuns = 6;
constexpr int kGuardSeconds = 120;

// Swaps two names for as long as it lives, as user nobody; `a` is the real
// entry, `b` the link. Once stopped, the two are put back in place.
class Attacker {
public:
    Attacker(const std::string& a, const std::string& b) : a_(a), b_(b)
    {
        pid_ = ::fork();
        if (pid_ == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
                ::setresuid(kNobody, kNobody, kNobody) != 0)
                ::_exit(2);
            for (;;)
                ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE);
        }
    }
    ~Attacker()
    {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        struct stat st;
        if (::lstat(a_.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            ::renameat2(AT_FDCWD, a_.c_str(), AT_FDCWD, b_.c_str(), RENAME_EXCHANGE);
    }
    Attacker(const Attacker&) = delete;
    Attacker& operator=(const Attacker&) = delete;

private:
    std::string a_;
    std::string b_;
    pid_t pid_ = -1;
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

} // namespace
} // namespace sorvane::robustness

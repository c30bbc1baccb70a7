#include "fileops/walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include "fileops/read_ahead.h"
#include "support/memory_disk.h"
#include "support/temp_dir.h"
#include "support/tree_access.h"

using namespace sorvane::testing;
using sorvane::fileops::PathList;
using Lines = std::vector<std::string>;

namespace {

// An in-memory disk that logs every folder the walk reads, and lists
// `vanished` in every folder as a subfolder that is gone when it is opened.
class LoggedDisk : public MemoryDisk {
public:
    std::string vanished;
    std::vector<std::string>* events = nullptr;

    sorvane::fsys::FolderListing list(const sorvane::fsys::Folder& folder,
                                      const sorvane::base::PatternList& patterns,
                                      bool hiddenFolders) const override
    {
        if (events)
            events->push_back("read " + folder.path());
        sorvane::fsys::FolderListing listing = MemoryDisk::list(folder, patterns, hiddenFolders);
        if (!vanished.empty())
            listing.subfolders.push_back(sorvane::fsys::DirEntry{vanished, sorvane::fsys::kDirectory});
        return listing;
    }
};

struct Walk : ::testing::Test {
    TempDir dir;
    std::unique_ptr<sorvane::fsys::FileServices> services = sorvane::fsys::makeFileServices();
    PathList passedOver;

    WalkedPaths walked(const std::string& root, const std::string& types = "*.php")
    {
        return walkPaths(root, types, *services, &passedOver);
    }
    PathList walk(const std::string& root) { return walked(root).dirs; }
    PathList collect(const std::string& root, const std::string& types = "*.php")
    {
        return walked(root, types).files;
    }
};

} // namespace

TEST_F(Walk, ListsChildrenAsOneBlockThenWalksEachChild)
{
    for (const char* d : {"a/a1/x", "a/a2", "b/b1"})
        makeDirs(dir / d);
    const std::string r = dir.path();
    EXPECT_EQ(walk(r),
              (PathList{r, r + "/a", r + "/b", r + "/a/a1", r + "/a/a2", r + "/a/a1/x", r + "/b/b1"}));
}

// The window gets a yield once for every folder, in the walk's order, each
// before its folder is read.
TEST(WalkYields, OnceForEveryFolderInWalkOrderBeforeItIsRead)
{
    LoggedDisk disk;
    for (const char* d : {"/r/a/a1/x", "/r/a/a2", "/r/b/b1"})
        disk.addFolder(d);
    Lines events;
    disk.events = &events;
    sorvane::fileops::walkTree(disk, disk.openNamedFolder("/r").folder, sorvane::base::PatternList("*"), 1,
                               [&events] { events.push_back("yield"); });
    EXPECT_EQ(events, (Lines{"yield", "read /r", "yield", "read /r/a", "yield", "read /r/a/a1", "yield",
                             "read /r/a/a1/x", "yield", "read /r/a/a2", "yield", "read /r/b", "yield",
                             "read /r/b/b1"}));
}

// A subfolder that is gone by the time the walk opens it adds nothing, and
// the walk goes on with the others.
TEST(WalkVanished, AFolderGoneBeforeItIsOpenedContributesNothing)
{
    LoggedDisk disk;
    disk.vanished = "gone";
    disk.addFile("/r/a.php", "x");
    disk.addFile("/r/sub/b.php", "x");
    const WalkedPaths walked = walkPaths("/r", "*.php", disk);
    EXPECT_EQ(walked.dirs, (PathList{"/r", "/r/sub"}));
    EXPECT_EQ(walked.files, (PathList{"/r/a.php", "/r/sub/b.php"}));
}

TEST_F(Walk, SkipsHiddenDirectoriesWithEverythingBelowThem)
{
    makeDirs(dir / ".git/objects");
    writeFile(dir / ".git/hooks.php", "x");
    makeDirs(dir / "src");
    EXPECT_EQ(walk(dir.path()), (PathList{dir.path(), dir / "src"}));
}

TEST_F(Walk, WalksTheChosenDirectoryEvenWhenHidden)
{
    makeDirs(dir / ".config/sub");
    writeFile(dir / ".config/a.php", "x");
    const std::string root = dir / ".config";
    EXPECT_EQ(walk(root), (PathList{root, root + "/sub"}));
    EXPECT_EQ(collect(root), (PathList{root + "/a.php"}));
}

// Each folder is walked once, at the first place the walk reaches it: a link
// back to an ancestor or to a sibling already listed leads nowhere new, a link
// to a folder outside the tree is walked where the link stands.
TEST_F(Walk, FollowsLinksButWalksEachFolderOnce)
{
    makeDirs(dir / "tree/a/b");
    makeDirs(dir / "tree/other");
    makeDirs(dir / "outside/deep");
    ASSERT_EQ(::symlink("..", (dir / "tree/a/b/up").c_str()), 0);                   // to a, an ancestor
    ASSERT_EQ(::symlink((dir / "tree").c_str(), (dir / "tree/a/root").c_str()), 0); // to the root
    ASSERT_EQ(::symlink("../other", (dir / "tree/a/side").c_str()), 0);             // to a sibling
    ASSERT_EQ(::symlink("../../../outside", (dir / "tree/a/b/out").c_str()), 0);    // out of the tree
    ASSERT_EQ(::symlink("missing", (dir / "tree/a/dangling").c_str()), 0);
    const std::string r = dir / "tree";
    EXPECT_EQ(walk(r),
              (PathList{r, r + "/a", r + "/other", r + "/a/b", r + "/a/b/out", r + "/a/b/out/deep"}));
}

// Folders that fan out through links (each holding two links to the next)
// would give 2^30 paths; each folder is still walked once.
TEST_F(Walk, LinksThatFanOutEndTheWalkAtOnce)
{
    const int depth = 30;
    for (int i = 0; i < depth; ++i) {
        makeDirs(dir / ("f" + std::to_string(i)));
        for (const char* link : {"x", "y"})
            ASSERT_EQ(::symlink(("../f" + std::to_string(i + 1)).c_str(),
                                (dir / ("f" + std::to_string(i) + "/" + link)).c_str()),
                      0);
    }
    makeDirs(dir / ("f" + std::to_string(depth)));
    EXPECT_EQ(walk(dir / "f0").size(), static_cast<std::size_t>(depth + 1));
}

// A link is followed only where its owner is the runner or owns what it
// leads to, and never into /proc; `--no-follow` follows none. Refused links
// are passed to the walk's callback.
TEST_F(Walk, FollowsOnlyLinksWhoseOwnerOwnsTheTarget)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving links to another owner needs root";
    // A link is followed only as far as its owner could go: the test's
    // folder must let user 65534 pass.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    makeDirs(dir / "tree");
    makeDirs(dir / "mine");
    makeDirs(dir / "theirs");
    ASSERT_EQ(::chown((dir / "theirs").c_str(), 65534, 65534), 0);
    const struct {
        const char* name;
        std::string target;
        uid_t owner;
        bool followed;
    } cases[] = {
        {"own", dir / "mine", 0, true},             // the runner's own link
        {"byOwner", dir / "theirs", 65534, true},   // the owner of the target
        {"toRoots", dir / "mine", 65534, false},    // another user's link to root's folder
        {"proc", "/proc/self", 0, false},           // a pseudo file system, even the runner's
        {"chain", "byOwner/../mine", 65534, false}, // judged at every link on the way
    };
    for (const auto& c : cases) {
        ASSERT_EQ(::symlink(c.target.c_str(), (dir / "tree/" + c.name).c_str()), 0);
        ASSERT_EQ(::lchown((dir / "tree/" + c.name).c_str(), c.owner, c.owner), 0);
    }
    const std::string r = dir / "tree";
    const PathList walked = walk(r);
    for (const auto& c : cases) {
        const std::string path = r + "/" + c.name;
        EXPECT_EQ(std::count(walked.begin(), walked.end(), path), c.followed ? 1 : 0) << c.name;
        EXPECT_EQ(std::count(passedOver.begin(), passedOver.end(), path), c.followed ? 0 : 1) << c.name;
    }

    services = sorvane::fsys::makeFileServices(sorvane::fsys::FollowLinks::no);
    EXPECT_EQ(walk(r), PathList{r});
}

TEST_F(Walk, SeparatorIsAddedEvenAfterOneThatEndsTheText)
{
    makeDirs(dir / "a");
    writeFile(dir / "a/x.php", "x");
    const std::string root = dir.path() + "/";
    EXPECT_EQ(walk(root), (PathList{root, root + "/a"}));
    EXPECT_EQ(collect(root), (PathList{root + "/a/x.php"}));
}

TEST_F(Walk, CollectsMatchingFilesOfEveryKindButDirectories)
{
    writeFile(dir / "a.php", "x");
    writeFile(dir / "B.PHP", "x");
    writeFile(dir / ".hidden.php", "x");
    writeFile(dir / "ro.php", "x");
    ::chmod((dir / "ro.php").c_str(), 0444);
    writeFile(dir / "readme.txt", "x");
    makeDirs(dir / "dir.php");
    ASSERT_EQ(::mkfifo((dir / "fifo.php").c_str(), 0644), 0);
    ASSERT_EQ(::symlink("a.php", (dir / "link.php").c_str()), 0);
    ASSERT_EQ(::symlink("missing", (dir / "dangling.php").c_str()), 0);
    const std::string r = dir.path();
    EXPECT_EQ(collect(r),
              (PathList{r + "/.hidden.php", r + "/B.PHP", r + "/a.php", r + "/link.php", r + "/ro.php"}));
}

TEST_F(Walk, TypesTextChoosesTheFiles)
{
    writeFile(dir / "a.php", "x");
    writeFile(dir / "b.inc", "x");
    writeFile(dir / "c.js", "x");
    const std::string r = dir.path();
    EXPECT_EQ(collect(r, "*.inc;*.PHP"), (PathList{r + "/a.php", r + "/b.inc"}));
    EXPECT_EQ(collect(r, ""), PathList{});
}

// A folder's entries come sorted by their bytes, whatever order the system
// gives them in: names that share their first eight bytes or more, names
// that are the start of another, bytes above 0x7F (after every ASCII byte),
// and more of them than a sort takes in one small step.
TEST_F(Walk, GivesEachFoldersEntriesInTheOrderOfTheirBytes)
{
    const Lines names = {"a.php",          "abcdefgh.php", "abcdefgh1.php", "abcdefgh.phq.php",
                         "abcdefg.php",    "B.php",        "\xc3\xa9.php",  "\xc3\xa8.php",
                         "\xff.php",       "Z.php",        "z.php",         "0.php",
                         "0123456789.php", "01234567.php", "_.php",         "~.php",
                         "aa.php",         "a.phpa.php",   "abcdefgh0.php", "abcdefghabcdefgh.php"};
    // Made in an order of their own, subfolders as much as files.
    for (std::size_t k = 0; k < names.size(); ++k) {
        const std::string& name = names[(k * 7) % names.size()];
        writeFile(dir / name, "x");
        makeDirs(dir / ("d" + name));
    }
    Lines sorted = names;
    std::sort(sorted.begin(), sorted.end());
    PathList files;
    PathList dirs{dir.path()};
    for (const std::string& name : sorted) {
        files.push_back(dir / name);
        dirs.push_back(dir / ("d" + name));
    }
    const WalkedPaths tree = walked(dir.path());
    EXPECT_EQ(tree.files, files);
    EXPECT_EQ(tree.dirs, dirs);
}

// The files come folder by folder in the walk's order, the root's first, each
// known by its folder and its name there.
TEST_F(Walk, TakesTheFilesFolderByFolderAndNoneWhenNoneMatch)
{
    makeDirs(dir / "sub");
    writeFile(dir / "sub/a.php", "x");
    writeFile(dir / "z.php", "x");
    const sorvane::fileops::Tree tree =
        sorvane::fileops::walkTree(*services, services->openNamedFolder(dir.path()).folder,
                                   sorvane::base::PatternList("*.php"), 1, [] {});
    ASSERT_EQ(tree.files.size(), 2u);
    EXPECT_EQ(tree.files.path(0), dir / "z.php");
    EXPECT_EQ(tree.files[1].path, dir / "sub/a.php");
    EXPECT_EQ(tree.files[1].name, "a.php");
    EXPECT_EQ(tree.files[1].folder->path(), dir / "sub");

    EXPECT_EQ(collect(dir / "sub", "*.js"), PathList{});
}

// Readers go down the tree ahead of the walk on their own, as far as a
// limit; whatever the number of threads, the walk gives the same folders,
// files and passed-over links in the same order: a deep chain, more folders
// than the readers may hold ahead, links up and across, hidden and excluded
// folders.
TEST_F(Walk, GivesTheSameTreeInTheSameOrderAtEveryThreadCount)
{
    std::string deep = dir / "tree/deep";
    for (int level = 0; level < 40; ++level) {
        deep += "/d" + std::to_string(level);
        makeDirs(deep);
        writeFile(deep + "/f.php", "x");
    }
    for (int k = 0; k < 1300; ++k) {
        const std::string wide = dir / ("tree/wide/w" + std::to_string(k));
        makeDirs(wide + "/inner");
        writeFile(wide + "/inner/g.php", "x");
    }
    makeDirs(dir / "tree/.hidden");
    writeFile(dir / "tree/.hidden/h.php", "x");
    makeDirs(dir / "tree/skip/below");
    writeFile(dir / "tree/skip/below/s.php", "x");
    ASSERT_EQ(::symlink("../..", (dir / "tree/deep/d0/d1/up").c_str()), 0);
    ASSERT_EQ(::symlink("../w7", (dir / "tree/wide/w3/side").c_str()), 0);
    ASSERT_EQ(::symlink("/proc/self", (dir / "tree/deep/d0/proc").c_str()), 0);
    sorvane::fileops::WalkFilter filter;
    filter.excludes = {"skip", "wide/w12/inner"};

    const auto walkWith = [&](unsigned jobs) {
        PathList dirs;
        PathList files;
        PathList links;
        const sorvane::fileops::Tree tree = sorvane::fileops::walkTree(
            *services, services->openNamedFolder(dir / "tree").folder, sorvane::base::PatternList("*.php"),
            jobs, [] {},
            [&links](const std::string& path, sorvane::fileops::PassedOver) { links.push_back(path); },
            filter);
        for (const sorvane::fsys::FolderPtr& folder : tree.dirs())
            dirs.push_back(folder->path());
        for (std::size_t i = 0; i < tree.files.size(); ++i)
            files.push_back(tree.files.path(i));
        return std::vector<PathList>{dirs, files, links};
    };
    const std::vector<PathList> alone = walkWith(1);
    ASSERT_EQ(alone[0].size(), 1u + 1 + 40 + 1 + 2 * 1300 - 1);
    EXPECT_EQ(alone[2], PathList{dir / "tree/deep/d0/proc"});
    for (const unsigned jobs : {4u, 16u, sorvane::fileops::kJobsChosenByTheRun}) {
        for (int round = 0; round < 3; ++round)
            EXPECT_EQ(walkWith(jobs), alone) << "jobs " << jobs;
    }
}

// Whichever thread lists a folder reads the heads of the files it takes
// there, as the run would read them, while the folder is at hand; a folder
// of more than kMostHeadsWithListing files is left to the run, which reads
// them on several threads.
TEST_F(Walk, ReadsTheHeadsOfTheFilesOfEachFolderAsItListsIt)
{
    using namespace std::string_literals;
    const struct {
        const char* path;
        std::string bytes;
    } files[] = {
        {"top.php", "\xEF\xBB\xBFtop"s},      // the root's own
        {"a/marked.php", "\xEF\xBB\xBFx"s},   // the UTF-8 mark
        {"a/plain.php", "<?php"s},            // none
        {"a/wide.php", "\xFF\xFE<\0"s},       // UTF-16 LE
        {"a/b/deep.php", "\xEF\xBB\xBF"s},    // nothing but the mark
        {"a/b/deep.php.backup.php", "\xEF"s}, // its backup copy: not taken, not read
        {"a/locked.php", "\xEF\xBB\xBFx"s},   // marked and read-only
    };
    makeDirs(dir / "tree/a/b");
    for (const auto& f : files)
        writeFile(dir / ("tree/"s + f.path), f.bytes);
    ASSERT_EQ(::chmod((dir / "tree/a/locked.php").c_str(), 0444), 0);
    makeDirs(dir / "tree/many");
    const std::size_t many = sorvane::fileops::kMostHeadsWithListing + 1;
    for (std::size_t k = 0; k < many; ++k)
        writeFile(dir / ("tree/many/" + std::to_string(k) + ".php"), "\xEF\xBB\xBF");
    using sorvane::fileops::HeadKind;
    for (const HeadKind kind : {HeadKind::mark, HeadKind::allMarks}) {
        for (const unsigned jobs : {1u, 4u, sorvane::fileops::kJobsChosenByTheRun}) {
            SCOPED_TRACE("jobs " + std::to_string(jobs));
            sorvane::fileops::FolderIdSet walkedIds;
            const sorvane::fileops::Tree tree = sorvane::fileops::walkTree(
                *services, services->openNamedFolder(dir / "tree").folder,
                sorvane::base::PatternList("*.php"), jobs, [] {}, {}, sorvane::fileops::WalkFilter(),
                walkedIds, kind);
            ASSERT_EQ(tree.files.size(), 6u + many);
            for (std::size_t i = 0; i < tree.files.size(); ++i) {
                const sorvane::fsys::FileRef file = tree.files[i];
                SCOPED_TRACE(file.path);
                const sorvane::fileops::KnownHead known = tree.files.knownHead(i);
                EXPECT_EQ(known.known, file.folder->name() != "many");
                if (!known.known)
                    continue;
                const sorvane::fileops::KnownHead now = sorvane::fileops::readHead(*services, file, kind);
                EXPECT_EQ(known.head, now.head);
                EXPECT_EQ(known.marks.utf8, now.marks.utf8);
                EXPECT_EQ(known.marks.other, now.marks.other);
                EXPECT_EQ(known.marks.readOnly, now.marks.readOnly);
            }
        }
    }
}

// A folder may be listed more than once in a run (by readers ahead and the
// walk, by several walks): every listing, the first ones at the same time
// or one after another, gives all of its entries.
TEST_F(Walk, EveryListingOfAFolderGivesAllItsEntries)
{
    for (int i = 0; i < 300; ++i)
        writeFile(dir / ("tree/sub/f" + std::to_string(i) + ".php"), "x");
    writeFile(dir / "tree/top.php", "x");
    ASSERT_EQ(::mkdir((dir / "tree/sub/inner").c_str(), 0755), 0);
    const sorvane::base::PatternList patterns("*.php");
    const auto names = [&](const sorvane::fsys::Folder& folder) {
        const sorvane::fsys::FolderListing listing = services->list(folder, patterns, false);
        Lines out;
        for (const auto& entries : {listing.subfolders, listing.files})
            for (const auto& entry : entries)
                out.push_back(entry.name);
        return out;
    };
    const sorvane::fsys::FolderPtr root = services->openNamedFolder(dir / "tree").folder;
    ASSERT_TRUE(root);
    EXPECT_EQ(names(*root), (Lines{"sub", "top.php"}));
    EXPECT_EQ(names(*root), (Lines{"sub", "top.php"}));

    for (int round = 0; round < 5; ++round) {
        const sorvane::fsys::FolderPtr sub =
            services->openSubfolder(root, "sub").folder; // a descriptor of its own
        ASSERT_TRUE(sub);
        std::vector<Lines> together(4);
        std::vector<std::thread> threads;
        for (Lines& lines : together)
            threads.emplace_back([&] { lines = names(*sub); });
        for (std::thread& thread : threads)
            thread.join();
        together.push_back(names(*sub));
        for (const Lines& lines : together) {
            ASSERT_EQ(lines.size(), 301u) << round;
            EXPECT_EQ(lines, together.front()) << round;
        }
    }
}

#include "fileops/walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

#include "support/temp_dir.h"

using namespace sorvane::testing;
using sorvane::fileops::collectFiles;
using sorvane::fileops::FileList;
using sorvane::fileops::findSubDirs;
using sorvane::fileops::FolderList;
using sorvane::fileops::PathList;

namespace {

struct Walk : ::testing::Test {
    TempDir dir;
    std::unique_ptr<sorvane::fsys::FileServices> services = sorvane::fsys::makeFileServices();
    PathList passedOver;

    FolderList walkFolders(const std::string& root)
    {
        FolderList list{services->openNamedFolder(root)};
        findSubDirs(
            *services, list.front(), list, [] {},
            [this](const std::string& path) { passedOver.push_back(path); });
        return list;
    }

    PathList walk(const std::string& root)
    {
        PathList paths;
        for (const auto& folder : walkFolders(root))
            paths.push_back(folder->path());
        return paths;
    }

    // The files of the named folders (one that cannot be opened adds nothing).
    PathList collect(const PathList& dirs, const std::string& types = "*.php")
    {
        FolderList folders;
        for (const std::string& d : dirs) {
            if (auto folder = services->openNamedFolder(d))
                folders.push_back(folder);
        }
        FileList files;
        collectFiles(*services, folders, files, sorvane::base::PatternList(types), [](const std::string&) {});
        PathList paths;
        for (const auto& file : files)
            paths.push_back(file.path);
        return paths;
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

TEST_F(Walk, YieldsOnceForEveryDirectoryInWalkOrder)
{
    for (const char* d : {"a/a1/x", "a/a2", "b/b1"})
        makeDirs(dir / d);
    std::vector<std::string> visited;
    FolderList l{services->openNamedFolder(dir.path())};
    findSubDirs(*services, l.front(), l, [&] { visited.push_back(std::to_string(l.size())); });
    // The list grows by each directory's children when it is walked: R adds 2,
    // a adds 2, a1 adds 1, then x, a2, b (adds 1) and b1 add nothing.
    EXPECT_EQ(visited, (std::vector<std::string>{"1", "3", "5", "6", "6", "6", "7"}));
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
    EXPECT_EQ(collect({root}), (PathList{root + "/a.php"}));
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
    PathList dirs = walk(root);
    EXPECT_EQ(dirs, (PathList{root, root + "/a"}));
    EXPECT_EQ(collect(dirs), (PathList{root + "/a/x.php"}));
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
    EXPECT_EQ(collect({r}),
              (PathList{r + "/.hidden.php", r + "/B.PHP", r + "/a.php", r + "/link.php", r + "/ro.php"}));
}

TEST_F(Walk, TypesTextChoosesTheFiles)
{
    writeFile(dir / "a.php", "x");
    writeFile(dir / "b.inc", "x");
    writeFile(dir / "c.js", "x");
    const std::string r = dir.path();
    EXPECT_EQ(collect({r}, "*.inc;*.PHP"), (PathList{r + "/a.php", r + "/b.inc"}));
    EXPECT_EQ(collect({r}, ""), PathList{});
}

TEST_F(Walk, ShowsEachPathBeforeAppendingItAndNothingWhenNoneMatch)
{
    makeDirs(dir / "sub");
    writeFile(dir / "sub/a.php", "x");
    writeFile(dir / "z.php", "x");
    FileList files;
    std::vector<std::string> shown;
    collectFiles(*services, walkFolders(dir.path()), files, sorvane::base::PatternList("*.php"),
                 [&](const std::string& path) {
                     EXPECT_EQ(files.size(), shown.size()); // not appended yet
                     shown.push_back(path);
                 });
    EXPECT_EQ(shown, (PathList{dir / "z.php", dir / "sub/a.php"})); // the root's files first
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[1].path, shown[1]);
    EXPECT_EQ(files[1].name, "a.php");

    int calls = 0;
    FileList none;
    collectFiles(*services, {services->openNamedFolder(dir / "sub")}, none,
                 sorvane::base::PatternList("*.js"), [&](const std::string&) { ++calls; });
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(none.empty());
}

TEST_F(Walk, VanishedDirectoryContributesNothing)
{
    writeFile(dir / "a.php", "x");
    const std::string r = dir.path();
    EXPECT_EQ(collect({r + "/gone", r}), (PathList{r + "/a.php"}));
}

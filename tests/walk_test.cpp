#include "fileops/walk.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "support/temp_dir.h"

using namespace sorvane::testing;
using sorvane::fileops::collectFiles;
using sorvane::fileops::findSubDirs;
using sorvane::fileops::PathList;

namespace {

struct Walk : ::testing::Test {
    TempDir dir;
    PathList list;

    PathList walk(const std::string& root)
    {
        list = {root};
        findSubDirs(root, list, [] {});
        return list;
    }

    PathList collect(const PathList& dirs, const std::string& types = "*.php")
    {
        PathList files;
        collectFiles(dirs, files, sorvane::fsys::PatternList(types), [](const std::string&) {});
        return files;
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
    PathList l{dir.path()};
    findSubDirs(dir.path(), l, [&] { visited.push_back(std::to_string(l.size())); });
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

TEST_F(Walk, FollowsLinksButNeverBackToAnAncestor)
{
    makeDirs(dir / "a/b");
    makeDirs(dir / "other");
    ASSERT_EQ(::symlink("..", (dir / "a/b/up").c_str()), 0);               // to a, an ancestor
    ASSERT_EQ(::symlink(dir.path().c_str(), (dir / "a/root").c_str()), 0); // to the root
    ASSERT_EQ(::symlink("../other", (dir / "a/side").c_str()), 0);         // to a sibling: walked
    ASSERT_EQ(::symlink("missing", (dir / "a/dangling").c_str()), 0);
    const std::string r = dir.path();
    EXPECT_EQ(walk(r), (PathList{r, r + "/a", r + "/other", r + "/a/b", r + "/a/side"}));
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
    PathList files;
    std::vector<std::string> shown;
    collectFiles(walk(dir.path()), files, sorvane::fsys::PatternList("*.php"), [&](const std::string& path) {
        EXPECT_EQ(files.size(), shown.size()); // not appended yet
        shown.push_back(path);
    });
    EXPECT_EQ(shown, (PathList{dir / "z.php", dir / "sub/a.php"})); // the root's files first
    EXPECT_EQ(files, shown);

    int calls = 0;
    PathList none;
    collectFiles({dir / "sub"}, none, sorvane::fsys::PatternList("*.js"),
                 [&](const std::string&) { ++calls; });
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(none.empty());
}

TEST_F(Walk, VanishedDirectoryContributesNothing)
{
    writeFile(dir / "a.php", "x");
    const std::string r = dir.path();
    EXPECT_EQ(collect({r + "/gone", r}), (PathList{r + "/a.php"}));
}

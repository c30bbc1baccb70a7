// Exclude globs matched against paths below a named tree, as .gitignore
// lines are.

#include <gtest/gtest.h>

#include <string>

#include "base/separator.h"
#include "fileops/walk_filter.h"

namespace {

using sorvane::fileops::matchesPathGlob;
using sorvane::fileops::WalkFilter;

TEST(PathGlobs, MatchPartByPart)
{
    struct Case {
        const char* glob;
        const char* path;
        bool matches;
    } cases[] = {
        {"vendor/pkg", "vendor/pkg", true},
        {"vendor/pkg", "vendor/pkg/x.php", false}, // the walk leaves out what is below
        {"vendor/pkg", "app/vendor/pkg", false},   // anchored at the named tree
        {"VENDOR/P?g", "vendor/pkg", true},        // letters regardless of case, ? one byte
        {"vendor/*", "vendor/pkg", true},
        {"*/pkg", "a/b/pkg", false}, // '*' never matches a "/"
        {"**/pkg", "pkg", true},     // ** matches no folder at all
        {"**/pkg", "a/b/pkg", true},
        {"a/**/cache", "a/cache", true},
        {"a/**/cache", "a/x/y/cache", true},
        {"a/**/cache", "b/x/cache", false},
        {"a/**", "a/x", true},
        {"a/**", "a", false},
        {"**", "any/thing", true},
        {"a//b", "a/b", false}, // an empty part matches nothing
        {"lib/*.php", "lib/\xC3\xA9t\xC3\xA9.php", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(matchesPathGlob(c.glob, c.path), c.matches) << c.glob << " against " << c.path;
}

TEST(PathGlobs, ChooseNamesPathsAndFoldersOnly)
{
    struct Case {
        const char* glob;
        const char* folder; // the entry's folder below the named tree
        const char* name;
        bool isFolder;
        bool excluded;
    } cases[] = {
        {"vendor", "a/b", "vendor", true, true}, // a name at any depth
        {"vendor", "a/b", "vendor", false, true},
        {"vendor/", "a/b", "vendor", true, true}, // folders only
        {"vendor/", "a/b", "vendor", false, false},
        {"/vendor", "", "vendor", true, true}, // a leading "/" anchors at the tree
        {"/vendor", "a", "vendor", true, false},
        {"a/vendor/", "a", "vendor", true, true},
        {"a/vendor/", "a", "vendor", false, false},
        {"a/vendor", "", "a", true, false},
        {"/", "", "x", true, false}, // a lone "/" is a name that never occurs
        // A leading "./" anchors at the tree as "/" does, rather than match nothing.
        {"./vendor", "", "vendor", true, true},
        {"./vendor", "a", "vendor", true, false},
        {"./vendor/", "", "vendor", false, false},
        {"./vendor/pkg", "vendor", "pkg", true, true},
        {"././vendor", "", "vendor", true, true},
        {"./*.min.php", "", "app.min.php", false, true},
        {"./*.min.php", "lib", "app.min.php", false, false},
        {".//vendor", "", "vendor", true, true},
        {"./", "", "x", true, false},
        {"./", "", ".", true, false},
        {".vendor", "", ".vendor", true, true}, // a name that begins with "." is a name
    };
    for (const Case& c : cases) {
        WalkFilter filter;
        filter.excludes = {c.glob};
        EXPECT_EQ(filter.excludesEntry(c.folder, c.name, c.isFolder), c.excluded)
            << c.glob << " against " << c.folder << " / " << c.name;
    }
    WalkFilter names;
    names.excludes = {"vendor", "*.min.php"};
    EXPECT_FALSE(names.hasPathGlobs());
    names.excludes.push_back("build/");
    EXPECT_FALSE(names.hasPathGlobs());
    names.excludes.push_back("app/cache");
    EXPECT_TRUE(names.hasPathGlobs());
    WalkFilter fromTree;
    fromTree.excludes = {"./vendor"};
    EXPECT_TRUE(fromTree.hasPathGlobs());
}

// A name alone (a git filter's %f) decides as the walk of a tree would.
TEST(PathGlobs, AFileBelowATreeIsTakenAsTheWalkWouldTakeIt)
{
    struct Case {
        const char* path;
        std::vector<std::string> excludes;
        bool hidden;
        bool taken;
    } cases[] = {
        {"index.php", {}, false, true},
        {"lib/sub/Util.PHP", {}, false, true}, // types regardless of case
        {"./lib//a.php", {}, false, true},     // "." and empty names are passed over
        {"notes.txt", {}, false, false},       // not among the types
        {"lib/a.php/", {}, false, false},      // a folder, not a file
        {"", {}, false, false},
        {"vendor/pkg/a.php", {"vendor"}, false, false}, // a name glob at any depth
        {"lib/vendor/a.php", {"vendor"}, false, false},
        {"lib/vendor/a.php", {"/vendor"}, false, true}, // a path glob from the tree's top
        {"vendor/a.php", {"/vendor"}, false, false},
        {"app/x/cache/a.php", {"app/**/cache"}, false, false},
        {"a.min.php", {"*.min.php"}, false, false},
        {"build/a.php", {"build/"}, false, false}, // folders only: a folder on the way
        {"lib/build.php", {"build.php/"}, false, true},
        {".github/a.php", {}, false, false}, // a hidden folder, unless asked for
        {".github/a.php", {}, true, true},
        {"../a.php", {}, false, true},    // ".." is no hidden folder
        {".hidden.php", {}, false, true}, // hidden files are taken
        {"lib/.sorvane-tmp-AbC123", {}, false, false},
    };
    const sorvane::base::PatternList types("*.php;.sorvane-tmp-*");
    for (const Case& c : cases) {
        WalkFilter filter;
        filter.excludes = c.excludes;
        filter.hidden = c.hidden;
        EXPECT_EQ(filter.takesFileBelowTree(types, c.path), c.taken) << c.path;
    }
    // The platform's separator parts names where it is one.
    WalkFilter lib;
    lib.excludes = {"lib"};
    EXPECT_EQ(lib.takesFileBelowTree(types, "lib\\a.php"), sorvane::base::kSeparator != '\\');
}

} // namespace

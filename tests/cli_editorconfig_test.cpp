// sorvane-cli --editorconfig: a file whose .editorconfig settings ask for
// "charset = utf-8-bom" keeps its mark and is listed as kept.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <utility>

#include "fsys/charset_settings.h"
#include "support/command.h"
#include "support/temp_dir.h"

using namespace sorvane::testing;

namespace {

using Files = std::vector<std::pair<std::string, std::string>>; // path below the tree, bytes

// Writes `files` below `root`, making their folders.
void writeTree(const std::string& root, const Files& files)
{
    for (const auto& [path, bytes] : files) {
        // A path with no slash lies directly in `root`, so no folder is made for it here;
        // "sub/deep/e.php" first gets `root`/sub/deep.
        const std::string::size_type slash = path.rfind('/');
        if (slash != std::string::npos)
            makeDirs(root + "/" + path.substr(0, slash));
        writeFile(root + "/" + path, bytes);
    }
}

// The --json records of one kind ("kept", "marked", ...) as paths below `root`.
std::vector<std::string> recordsOf(const std::string& out, const std::string& type, const std::string& root)
{
    std::vector<std::string> paths;
    // The text matched runs from the record's start through the slash after `root`, so what
    // follows it is already a relative path. It relies on "type" coming first and "path" right
    // after it, with no spaces between.
    const std::string head = "{\"type\":\"" + type + "\",\"path\":\"" + root + "/";
    std::string::size_type at = 0;
    while ((at = out.find(head, at)) != std::string::npos) {
        // Stepping past the head puts `at` on the first byte of the path and also lets the next
        // search move on instead of finding the same record again.
        at += head.size();
        // The path ends at the next quote: with `root` "/t", the record for "/t/sub/d.php" gives
        // "sub/d.php". Escapes are not undone, so the names used in these tests must need none.
        paths.push_back(out.substr(at, out.find('"', at) - at));
    }
    return paths;
}

// The cases of a build that reads .editorconfig settings.
class CliEditorConfig : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp() keeps the test's body from running, so the cases need no check of
        // their own.
        if (!sorvane::fsys::charsetSettingsBuilt())
            GTEST_SKIP() << "this build reads no .editorconfig";
    }

    // a.php and b.php, both marked; the settings ask to keep a.php's mark.
    static void writeAAndB(const TempDir& dir)
    {
        // "root = true" keeps settings from folders above the temporary one out of the result. The
        // section names a.php alone, which leaves b.php as the file that must still lose its mark.
        writeFile(dir / ".editorconfig", "root = true\n[a.php]\ncharset = utf-8-bom\n");
        writeFile(dir / "a.php", kBom + "a");
        writeFile(dir / "b.php", kBom + "b");
    }
};

} // namespace

// A build that reads no settings refuses the option: a usage
// error, before anything is read.
TEST(CliEditorConfigNotBuilt, RefusesTheOption)
{
    // The reverse of the fixture's condition: in any build either this test runs or the fixture's
    // tests do.
    if (sorvane::fsys::charsetSettingsBuilt())
        GTEST_SKIP() << "this build reads .editorconfig";
    TempDir dir;
    writeFile(dir / "a.php", kBom + "a");
    const CommandResult result = runSorvaneCli({"--editorconfig", dir.path()});
    EXPECT_EQ(result.exitStatus, 2);
    // Exit status 2 is shared with other usage errors, so the message is what shows that the
    // option itself was refused.
    EXPECT_NE(result.err.find("параметр --editorconfig недоступен"), std::string::npos) << result.err;
    EXPECT_EQ(readFile(dir / "a.php"), kBom + "a");
}

// Each case builds a fresh tree and runs --check before the run that strips. The order matters:
// the check must count marks that the second run removes.
TEST_F(CliEditorConfig, KeepsTheMarkWhereTheSettingsAskForIt)
{
    const std::string bom = "[*]\ncharset = utf-8-bom\n";
    struct Case {
        const char* what;
        Files settings;                // the .editorconfig files
        // The list is compared as a whole vector, so it must follow the order in which the records
        // are written, not just name the same files.
        std::vector<std::string> kept; // of a.php, b.php, c.php, sub/d.php, sub/deep/e.php
    } cases[] = {
        {"no .editorconfig at all", {}, {}},
        {"[*] asks for it everywhere below",
         {{".editorconfig", bom}},
         {"a.php", "b.php", "c.php", "sub/d.php", "sub/deep/e.php"}},
        {"charset = utf-8 is not the mark's", {{".editorconfig", "[*]\ncharset = utf-8\n"}}, {}},
        {"a glob with braces", {{".editorconfig", "[{a,b}.php]\ncharset = utf-8-bom\n"}}, {"a.php", "b.php"}},
        {"a deeper .editorconfig overrides [*]",
         {{".editorconfig", bom}, {"sub/.editorconfig", "[*.php]\ncharset = utf-8\n"}},
         {"a.php", "b.php", "c.php"}},
        {"a deeper one asks again below an override",
         {{".editorconfig", bom},
          {"sub/.editorconfig", "[*.php]\ncharset = utf-8\n"},
          {"sub/deep/.editorconfig", "[e.php]\ncharset = utf-8-bom\n"}},
         {"a.php", "b.php", "c.php", "sub/deep/e.php"}},
        {"root = true ends what comes from above",
         {{".editorconfig", bom}, {"sub/.editorconfig", "root = true\n[*]\nindent_style = tab\n"}},
         {"a.php", "b.php", "c.php"}},
        {"a section with a path is matched below its own folder",
         {{".editorconfig", "[sub/deep/*.php]\ncharset = utf-8-bom\n"}},
         {"sub/deep/e.php"}},
        {"a .editorconfig with a syntax error gives no setting",
         {{".editorconfig", "[*\ncharset = utf-8-bom\n"}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        // The folder above the tree says root = true, so that nothing above
        // the test's folder reaches the tree.
        writeFile(dir / ".editorconfig", "root = true\n");
        const std::string tree = dir / "tree";
        Files files{{"a.php", kBom + "a"},
                    {"b.php", kBom + "b"},
                    {"c.php", kBom + "c"},
                    {"sub/d.php", kBom + "d"},
                    {"sub/deep/e.php", kBom + "e"}};
        // The settings files join the list so that one call writes everything; the loop at the end
        // passes over them because their paths hold no ".php".
        files.insert(files.end(), c.settings.begin(), c.settings.end());
        writeTree(tree, files);

        const CommandResult check = runSorvaneCli({"--check", "--editorconfig", "--json", tree});
        EXPECT_EQ(recordsOf(check.out, "kept", tree), c.kept) << check.err;
        // All five .php files start with a mark, so those not kept must be reported as marked: the
        // glob with braces keeps 2 and leaves 3.
        const std::size_t marked = 5 - c.kept.size();
        EXPECT_EQ(recordsOf(check.out, "marked", tree).size(), marked);
        // The summary's counts must agree with the single records; for the glob with braces this
        // looks for "marked":3,"other_marks":0,"kept":2.
        EXPECT_NE(check.out.find("\"marked\":" + std::to_string(marked) +
                                 ",\"other_marks\":0,\"kept\":" + std::to_string(c.kept.size())),
                  std::string::npos)
            << check.out;
        // A kept mark does not make the check fail: when [*] keeps all five files the status is 0,
        // while one file left to strip is enough for 1.
        EXPECT_EQ(check.exitStatus, marked == 0 ? 0 : 1);

        const CommandResult strip = runSorvaneCli({"--editorconfig", "--no-backup", tree});
        EXPECT_EQ(strip.exitStatus, 0) << strip.err;
        for (const auto& [path, bytes] : files) {
            if (path.find(".php") == std::string::npos)
                continue;
            const bool kept = std::find(c.kept.begin(), c.kept.end(), path) != c.kept.end();
            // A kept file must match byte for byte what was written; any other loses exactly the
            // mark's bytes and nothing after them.
            EXPECT_EQ(readFile(tree + "/" + path), kept ? bytes : bytes.substr(kBom.size())) << path;
        }
    }
}

TEST_F(CliEditorConfig, WithoutTheOptionTheSettingsChangeNothing)
{
    TempDir dir;
    writeTree(dir.path(),
              {{".editorconfig", "root = true\n[*]\ncharset = utf-8-bom\n"}, {"a.php", kBom + "a"}});
    // The settings beside a.php would keep its mark if they were read, so a stripped file shows
    // that they apply only on request.
    const CommandResult result = runSorvaneCli({"--no-backup", dir / "a.php"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(readFile(dir / "a.php"), "a");
}

// Here the files are given as arguments instead of being found by walking a folder, and the
// settings beside them must still count.
TEST_F(CliEditorConfig, ANamedFileKeepsItsMarkToo)
{
    TempDir dir;
    writeAAndB(dir);
    const CommandResult result =
        runSorvaneCli({"--editorconfig", "--no-backup", "-v", "--json", dir / "a.php", dir / "b.php"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(recordsOf(result.out, "kept", dir.path()), std::vector<std::string>{"a.php"});
    EXPECT_EQ(recordsOf(result.out, "changed", dir.path()), std::vector<std::string>{"b.php"});
    EXPECT_EQ(readFile(dir / "a.php"), kBom + "a");
    EXPECT_EQ(readFile(dir / "b.php"), "b");
}

// All three runs use --check, which leaves the files as they are, so one tree serves them all.
TEST_F(CliEditorConfig, TextAndNulOutput)
{
    TempDir dir;
    writeAAndB(dir);
    // -v tells a kept file; without -v it is not shown.
    const CommandResult verbose = runSorvaneCli({"--check", "--editorconfig", "-v", dir.path()});
    // `/` binds tighter than `+`, so the full path is joined first and the line end is added to
    // it.
    EXPECT_NE(verbose.out.find("BOM оставлен (его требует .editorconfig): " + dir / "a.php" + "\n"),
              std::string::npos)
        << verbose.out;
    // Two files carry the mark but the count is 1, as a kept file is not among those to be
    // stripped.
    EXPECT_NE(verbose.out.find("начинаются с BOM: 1"), std::string::npos) << verbose.out;
    const CommandResult quietly = runSorvaneCli({"--check", "--editorconfig", dir.path()});
    EXPECT_EQ(quietly.out.find("a.php"), std::string::npos) << quietly.out;
    // -0 lists the marked files only.
    const CommandResult nul = runSorvaneCli({"--check", "--editorconfig", "-0", dir.path()});
    // Equality, not a search: the output is one path and its ending NUL, with no summary. The NUL
    // is built by count because a "\0" literal would convert to an empty string.
    EXPECT_EQ(nul.out, dir / "b.php" + std::string(1, '\0'));
}

TEST_F(CliEditorConfig, FilterRefusesIt)
{
    const CommandResult result = runSorvaneCli({"--filter", "--editorconfig"});
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_NE(result.err.find("параметры --filter и --editorconfig несовместимы"), std::string::npos)
        << result.err;
}

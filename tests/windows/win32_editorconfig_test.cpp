// sorvane-cli.exe --editorconfig: a file whose .editorconfig settings ask for
// "charset = utf-8-bom" keeps its mark. The settings are read from the
// tree's folders and from every folder above it up to the volume's root, each
// through the run's own folders; the cases of the Linux suite.

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "support/command.h"
#include "win32_fixture.h"

using namespace sorvane::testing;

namespace {

using Files = std::vector<std::pair<std::string, std::string>>; // path below the tree ("\"), bytes

// Makes the folder part of each path first, so entries may come in any order and may lead upwards:
// "..\.editorconfig" lands in the folder above the tree, not in it.
void writeTree(const std::string& root, const Files& files)
{
    for (const auto& [path, bytes] : files) {
        const std::string::size_type separator = path.rfind('\\');
        if (separator != std::string::npos)
            makeDirs(root + "\\" + path.substr(0, separator));
        writeFile(root + "\\" + path, bytes);
    }
}

} // namespace

TEST(WinEditorConfig, KeepsTheMarkWhereTheSettingsAskForIt)
{
    const std::string bom = "[*]\ncharset = utf-8-bom\n";
    struct Case {
        const char* what;
        Files settings;                // the .editorconfig files, and what stands in their place
        std::vector<std::string> kept; // of a.php, b.php, c.php, sub\d.php, sub\deep\e.php
        // With true, the lookup stops just above the tree, so settings lying higher on the test
        // machine cannot change a result. The last case turns it off because its own file stands
        // at that very place and carries root = true itself.
        bool rootAbove = true;         // the folder above the tree says root = true
    } cases[] = {
        {"no .editorconfig at all", {}, {}},
        {"[*] asks for it everywhere below",
         {{".editorconfig", bom}},
         {"a.php", "b.php", "c.php", "sub\\d.php", "sub\\deep\\e.php"}},
        {"charset = utf-8 is not the mark's", {{".editorconfig", "[*]\ncharset = utf-8\n"}}, {}},
        {"a glob with braces", {{".editorconfig", "[{a,b}.php]\ncharset = utf-8-bom\n"}}, {"a.php", "b.php"}},
        {"a deeper .editorconfig overrides [*]",
         {{".editorconfig", bom}, {"sub\\.editorconfig", "[*.php]\ncharset = utf-8\n"}},
         {"a.php", "b.php", "c.php"}},
        {"a deeper one asks again below an override",
         {{".editorconfig", bom},
          {"sub\\.editorconfig", "[*.php]\ncharset = utf-8\n"},
          {"sub\\deep\\.editorconfig", "[e.php]\ncharset = utf-8-bom\n"}},
         {"a.php", "b.php", "c.php", "sub\\deep\\e.php"}},
        {"root = true ends what comes from above",
         {{".editorconfig", bom}, {"sub\\.editorconfig", "root = true\n[*]\nindent_style = tab\n"}},
         {"a.php", "b.php", "c.php"}},
        {"a section with a path is matched below its own folder",
         {{".editorconfig", "[sub/deep/*.php]\ncharset = utf-8-bom\n"}},
         {"sub\\deep\\e.php"}},
        {"a .editorconfig with a syntax error gives no setting",
         {{".editorconfig", "[*\ncharset = utf-8-bom\n"}},
         {}},
        {"a folder under the name is no settings file", {{".editorconfig\\x", bom}}, {}},
        {"the settings of a folder above the tree reach it",
         {{"..\\.editorconfig", "root = true\n[tree/sub/*.php]\ncharset = utf-8-bom\n"}},
         {"sub\\d.php"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a new tree, because the second run strips the files of this one.
        WinDir dir;
        if (c.rootAbove)
            writeFile(dir / ".editorconfig", "root = true\n");
        const std::string tree = dir / "tree";
        Files files{{"a.php", kBom + "a"},
                    {"b.php", kBom + "b"},
                    {"c.php", kBom + "c"},
                    {"sub\\d.php", kBom + "d"},
                    {"sub\\deep\\e.php", kBom + "e"}};
        writeTree(tree, files);
        // A path such as ".editorconfig\x" turns the settings name into a folder here, which is
        // how that case gets its obstacle.
        writeTree(tree, c.settings);

        // The check has to come before the strip, while every file still has its mark. With -0
        // each reported path ends in a zero byte instead of a line end.
        const CommandResult check = runSorvaneCli({"--check", "--editorconfig", "-0", "--dir", tree});
        // The report is compared whole, so the order counts too: the tree's own files, then sub,
        // then sub\deep. For the glob with braces it is c.php, sub\d.php and sub\deep\e.php.
        std::string marked;
        for (const auto& [path, bytes] : files) {
            if (std::find(c.kept.begin(), c.kept.end(), path) == c.kept.end())
                marked += tree + "\\" + path + std::string(1, '\0');
        }
        EXPECT_EQ(check.out, marked) << check.err;
        // A mark that the settings keep is no finding: where [*] covers all five files the output
        // is empty and the status 0.
        EXPECT_EQ(check.exitStatus, marked.empty() ? 0 : 1);

        const CommandResult strip = runSorvaneCli({"--editorconfig", "--no-backup", "-q", "--dir", tree});
        EXPECT_EQ(strip.exitStatus, 0) << strip.err;
        for (const auto& [path, bytes] : files) {
            const bool kept = std::find(c.kept.begin(), c.kept.end(), path) != c.kept.end();
            // A kept file must be unchanged byte for byte; any other loses the mark alone, so
            // a.php is left with "a".
            EXPECT_EQ(readFile(tree + "\\" + path), kept ? bytes : bytes.substr(kBom.size())) << path;
        }
    }
}

TEST(WinEditorConfig, ANamedFileKeepsItsMarkTooAndWithoutTheOptionNothingDoes)
{
    WinDir dir;
    writeFile(dir / ".editorconfig", "root = true\n[a.php]\ncharset = utf-8-bom\n");
    writeFile(dir / "a.php", kBom + "a");
    writeFile(dir / "b.php", kBom + "b");
    const CommandResult kept =
        runSorvaneCli({"--editorconfig", "--no-backup", "-v", dir / "a.php", dir / "b.php"});
    EXPECT_EQ(kept.exitStatus, 0) << kept.err;
    EXPECT_NE(kept.out.find("BOM оставлен (его требует .editorconfig): " + dir / "a.php" + "\r\n"),
              std::string::npos)
        << kept.out;
    EXPECT_EQ(readFile(dir / "a.php"), kBom + "a");
    EXPECT_EQ(readFile(dir / "b.php"), "b");
    // The settings file still stands there and still names a.php, so only the missing option can
    // explain that the mark goes now. This run must come last, since it strips the file checked
    // above.
    const CommandResult plain = runSorvaneCli({"--no-backup", "-q", dir / "a.php"});
    EXPECT_EQ(plain.exitStatus, 0);
    EXPECT_EQ(readFile(dir / "a.php"), "a");
}

// sorvane-cli's exit statuses and its output for machines: the real binary
// on real files. The JSON output is parsed back by tests/cli_json_test.py.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "support/command.h"
#include "support/temp_dir.h"

using namespace sorvane::testing;

TEST(CliOutput, ExitStatusOfEachMode)
{
    struct Case {
        const char* what;
        std::vector<std::string> options;
        std::string content; // of the one file named
        bool readOnly;
        int exitStatus;
    } cases[] = {
        {"strip, a file changed", {}, kBom + "x", false, 0},
        {"strip, nothing to change", {}, "x", false, 0},
        {"--exit-changed, a file changed", {"--exit-changed"}, kBom + "x", false, 1},
        {"--exit-changed, nothing to change", {"--exit-changed"}, "x", false, 0},
        {"--check, a file marked", {"--check"}, kBom + "x", false, 1},
        {"--check, none marked", {"--check"}, "x", false, 0},
        {"--check --exit-changed answers as --check", {"--check", "--exit-changed"}, "x", false, 0},
        {"a failure wins over --exit-changed", {"--exit-changed"}, kBom + "x", true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        writeFile(dir / "a.php", c.content);
        if (c.readOnly)
            ::chmod((dir / "a.php").c_str(), 0444);
        std::vector<std::string> args = c.options;
        args.push_back(dir / "a.php");
        EXPECT_EQ(runCli(args).exitStatus, c.exitStatus);
    }
}

TEST(CliOutput, NullEndsEachPathWithANulByteAndKeepsItsBytes)
{
    struct Case {
        const char* what;
        std::vector<std::string> options;
    } cases[] = {
        {"--check lists the marked files", {"--check", "-0"}},
        {"a run lists the files it changed", {"--null", "--no-backup"}},
        {"quiet does not silence the list", {"-0", "-q", "--no-backup"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string tree = dir / "t";
        writeFile(tree + "/new\nline.php", kBom + "1");
        writeFile(tree + "/not-utf8-\xE9.php", kBom + "2");
        writeFile(tree + "/plain.php", "3");
        std::vector<std::string> args = c.options;
        args.push_back(tree);
        CommandResult r = runCli(args);
        EXPECT_EQ(r.out, tree + "/new\nline.php" + '\0' + tree + "/not-utf8-\xE9.php" + '\0');
        EXPECT_EQ(r.err, "");
    }
}

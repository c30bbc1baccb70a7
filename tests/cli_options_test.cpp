#include "cli/cli_options.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

using sorvane::cli::parseOptions;

TEST(CliOptions, DefaultsAreTheWindowsDefaults)
{
    auto parsed = parseOptions({"-f", "a.php"});
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.fileName, "a.php");
    EXPECT_TRUE(parsed.options.makeBackup);
    EXPECT_EQ(parsed.options.backupExt, "bak");
    EXPECT_EQ(parsed.options.types, "*.php");
    EXPECT_FALSE(parsed.options.makeReport);
}

TEST(CliOptions, ValuesAndFlags)
{
    auto parsed = parseOptions({"--dir=site", "--backup-ext", "", "--types", "*.inc", "--no-backup",
                                "--report", "--check", "-q", "-v", "--file", "-odd-name.php"});
    ASSERT_EQ(parsed.error, "");
    const auto& o = parsed.options;
    EXPECT_EQ(o.dirName, "site");
    EXPECT_EQ(o.backupExt, "");
    EXPECT_EQ(o.types, "*.inc");
    EXPECT_EQ(o.fileName, "-odd-name.php"); // a value may begin with a dash
    EXPECT_FALSE(o.makeBackup);
    EXPECT_TRUE(o.makeReport && o.check && o.quiet && o.verbose);
}

TEST(CliOptions, PathBecomesDirectoryOnlyWhenItIsOne)
{
    sorvane::testing::TempDir dir;
    auto asDir = parseOptions({dir.path()});
    EXPECT_EQ(asDir.options.dirName, dir.path());
    EXPECT_EQ(asDir.options.fileName, "");
    auto asFile = parseOptions({"--", "-missing.php"});
    EXPECT_EQ(asFile.options.fileName, "-missing.php");
    auto both = parseOptions({"-d", dir.path(), "x.php"});
    EXPECT_EQ(both.options.fileName, "x.php");
}

TEST(CliOptions, UsageErrors)
{
    struct Case {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"--bogus"}, "неизвестный параметр: --bogus"},
        {{"-f"}, "параметру -f нужно значение"},
        {{"--report=yes"}, "неизвестный параметр: --report=yes"},
        {{"a", "b"}, "лишний аргумент: b"},
        {{"-f", "a", "b"}, "лишний аргумент: b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseOptions(c.args).error, c.error) << c.args[0];
}

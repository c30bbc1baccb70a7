// sorvane-cli's exit statuses and its output for machines: the real binary
// on real files. The JSON output is parsed back by tests/cli_json_test.py.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include "support/command.h"
#include "support/temp_dir.h"

using namespace sorvane::testing;

// Each row runs the binary in a directory of its own, on one file that either starts with kBom or
// does not, and compares the exit status alone. A plain strip answers 0 either way; --check and
// --exit-changed turn the marked file into 1. The last row's file cannot be changed, and that
// failure's 3 takes the place of the 1.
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
        // The write bits go only once the content is in place, since writeFile could not open a
        // file without them for an ordinary user.
        if (c.readOnly)
            ::chmod((dir / "a.php").c_str(), 0444);
        std::vector<std::string> args = c.options;
        args.push_back(dir / "a.php");
        EXPECT_EQ(runSorvaneCli(args).exitStatus, c.exitStatus);
    }
}

// The list is compared as one whole string, so its order, its terminators and the absence of a
// summary line are all checked. plain.php carries no mark and must be missing from it in every
// mode.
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
        // In a list separated by newlines this name would read as two paths.
        writeFile(tree + "/new\nline.php", kBom + "1");
        // \xE9 opens a multi-byte sequence in UTF-8 and no continuation byte follows, so the name
        // is not valid UTF-8 and must come out unconverted.
        writeFile(tree + "/not-utf8-\xE9.php", kBom + "2");
        writeFile(tree + "/plain.php", "3");
        std::vector<std::string> args = c.options;
        args.push_back(tree);
        CommandResult r = runSorvaneCli(args);
        // The '\0' is added as a char: a "\0" literal would add nothing, because appending a C
        // string stops at its first NUL.
        EXPECT_EQ(r.out, tree + "/new\nline.php" + '\0' + tree + "/not-utf8-\xE9.php" + '\0');
        EXPECT_EQ(r.err, "");
    }
}

TEST(CliKeepMtime, TheChangedFileAndItsBackupKeepTheOriginalsTime)
{
    // The nonzero nanoseconds make a copy that kept only whole seconds fail isOld.
    const struct timespec old = {978307200, 123456789}; // 2001-01-01, with nanoseconds
    // EXPECT is used because ASSERT cannot stand in a lambda that returns a value. When stat
    // fails, the zeroed st gives a time of 0, which is not `old`.
    const auto modTime = [](const std::string& path) {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
        return st.st_mtim;
    };
    const auto isOld = [&](const std::string& path) {
        const struct timespec t = modTime(path);
        return t.tv_sec == old.tv_sec && t.tv_nsec == old.tv_nsec;
    };
    struct Case {
        const char* what;
        std::vector<std::string> options;
        bool keepsTime; // the changed file and its backup
    } cases[] = {
        {"--keep-mtime", {"--keep-mtime"}, true},
        {"by default the rewrite gets a fresh time", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        writeFile(dir / "t/a.php", kBom + "a");
        writeFile(dir / "t/plain.php", "p");
        for (const char* name : {"t/a.php", "t/plain.php"}) {
            const struct timespec times[2] = {old, old};
            // The times are set after both files are written, since writing stamps a file with the
            // current time.
            ASSERT_EQ(::utimensat(AT_FDCWD, (dir / name).c_str(), times, 0), 0);
        }
        std::vector<std::string> args = c.options;
        args.push_back(dir / "t");
        ASSERT_EQ(runSorvaneCli(args).exitStatus, 0);
        EXPECT_EQ(readFile(dir / "t/a.php"), "a");
        EXPECT_EQ(isOld(dir / "t/a.php"), c.keepsTime);
        // Without --keep-mtime the backup has a fresh time too, so one expected value serves both
        // files.
        EXPECT_EQ(isOld(dir / "t/a.php.backup.bak"), c.keepsTime);
        EXPECT_TRUE(isOld(dir / "t/plain.php")); // a file without the mark is never touched
    }
}

TEST(CliOtherMarks, CheckNotesUtf16AndUtf32FilesOnStandardErrorAndNothingTouchesThem)
{
    using namespace std::string_literals;
    TempDir dir;
    const std::string t = dir / "t";
    writeFile(t + "/a.php", kBom + "a");
    // The s suffix keeps the embedded NULs. As a plain C string this content would lose its last
    // byte, and c.php's, which begins with a NUL, would be empty.
    writeFile(t + "/b.php", "\xFF\xFE<\x00"s);
    writeFile(t + "/c.php", "\x00\x00\xFE\xFF\x00\x00\x00<"s);
    CommandResult check = runSorvaneCli({"--check", t});
    EXPECT_EQ(check.exitStatus, 1);
    // All three files count as checked, but only a.php is listed and counted as starting with a
    // BOM; the other two appear on standard error alone.
    EXPECT_EQ(check.out, t + "/a.php\nПроверено 3 файла, начинаются с BOM: 1\n");
    EXPECT_EQ(check.err,
              t +
                  "/b.php: начинается с метки порядка байтов UTF-16 LE, это не UTF-8; Sorvane оставляет "
                  "такой файл без изменений\n" +
                  t +
                  "/c.php: начинается с метки порядка байтов UTF-32 BE, это не UTF-8; Sorvane "
                  "оставляет такой файл без изменений\n");
    EXPECT_EQ(runSorvaneCli({"--check", "-q", t}).err, "");

    CommandResult strip = runSorvaneCli({t});
    // Files with other marks are not failures: the run still ends with 0.
    EXPECT_EQ(strip.exitStatus, 0);
    EXPECT_EQ(readFile(t + "/b.php"), "\xFF\xFE<\x00"s);
    EXPECT_EQ(readFile(t + "/c.php"), "\x00\x00\xFE\xFF\x00\x00\x00<"s);
    // No backup means that b.php was left alone, not rewritten with the same bytes.
    EXPECT_FALSE(exists(t + "/b.php.backup.bak"));
}

// sorvane-cli --filter: standard input to standard output without the mark,
// through real pipes and files, and as the clean filter of a real git.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/cli_main.h"
#include "support/command.h"
#include "support/temp_dir.h"

using namespace sorvane::testing;

namespace {

const std::string kUtf16("\xFF\xFE<\0?\0", 6);
const std::string kBinary("a\r\n\0b\r\x1a", 7);

// sorvane-cli --filter `args` reading a FIFO that the test writes in
// `pieces`, with a pause after each, so that a read ends between them.
CommandResult filterPieces(const std::vector<std::string>& pieces, std::vector<std::string> args = {})
{
    TempDir dir;
    const std::string fifo = dir / "input";
    if (::mkfifo(fifo.c_str(), 0600) != 0)
        throw std::runtime_error("mkfifo failed");
    args.insert(args.begin(), "--filter");
    ChildProcess child(cliCommand(args), std::string(), fifo);
    const int fd = ::open(fifo.c_str(), O_WRONLY); // waits for the child to open it
    for (const std::string& piece : pieces) {
        if (::write(fd, piece.data(), piece.size()) != static_cast<ssize_t>(piece.size()))
            throw std::runtime_error("write to the FIFO failed");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::close(fd);
    return child.wait();
}

// sorvane-cli --filter `args` with standard input read from a file holding `input`.
CommandResult filterFile(const std::string& input, std::vector<std::string> args = {})
{
    TempDir dir;
    writeFile(dir / "input", input);
    args.insert(args.begin(), "--filter");
    CliRunOptions options;
    options.inputPath = dir / "input";
    return runSorvaneCli(args, options);
}

// A shell command line with sorvane-cli as $0 and `file` as $1.
CommandResult shell(const std::string& script, const std::string& file)
{
    return runCommand({"sh", "-c", script, cliPath(), file});
}

} // namespace

TEST(CliFilter, CopiesStandardInputWithoutTheLeadingMark)
{
    struct Case {
        const char* what;
        std::vector<std::string> pieces;
        std::string out;
    } cases[] = {
        {"empty", {}, ""},
        {"one byte", {"a"}, "a"},
        {"two bytes", {"ab"}, "ab"},
        {"the start of a mark, then the end", {"\xEF", "\xBB"}, "\xEF\xBB"},
        {"only the mark", {kBom}, ""},
        {"the mark a byte at a time", {"\xEF", "\xBB", "\xBF", "<?php"}, "<?php"},
        {"the mark split after two bytes", {"\xEF\xBB", "\xBF<?php\r\n"}, "<?php\r\n"},
        {"the mark twice", {kBom, kBom + "x"}, "x"},
        {"a mark not at the start", {"x" + kBom, kBom}, "x" + kBom + kBom},
        {"UTF-16's mark is left alone", {kUtf16}, kUtf16},
        {"line ends and NUL bytes as they are", {kBom + kBinary}, kBinary},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CommandResult result = filterPieces(c.pieces);
        EXPECT_EQ(result.exitStatus, sorvane::cli::kDone) << result.err;
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, "");
    }
}

TEST(CliFilter, ToUtf8ConvertsAStreamThatBeginsWithAUtf16OrUtf32Mark)
{
    using namespace std::string_literals;
    struct Case {
        const char* what;
        std::vector<std::string> pieces;
        std::vector<std::string> args;
        int exitStatus;
        std::string out;
        std::string err;
    } cases[] = {
        {"UTF-16 LE, the mark split", {"\xFF", "\xFE<\0"s, "?\0\x16"s, "\x04"}, {}, 0, "<?\xD0\x96", ""},
        {"UTF-32 BE a byte at a time",
         {"\0"s, "\0"s, "\xFE", "\xFF", "\0"s, "\x01", "\xF6", "\0"s},
         {},
         0,
         "\xF0\x9F\x98\x80",
         ""},
        {"the mark alone", {"\xFE\xFF"}, {}, 0, "", ""},
        {"the UTF-8 mark is still dropped", {kBom + "x"}, {}, 0, "x", ""},
        {"one byte", {"a"}, {}, 0, "a", ""},
        // Nothing after the bad unit: the filter reads no further, and the
        // test's next write would meet a pipe nobody reads.
        {"bad bytes: the output stops there, and says so",
         {"\xFF\xFE", "a\0"s, "\0\xDC"s},
         {},
         3,
         "a",
         "sorvane-cli: стандартный ввод: байты с 4 не являются текстом UTF-16 LE; вывод оборван на них\n"},
        {"a name the walk would not take is passed as it came",
         {"\xFF\xFE"
          "a\0"s},
         {"--path", "a.txt"},
         0,
         "\xFF\xFE"
         "a\0"s,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = c.args;
        args.push_back("--to-utf8");
        const CommandResult result = filterPieces(c.pieces, args);
        EXPECT_EQ(result.exitStatus, c.exitStatus);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
    }
}

TEST(CliFilter, ALargeInputComesThroughWhole)
{
    std::string body(6 * 1024 * 1024 + 5, '\0');
    for (std::size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>(i * 131 % 251);
    const CommandResult result = filterFile(kBom + body);
    EXPECT_EQ(result.exitStatus, sorvane::cli::kDone) << result.err;
    EXPECT_TRUE(result.out == body) << "sizes " << result.out.size() << " and " << body.size();
}

// The input is streamed: 512 MiB (a sparse file) add far less than their
// size to the peak memory of a run over an empty input (which a sanitizer's
// build makes large).
TEST(CliFilter, AnyLengthPassesInBoundedMemory)
{
    constexpr off_t kSize = off_t{1} << 29;
    constexpr long kGrowthBoundKiB = 32 * 1024;
    TempDir dir;
    const std::string input = dir / "big";
    const int fd = ::open(input.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, kBom.data(), 3), 3);
    ASSERT_EQ(::ftruncate(fd, kSize), 0);
    ::close(fd);
    const CommandResult small = shell("exec \"$0\" --filter < /dev/null > /dev/null", input);
    const CommandResult big = shell("exec \"$0\" --filter < \"$1\" > /dev/null", input);
    EXPECT_EQ(big.exitStatus, sorvane::cli::kDone) << big.err;
    EXPECT_LT(big.peakRssKiB - small.peakRssKiB, kGrowthBoundKiB)
        << "peak memory " << big.peakRssKiB << " KiB, over an empty input " << small.peakRssKiB << " KiB";
}

TEST(CliFilter, ReadAndWriteErrorsAndAReaderThatGoesAway)
{
    TempDir dir;
    writeFile(dir / "input", kBom + std::string(1 << 20, 'x'));

    // Standard input a folder: read() fails.
    CommandResult unreadable = shell("exec \"$0\" --filter < \"$1\"", dir.path());
    EXPECT_EQ(unreadable.exitStatus, sorvane::cli::kRunFailed);
    EXPECT_EQ(unreadable.err.rfind("sorvane-cli: Не удалось прочитать стандартный ввод: ", 0), 0u)
        << unreadable.err;

    // A full disk under standard output.
    CommandResult full = shell("exec \"$0\" --filter < \"$1\" > /dev/full", dir / "input");
    EXPECT_EQ(full.exitStatus, sorvane::cli::kRunFailed);
    EXPECT_EQ(full.err.rfind("sorvane-cli: Не удалось записать в стандартный вывод: ", 0), 0u) << full.err;

    // A reader that goes away ends the copy without a word, as it ends a run's output.
    CommandResult closed =
        shell("{ \"$0\" --filter < \"$1\"; echo \"status $?\" >&2; } | head -c 1 > /dev/null", dir / "input");
    EXPECT_EQ(closed.err, "status 0\n");
}

// --path: the name decides, as a walk of the tree it lies in would; the
// file itself is never opened (none of these exists).
TEST(CliFilter, TheNameGivenDecidesWhetherTheMarkIsDropped)
{
    struct Case {
        std::vector<std::string> args;
        bool dropped;
    } cases[] = {
        {{"--path", "index.php"}, true},
        {{"--path", "lib/sub/Util.PHP"}, true},
        {{"--path", "notes.txt"}, false},
        {{"--path", "notes.txt", "--types", "*.php;*.txt"}, true},
        {{"--path", "vendor/pkg/a.php", "--exclude", "vendor"}, false},
        {{"--path", "lib/vendor/a.php", "--exclude", "/vendor"}, true},
        {{"--path", ".github/a.php"}, false},
        {{"--path", ".github/a.php", "--hidden"}, true},
        {{"-q", "--path=a.php"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        const CommandResult result = filterFile(kBom + "<?php", c.args);
        EXPECT_EQ(result.exitStatus, sorvane::cli::kDone) << result.err;
        EXPECT_EQ(result.out, c.dropped ? "<?php" : kBom + "<?php");
    }

    TempDir dir;
    writeFile(dir / "ignore", "# generated\nbuild/\n");
    CliRunOptions options;
    options.inputPath = dir / "ignore";
    const CommandResult fromFile =
        runSorvaneCli({"--filter", "--exclude-from", dir / "ignore", "--path", "build/x.php"}, options);
    EXPECT_EQ(fromFile.out, "# generated\nbuild/\n");
}

TEST(CliFilter, UsageErrors)
{
    const std::vector<std::string> cases[] = {
        {"--filter", "site"},   {"--filter", "-f", "a.php"}, {"--filter", "--check"},
        {"--filter", "--json"}, {"--path", "a.php"},
    };
    for (const std::vector<std::string>& args : cases) {
        const CommandResult result = runSorvaneCli(args);
        EXPECT_EQ(result.exitStatus, sorvane::cli::kUsageError) << args[1];
        EXPECT_NE(result.err.find("\nПодробнее: sorvane-cli --help\n"), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
    }
}

// The README's clean filter: git stores a marked file without its mark and
// leaves the working file as it is; the name decides through --types and
// --exclude.
TEST(CliFilter, AsGitsCleanFilter)
{
    TempDir dir;
    const std::string repo = dir / "repo";
    auto git = [&repo](std::vector<std::string> args) {
        args.insert(args.begin(), {"git", "-C", repo});
        return runCommand(args);
    };
    makeDirs(repo);
    ASSERT_EQ(git({"init", "-q"}).exitStatus, 0) << "git is in tools/deps/core.txt";
    ASSERT_EQ(git({"config", "filter.nobom.clean", "'" + cliPath() + "' --filter --exclude vendor --path %f"})
                  .exitStatus,
              0);
    ASSERT_EQ(git({"config", "filter.nobom.required", "true"}).exitStatus, 0);
    writeFile(repo + "/.gitattributes", "*.php filter=nobom\n*.inc filter=nobom\n");
    const struct {
        const char* name;
        bool stored_without_mark;
    } files[] = {
        {"index.php", true},         {"lib/with space.php", true},
        {"lib/util.inc", false},     // not among the types
        {"vendor/pkg/x.php", false}, // excluded
        {"notes.txt", false},        // no filter for it at all
    };
    const std::string content = "<?php\r\necho 1;\n";
    for (const auto& f : files)
        writeFile(repo + "/" + f.name, kBom + content);
    const CommandResult add = git({"add", "."});
    ASSERT_EQ(add.exitStatus, 0) << add.err;
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        const CommandResult stored = git({"show", std::string(":") + f.name});
        EXPECT_EQ(stored.exitStatus, 0) << stored.err;
        EXPECT_EQ(stored.out, f.stored_without_mark ? content : kBom + content);
        EXPECT_EQ(readFile(repo + "/" + f.name), kBom + content) << "the working file is untouched";
    }
    // git sees the working files as what it stored: nothing to commit.
    const CommandResult status = git({"status", "--porcelain"});
    EXPECT_EQ(status.out.find(" M "), std::string::npos) << status.out;
}

// Files at and beyond the size limit, made sparse so that they cost no disk
// space: a file of 2^31 - 1 bytes or more is never changed, and the largest
// file that is changed is stripped without being held in memory.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "cli/cli_main.h"
#include "support/command.h"
#include "support/temp_dir.h"

namespace sorvane::robustness {
namespace {

using sorvane::testing::kBom;
using sorvane::testing::TempDir;

const std::string kTail = "TAIL";

// A file of `size` bytes that begins with the mark and ends with kTail,
// with a hole between.
void makeSparse(const std::string& path, std::uint64_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, kBom.data(), kBom.size(), 0), 3);
    ASSERT_EQ(::pwrite(fd, kTail.data(), kTail.size(), static_cast<off_t>(size - kTail.size())), 4);
    ASSERT_EQ(::close(fd), 0);
}

// The file's size, first three bytes and last four.
struct Ends {
    std::uint64_t size = 0;
    std::string head;
    std::string tail;
};

Ends endsOf(const std::string& path)
{
    Ends ends;
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return ends;
    ends.size = static_cast<std::uint64_t>(::lseek(fd, 0, SEEK_END));
    ends.head.resize(3);
    ends.tail.resize(4);
    if (::pread(fd, ends.head.data(), 3, 0) != 3 ||
        ::pread(fd, ends.tail.data(), 4, static_cast<off_t>(ends.size - 4)) != 4)
        ends = Ends{};
    ::close(fd);
    return ends;
}

TEST(LargeFiles, FilesOfTwoGibibytesOrMoreAreNeverTouched)
{
    TempDir tmp;
    const std::string dir = tmp / "site";
    sorvane::testing::makeDirs(dir);
    const std::uint64_t sizes[] = {(1ull << 31) - 1, 1ull << 31, (1ull << 32) + 3};
    for (std::uint64_t size : sizes)
        makeSparse(dir + "/" + std::to_string(size) + ".php", size);

    // Never touched, but told: each file, and the run did not do all it was
    // asked (exit 3).
    testing::CommandResult result = testing::runSorvaneCli({"-d", dir});
    EXPECT_EQ(result.exitStatus, cli::kRunFailed) << result.err;
    EXPECT_NE(result.out.find("Найдено 3 файла в 1 каталоге\nПоиск завершен. Найдено и поправленно 0 файлов, "
                              "слишком больших для изменения: 3"),
              std::string::npos)
        << result.out;
    std::string told;
    for (std::uint64_t size : {(1ull << 31) - 1, 1ull << 31, (1ull << 32) + 3})
        told += "Файл начинается с BOM, но слишком велик для изменения (2 ГиБ и больше): " + dir + "/" +
                std::to_string(size) + ".php\n";
    EXPECT_EQ(result.err, told);
    for (std::uint64_t size : sizes) {
        const Ends ends = endsOf(dir + "/" + std::to_string(size) + ".php");
        EXPECT_EQ(ends.size, size);
        EXPECT_EQ(ends.head, kBom);
        EXPECT_EQ(ends.tail, kTail);
    }
    EXPECT_EQ(sorvane::testing::listDir(dir).size(), 3u) << "no backup copy was made";
}

// The check takes the same limit as the change: of marked files on either
// side of it, only the one below it is listed as one to strip; those at or
// above it are told and counted apart, and a tree holding only those still
// has marked files (exit 1).
TEST(LargeFiles, TheCheckTellsMarkedFilesAtTheLimitApart)
{
    TempDir tmp;
    const std::string dir = tmp / "site";
    sorvane::testing::makeDirs(dir + "/large");
    for (std::uint64_t size : {(1ull << 31) - 2, (1ull << 31) - 1})
        makeSparse(dir + "/" + std::to_string(size) + ".php", size);
    makeSparse(dir + "/large/" + std::to_string(1ull << 31) + ".php", 1ull << 31);
    const std::string note = "Файл начинается с BOM, но слишком велик для изменения (2 ГиБ и больше): ";

    testing::CommandResult result = testing::runSorvaneCli({"--check", dir});
    EXPECT_EQ(result.exitStatus, cli::kMarksFound) << result.err;
    EXPECT_EQ(result.out, dir +
                              "/2147483646.php\nПроверено 3 файла, начинаются с BOM: 1, слишком больших для "
                              "изменения: 2\n");
    EXPECT_EQ(result.err, note + dir + "/2147483647.php\n" + note + dir + "/large/2147483648.php\n");

    result = testing::runSorvaneCli({"--check", dir + "/large"});
    EXPECT_EQ(result.exitStatus, cli::kMarksFound) << result.err;
    EXPECT_EQ(result.out, "Проверен 1 файл, начинаются с BOM: 0, слишком больших для изменения: 1\n");
}

// 2^31 - 2 bytes is the largest size that is changed. The rewrite streams the
// content: the peak memory of the process stays far below the file's size.
TEST(LargeFiles, TheLargestFileThatIsChangedIsStrippedInBoundedMemory)
{
    constexpr std::uint64_t kSize = (1ull << 31) - 2;
    constexpr long kMemoryBoundKiB = 64 * 1024; // a thirty-second of the file
    TempDir tmp;
    struct statvfs vfs;
    ASSERT_EQ(::statvfs(tmp.path().c_str(), &vfs), 0);
    const std::uint64_t freeBytes = static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
    if (freeBytes < kSize + (1ull << 30))
        GTEST_SKIP() << "the rewritten file needs 2 GiB of free disk space and " << freeBytes / (1 << 20)
                     << " MiB are free";

    const std::string file = tmp / "big.php";
    makeSparse(file, kSize);
    testing::CommandResult result = testing::runSorvaneCli({"-f", file, "--no-backup"});
    EXPECT_EQ(result.exitStatus, cli::kDone) << result.err;
    const Ends ends = endsOf(file);
    EXPECT_EQ(ends.size, kSize - 3);
    EXPECT_EQ(ends.head, std::string(3, '\0')) << "the bytes after the mark";
    EXPECT_EQ(ends.tail, kTail);
    EXPECT_LT(result.peakRssKiB, kMemoryBoundKiB);
    std::printf("a file of %llu bytes was stripped with a peak memory of %ld KiB\n",
                static_cast<unsigned long long>(kSize), result.peakRssKiB);
}

} // namespace
} // namespace sorvane::robustness

/*
 * Runs the conversion to UTF-8 on real files and checks both what it reports and what is left on
 * disk. Each test writes a file, converts it through the fixture's run, then reads back the file
 * and looks for its backup. Good content must be replaced whole, while bad or changed content must
 * stay byte for byte.
 */
#include "fileops/to_utf8.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "fsys/file_services.h"
#include "fsys/io_error.h"
#include "support/temp_dir.h"

using namespace sorvane::testing;
using sorvane::base::UtfFault;
using sorvane::base::UtfForm;
using sorvane::fileops::convertToUtf8;

namespace {

// With noBackupDir null and ext "bak", the backup of "a.php" is expected beside it as
// "a.php.backup.bak".
struct ToUtf8File : ::testing::Test {
    TempDir dir;
    std::unique_ptr<sorvane::fsys::FileServices> services = sorvane::fsys::makeFileServices();
    std::string ext = "bak";
    sorvane::fileops::BackupSkippedFn skipped;
    sorvane::fsys::FolderPtr noBackupDir;

    // `name` is the full path. The options are built at each call, so a test can change the
    // fixture's fields before it.
    sorvane::fileops::ConversionDone run(const std::string& name, UtfForm form, bool backup = true)
    {
        const sorvane::fileops::ChangeOptions options{backup, ext, sorvane::fsys::ModTime::fresh, skipped,
                                                      noBackupDir};
        return convertToUtf8(*services, services->openNamedFile(name), form, options);
    }
};

// "Жx\r\n😀" in each form, after its mark.
const struct {
    // Must agree with the mark in bytes. The lengths are given because the strings hold NULs: 14
    // is a 2-byte mark, four 2-byte units and a 4-byte surrogate pair; 24 is a 4-byte mark and
    // five 4-byte units.
    UtfForm form;
    std::string bytes;
} kForms[] = {
    {UtfForm::utf16le, std::string("\xFF\xFE\x16\x04x\0\r\0\n\0\x3D\xD8\x00\xDE", 14)},
    {UtfForm::utf16be, std::string("\xFE\xFF\x04\x16\0x\0\r\0\n\xD8\x3D\xDE\x00", 14)},
    {UtfForm::utf32le, std::string("\xFF\xFE\0\0\x16\x04\0\0x\0\0\0\r\0\0\0\n\0\0\0\x00\xF6\x01\0", 24)},
    {UtfForm::utf32be, std::string("\0\0\xFE\xFF\0\0\x04\x16\0\0\0x\0\0\0\r\0\0\0\n\0\x01\xF6\x00", 24)},
};
// The mark is gone, but CR LF stays as it was.
const std::string kUtf8 = "\xD0\x96x\r\n\xF0\x9F\x98\x80";

} // namespace

TEST_F(ToUtf8File, EachFormBecomesUtf8WithABackupOfTheOldBytesAndTheSameMode)
{
    for (const auto& c : kForms) {
        const std::string name = dir / (std::string(sorvane::base::utfFormName(c.form)) + ".php");
        writeFile(name, c.bytes);
        // A file newly created under the common umask 022 would get 0644, so 0640 shows that the
        // mode was carried over.
        ASSERT_EQ(::chmod(name.c_str(), 0640), 0);
        const auto done = run(name, c.form);
        EXPECT_TRUE(done.changed) << name;
        EXPECT_EQ(readFile(name), kUtf8) << name;
        EXPECT_EQ(readFile(name + ".backup.bak"), c.bytes) << name;
        struct stat st {};
        ASSERT_EQ(::stat(name.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u) << name;
    }
}

TEST_F(ToUtf8File, BadContentIsLeftAsItIsWithNoBackupAndItsFirstBadUnitTold)
{
    const struct {
        const char* what;
        UtfForm form;
        std::string bytes;
        UtfFault fault;
        // Counted from the start of the file, mark included. In "lone-high" the unit D800 at 4 is
        // followed by "y", in "odd" a single byte is left at 4, and in "beyond" the value at 4 is
        // 0x110000, one past the last code point.
        std::uint64_t offset;
    } cases[] = {
        {"lone-high", UtfForm::utf16le, std::string("\xFF\xFEx\0\0\xD8y\0", 8), UtfFault::loneSurrogate, 4},
        {"odd", UtfForm::utf16be, std::string("\xFE\xFF\0x\0", 5), UtfFault::truncated, 4},
        {"beyond", UtfForm::utf32be, std::string("\0\0\xFE\xFF\0\x11\0\0", 8), UtfFault::beyondUnicode, 4},
    };
    for (const auto& c : cases) {
        const std::string name = dir / (std::string(c.what) + ".php");
        writeFile(name, c.bytes);
        const auto done = run(name, c.form);
        EXPECT_FALSE(done.changed) << c.what;
        EXPECT_TRUE(done.refused) << c.what;
        EXPECT_EQ(done.fault, c.fault) << c.what;
        EXPECT_EQ(done.faultOffset, c.offset) << c.what;
        EXPECT_EQ(readFile(name), c.bytes) << c.what;
        EXPECT_FALSE(exists(name + ".backup.bak")) << c.what;
    }
    // The full listing also shows that no temporary file stays behind.
    EXPECT_EQ(listDir(dir.path()), (std::vector<std::string>{"beyond.php", "lone-high.php", "odd.php"}));
}

TEST_F(ToUtf8File, AFileThatNoLongerBeginsWithTheMarkOfItsFormIsNotChanged)
{
    const std::string name = dir / "a.php";
    // Found as UTF-16 LE, but now the UTF-32 LE mark, or no mark at all.
    for (const std::string& now : {std::string("\xFF\xFE\0\0x\0\0\0", 8), std::string("x\0", 2)}) {
        // The UTF-32 LE mark begins with FF FE, the whole UTF-16 LE mark, so comparing those two
        // bytes alone would accept the first case.
        writeFile(name, now);
        const auto done = run(name, UtfForm::utf16le);
        EXPECT_FALSE(done.changed);
        EXPECT_EQ(readFile(name), now);
        EXPECT_FALSE(exists(name + ".backup.bak"));
    }
}

TEST_F(ToUtf8File, AFileOfManyChunksIsConvertedWhole)
{
    // The rewrite reads 1 MiB at a time: one unit before the 8-byte pattern
    // puts each chunk's end between the halves of a surrogate pair.
    std::string utf16 = std::string("\xFF\xFEx\0", 4);
    std::string utf8 = "x";
    while (utf16.size() < (3u << 20)) {
        // Counted from behind the 2-byte mark, high halves start at 6, 14, 22 and low halves at 8,
        // 16, 24, so a multiple of 8 such as 1 MiB falls between the two.
        utf16 += std::string("a\0b\0\x3D\xD8\x00\xDE", 8);
        utf8 += "ab\xF0\x9F\x98\x80";
    }
    const std::string name = dir / "big.php";
    writeFile(name, utf16);
    EXPECT_TRUE(run(name, UtfForm::utf16le, false).changed);
    // Compared inside EXPECT_TRUE, so a failure does not print megabytes of text.
    EXPECT_TRUE(readFile(name) == utf8);
}

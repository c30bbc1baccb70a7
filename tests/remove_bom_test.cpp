/*
 * Calls removeBom on real files in a temporary directory and checks its answer, the file's new
 * bytes, the backup beside it and the number of yields. The fixture's run helper opens the file by
 * name through the file services and passes it on with the backup choice and extension; a true
 * result means that the file was changed. One services object lasts for a whole test, so what it
 * may remember from one call is there at the next. Tests that need an exact directory listing for
 * each row make a new directory per row.
 */
#include "fileops/remove_bom.h"

#include <gtest/gtest.h>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

#include "fsys/file_services.h"
#include "fsys/io_error.h"
#include "support/temp_dir.h"

using namespace sorvane::testing;
using sorvane::fileops::removeBom;

namespace {

struct RemoveBom : ::testing::Test {
    TempDir dir;
    std::unique_ptr<sorvane::fsys::FileServices> services = sorvane::fsys::makeFileServices();
    int yields = 0;
    // The callback counts into this fixture's own member, so the count adds up over the calls of a
    // test unless the test resets it.
    sorvane::fileops::YieldFn yield = [this] { ++yields; };

    // The file is opened anew for each call, so a second run on the same name sees what the first
    // one left on the disk.
    bool run(const std::string& name, bool backup = true, const std::string& ext = "bak")
    {
        return removeBom(*services, services->openNamedFile(name), backup, ext, yield);
    }
};

std::string everyByte()
{
    std::string bytes;
    // The counter is an int because an 8-bit one could not reach 256 and the loop would not end.
    for (int b = 0; b < 256; ++b)
        bytes += static_cast<char>(b);
    return bytes + "\r\n\n\0end" + kBom;
}

} // namespace

TEST_F(RemoveBom, JudgesByTheFirstThreeBytesAlone)
{
    // Only whole marks at the very start go. In the row with three marks and a broken one, nine
    // bytes are removed, and EF BB x stays because EF BB alone is no mark.
    struct Case {
        const char* what;
        std::string content;
        bool changed;
        std::string after;
    } cases[] = {
        {"only the mark", kBom, true, ""},
        {"a repeated mark goes whole in one change", kBom + kBom + "x", true, "x"},
        {"three marks, then a broken one", kBom + kBom + kBom + "\xEF\xBBx", true, "\xEF\xBBx"},
        {"nothing but marks", kBom + kBom, true, ""},
        {"every byte after the mark kept", kBom + everyByte(), true, everyByte()},
        {"empty", "", false, ""},
        {"one byte of the mark", "\xEF", false, "\xEF"},
        {"two bytes of the mark", "\xEF\xBB", false, "\xEF\xBB"},
        {"broken mark", "\xEF\xBB\xBE<?php", false, "\xEF\xBB\xBE<?php"},
        {"mark further in", "<?php" + kBom, false, "<?php" + kBom},
        {"UTF-16 mark", "\xFF\xFEx", false, "\xFF\xFEx"},
    };
    for (const Case& c : cases) {
        const std::string name = dir / (std::string(c.what) + ".php");
        writeFile(name, c.content);
        EXPECT_EQ(run(name), c.changed) << c.what;
        EXPECT_EQ(readFile(name), c.after) << c.what;
        // A backup exists exactly when the file was changed, and it holds the old content with all
        // its marks.
        EXPECT_EQ(exists(name + ".backup.bak"), c.changed) << c.what;
        if (c.changed) {
            EXPECT_EQ(readFile(name + ".backup.bak"), c.content) << c.what;
        }
    }
}

TEST_F(RemoveBom, SecondCallFindsNoMarkAndMakesNoSecondBackup)
{
    const std::string name = dir / "a.php";
    writeFile(name, kBom + "x");
    // With an empty extension the backup takes the file's own: a.php gives a.php.backup.php.
    ASSERT_TRUE(run(name, true, ""));
    // The different extension matters: a second backup would get a name of its own and show up in
    // the listing.
    EXPECT_FALSE(run(name, true, "other"));
    EXPECT_EQ(listDir(dir.path()), (std::vector<std::string>{"a.php", "a.php.backup.php"}));
}

TEST_F(RemoveBom, ExistingBackupStaysAsItWas)
{
    const std::string name = dir / "a.php";
    writeFile(name, kBom + "new");
    writeFile(name + ".backup.bak", "old backup");
    // A backup already under that name does not hold up the change; it is neither replaced nor
    // added to.
    EXPECT_TRUE(run(name));
    EXPECT_EQ(readFile(name + ".backup.bak"), "old backup");
    EXPECT_EQ(readFile(name), "new");
}

TEST_F(RemoveBom, NoBackupWhenTheBoxIsClear)
{
    const std::string name = dir / "a.php";
    writeFile(name, kBom + "x");
    EXPECT_TRUE(run(name, false, "bak"));
    EXPECT_EQ(listDir(dir.path()), (std::vector<std::string>{"a.php"}));
}

TEST_F(RemoveBom, BackupIntoAMissingDirectoryStillChangesTheFile)
{
    // The backup extension "old/index" points into a directory that does not exist.
    writeFile(dir / "site.old/index", kBom + "x");
    // The extension is what follows the last dot of the whole path, here the dot in the folder's
    // name. The backup would be site.old/index.backup.old/index, and there is no folder
    // index.backup.old. That failure does not stop the change.
    EXPECT_TRUE(run(dir / "site.old/index", true, ""));
    EXPECT_EQ(readFile(dir / "site.old/index"), "x");
    EXPECT_EQ(listDir(dir / "site.old"), (std::vector<std::string>{"index"}));
}

TEST_F(RemoveBom, YieldsOnceForEveryExistingFileOnly)
{
    writeFile(dir / "marked.php", kBom);
    writeFile(dir / "plain.php", "x");
    makeDirs(dir / "sub.php");
    // Opening a FIFO for reading normally blocks until a writer comes, so a run that opened it
    // like a file could hang here.
    ASSERT_EQ(::mkfifo((dir / "fifo.php").c_str(), 0644), 0);
    run(dir / "marked.php");
    run(dir / "plain.php");
    EXPECT_EQ(yields, 2);
    // An empty name, a missing file, a directory and a FIFO all answer false without an error, and
    // the count stays at 2.
    for (const std::string& name : {std::string(), dir / "missing.php", dir / "sub.php", dir / "fifo.php"})
        EXPECT_FALSE(run(name)) << name;
    EXPECT_EQ(yields, 2);
}

// A backup made for a change that does not happen is removed again; a file
// that stood under the backup's name before the run is never touched.
TEST_F(RemoveBom, ReadOnlyFileIsNeverChangedAndKeepsNoNewBackup)
{
    // The last row is the subtle one: the old backup has the very bytes a new one would have, so
    // comparing contents cannot tell whether this run made it. It must stay all the same.
    struct Case {
        const char* what;
        std::optional<std::string> backupBefore;
    };
    const Case cases[] = {
        {"no backup before", std::nullopt},
        {"a backup with other bytes before", std::string("older")},
        {"a backup with the same bytes before", kBom + "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir here;
        const std::string name = here / "ro.php";
        writeFile(name, kBom + "x");
        if (c.backupBefore)
            writeFile(name + ".backup.bak", *c.backupBefore);
        ::chmod(name.c_str(), 0444);
        EXPECT_THROW(run(name), sorvane::fsys::IoError);
        EXPECT_EQ(readFile(name), kBom + "x");
        if (c.backupBefore) {
            EXPECT_EQ(readFile(name + ".backup.bak"), *c.backupBefore);
            EXPECT_EQ(listDir(here.path()), (std::vector<std::string>{"ro.php", "ro.php.backup.bak"}));
        } else {
            // The exact listing shows that both the new backup and any working file are gone after
            // the error.
            EXPECT_EQ(listDir(here.path()), std::vector<std::string>{"ro.php"}); // no temporary, no backup
        }
    }
}

TEST_F(RemoveBom, KeepsModeAndLeavesALinkALink)
{
    const std::string target = dir / "real/target.php";
    writeFile(target, kBom + "x");
    ::chmod(target.c_str(), 0640);
    // The link's target is relative and is resolved from the folder that holds the link, not from
    // the working directory.
    ASSERT_EQ(::symlink("real/target.php", (dir / "link.php").c_str()), 0);
    EXPECT_TRUE(run(dir / "link.php", false));
    struct stat st;
    // lstat looks at the link itself. A rewrite that put its new file in place of the name it was
    // given would leave a regular file here and the target unchanged.
    ASSERT_EQ(::lstat((dir / "link.php").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(readFile(target), "x");
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// A small file is read whole with its head and copied from those bytes; a
// larger one is read again from the disk. Either way the backup holds every
// byte, the rewrite every byte after the marks, however many marks there are,
// and a block of zeros becomes a hole.
TEST_F(RemoveBom, SmallAndLargeFilesAreCopiedAlike)
{
    const auto marks = [](int count) {
        std::string bytes;
        for (int i = 0; i < count; ++i)
            bytes += kBom;
        return bytes;
    };
    // The text has no zero bytes, so the only blocks of zeros in a file are the ones a row adds.
    // The numbers make the lines differ, so a piece copied to the wrong place would show.
    const auto text = [](std::size_t size) {
        std::string bytes;
        for (int i = 0; bytes.size() < size; ++i)
            bytes += "<?php echo " + std::to_string(i) + ";\n";
        bytes.resize(size);
        return bytes;
    };
    constexpr std::size_t kWhole = 256 * 1024; // the largest file read whole
    // Twenty marks are 60 bytes, so kWhole - 60 gives a file of exactly 262,144 bytes and kWhole -
    // 59 one of 262,145. The zeros span two blocks because the backup still has its 3-byte mark:
    // there they run from 4099 to 12291, which covers only the block from 8192 to 12288 in full.
    struct Case {
        const char* what;
        std::string marks;
        std::string rest;
        bool hole; // the rest holds a block of zeros at a block boundary
    } cases[] = {
        {"more marks than one head read takes in", marks(20), "x", false},
        {"nothing but more marks than one head read takes in", marks(20), "", false},
        {"a block of zeros in a small file", kBom, text(4096) + std::string(8192, '\0') + "end", true},
        {"a small file that ends in blocks of zeros", kBom, text(4096) + std::string(8192, '\0'), true},
        {"as large as a file read whole", marks(20), text(kWhole - 60), false},
        {"a byte larger", marks(20), text(kWhole - 59), false},
        {"a block of zeros in a larger file", kBom, text(kWhole) + std::string(8192, '\0') + "end", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir here;
        const std::string name = here / "a.php";
        writeFile(name, c.marks + c.rest);
        EXPECT_TRUE(run(name));
        EXPECT_EQ(readFile(name), c.rest);
        EXPECT_EQ(readFile(name + ".backup.bak"), c.marks + c.rest);
        if (!c.hole)
            continue;
        for (const std::string& made : {name, name + ".backup.bak"}) {
            struct stat st;
            ASSERT_EQ(::stat(made.c_str(), &st), 0);
            // Compares the space the file takes, which st_blocks gives in units of 512 bytes, with
            // its size rounded up to whole blocks of 4096. A rest of 12,291 bytes needs four
            // blocks, 16,384 bytes, if written in full; with a hole it takes less.
            const std::uint64_t blocks = (static_cast<std::uint64_t>(st.st_size) + 4095) / 4096;
            EXPECT_LT(static_cast<std::uint64_t>(st.st_blocks) * 512, blocks * 4096) << made;
        }
    }
}

TEST_F(RemoveBom, HiddenFileIsChanged)
{
    writeFile(dir / ".hidden.php", kBom + "x");
    EXPECT_TRUE(run(dir / ".hidden.php", false));
    EXPECT_EQ(readFile(dir / ".hidden.php"), "x");
}

TEST_F(RemoveBom, FileOfTwoGigabytesIsLeftAlone)
{
    const std::string name = dir / "huge.php";
    writeFile(name, kBom);
    // The size is 2^31 - 1, one byte under two gigabytes and the largest signed 32-bit number. The
    // file does start with a mark and is yielded for once, yet it is left as it is.
    ASSERT_EQ(::truncate(name.c_str(), 2147483647), 0); // sparse: costs no disk
    EXPECT_FALSE(run(name));
    EXPECT_EQ(yields, 1);
    EXPECT_FALSE(exists(name + ".backup.bak"));
    struct stat st;
    ASSERT_EQ(::stat(name.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 2147483647);
}

// A named file is reached through the folder that holds it: every name must
// reach the file it names, and a folder replaced since is looked up anew.
TEST_F(RemoveBom, ANamedFileIsReachedThroughItsFolder)
{
    writeFile(dir / "a/x.php", kBom + "ax");
    writeFile(dir / "b/x.php", kBom + "bx");
    writeFile(dir / "a/y.php", kBom + "ay");
    writeFile(dir / "a/plain.php", "plain");
    ASSERT_EQ(::mkfifo((dir / "a/fifo.php").c_str(), 0644), 0);
    // The order of the rows matters. Folders a and b take turns with the same file name, so a
    // folder wrongly kept from the call before would reach the wrong file. The last row finds
    // x.php already changed by the first: false, but its one yield shows that the doubled slash
    // still led to the file.
    struct Case {
        std::string name;
        bool changed;
        int yields;
    } cases[] = {
        {dir / "a/x.php", true, 1},      {dir / "b/x.php", true, 1},     {dir / "a/y.php", true, 1},
        {dir / "a/plain.php", false, 1}, {dir / "a/fifo.php", false, 0}, {dir / "a/missing.php", false, 0},
        {dir / "gone/x.php", false, 0},  {dir / "a/", false, 0},         {dir / "a//x.php", false, 1},
    };
    for (const Case& c : cases) {
        yields = 0;
        EXPECT_EQ(run(c.name, false), c.changed) << c.name;
        EXPECT_EQ(yields, c.yields) << c.name;
    }
    EXPECT_EQ(readFile(dir / "a/x.php"), "ax");
    EXPECT_EQ(readFile(dir / "b/x.php"), "bx");
    EXPECT_EQ(readFile(dir / "a/y.php"), "ay");

    // The path dir/b now leads to a new folder. Services that held on to the old one would open
    // old-b/x.php, which has no mark any more, and answer false.
    ASSERT_EQ(::rename((dir / "b").c_str(), (dir / "old-b").c_str()), 0);
    writeFile(dir / "b/x.php", kBom + "new");
    EXPECT_TRUE(run(dir / "b/x.php", false));
    EXPECT_EQ(readFile(dir / "b/x.php"), "new");
}

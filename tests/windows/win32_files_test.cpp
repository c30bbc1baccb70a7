// The file services on Windows: attributes decide the walk, the system's
// search matches names and gives their order, and a user's file is changed
// only when that is safe.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "fileops/remove_bom.h"
#include "fileops/walk.h"
#include "fsys/io_error.h"
#include "fsys/text_sink.h"
#include "fsys/win32/path.h"
#include "support/tree_access.h"
#include "win32_fixture.h"

using namespace sorvane::testing;
using sorvane::fileops::PathList;

namespace {

PathList walk(const std::string& root)
{
    return walkPaths(root).dirs;
}

PathList collect(const std::string& root, const std::string& types = "*.php")
{
    return walkPaths(root, types).files;
}

PathList sorted(PathList list)
{
    std::sort(list.begin(), list.end());
    return list;
}

} // namespace

// The inner folders carry no attribute of their own; they are missed because the walk does not go
// through a hidden or system parent. Read-only does not stop it, so readonly\inner\d.php is the
// one file found.
TEST(WinWalk, HiddenAndSystemSubdirectoriesAreSkippedWithAllBelowThem)
{
    WinDir dir;
    for (const char* d : {"hidden\\inner", "system\\inner", "both", "readonly\\inner", "plain"})
        makeDirs(dir / d);
    for (const char* f :
         {"hidden\\a.php", "hidden\\inner\\b.php", "system\\inner\\c.php", "readonly\\inner\\d.php"})
        writeFile(dir / f, "x");
    setAttributes(dir / "hidden", FILE_ATTRIBUTE_HIDDEN);
    setAttributes(dir / "system", FILE_ATTRIBUTE_SYSTEM);
    setAttributes(dir / "both", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    setAttributes(dir / "readonly", FILE_ATTRIBUTE_READONLY);

    const PathList dirs = walk(dir.path());
    EXPECT_EQ(sorted(dirs), sorted({dir.path(), dir / "plain", dir / "readonly", dir / "readonly\\inner"}));
    EXPECT_EQ(collect(dir.path()), (PathList{dir / "readonly\\inner\\d.php"}));
}

// The attributes count only for folders met below the root; the root itself is taken as given.
TEST(WinWalk, TheChosenDirectoryIsWalkedEvenWhenHiddenOrSystem)
{
    WinDir dir;
    makeDirs(dir / "chosen\\sub");
    writeFile(dir / "chosen\\a.php", "x");
    setAttributes(dir / "chosen", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    const std::string root = dir / "chosen";
    EXPECT_EQ(walk(root), (PathList{root, root + "\\sub"}));
    EXPECT_EQ(collect(root), (PathList{root + "\\a.php"}));
}

// The walk joins with a separator of its own and does not trim the root, so "x\" gives "x\\sub".
// Such a path must still open and get its backup beside it.
TEST(WinWalk, ADirectoryTextEndingInASeparatorGivesTwoInARow)
{
    WinDir dir;
    writeFile(dir / "sub\\a.php", kBom + "x");
    const std::string root = dir.path() + "\\";
    EXPECT_EQ(walk(root), (PathList{root, root + "\\sub"}));
    const PathList files = collect(root);
    ASSERT_EQ(files, (PathList{root + "\\sub\\a.php"}));
    EXPECT_TRUE(removeBomAt(files[0], true, "bak", [] {}));
    EXPECT_EQ(readFile(dir / "sub\\a.php"), "x");
    EXPECT_EQ(readFile(dir / "sub\\a.php.backup.bak"), kBom + "x");
}

// The expected order is taken from a search of the same folder, not written down, because it
// depends on the file system.
TEST(WinWalk, EntriesComeInTheSystemsOrder)
{
    WinDir dir;
    for (const char* d : {"Zeta", "alpha", "Mid", "beta"})
        makeDirs(dir / d);
    for (const char* f : {"z.php", "A.php", "m.PHP", "b.php"})
        writeFile(dir / f, "x");
    PathList expectedDirs{dir.path()};
    for (const std::string& name : searchOrder(dir.path(), "*")) {
        if (attributesOf(dir / name) & FILE_ATTRIBUTE_DIRECTORY)
            expectedDirs.push_back(dir / name);
    }
    PathList expectedFiles;
    for (const std::string& name : searchOrder(dir.path(), "*.php"))
        expectedFiles.push_back(dir / name);
    EXPECT_EQ(walk(dir.path()), expectedDirs);
    EXPECT_EQ(collect(dir.path()), expectedFiles);
}

// Attributes that hide a folder from the walk do not hide a file, and case is ignored beyond ASCII
// too, as the Cyrillic name shows.
TEST(WinCollect, HiddenSystemAndReadOnlyFilesOfAnyCaseAreCollected)
{
    WinDir dir;
    struct File {
        const char* name;
        DWORD attributes;
    } files[] = {
        {"plain.php", FILE_ATTRIBUTE_NORMAL},
        {"hidden.PHP", FILE_ATTRIBUTE_HIDDEN},
        {"system.Php", FILE_ATTRIBUTE_SYSTEM},
        {"readonly.PHP", FILE_ATTRIBUTE_READONLY},
        {"archive.php", FILE_ATTRIBUTE_ARCHIVE},
        {"readme.txt", FILE_ATTRIBUTE_NORMAL},
        {"\xD0\xA4\xD0\x90\xD0\x99\xD0\x9B.PHP", FILE_ATTRIBUTE_NORMAL}, // "ФАЙЛ.PHP"
    };
    for (const File& f : files) {
        writeFile(dir / f.name, "x");
        setAttributes(dir / f.name, f.attributes);
    }
    // A folder whose name fits the pattern must not be taken for a file.
    makeDirs(dir / "dir.php");
    EXPECT_EQ(sorted(collect(dir.path())),
              sorted({dir / "plain.php", dir / "hidden.PHP", dir / "system.Php", dir / "readonly.PHP",
                      dir / "archive.php", dir / "\xD0\xA4\xD0\x90\xD0\x99\xD0\x9B.PHP"}));
    // Several patterns: each entry once, in the directory's order.
    PathList expected;
    // Every file here fits at least one of the three patterns, so the expected list is the whole
    // search without the folder. plain.php fits both *.PHP and p* and must still come once.
    for (const std::string& name : searchOrder(dir.path(), "*")) {
        if (name != "dir.php")
            expected.push_back(dir / name);
    }
    EXPECT_EQ(collect(dir.path(), "*.PHP;*.txt;p*"), expected);
}

// The members are initialised in the order they are declared: file needs dir, and backup needs
// file. The line end in content shows that the bytes after the mark are not converted.
struct WinRemoveBom : ::testing::Test {
    WinDir dir;
    std::string file = dir / "index.php";
    std::string backup = file + ".backup.bak";
    const std::string content = kBom + "<?php echo 1;\r\n";
};

TEST_F(WinRemoveBom, AReadOnlyFileIsNeverChanged)
{
    writeFile(file, content);
    setAttributes(file, FILE_ATTRIBUTE_READONLY);
    // With true and "bak" the old bytes are first copied to index.php.backup.bak. A read-only file
    // raises IoError, whereas one that another process holds just gives false.
    EXPECT_THROW(removeBomAt(file, true, "bak", [] {}), sorvane::fsys::IoError);
    EXPECT_EQ(readFile(file), content);
    EXPECT_EQ(attributesOf(file) & FILE_ATTRIBUTE_READONLY, DWORD{FILE_ATTRIBUTE_READONLY});
    // The backup made before the refusal is removed again: nothing was changed.
    EXPECT_EQ(listDir(dir.path()), (std::vector<std::string>{"index.php"}));
}

// A backup name already taken counts as a backup done: the mark goes, and the file under that name
// keeps its bytes and its hidden attribute.
TEST_F(WinRemoveBom, AnExistingBackupStaysExactlyAsItWas)
{
    writeFile(file, content);
    writeFile(backup, "older backup");
    setAttributes(backup, FILE_ATTRIBUTE_HIDDEN);
    EXPECT_TRUE(removeBomAt(file, true, "bak", [] {}));
    EXPECT_EQ(readFile(backup), "older backup");
    EXPECT_EQ(attributesOf(backup) & FILE_ATTRIBUTE_HIDDEN, DWORD{FILE_ATTRIBUTE_HIDDEN});
    EXPECT_EQ(readFile(file), "<?php echo 1;\r\n");
}

// A file that cannot be opened is an answer of false, not an error, and leaves no backup behind.
// The callback is still called once.
TEST_F(WinRemoveBom, AFileHeldOpenWithoutSharingIsLeftAlone)
{
    writeFile(file, content);
    int yields = 0;
    {
        // The constructor returns only when the helper has the file open, so the calls below
        // cannot run too early. The block ends the hold before readFile, which could not open the
        // file either.
        HeldOpen held(file);
        EXPECT_FALSE(removeBomAt(file, true, "bak", [&yields] { ++yields; }));
        // Not read, and the run can say why.
        const auto services = sorvane::fsys::makeFileServices();
        int error = 0;
        EXPECT_EQ(sorvane::fileops::readMarkHead(*services, services->openNamedFile(file), &error),
                  sorvane::fsys::Head::unreadable);
        EXPECT_EQ(error, ERROR_SHARING_VIOLATION);
    }
    EXPECT_EQ(yields, 1);
    EXPECT_EQ(readFile(file), content);
    EXPECT_FALSE(exists(backup));
}

TEST_F(WinRemoveBom, AHiddenOrSystemFileKeepsItsAttributes)
{
    writeFile(file, content);
    setAttributes(file, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    EXPECT_TRUE(removeBomAt(file, false, "", [] {}));
    EXPECT_EQ(readFile(file), "<?php echo 1;\r\n");
    EXPECT_EQ(attributesOf(file) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM),
              DWORD{FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM});
    EXPECT_EQ(listDir(dir.path()), (std::vector<std::string>{"index.php"})); // no temporary file left
}

// The system's search would let "*.php" and "index.ph?" find index.php; opening by name must not.
// A folder's path gives false as well.
TEST_F(WinRemoveBom, NamesAreLiteral)
{
    writeFile(file, content);
    EXPECT_FALSE(removeBomAt(dir / "*.php", false, "", [] {}));
    EXPECT_FALSE(removeBomAt(dir / "index.ph?", false, "", [] {}));
    EXPECT_FALSE(removeBomAt(dir.path(), false, "", [] {}));
    EXPECT_EQ(readFile(file), content);
}

namespace {

// Reads an open file from its start.
std::string readHandle(HANDLE file)
{
    ::SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    // Room for 256 bytes is plenty for the short texts here; a longer file would be cut at that
    // length.
    std::string bytes(256, '\0');
    std::size_t got = 0;
    sorvane::fsys::win32::readFully(file, bytes.data(), bytes.size(), got);
    bytes.resize(got);
    return bytes;
}

} // namespace

// The report log is a new file under the old one's name, never the old one
// written through: a reader of the old log keeps reading it, and where the
// new one cannot take the name the old one stays as it was.
TEST(WinTextSink, TheLogIsMadeAnewOrTheOldOneStays)
{
    enum class Other { none, readsSharingDelete, holdsUnshared };
    enum class Outcome { made, refused, madeOrRefused };
    struct Case {
        const char* what;
        bool before;      // a log stands there already
        DWORD attributes; // of the old log
        Other other;      // what another program does with the old log
        Outcome outcome;
    } cases[] = {
        {"no log yet", false, FILE_ATTRIBUTE_NORMAL, Other::none, Outcome::made},
        {"a hidden and system log", true, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, Other::none,
         Outcome::made},
        {"a read-only log", true, FILE_ATTRIBUTE_READONLY, Other::none, Outcome::refused},
        // Replaced where the system renames over an open file (Windows 10's
        // NTFS), refused where it cannot (older systems, Wine).
        {"a log another program reads", true, FILE_ATTRIBUTE_NORMAL, Other::readsSharingDelete,
         Outcome::madeOrRefused},
        {"a log another program holds without sharing", true, FILE_ATTRIBUTE_NORMAL, Other::holdsUnshared,
         Outcome::refused},
    };
    const std::string older = "an older and longer report";
    const std::string line = "\xCD\xE0\xE9\xE4\xE5\xED\xEE"; // Windows-1251 bytes pass unchanged
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WinDir dir;
        const std::string log = dir / "report.log";
        std::uint64_t oldIndex = 0;
        sorvane::fsys::win32::UniqueHandle reader;
        std::unique_ptr<HeldOpen> holder;
        if (c.before) {
            writeFile(log, older);
            // The index tells a new file from the old one rewritten in place, which the name and
            // content alone could not show. Without an old log it stays 0.
            oldIndex = fileIndexOf(log);
            if (c.other == Other::holdsUnshared)
                holder = std::make_unique<HeldOpen>(log);
            if (c.other == Other::readsSharingDelete)
                reader = sorvane::fsys::win32::UniqueHandle(
                    ::CreateFileW(sorvane::fsys::win32::toWidePath(log).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
            setAttributes(log, c.attributes);
        }
        const auto folder = testServices().openNamedFolder(dir.path()).folder;
        sorvane::fsys::TextSink sink;
        bool made = true;
        try {
            sink.open(testServices(), *folder, "report.log");
        } catch (const sorvane::fsys::IoError&) {
            made = false;
        }
        // Where either outcome is allowed, only the choice is left open: the branch taken below
        // must still hold in full.
        if (c.outcome != Outcome::madeOrRefused) {
            EXPECT_EQ(made, c.outcome == Outcome::made);
        }
        // Let go before the log is read back, since readFile cannot open a file held without
        // sharing.
        holder.reset();
        if (made) {
            sink.writeLine(line);
            sink.write("tail");
            sink.close();
            EXPECT_EQ(readFile(log), line + "\r\ntail");
            // For a first log this only says that an index could be read, as fileIndexOf gives 0
            // on failure.
            EXPECT_NE(fileIndexOf(log), oldIndex);
            // The new file takes over hidden and system from the old one. The mask on the left
            // includes read-only and the one on the right does not, so a made log must not be
            // read-only.
            EXPECT_EQ(attributesOf(log) &
                          (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY),
                      c.attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
        } else {
            EXPECT_EQ(readFile(log), older);
            EXPECT_EQ(fileIndexOf(log), oldIndex);
        }
        // This handle was opened on the old file, so it must read the old text whether or not the
        // name now leads to a new one.
        if (reader.valid()) {
            EXPECT_EQ(readHandle(reader.get()), older);
        }
        // Closed before the listing, because a replaced file can keep a directory entry until its
        // last handle is gone.
        reader = sorvane::fsys::win32::UniqueHandle();
        EXPECT_EQ(listDir(dir.path()), (std::vector<std::string>{"report.log"})); // no temporary file left
    }
}

// The file services on Windows: attributes decide the walk, the system's
// search matches names and gives their order, and a user's file is changed
// only when that is safe.

#include <gtest/gtest.h>

#include <algorithm>

#include "fileops/remove_bom.h"
#include "fileops/walk.h"
#include "fsys/io_error.h"
#include "fsys/text_sink.h"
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
    makeDirs(dir / "dir.php");
    EXPECT_EQ(sorted(collect(dir.path())),
              sorted({dir / "plain.php", dir / "hidden.PHP", dir / "system.Php", dir / "readonly.PHP",
                      dir / "archive.php", dir / "\xD0\xA4\xD0\x90\xD0\x99\xD0\x9B.PHP"}));
    // Several patterns: each entry once, in the directory's order.
    PathList expected;
    for (const std::string& name : searchOrder(dir.path(), "*")) {
        if (name != "dir.php")
            expected.push_back(dir / name);
    }
    EXPECT_EQ(collect(dir.path(), "*.PHP;*.txt;p*"), expected);
}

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
    EXPECT_THROW(removeBomAt(file, true, "bak", [] {}), sorvane::fsys::IoError);
    EXPECT_EQ(readFile(file), content);
    EXPECT_EQ(attributesOf(file) & FILE_ATTRIBUTE_READONLY, DWORD{FILE_ATTRIBUTE_READONLY});
    // The backup made before the refusal is removed again: nothing was changed.
    EXPECT_EQ(listDir(dir.path()), (std::vector<std::string>{"index.php"}));
}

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

TEST_F(WinRemoveBom, AFileHeldOpenWithoutSharingIsLeftAlone)
{
    writeFile(file, content);
    int yields = 0;
    {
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

TEST_F(WinRemoveBom, NamesAreLiteral)
{
    writeFile(file, content);
    EXPECT_FALSE(removeBomAt(dir / "*.php", false, "", [] {}));
    EXPECT_FALSE(removeBomAt(dir / "index.ph?", false, "", [] {}));
    EXPECT_FALSE(removeBomAt(dir.path(), false, "", [] {}));
    EXPECT_EQ(readFile(file), content);
}

TEST(WinTextSink, ReadOnlyLogIsRefusedAndAHiddenOneIsEmptiedInPlace)
{
    WinDir dir;
    const std::string readOnly = dir / "readonly.log";
    writeFile(readOnly, "keep");
    setAttributes(readOnly, FILE_ATTRIBUTE_READONLY);
    const auto folder = testServices().openNamedFolder(dir.path()).folder;
    sorvane::fsys::TextSink sink;
    EXPECT_THROW(sink.open(testServices(), *folder, "readonly.log"), sorvane::fsys::IoError);
    EXPECT_EQ(readFile(readOnly), "keep");

    const std::string hidden = dir / "hidden.log";
    writeFile(hidden, "an older and longer report");
    setAttributes(hidden, FILE_ATTRIBUTE_HIDDEN);
    sink.open(testServices(), *folder, "hidden.log");
    sink.writeLine("\xCD\xE0\xE9\xE4\xE5\xED\xEE"); // Windows-1251 bytes pass unchanged
    sink.write("tail");
    sink.close();
    EXPECT_EQ(readFile(hidden), "\xCD\xE0\xE9\xE4\xE5\xED\xEE\r\ntail");
    EXPECT_EQ(attributesOf(hidden) & FILE_ATTRIBUTE_HIDDEN, DWORD{FILE_ATTRIBUTE_HIDDEN});
}
